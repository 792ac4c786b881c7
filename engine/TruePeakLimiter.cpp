// SPDX-License-Identifier: GPL-3.0-or-later
#include "TruePeakLimiter.h"

#include "EnginePrimitives.h"
#include "FastMath.h"

namespace vellicor
{

namespace
{
// Index 1 to 15 selects entry index - 1 of this table, so index 1 gives 10 ms and index 15 gives
// 2000 ms.
constexpr std::array<double, 15> releaseTableMilliseconds {
    10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0, 100.0, 125.0, 250.0, 500.0, 1000.0, 2000.0
};

constexpr double softAttackMilliseconds = 2.0;
// The hard follower's attack is 1 µs, so it rises with a new true peak practically at once.
constexpr double hardAttackMilliseconds = 0.001;
// The hard follower holds its level for 1 ms, which is 48 samples at 48 kHz, before it releases.
constexpr double hardHoldMilliseconds = 1.0;
// At 48 kHz, ceil (48000 * 0.0002) gives a ramp and a hold of 10 samples each.
constexpr double rampSeconds = 0.0002;
constexpr double holdSeconds = 0.0002;

// The hard stage aims this far below the hard limit (0.01 dB), so that what
// its ramps leave of inter-sample overshoot stays under the limit itself.
const double belowLimit = std::pow (10.0, -TruePeakLimiter::hardLimitMarginDb / 20.0);
} // namespace

// softEnvelope is scratch shared by the soft envelope and the hard stage's peaks, and it sets the
// chunk length of every pass. It holds at least 1024 values, and prepare() enlarges it to a larger
// maxBlockSize.
TruePeakLimiter::TruePeakLimiter() : softEnvelope (1024, 0.0f)
{
    // The meter gains start at 1, so a reader sees no reduction before the first block.
    for (size_t c = 0; c < (size_t) maxChannels; ++c)
    {
        softGain[c].store (1.0, std::memory_order_relaxed);
        hardGain[c].store (1.0, std::memory_order_relaxed);
    }
}

double TruePeakLimiter::releaseMillisecondsForIndex (double limiterReleaseIndex) noexcept
{
    // The cast truncates and jlimit clamps: 3.7 gives entry 3 (30 ms), 0 or less gives 10 ms, and
    // 20 gives 2000 ms.
    const int index = juce::jlimit (1, (int) releaseTableMilliseconds.size(), (int) limiterReleaseIndex);
    return releaseTableMilliseconds[(size_t) (index - 1)];
}

// The order of these steps matters. The ramps are prepared before lookaheadSamples is read from
// them, and the delay lines are sized after it. setRelease() runs before reset(), because reset()
// copies the stored release coefficient into every follower.
void TruePeakLimiter::prepare (double masterVolumeDb, int mode, double limiterReleaseIndex, double softThresholdDb,
                               double hardLimitDb, double sampleRate, int maxBlockSize)
{
    for (auto& o : oversampler)
        o.prepare (1, maxBlockSize);

    // The scratch only grows, so chunks are max (1024, maxBlockSize) samples long.
    if ((size_t) maxBlockSize > softEnvelope.size())
        softEnvelope.assign ((size_t) maxBlockSize, 0.0f);

    // The gain reaches its full reduction 0.2 ms before a peak, holds it until
    // 0.2 ms after, and ramps in over 0.2 ms before that.
    const int rampLength = (int) std::ceil (sampleRate * rampSeconds);
    const int holdLength = (int) std::ceil (sampleRate * holdSeconds);

    for (auto& ramp : hardRamp)
        ramp.prepare (rampLength, holdLength);

    // The look-ahead is the ramp's own delay plus the upsampler's delay rounded to whole samples.
    // This lines each gain up with the sample whose true peak asked for it.
    lookaheadSamples = hardRamp[0].getDelay() + (int) std::lround (HalfBandUpsampler::getUpsamplingDelayInSamples());

    for (auto& follower : softFollower)
    {
        follower.attack = smoothingCoefficient (softAttackMilliseconds / 1000.0, sampleRate);
        // The soft follower has no hold, so its envelope releases as soon as the level falls.
        follower.holdSamples = 0.0;
        follower.holdCounter = 0.0;
    }

    for (auto& follower : hardFollower)
    {
        follower.attack = smoothingCoefficient (hardAttackMilliseconds / 1000.0, sampleRate);
        follower.holdSamples = sampleRate * hardHoldMilliseconds / 1000.0;
        // The hold counter starts full, as if a hold had just run out.
        follower.holdCounter = follower.holdSamples;
    }

    setMasterVolume (masterVolumeDb);
    setRelease (limiterReleaseIndex, sampleRate);
    setMode (mode, softThresholdDb, hardLimitDb);

    // With a look-ahead of 0 these vectors stay empty, and applyHardStage() then skips the delay
    // altogether.
    for (auto& line : delayLine)
        line.assign ((size_t) lookaheadSamples, 0.0);

    reset();
}

void TruePeakLimiter::reset()
{
    for (auto& o : oversampler)
        o.reset();

    // The follower's release is the coefficient last stored by setRelease().
    const double release = releaseCoefficient.load (std::memory_order_relaxed);

    // The loop walks both follower arrays through pointers, so one body resets all four followers.
    for (auto* followers : { &softFollower, &hardFollower })
    {
        for (auto& follower : *followers)
        {
            follower.release = release;
            follower.reset (0.0);
        }
    }

    for (size_t c = 0; c < (size_t) maxChannels; ++c)
    {
        std::fill (delayLine[c].begin(), delayLine[c].end(), 0.0);
        delayPosition[c] = 0;
        hardRamp[c].reset();
    }
}

void TruePeakLimiter::setMasterVolume (double masterVolumeDb) noexcept
{
    masterGain.store (decibelsToGain ((float) masterVolumeDb), std::memory_order_relaxed);
}

void TruePeakLimiter::setMode (int mode, double softThresholdDb, double hardLimitDb) noexcept
{
    softThresholdGain.store (decibelsToGain ((float) softThresholdDb), std::memory_order_relaxed);
    hardLimitGain.store (decibelsToGain ((float) hardLimitDb), std::memory_order_relaxed);
    // The knee spans 6 dB centred on the threshold. A threshold of -4 dB gives -7 to -1 dB, which
    // are the defaults.
    softKneeLowDb.store (softThresholdDb - 3.0, std::memory_order_relaxed);
    softKneeHighDb.store (softThresholdDb + 3.0, std::memory_order_relaxed);

    // The thresholds above are stored even for an out-of-range mode, and the enabled flags keep
    // their values.
    if (mode < 0 || mode > 3)
        return;

    // Mode 0 turns both stages off, 1 turns on soft only, 2 hard only, and 3 both.
    softEnabled.store (mode == 1 || mode == 3, std::memory_order_relaxed);
    hardEnabled.store (mode == 2 || mode == 3, std::memory_order_relaxed);
}

void TruePeakLimiter::setRelease (double limiterReleaseIndex, double sampleRate) noexcept
{
    releaseCoefficient.store (smoothingCoefficient (releaseMillisecondsForIndex (limiterReleaseIndex) / 1000.0, sampleRate),
                              std::memory_order_relaxed);
}

float TruePeakLimiter::applySoftKnee (float* samples, float* envelope, int n, float kneeLow, float kneeHigh,
                                      float thresholdGain) noexcept
{
    // Multiplying a natural log by 20 / ln 10 turns it into decibels, and nepersPerDecibel is the
    // inverse, ln 10 / 20.
    constexpr float decibelsPerNeper = 8.68588963806503655f; // 20 / ln 10
    constexpr float nepersPerDecibel = 0.115129254649702284f;

    // Above the knee the envelope is held at the threshold; inside it the
    // reduction grows quadratically to 3 dB at its top; below it nothing.
    for (int i = 0; i < n; ++i)
    {
        const float e = envelope[i];
        // The floor keeps log and the division below away from zero.
        const float positive = e > 1.0e-30f ? e : 1.0e-30f;
        const float measured = decibelsPerNeper * FastMath::log (positive);
        const float level = measured > -100.0f ? measured : -100.0f;
        const float overKnee = level - kneeLow;
        // The reduction in dB is overKnee² / 12. At the knee's top (overKnee 6) that is 3 dB, and
        // halfway (overKnee 3) it is 0.75 dB.
        const float kneeGain = FastMath::exp (-(overKnee * overKnee) * (nepersPerDecibel / 12.0f));
        float gain = 1.0f;
        gain = level >= kneeLow ? kneeGain : gain;
        // Above the knee, gain times envelope equals the threshold. At exactly threshold + 3 dB
        // this also gives -3 dB, so the curve is continuous with the knee. The selections are
        // plain conditional expressions, so the loop has no branches.
        gain = level > kneeHigh ? thresholdGain / positive : gain;
        envelope[i] = gain;
        samples[i] = samples[i] * gain;
    }

    // Callers pass n of at least 1, so envelope[n - 1] is valid.
    return envelope[n - 1];
}

void TruePeakLimiter::gatherTruePeaks (const float* upsampled, float* peaks, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        // Sample j's upsampled values are the 8 consecutive values starting at 8 * j.
        const float* group = upsampled + oversamplingFactor * j;
        float peak = 0.0f;

        for (int k = 0; k < oversamplingFactor; ++k)
        {
            const float magnitude = std::abs (group[k]);
            peak = magnitude > peak ? magnitude : peak;
        }

        peaks[j] = peak;
    }
}

void TruePeakLimiter::process (const juce::AudioSourceChannelInfo& block) noexcept
{
    auto& buffer = *block.buffer;
    const int n = block.numSamples;

    if (n <= 0)
        return;

    // Channels beyond maxChannels pass through untouched.
    const int numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const double master = masterGain.load (std::memory_order_relaxed);
    const bool soft = softEnabled.load (std::memory_order_relaxed);
    const bool hard = hardEnabled.load (std::memory_order_relaxed);
    const double kneeLow = softKneeLowDb.load (std::memory_order_relaxed);
    const double kneeHigh = softKneeHighDb.load (std::memory_order_relaxed);
    const double thresholdGain = softThresholdGain.load (std::memory_order_relaxed);
    // The hard stage aims at the hard limit times belowLimit, which is about 0.99885 of it.
    const double limitGain = hardLimitGain.load (std::memory_order_relaxed) * belowLimit;
    const double release = releaseCoefficient.load (std::memory_order_relaxed);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c, block.startSample);
        auto& softDetector = softFollower[(size_t) c];
        auto& hardDetector = hardFollower[(size_t) c];
        // The release is taken once per block, so setRelease() takes effect at the next block.
        softDetector.release = release;
        hardDetector.release = release;

        // Soft stage: master volume, then the soft-knee reduction on the envelope.
        // The detector runs sample by sample; the knee depends only on its
        // output and runs as a second, vectorised pass.
        float lastSoftGain = 1.0f;
        auto* env = softEnvelope.data();
        const int chunk = (int) softEnvelope.size();

        // The block is cut into chunks of the scratch length: for n = 3000 and chunk = 1024, that
        // gives 1024, 1024 and 952 samples.
        for (int start = 0; start < n; start += chunk)
        {
            auto* part = samples + start;
            const int length = juce::jmin (chunk, n - start);

            for (int i = 0; i < length; ++i)
            {
                const auto x = (float) ((double) part[i] * master);
                part[i] = x;
                // The detector runs even with the soft stage off, so its state is current when the
                // stage is switched on.
                env[i] = (float) softDetector.step (std::abs ((double) x));
            }

            if (soft)
                lastSoftGain = applySoftKnee (part, env, length, (float) kneeLow, (float) kneeHigh, (float) thresholdGain);
        }

        // The hard stage runs in every mode. With hard off it still delays (if alwaysDelayed) and
        // clamps the output, and it measures the signal after the soft stage.
        const double smallestHardGain = limitTruePeaks (c, samples, n, hard, limitGain);
        softGain[(size_t) c].store ((double) lastSoftGain, std::memory_order_relaxed);
        hardGain[(size_t) c].store (smallestHardGain, std::memory_order_relaxed);
    }
}

double TruePeakLimiter::limitTruePeaks (int c, float* samples, int n, bool hard, double limitGain) noexcept
{
    // True-peak estimate of the signal so far.
    const float* input = samples;
    oversampler[(size_t) c].process (&input, 1, n);
    const float* truePeaks = oversampler[(size_t) c].getOutput (0);

    // Hard stage: look-ahead gain from the newest true peaks, applied to the
    // delayed signal. The true peak of each sample (the largest of its eight
    // upsampled values) is gathered first, in a pass that vectorises.
    auto* peaks = softEnvelope.data();
    const int chunk = (int) softEnvelope.size();
    double smallestHardGain = 1.0;

    for (int start = 0; start < n; start += chunk)
    {
        const int length = juce::jmin (chunk, n - start);
        // The upsampled output holds 8 values per input sample, so this chunk starts at offset 8 *
        // start.
        gatherTruePeaks (truePeaks + oversamplingFactor * start, peaks, length);
        smallestHardGain = juce::jmin (smallestHardGain, applyHardStage (c, samples + start, peaks, length, hard, limitGain));
    }

    return smallestHardGain;
}

// The soft follower is neither stepped nor given the release here, so its state stays as it was;
// the meter shows a soft gain of 1.
void TruePeakLimiter::processHardStageOnly (const juce::AudioSourceChannelInfo& block) noexcept
{
    auto& buffer = *block.buffer;
    const int n = block.numSamples;

    // Without the soft stage and at unity volume, the signal goes to the hard stage as it is.
    jassert (! softEnabled.load (std::memory_order_relaxed) && masterGain.load (std::memory_order_relaxed) == 1.0);

    if (n <= 0)
        return;

    const int numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const bool hard = hardEnabled.load (std::memory_order_relaxed);
    const double limitGain = hardLimitGain.load (std::memory_order_relaxed) * belowLimit;
    const double release = releaseCoefficient.load (std::memory_order_relaxed);

    for (int c = 0; c < numChannels; ++c)
    {
        hardFollower[(size_t) c].release = release;
        const double smallestHardGain = limitTruePeaks (c, buffer.getWritePointer (c, block.startSample), n, hard, limitGain);
        softGain[(size_t) c].store (1.0, std::memory_order_relaxed);
        hardGain[(size_t) c].store (smallestHardGain, std::memory_order_relaxed);
    }
}

// For each sample, the follower tracks the true peak and asks for limit / h whenever h reaches the
// limit. The ramp turns that request into a gain, and the gain is applied to the sample leaving
// the delay line, followed by the clamp. For example, a limit of 0.99885 and h = 1.5 ask for
// 0.6659.
double TruePeakLimiter::applyHardStage (int c, float* samples, const float* peaks, int n, bool hard, double limitGain) noexcept
{
    // The follower and the delay line's place are worked on as local copies:
    // the delay line holds doubles too, and a store to it could otherwise be
    // the follower's, which would then go to memory on every sample.
    auto hardDetector = hardFollower[(size_t) c];
    auto& ramp = hardRamp[(size_t) c];
    double* line = delayLine[(size_t) c].data();
    int position = delayPosition[(size_t) c];
    const int lookahead = lookaheadSamples;
    // Even when not delayed, the line is still filled, so turning the hard stage on finds recent
    // samples in it.
    const bool delayed = hard || alwaysDelayed;
    const double ceiling = outputCeiling;
    double smallestHardGain = 1.0;

    for (int j = 0; j < n; ++j)
    {
        const double h = hardDetector.step ((double) peaks[j]);
        const double x = (double) samples[j];
        double y = x;
        // The ramp is stepped every sample, with a target of 1 when hard is off, so it stays in
        // step with the delay line.
        const double g = ramp.process (hard && h >= limitGain ? limitGain / h : 1.0);

        if (lookahead > 0)
        {
            // The oldest value is read before the newest overwrites it, so the delay is exactly
            // lookahead samples.
            if (delayed)
                y = line[position];

            line[position] = x;
            // With a lookahead of 5, the position cycles 0, 1, 2, 3, 4, 0.
            position = position + 1 == lookahead ? 0 : position + 1;
        }

        // The clamp to ±1 applies in every mode, after the gain.
        samples[j] = (float) juce::jlimit (-ceiling, ceiling, y * g);
        smallestHardGain = juce::jmin (smallestHardGain, g);
    }

    // The local copies are written back so the next chunk or block continues from this state.
    hardFollower[(size_t) c] = hardDetector;
    delayPosition[(size_t) c] = position;
    return smallestHardGain;
}

void TruePeakLimiter::processWithKnownPeaks (const juce::AudioSourceChannelInfo& block, const float* const* unityPeaks) noexcept
{
    auto& buffer = *block.buffer;
    const int n = block.numSamples;

    // The soft stage would change the signal before its true peaks are taken.
    jassert (! softEnabled.load (std::memory_order_relaxed));

    if (n <= 0)
        return;

    const int numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const double master = masterGain.load (std::memory_order_relaxed);
    const bool hard = hardEnabled.load (std::memory_order_relaxed);
    const double limitGain = hardLimitGain.load (std::memory_order_relaxed) * belowLimit;
    const double release = releaseCoefficient.load (std::memory_order_relaxed);
    const int chunk = (int) softEnvelope.size();
    auto* peaks = softEnvelope.data();

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c, block.startSample);
        hardFollower[(size_t) c].release = release;
        // The soft follower gets the release but is never stepped here.
        softFollower[(size_t) c].release = release;
        double smallestHardGain = 1.0;

        for (int start = 0; start < n; start += chunk)
        {
            const int length = juce::jmin (chunk, n - start);

            // Upsampling is linear: the true peaks of the scaled signal are the scaled true peaks.
            for (int i = 0; i < length; ++i)
            {
                samples[start + i] = (float) ((double) samples[start + i] * master);
                // unityPeaks[c][0] pairs with the block's first sample, at startSample, not with
                // the buffer's first sample.
                peaks[i] = (float) ((double) unityPeaks[c][start + i] * master);
            }

            smallestHardGain = juce::jmin (smallestHardGain, applyHardStage (c, samples + start, peaks, length, hard, limitGain));
        }

        softGain[(size_t) c].store (1.0, std::memory_order_relaxed);
        hardGain[(size_t) c].store (smallestHardGain, std::memory_order_relaxed);
    }
}

void TruePeakLimiter::measureTruePeaks (HalfBandUpsampler& upsampler, const float* samples, float* peaks, int n) noexcept
{
    // This is the same upsampling and gathering the hard stage uses, so a tracker or a caller of
    // processWithKnownPeaks() sees exactly its peaks.
    upsampler.process (&samples, 1, n);
    gatherTruePeaks (upsampler.getOutput (0), peaks, n);
}

} // namespace vellicor
