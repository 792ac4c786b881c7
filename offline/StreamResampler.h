// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

struct soxr;

namespace vellicor
{

/** One continuous sample-rate conversion over a whole stream (libsoxr, high
    quality, linear phase). The filter's delay is removed, so output frame m
    lies at time m / outputRate like input frame n at n / inputRate, and the
    stream yields exactly round (inputLength × outputRate / inputRate) frames
    in total: whatever the filter holds back is drained by finish(), and the
    count is trimmed or padded with silence to that length. */
class StreamResampler
{
public:
    /** Receives converted frames: one pointer per channel. Returns false to
        stop (a failed write); process() and finish() then return false. */
    using Sink = std::function<bool (const float* const* channels, int numFrames)>;

    StreamResampler (int numChannels, double inputRate, double outputRate, juce::int64 inputLength, int maxInputBlock);
    ~StreamResampler();

    /** False if libsoxr could not be set up; see getError(). */
    bool isValid() const noexcept { return resampler != nullptr; }
    juce::String getError() const { return error; }

    /** Output length for an input of inputLength frames. */
    static juce::int64 outputLengthFor (juce::int64 inputLength, double inputRate, double outputRate) noexcept;

    /** Feeds numFrames (at most maxInputBlock) input frames. */
    bool process (const float* const* input, int numFrames, const Sink& sink);

    /** Ends the stream and delivers the remaining frames. */
    bool finish (const Sink& sink);

    juce::int64 getFramesDelivered() const noexcept { return delivered; }

private:
    bool deliver (int numFrames, const Sink& sink);

    soxr* resampler = nullptr;
    juce::String error;
    const int numChannels;
    const juce::int64 expectedOutput;
    juce::int64 delivered = 0;
    int outputCapacity = 0;
    std::vector<std::vector<float>> outputChannels;
    std::vector<float*> outputPointers;
    std::vector<const float*> inputPointers;

    JUCE_DECLARE_NON_COPYABLE (StreamResampler)
};

} // namespace vellicor
