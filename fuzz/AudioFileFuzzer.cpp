// SPDX-License-Identifier: GPL-3.0-or-later
// Opens arbitrary bytes as an audio file the two ways the program does: as a
// track for playback (PlaybackEngine::loadTrack and its format manager, then
// a few device blocks through the transport and the playback chain) and as
// the source of an offline run (SourceFile::open, then the analysis chain over
// the first blocks). Whatever the file holds, the device and the meters must
// only ever see finite numbers.

#include "FuzzSupport.h"
#include "engine/MasteringChain.h"
#include "formats/SourceFile.h"
#include "playback/PlaybackEngine.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace vellicor;

namespace
{
constexpr int deviceBlockSize = 512;
constexpr int maxDeviceBlocks = 4;
constexpr int maxAnalysisBlocks = 2;

/** The name a user's file of this content would carry: the format manager
    picks the reader by the extension, so a header that says WAV goes to the
    WAV reader and so on; anything else is tried as MP3. */
const char* extensionFor (const uint8_t* data, size_t size)
{
    auto startsWith = [data, size] (const char* magic)
    {
        const auto length = std::strlen (magic);
        return size >= length && std::memcmp (data, magic, length) == 0;
    };

    if (startsWith ("RIFF") || startsWith ("RF64") || startsWith ("BW64"))
        return ".wav";

    if (startsWith ("FORM"))
        return ".aiff";

    if (startsWith ("fLaC"))
        return ".flac";

    if (startsWith ("OggS"))
        return ".ogg";

    return ".mp3";
}

void checkFinite (const juce::AudioBuffer<float>& buffer, int numSamples, float limit)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto v = buffer.getSample (c, i);
            VELLICOR_FUZZ_CHECK (std::isfinite (v) && std::abs (v) <= limit);
        }
}

void checkMeter (const LoudnessMeter& meter)
{
    VELLICOR_FUZZ_CHECK (! std::isnan (meter.getMaxTruePeakDb()));
    VELLICOR_FUZZ_CHECK (! std::isnan (meter.getMaxMomentaryLufs()));
    VELLICOR_FUZZ_CHECK (! std::isnan (meter.getMaxShortTermLufs()));
    VELLICOR_FUZZ_CHECK (! std::isnan (meter.getIntegratedLufs()));
}

void playTrack (PlaybackEngine& engine, const juce::File& file)
{
    if (engine.loadTrack (file, ParameterSet()) != PlaybackEngine::LoadResult::loaded)
        return;

    engine.getController().play();
    juce::AudioBuffer<float> device (2, deviceBlockSize);

    for (int block = 0; block < maxDeviceBlocks; ++block)
    {
        device.clear();
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&device, 0, deviceBlockSize));
        // The limiter's last step is a clamp to full scale.
        checkFinite (device, deviceBlockSize, 1.0f);
    }

    // Left playing: stopping would wait for a device callback that never
    // comes, and the next load replaces the source anyway.
    checkMeter (engine.getChain().loudnessMeter);
}

void analyseTrack (const juce::File& file)
{
    juce::String error;
    auto reader = SourceFile::open (file, error);

    if (reader == nullptr)
    {
        VELLICOR_FUZZ_CHECK (error.isNotEmpty());
        return;
    }

    constexpr int blockSize = 1024;
    MasteringChain chain (ChainOwner::analysis);
    chain.prepare (reader->sampleRate, blockSize, ParameterSet());
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto length = juce::jmin (reader->lengthInSamples, (juce::int64) blockSize * maxAnalysisBlocks);

    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        const int numFrames = (int) juce::jmin ((juce::int64) blockSize, length - position);

        if (! reader->read (&buffer, 0, numFrames, position, true, true))
            return;

        chain.process (juce::AudioSourceChannelInfo (&buffer, 0, numFrames));
        checkFinite (buffer, numFrames, 1.0f);
    }

    checkMeter (chain.loudnessMeter);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The transport tells its listeners through the message queue; the
    // initialiser outlives the engine (made later, destroyed earlier).
    static const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // One engine for the whole run, as the program has: each input is loaded
    // over the previous track.
    static const auto engine = []
    {
        auto e = std::make_unique<PlaybackEngine>();
        e->prepareToPlay (deviceBlockSize, 44100.0);
        return e;
    }();

    const auto file = fuzz::scratchFolder().getChildFile (juce::String ("input") + extensionFor (data, size));
    fuzz::writeBytes (file, data, size);

    playTrack (*engine, file);
    analyseTrack (file);
    file.deleteFile();
    return 0;
}
