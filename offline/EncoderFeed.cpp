// SPDX-License-Identifier: GPL-3.0-or-later
#include "EncoderFeed.h"

namespace vellicor
{

// The gain is the negated trim. For example, a trim of 0.5 dB gives about 0.944, and a trim of 0
// gives exactly 1.
EncoderFeed::EncoderFeed (int channels, double trim)
    : numChannels (channels),
      trimDb (trim),
      gain (juce::Decibels::decibelsToGain ((float) -trim)),
      trimmed ((size_t) channels)
{
}

// Any earlier cache is replaced. The result reports whether the new one could be created.
bool EncoderFeed::keepFor (const juce::File& target)
{
    cache = std::make_unique<RenderedAudioCache> (target, numChannels);
    return cache->isOk();
}

// The cache is appended before the encoder is written. Without a cache only the write happens, and
// a failed append skips the write.
bool EncoderFeed::feed (juce::AudioFormatWriter& writer, const float* const* channels, int numFrames)
{
    return (cache == nullptr || cache->append (channels, numFrames)) && write (writer, channels, numFrames);
}

// This is false when nothing was being kept, so a second pass can never start from an empty cache.
bool EncoderFeed::finishKeeping()
{
    return cache != nullptr && cache->finishWriting();
}

// The new trim replaces the old one, so getTrimDb() reports the trim of the latest encoding. The
// cache is read in chunks of 4096 frames, and shouldStop ends the pass with false.
bool EncoderFeed::feedAgain (juce::AudioFormatWriter& writer, double newTrimDb, const std::function<bool()>& shouldStop)
{
    trimDb = newTrimDb;
    gain = juce::Decibels::decibelsToGain ((float) -newTrimDb);

    return cache != nullptr
           && cache->readAll (4096, [&] (const float* const* channels, int n) { return ! shouldStop() && write (writer, channels, n); });
}

bool EncoderFeed::write (juce::AudioFormatWriter& writer, const float* const* channels, int numFrames)
{
    // For mono the second pointer stays null; the writer is told the channel count.
    const float* pointers[2] = { channels[0], numChannels > 1 ? channels[1] : nullptr };

    // At unity gain the caller's arrays go straight to the writer, with no copy.
    if (gain != 1.0f)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = trimmed[(size_t) c];

            // The per-channel scratch buffers only grow, so steady block sizes allocate once.
            if ((int) channel.size() < numFrames)
                channel.resize ((size_t) numFrames);

            juce::FloatVectorOperations::multiply (channel.data(), channels[c], gain, numFrames);
            pointers[c] = channel.data();
        }
    }

    return writer.writeFromFloatArrays (pointers, numChannels, numFrames);
}

} // namespace vellicor
