// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/CheckedOutputStream.h"
#include "formats/PartFile.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace vellicor
{

/** Keeps an export's final float samples in a hidden part file beside the
    target, so that the encoder can be fed them again (with less gain)
    without running the chain again. Written once, in blocks, then read back
    whole as often as needed. The file is a part file (see PartFile): locked
    while this object lives and deleted with it; what a killed export left
    behind is removed by the next export into the folder. Writes are checked;
    the cache is never synced, it does not outlive the export. */
class RenderedAudioCache
{
public:
    using Sink = std::function<bool (const float* const* channels, int numFrames)>;

    RenderedAudioCache (const juce::File& target, int numChannels);
    ~RenderedAudioCache();

    /** False (see getError()) once creating or writing the file failed. */
    bool isOk() const noexcept { return status.wasOk(); }
    juce::String getError() const { return status.getErrorMessage(); }

    bool append (const float* const* channels, int numFrames);

    /** Ends the writing; the samples can then be read. */
    bool finishWriting();

    /** Hands every frame written, in order, in blocks of at most maxBlock
        frames; false if reading failed or the sink stopped. */
    bool readAll (int maxBlock, const Sink& sink) const;

    juce::int64 getNumFrames() const noexcept { return numFrames; }

private:
    const int numChannels;
    std::unique_ptr<PartFile> partFile;
    juce::Result status{ juce::Result::ok() };
    std::unique_ptr<CheckedOutputStream> stream;
    std::vector<float> interleaved;
    juce::int64 numFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (RenderedAudioCache)
};

} // namespace vellicor
