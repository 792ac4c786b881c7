// SPDX-License-Identifier: GPL-3.0-or-later
#include "EncodedFileMeter.h"

#include "engine/TruePeakTracker.h"
#include "formats/SourceFile.h"

namespace vellicor
{

// On any failure the reading carries only an error; truePeakDb stays at -100 and frames at 0.
EncodedFileMeter::Reading EncodedFileMeter::measure (const juce::File& file, const std::function<bool()>& shouldStop)
{
    Reading reading;
    auto reader = SourceFile::open (file, reading.error);

    if (reader == nullptr)
        return reading;

    // A truncated file is refused before any block is read, since its reader would pad the missing
    // part with silence.
    if (const auto missing = SourceFile::describeMissingAudio (file, *reader); missing.isNotEmpty())
    {
        reading.error = missing;
        return reading;
    }

    constexpr int blockSize = 4096;
    const auto numChannels = (int) reader->numChannels;
    TruePeakTracker peaks;
    peaks.prepare (numChannels, blockSize);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    const auto length = reader->lengthInSamples;

    // The cancel check runs once per block, so stopping takes effect within one block of 4096
    // frames.
    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        if (shouldStop && shouldStop())
        {
            reading.error = "Measuring " + file.getFullPathName() + " was stopped";
            return reading;
        }

        // The last block is shorter. For example, a length of 10000 gives blocks of 4096, 4096 and
        // 1808 frames.
        const auto n = (int) juce::jmin ((juce::int64) blockSize, length - position);

        // The right-channel flag is false for a mono file, so its single channel is read only into
        // channel 0.
        if (! reader->read (&block, 0, n, position, true, numChannels > 1))
        {
            reading.error = "Reading " + file.getFullPathName() + " failed at frame " + juce::String (position);
            return reading;
        }

        // Only the n frames just read are passed, so stale samples from a previous, longer block
        // never count toward the peak.
        peaks.process (block.getArrayOfReadPointers(), numChannels, n);
    }

    reading.truePeakDb = peaks.getMaxTruePeakDb();
    reading.frames = length;
    return reading;
}

} // namespace vellicor
