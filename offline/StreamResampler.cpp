// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamResampler.h"

#include <soxr.h>

#include <cmath>

namespace vellicor
{

// Wraps one libsoxr converter that takes planar float blocks in turn and hands each converted
// chunk to a sink. The constructor sizes per-channel output buffers for one full input block plus
// headroom, then creates the converter. process() feeds a block until libsoxr has consumed all of
// it. finish() drains the filter and pads with silence. Every chunk passes through deliver(),
// which caps the running total at the expected length.
StreamResampler::StreamResampler (int channels, double inputRate, double outputRate, juce::int64 inputLength,
                                  int maxInputBlock)
    : numChannels (channels), expectedOutput (outputLengthFor (inputLength, inputRate, outputRate))
{
    jassert (channels > 0 && inputRate > 0.0 && outputRate > 0.0 && maxInputBlock > 0);

    // Room for one input block's output plus a margin: 4096 frames from 44100 to 48000 Hz give
    // ceil(4458.2) + 256 = 4715.
    outputCapacity = (int) std::ceil ((double) maxInputBlock * outputRate / inputRate) + 256;
    outputChannels.assign ((size_t) channels, std::vector<float> ((size_t) outputCapacity, 0.0f));

    for (auto& channel : outputChannels)
        outputPointers.push_back (channel.data());

    inputPointers.assign ((size_t) channels, nullptr);

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t failure = nullptr;

    resampler = soxr_create (inputRate, outputRate, (unsigned) channels, &failure, &io, &quality, &runtime);

    // On failure the error is kept and resampler stays null, so isValid() is false and process()
    // and finish() return false.
    if (failure != nullptr)
    {
        error = "Cannot set up the resampler: " + juce::String (failure);

        if (resampler != nullptr)
            soxr_delete (resampler);

        resampler = nullptr;
    }
}

StreamResampler::~StreamResampler()
{
    if (resampler != nullptr)
        soxr_delete (resampler);
}

juce::int64 StreamResampler::outputLengthFor (juce::int64 inputLength, double inputRate, double outputRate) noexcept
{
    if (inputLength <= 0 || inputRate <= 0.0 || outputRate <= 0.0)
        return 0;

    // For example, 44100 frames from 44100 to 48000 Hz give 48000.
    return (juce::int64) std::llround ((double) inputLength * outputRate / inputRate);
}

bool StreamResampler::deliver (int numFrames, const Sink& sink)
{
    // Output beyond expectedOutput is dropped; once the total is reached, further chunks reach no
    // sink and still count as success.
    const auto wanted = (int) juce::jmin ((juce::int64) numFrames, expectedOutput - delivered);

    if (wanted <= 0)
        return true;

    // Frames are counted before the sink runs, so a sink that fails still advances the total.
    delivered += wanted;
    return sink (outputPointers.data(), wanted);
}

bool StreamResampler::process (const float* const* input, int numFrames, const Sink& sink)
{
    if (resampler == nullptr)
        return false;

    int consumed = 0;

    while (consumed < numFrames)
    {
        for (int c = 0; c < numChannels; ++c)
            inputPointers[(size_t) c] = input[c] + consumed;

        size_t inputDone = 0, outputDone = 0;

        // libsoxr may take only part of the input when the output buffer fills, so the loop
        // resumes from consumed.
        if (auto failure = soxr_process (resampler, inputPointers.data(), (size_t) (numFrames - consumed), &inputDone,
                                         outputPointers.data(), (size_t) outputCapacity, &outputDone))
        {
            error = "Resampling failed: " + juce::String (failure);
            return false;
        }

        consumed += (int) inputDone;

        if (! deliver ((int) outputDone, sink))
            return false;

        // Neither input taken nor output made means no progress; this ends the loop, which would
        // otherwise never finish.
        if (inputDone == 0 && outputDone == 0)
        {
            error = "Resampling stalled";
            return false;
        }
    }

    return true;
}

bool StreamResampler::finish (const Sink& sink)
{
    if (resampler == nullptr)
        return false;

    // A null input tells libsoxr the stream has ended: it then flushes the
    // samples its filter still holds.
    for (;;)
    {
        size_t outputDone = 0;

        if (auto failure = soxr_process (resampler, nullptr, 0, nullptr, outputPointers.data(), (size_t) outputCapacity,
                                         &outputDone))
        {
            error = "Resampling failed: " + juce::String (failure);
            return false;
        }

        if (outputDone == 0)
            break;

        if (! deliver ((int) outputDone, sink))
            return false;
    }

    // A stream that came out short is completed with silence.
    while (delivered < expectedOutput)
    {
        // The reused output buffers are zeroed only as far as each padding chunk reaches.
        const auto frames = (int) juce::jmin ((juce::int64) outputCapacity, expectedOutput - delivered);

        for (auto& channel : outputChannels)
            std::fill (channel.begin(), channel.begin() + frames, 0.0f);

        if (! deliver (frames, sink))
            return false;
    }

    return true;
}

} // namespace vellicor
