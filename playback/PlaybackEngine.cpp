// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlaybackEngine.h"
#include "TrackPosition.h"

#include "formats/AudioFormatRegistry.h"
#include "formats/SourceFile.h"

namespace vellicor
{

PlaybackEngine::PlaybackEngine()
{
    AudioFormatRegistry::registerFormats (formatManager);
}

PlaybackEngine::~PlaybackEngine()
{
    transport.setSource (nullptr);
}

void PlaybackEngine::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    deviceBlockSize.store (samplesPerBlockExpected, std::memory_order_relaxed);
    transportSampleRate = sampleRate;
    transport.prepareToPlay (samplesPerBlockExpected, sampleRate);

    // A device that now delivers longer blocks gets a chain sized for them
    // before its first callback.
    if (hasTrack() && samplesPerBlockExpected > chain.getMaxBlockSize() && currentParameters != nullptr)
        prepareChain (currentParameters());
}

void PlaybackEngine::releaseResources()
{
    transport.releaseResources();
}

void PlaybackEngine::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    if (! hasTrack() || controller.getState() == TransportState::NoTrack)
    {
        bufferToFill.clearActiveBufferRegion();
        return;
    }

    const juce::ScopedTryLock lock (chainLock);

    if (! lock.isLocked() || chain.getMaxBlockSize() < 1)
    {
        bufferToFill.clearActiveBufferRegion();
        return;
    }

    transport.getNextAudioBlock (bufferToFill);
    processChain (bufferToFill);
}

/** The modules, then the level meters over the whole output block, then the
    loudness meter: the meters see what goes to the device, also in bypass. */
void PlaybackEngine::processChain (const juce::AudioSourceChannelInfo& block) noexcept
{
    forEachChainSlice (block, [this] (const juce::AudioSourceChannelInfo& slice) { chain.processModules (slice); });

    MeterState::LimiterGains gains;

    for (int c = 0; c < MeterState::numChannels; ++c)
    {
        gains.soft[(size_t) c] = chain.limiter.getSoftGain (c);
        gains.hard[(size_t) c] = chain.limiter.getHardGain (c);
    }

    meters.measureBlock (block, gains);

    forEachChainSlice (block, [this] (const juce::AudioSourceChannelInfo& slice) { chain.processLoudnessMeter (slice); });
}

template <typename Operation>
void PlaybackEngine::forEachChainSlice (const juce::AudioSourceChannelInfo& block, Operation&& operation) noexcept
{
    const int maxBlock = chain.getMaxBlockSize();

    // A chain not prepared for any length has nothing to run; slicing by 0
    // would never advance.
    if (maxBlock < 1)
        return;

    if (block.startSample == 0 && block.numSamples <= maxBlock)
    {
        operation (block);
        return;
    }

    // A block the device made longer than it announced, or one that does not
    // start at sample 0: run the chain over slices that do, each a view of
    // the device buffer (no allocation).
    const int numChannels = juce::jmin (2, block.buffer->getNumChannels());
    float* channels[2] {};

    for (int done = 0; done < block.numSamples;)
    {
        const int length = juce::jmin (maxBlock, block.numSamples - done);

        for (int c = 0; c < numChannels; ++c)
            channels[c] = block.buffer->getWritePointer (c, block.startSample + done);

        juce::AudioBuffer<float> slice (channels, numChannels, length);
        operation (juce::AudioSourceChannelInfo (&slice, 0, length));
        done += length;
    }
}

PlaybackEngine::LoadResult PlaybackEngine::loadTrack (const juce::File& file, const ParameterSet& parameters)
{
    // Only what the file really holds is played: a file cut short ends
    // where its audio ends, not where its header says.
    juce::String error;
    auto reader = SourceFile::openAvailable (file, error);

    if (reader == nullptr)
        return LoadResult::unreadable;

    if (reader->numChannels > 2)
        return LoadResult::tooManyChannels;

    // A header can claim any rate. Outside this range no real track exists,
    // and a rate of megahertz would make every device block resample (and
    // allocate for) hundreds of thousands of frames on the audio thread.
    if (! (reader->sampleRate >= minimumFileSampleRate && reader->sampleRate <= maximumFileSampleRate)
        || reader->numChannels < 1)
        return LoadResult::unreadable;

    const auto readerRate = reader->sampleRate;
    const auto readerChannels = (int) reader->numChannels;
    auto newSource = std::make_unique<FiniteSampleSource> (
        std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true));

    {
        // The callback sees nothing of a load half done: it outputs silence
        // while the lock is held, and once it can take the lock again the
        // chain is prepared for the device and the new track is in place. On
        // a first load the chain has never been prepared before this point.
        const juce::ScopedLock lock (chainLock);
        prepareChain (parameters);
        updateMeterCoefficients();

        transport.setSource (newSource.get(), 0, nullptr, readerRate, 2);
        controller.trackLoaded();
        readerSource = std::move (newSource); // the old source goes only now, after the transport let go of it

        filePath = file.getFullPathName();
        fileChannels = readerChannels;
        fileSampleRate = readerRate;
        trackLength = transportSampleRate > 0.0 ? (double) transport.getTotalLength() / transportSampleRate : 0.0;

        trackLoaded.store (true, std::memory_order_relaxed);
    }

    return LoadResult::loaded;
}

void PlaybackEngine::prepareChain (const ParameterSet& parameters)
{
    const juce::ScopedLock lock (chainLock);
    chain.prepare (deviceSampleRate, getDeviceBlockSize(), parameters);
}

void PlaybackEngine::updateMeterCoefficients()
{
    const juce::ScopedLock lock (chainLock);
    meters.updateMeterCoefficients (deviceSampleRate);
    meters.clearClipLamps();
}

void PlaybackEngine::setDevice (const juce::String& name, double sampleRate)
{
    deviceName = name;
    deviceSampleRate = sampleRate;
}

void PlaybackEngine::seekEnd (double seekBarValue)
{
    seekBarDragging = false;
    const auto target = TrackPosition::seekTarget (seekBarValue, trackLength, transportSampleRate);

    if (target >= 0)
        transport.setNextReadPosition (target);

    chain.loudnessMeter.requestReset();
}

double PlaybackEngine::getPositionSeconds() const
{
    return transportSampleRate > 0.0 ? (double) transport.getNextReadPosition() / transportSampleRate : 0.0;
}

} // namespace vellicor
