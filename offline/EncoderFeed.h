// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RenderedAudioCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

namespace vellicor
{

/** What goes into a lossy export's encoder: the export's float output,
    lowered by the encoder trim. When the encoder check may have to encode
    the track again, the samples are also kept (RenderedAudioCache) and fed
    again, with a larger trim, to a new encoder. */
class EncoderFeed
{
public:
    EncoderFeed (int numChannels, double trimDb);

    /** Keeps what is fed, in a part file beside the target; false (see getError()) if it cannot be created. */
    bool keepFor (const juce::File& target);

    /** The samples lowered by the trim to the writer (and to the cache). */
    bool feed (juce::AudioFormatWriter& writer, const float* const* channels, int numFrames);

    /** Ends the first pass: what was kept can now be fed again. */
    bool finishKeeping();

    /** Feeds everything kept, lowered by the new trim, to another writer. */
    bool feedAgain (juce::AudioFormatWriter& writer, double trimDb, const std::function<bool()>& shouldStop);

    double getTrimDb() const noexcept { return trimDb; }
    juce::String getError() const { return cache != nullptr ? cache->getError() : juce::String(); }
    bool isOk() const noexcept { return cache == nullptr || cache->isOk(); }

private:
    bool write (juce::AudioFormatWriter& writer, const float* const* channels, int numFrames);

    const int numChannels;
    double trimDb;
    float gain;
    std::unique_ptr<RenderedAudioCache> cache;
    std::vector<std::vector<float>> trimmed;

    JUCE_DECLARE_NON_COPYABLE (EncoderFeed)
};

} // namespace vellicor
