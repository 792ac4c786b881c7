// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/HalfBandUpsampler.h"

#include "AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vellicor;

namespace
{
// Absolute limit on the per-sample difference from the reference; it applies to every output
// sample of every channel.
constexpr float tolerance = 1.0e-6f;

using JuceOversampling = juce::dsp::Oversampling<float>;

std::unique_ptr<JuceOversampling> makeReference (int numChannels, int maxBlockSize)
{
    // The stage count of 3 gives 2^3 = 8 output samples per input sample, and the flags turn off
    // maximum quality and integer latency; processAndCompare checks that HalfBandUpsampler::factor
    // yields the same length.
    auto reference = std::make_unique<JuceOversampling> ((size_t) numChannels, 3, JuceOversampling::filterHalfBandFIREquiripple,
                                                         false, false);
    // The reference is sized for the largest block it will see, so each test passes the biggest
    // block size it feeds.
    reference->initProcessing ((size_t) maxBlockSize);
    return reference;
}

enum class Signal
{
    noise,
    fullScaleSine
};

/** numSamples of the signal per channel; the channels differ. */
juce::AudioBuffer<float> makeSignal (Signal signal, int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A fixed seed makes the noise identical on every call. One generator serves all channels, so
    // channel 1 continues the sequence rather than repeating channel 0.
    juce::Random random (1234);

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float value = signal == Signal::noise
                                    ? 2.0f * random.nextFloat() - 1.0f
                                    : (float) std::sin (0.0713 * (c + 1) * i + 0.3 * c);
            buffer.setSample (c, i, value);
        }
    }

    return buffer;
}

struct BlockComparison
{
    float maxDifference = 0.0f;
    double referenceEnergy = 0.0;
};

/** Runs one block through both and compares every output sample. */
BlockComparison processAndCompare (HalfBandUpsampler& upsampler, JuceOversampling& reference,
                                   const juce::AudioBuffer<float>& signal, int start, int numSamples)
{
    const int numChannels = signal.getNumChannels();
    // One read pointer per channel, offset by start, so both processors see the same slice of the
    // signal.
    std::vector<const float*> input ((size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
        input[(size_t) c] = signal.getReadPointer (c, start);

    // The returned block views the reference's own buffer, which stays valid until its next
    // processSamplesUp call.
    const auto expected = reference.processSamplesUp (juce::dsp::AudioBlock<const float> (input.data(), (size_t) numChannels,
                                                                                          (size_t) numSamples));
    upsampler.process (input.data(), numChannels, numSamples);

    BlockComparison result;
    // The length check confirms that the two oversampling factors agree before any samples are
    // compared.
    EXPECT_EQ (expected.getNumSamples(), (size_t) (numSamples * HalfBandUpsampler::factor));

    for (int c = 0; c < numChannels; ++c)
    {
        const float* want = expected.getChannelPointer ((size_t) c);
        const float* got = upsampler.getOutput (c);

        for (size_t i = 0; i < expected.getNumSamples(); ++i)
        {
            result.maxDifference = juce::jmax (result.maxDifference, std::abs (want[i] - got[i]));
            // Summed reference energy lets the caller reject a match between two near-silent
            // outputs.
            result.referenceEnergy += (double) want[i] * (double) want[i];
        }
    }

    return result;
}

struct Schedule
{
    std::string name;
    std::vector<int> blockSizes; // repeated in turn until the signal is used up
};

// Block sizes of 1 and 7 and odd sizes such as 255 and 17 leave remainders. The varying schedule
// switches size on every block, so the filter history must carry across uneven boundaries.
const std::vector<Schedule> schedules {
    { "blocks of 1", { 1 } },
    { "blocks of 7", { 7 } },
    { "blocks of 64", { 64 } },
    { "blocks of 1024", { 1024 } },
    { "varying blocks", { 1, 7, 1024, 3, 64, 255, 16, 17, 1000, 2, 5, 300 } },
};

int largestBlock (const Schedule& schedule)
{
    // This dereferences the maximum element, so every schedule needs at least one block size.
    return *std::max_element (schedule.blockSizes.begin(), schedule.blockSizes.end());
}
} // namespace

TEST (HalfBandUpsampler, MatchesJuceOversamplingAcrossBlocks)
{
    // With blocks of 1024, 5000 samples make four full blocks and a final one of 904, so each
    // schedule gives at least the four blocks checked below.
    constexpr int signalLength = 5000;

    for (const auto& schedule : schedules)
    {
        for (int numChannels : { 1, 2 })
        {
            for (auto signalKind : { Signal::noise, Signal::fullScaleSine })
            {
                SCOPED_TRACE (schedule.name + ", " + std::to_string (numChannels) + " channel(s), "
                              + (signalKind == Signal::noise ? "noise" : "full-scale sine"));

                const int maxBlockSize = largestBlock (schedule);
                const auto signal = makeSignal (signalKind, numChannels, signalLength);
                auto reference = makeReference (numChannels, maxBlockSize);

                HalfBandUpsampler upsampler;
                upsampler.prepare (numChannels, maxBlockSize);

                int start = 0;
                int numBlocks = 0;
                double energy = 0.0;

                // b cycles through the schedule's sizes, and the last block is cut to whatever
                // signal is left.
                for (size_t b = 0; start < signalLength; ++b)
                {
                    const int n = juce::jmin (schedule.blockSizes[b % schedule.blockSizes.size()], signalLength - start);
                    const auto comparison = processAndCompare (upsampler, *reference, signal, start, n);
                    // ASSERT stops at the first bad block, because the filter history would carry
                    // the error into every later block.
                    ASSERT_LE (comparison.maxDifference, tolerance) << "block " << b << " starting at " << start;
                    energy += comparison.referenceEnergy;
                    start += n;
                    ++numBlocks;
                }

                EXPECT_GE (numBlocks, 4);
                // The signals are loud: a silent pair of outputs would not be a match worth having.
                EXPECT_GT (energy / (double) (signalLength * numChannels * HalfBandUpsampler::factor), 0.1);
            }
        }
    }
}

/** Every vector kernel the processor runs gives the portable kernel's
    samples bit for bit, block sizes that leave remainders included (kernels
    the processor cannot run are skipped). */
TEST (HalfBandUpsampler, EveryKernelGivesThePortableSamples)
{
    using Kernel = HalfBandUpsampler::Kernel;
    // The kernel is static state shared by all instances, so it is saved here and restored at the
    // end to leave later tests unaffected.
    const auto previous = HalfBandUpsampler::getKernel();
    const auto signal = makeSignal (Signal::noise, 2, 6000);
    const std::vector<int> blockSizes { 1024, 1, 7, 64, 1000, 255, 17, 300 };

    auto upsample = [&] (Kernel kernel, std::vector<float>& output)
    {
        // setKernel returns false for a kernel this processor cannot run, and the lambda reports
        // that so the caller skips it.
        if (! HalfBandUpsampler::setKernel (kernel))
            return false;

        HalfBandUpsampler upsampler;
        // 1024 is the largest entry in blockSizes.
        upsampler.prepare (2, 1024);

        for (int start = 0, b = 0; start < signal.getNumSamples(); ++b)
        {
            const int n = juce::jmin (blockSizes[(size_t) b % blockSizes.size()], signal.getNumSamples() - start);
            const float* input[] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
            upsampler.process (input, 2, n);

            for (int c = 0; c < 2; ++c)
                output.insert (output.end(), upsampler.getOutput (c), upsampler.getOutput (c) + n * HalfBandUpsampler::factor);

            start += n;
        }

        return true;
    };

    std::vector<float> portable;
    // The portable kernel must always be accepted, because it is the baseline for the other
    // kernels.
    ASSERT_TRUE (upsample (Kernel::portable, portable));

    for (const auto kernel : { Kernel::avx2, Kernel::avx512 })
    {
        std::vector<float> vector;

        if (upsample (kernel, vector))
        {
            ASSERT_EQ (vector.size(), portable.size());
            // memcmp requires identical bit patterns, which is stricter than the tolerance used
            // against the reference.
            EXPECT_EQ (std::memcmp (vector.data(), portable.data(), portable.size() * sizeof (float)), 0) << (int) kernel;
        }
    }

    HalfBandUpsampler::setKernel (previous);
    EXPECT_EQ (HalfBandUpsampler::getKernel(), previous);
}

TEST (HalfBandUpsampler, ResetClearsTheHistory)
{
    constexpr int numChannels = 2;
    constexpr int blockSize = 64;
    const auto noise = makeSignal (Signal::noise, numChannels, 4 * blockSize);
    const auto sine = makeSignal (Signal::fullScaleSine, numChannels, 4 * blockSize);

    auto reference = makeReference (numChannels, blockSize);
    // fresh never sees the noise, so after reset the used upsampler must produce exactly fresh's
    // samples.
    HalfBandUpsampler upsampler, fresh;
    upsampler.prepare (numChannels, blockSize);
    fresh.prepare (numChannels, blockSize);

    // Four blocks of noise fill the filter history before the reset.
    for (int start = 0; start < noise.getNumSamples(); start += blockSize)
        processAndCompare (upsampler, *reference, noise, start, blockSize);

    upsampler.reset();
    // The reference is reset as well, otherwise it would still hold the noise and the tolerance
    // check would fail.
    reference->reset();

    for (int start = 0; start < sine.getNumSamples(); start += blockSize)
    {
        ASSERT_LE (processAndCompare (upsampler, *reference, sine, start, blockSize).maxDifference, tolerance) << start;

        const float* input[] = { sine.getReadPointer (0, start), sine.getReadPointer (1, start) };
        fresh.process (input, numChannels, blockSize);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize * HalfBandUpsampler::factor; ++i)
                ASSERT_EQ (upsampler.getOutput (c)[i], fresh.getOutput (c)[i]) << "channel " << c << ", sample " << i;
    }
}

TEST (HalfBandUpsampler, LatencyEqualsJuceOversampling)
{
    for (int numChannels : { 1, 2 })
    {
        auto reference = makeReference (numChannels, 512);
        // A zero latency would make the equality check below pass trivially.
        EXPECT_GT (reference->getLatencyInSamples(), 0.0f);
        EXPECT_EQ (HalfBandUpsampler::getLatencyInSamples(), reference->getLatencyInSamples()) << numChannels;
    }
}

TEST (HalfBandUpsampler, ProcessAndResetAllocateNothing)
{
    constexpr int numChannels = 2;
    constexpr int maxBlockSize = 1024;
    const auto signal = makeSignal (Signal::noise, numChannels, maxBlockSize);
    const float* input[] = { signal.getReadPointer (0), signal.getReadPointer (1) };

    HalfBandUpsampler upsampler;
    upsampler.prepare (numChannels, maxBlockSize);

    // The counter is created after prepare, so prepare may allocate; only process and reset are
    // counted.
    const test::AllocationCounter counter;

    // Every size stays within the prepared maximum of 1024, including a full-size block and
    // non-power-of-two sizes.
    for (int n : { 1, 7, 64, 1024, 300 })
        upsampler.process (input, numChannels, n);

    upsampler.reset();
    // A block with fewer channels than were prepared must not allocate either.
    upsampler.process (input, 1, maxBlockSize);

    EXPECT_EQ (counter.count(), 0u);
}
