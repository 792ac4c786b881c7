// SPDX-License-Identifier: GPL-3.0-or-later
#include "HalfBandUpsampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && ! defined(__SANITIZE_THREAD__)
 #include <immintrin.h>
 #define VELLICOR_UPSAMPLER_WIDE_VECTORS 1
#else
 #define VELLICOR_UPSAMPLER_WIDE_VECTORS 0
#endif

namespace vellicor
{

namespace
{
/** Four consecutive even outputs of a stage, accumulated side by side. Each
    keeps its own sum, built in tap order, so an output's value does not depend
    on which group or tile computes it. Loops over exactly these four lanes are
    what the compiler turns into single vector operations, and separate groups
    stay in separate registers across the whole tap loop. */
struct Lanes
{
    static constexpr int size = 4;
    float sums[size] {};

    void accumulate (const float* older, const float* newer, float coefficient) noexcept
    {
        for (int l = 0; l < size; ++l)
            sums[l] += (older[l] + newer[l]) * coefficient;
    }

    /** Writes the even outputs interleaved with their odd partners. */
    void write (const float* centre, float centreCoefficient, float* output) const noexcept
    {
        float odd[size];

        for (int l = 0; l < size; ++l)
            odd[l] = centre[l] * centreCoefficient;

        for (int l = 0; l < size; ++l)
        {
            output[2 * l] = sums[l];
            output[2 * l + 1] = odd[l];
        }
    }
};

/** The window of input sample i is window[i + j], j = 0 .. last, newest last. */
struct StageWindow
{
    const float* history;
    int last;
    const float* pairCoefficients;
    int numPairs;
    int centreOffset;
    float centreCoefficient;
};

/** Outputs of 4 * Lanes::size input samples from start: enough independent
    sums to hide the add latency behind the loads. */
inline void processWideTile (const StageWindow& w, int start, float* output) noexcept
{
    constexpr int n = Lanes::size;
    const float* window = w.history + start;
    Lanes a, b, c, d;

    for (int m = 0; m < w.numPairs; ++m)
    {
        const float* older = window + m;
        const float* newer = window + w.last - m;
        const float coefficient = w.pairCoefficients[m];

        a.accumulate (older, newer, coefficient);
        b.accumulate (older + n, newer + n, coefficient);
        c.accumulate (older + 2 * n, newer + 2 * n, coefficient);
        d.accumulate (older + 3 * n, newer + 3 * n, coefficient);
    }

    const float* centre = window + w.centreOffset;
    float* out = output + 2 * start;

    a.write (centre, w.centreCoefficient, out);
    b.write (centre + n, w.centreCoefficient, out + 2 * n);
    c.write (centre + 2 * n, w.centreCoefficient, out + 4 * n);
    d.write (centre + 3 * n, w.centreCoefficient, out + 6 * n);
}

/** Outputs of Lanes::size input samples from start. */
inline void processLaneTile (const StageWindow& w, int start, float* output) noexcept
{
    const float* window = w.history + start;
    Lanes a;

    for (int m = 0; m < w.numPairs; ++m)
        a.accumulate (window + m, window + w.last - m, w.pairCoefficients[m]);

    a.write (window + w.centreOffset, w.centreCoefficient, output + 2 * start);
}

/** Outputs of the input sample at start. */
inline void processSingle (const StageWindow& w, int start, float* output) noexcept
{
    const float* window = w.history + start;
    float sum = 0.0f;

    for (int m = 0; m < w.numPairs; ++m)
        sum += (window[m] + window[w.last - m]) * w.pairCoefficients[m];

    output[2 * start] = sum;
    output[2 * start + 1] = window[w.centreOffset] * w.centreCoefficient;
}
#if VELLICOR_UPSAMPLER_WIDE_VECTORS
// The same sums with 8 (AVX2) or 16 (AVX-512) outputs per register and four
// registers per tile. Each output is still built tap by tap as (older + newer)
// × coefficient added to its own sum, with no fused multiply-add, so every
// sample equals the one the portable tiles give. Returns the number of input
// samples done; the portable tiles take the rest.
__attribute__ ((target ("avx2"))) int processTilesAvx2 (const StageWindow& w, int numInput, float* output) noexcept
{
    constexpr int n = 8;
    constexpr int tile = 4 * n;
    int start = 0;

    for (; start + tile <= numInput; start += tile)
    {
        const float* window = w.history + start;
        __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps(), c = _mm256_setzero_ps(), d = _mm256_setzero_ps();

        for (int m = 0; m < w.numPairs; ++m)
        {
            const float* older = window + m;
            const float* newer = window + w.last - m;
            const __m256 k = _mm256_set1_ps (w.pairCoefficients[m]);

            a = _mm256_add_ps (a, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (older), _mm256_loadu_ps (newer)), k));
            b = _mm256_add_ps (b, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (older + n), _mm256_loadu_ps (newer + n)), k));
            c = _mm256_add_ps (c, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (older + 2 * n), _mm256_loadu_ps (newer + 2 * n)), k));
            d = _mm256_add_ps (d, _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (older + 3 * n), _mm256_loadu_ps (newer + 3 * n)), k));
        }

        const __m256 centreCoefficient = _mm256_set1_ps (w.centreCoefficient);
        const float* centre = window + w.centreOffset;
        float* out = output + 2 * start;
        const __m256 sums[4] = { a, b, c, d };

        for (int r = 0; r < 4; ++r)
        {
            const __m256 odd = _mm256_mul_ps (_mm256_loadu_ps (centre + r * n), centreCoefficient);
            // Even and odd outputs interleaved: lanes 0-3 and 4-7 of each, in order.
            const __m256 low = _mm256_unpacklo_ps (sums[r], odd);
            const __m256 high = _mm256_unpackhi_ps (sums[r], odd);
            _mm256_storeu_ps (out + 2 * r * n, _mm256_permute2f128_ps (low, high, 0x20));
            _mm256_storeu_ps (out + 2 * r * n + n, _mm256_permute2f128_ps (low, high, 0x31));
        }
    }

    return start;
}

__attribute__ ((target ("avx512f"))) int processTilesAvx512 (const StageWindow& w, int numInput, float* output) noexcept
{
    constexpr int n = 16;
    constexpr int tile = 4 * n;
    int start = 0;
    const __m512i lowOrder = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i highOrder = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);

    for (; start + tile <= numInput; start += tile)
    {
        const float* window = w.history + start;
        __m512 a = _mm512_setzero_ps(), b = _mm512_setzero_ps(), c = _mm512_setzero_ps(), d = _mm512_setzero_ps();

        for (int m = 0; m < w.numPairs; ++m)
        {
            const float* older = window + m;
            const float* newer = window + w.last - m;
            const __m512 k = _mm512_set1_ps (w.pairCoefficients[m]);

            a = _mm512_add_ps (a, _mm512_mul_ps (_mm512_add_ps (_mm512_loadu_ps (older), _mm512_loadu_ps (newer)), k));
            b = _mm512_add_ps (b, _mm512_mul_ps (_mm512_add_ps (_mm512_loadu_ps (older + n), _mm512_loadu_ps (newer + n)), k));
            c = _mm512_add_ps (c, _mm512_mul_ps (_mm512_add_ps (_mm512_loadu_ps (older + 2 * n), _mm512_loadu_ps (newer + 2 * n)), k));
            d = _mm512_add_ps (d, _mm512_mul_ps (_mm512_add_ps (_mm512_loadu_ps (older + 3 * n), _mm512_loadu_ps (newer + 3 * n)), k));
        }

        const __m512 centreCoefficient = _mm512_set1_ps (w.centreCoefficient);
        const float* centre = window + w.centreOffset;
        float* out = output + 2 * start;
        const __m512 sums[4] = { a, b, c, d };

        for (int r = 0; r < 4; ++r)
        {
            const __m512 odd = _mm512_mul_ps (_mm512_loadu_ps (centre + r * n), centreCoefficient);
            _mm512_storeu_ps (out + 2 * r * n, _mm512_permutex2var_ps (sums[r], lowOrder, odd));
            _mm512_storeu_ps (out + 2 * r * n + n, _mm512_permutex2var_ps (sums[r], highOrder, odd));
        }
    }

    return start;
}

#endif

bool processorRuns (HalfBandUpsampler::Kernel kernel) noexcept
{
   #if VELLICOR_UPSAMPLER_WIDE_VECTORS
    __builtin_cpu_init();

    switch (kernel)
    {
        case HalfBandUpsampler::Kernel::avx512: return __builtin_cpu_supports ("avx512f");
        case HalfBandUpsampler::Kernel::avx2:   return __builtin_cpu_supports ("avx2");
        case HalfBandUpsampler::Kernel::portable: break;
    }
   #endif

    return kernel == HalfBandUpsampler::Kernel::portable;
}

HalfBandUpsampler::Kernel widestKernel() noexcept
{
    for (auto kernel : { HalfBandUpsampler::Kernel::avx512, HalfBandUpsampler::Kernel::avx2 })
        if (processorRuns (kernel))
            return kernel;

    return HalfBandUpsampler::Kernel::portable;
}

// Chosen once at load; a relaxed load per stage costs nothing on the audio thread.
std::atomic<HalfBandUpsampler::Kernel> currentKernel { widestKernel() };
} // namespace

HalfBandUpsampler::Kernel HalfBandUpsampler::getKernel() noexcept
{
    return currentKernel.load (std::memory_order_relaxed);
}

bool HalfBandUpsampler::setKernel (Kernel kernel) noexcept
{
    if (! processorRuns (kernel))
        return false;

    currentKernel.store (kernel, std::memory_order_relaxed);
    return true;
}

HalfBandUpsampler::HalfBandUpsampler()
    : design (getDesign())
{
}

const HalfBandUpsampler::Design& HalfBandUpsampler::getDesign()
{
    static const Design shared = []
    {
        Design d;
        size_t rateFactor = 1;

        for (size_t n = 0; n < (size_t) numStages; ++n)
        {
            // The transition widths and stopband levels juce::dsp::Oversampling
            // gives its equiripple stages when isMaxQuality is false, computed in
            // the same float arithmetic so the designs come out identical.
            const float transitionUp = 0.12f * (n == 0 ? 0.5f : 1.0f);
            const float transitionDown = 0.15f * (n == 0 ? 0.5f : 1.0f);
            const float stopbandUpDb = -70.0f + 8.0f * (float) n;
            const float stopbandDownDb = -60.0f + 8.0f * (float) n;

            using Designer = juce::dsp::FilterDesign<float>;
            const auto up = Designer::designFIRLowpassHalfBandEquirippleMethod (transitionUp, stopbandUpDb);
            const auto down = Designer::designFIRLowpassHalfBandEquirippleMethod (transitionDown, stopbandDownDb);

            // A half-band design has 4k + 3 taps around the centre tap at 2k + 1.
            // JUCE keeps 2 * input in the even slots of an N-long line, newest at
            // N - 1; the even output sums the pairs (k, N - 1 - k) for even
            // k < N / 2 and the odd output is slot N / 2 + 1 times the centre tap.
            // Here the line holds the (N + 1) / 2 inputs themselves and the
            // factor 2 moves into the coefficients, which is exact.
            const auto* fir = up->getRawCoefficients();
            const int numTaps = (int) up->getFilterOrder() + 1;
            const int halfTaps = numTaps / 2;
            jassert (numTaps % 4 == 3);

            auto& stage = d.stages[n];
            stage.historyLength = (numTaps - 1) / 2;
            stage.centreOffset = (halfTaps + 1) / 2;
            stage.centreCoefficient = 2.0f * fir[halfTaps];
            stage.pairCoefficients.clear();

            for (int k = 0; k < halfTaps; k += 2)
                stage.pairCoefficients.push_back (2.0f * fir[k]);

            // As Oversampling::getUncompensatedLatency() sums it.
            rateFactor *= 2;
            const float stageLatency = static_cast<float> (up->getFilterOrder() + down->getFilterOrder()) * 0.5f;
            d.latency += stageLatency / static_cast<float> (rateFactor);
            d.upsamplingDelay += 0.5 * (double) up->getFilterOrder() / (double) rateFactor;
        }

        return d;
    }();

    return shared;
}

float HalfBandUpsampler::getLatencyInSamples()
{
    return getDesign().latency;
}

double HalfBandUpsampler::getUpsamplingDelayInSamples()
{
    return getDesign().upsamplingDelay;
}

void HalfBandUpsampler::prepare (int numChannels, int newMaxBlockSize)
{
    jassert (numChannels >= 0 && newMaxBlockSize >= 0);
    maxBlockSize = std::max (0, newMaxBlockSize);
    channels.resize ((size_t) std::max (0, numChannels));

    for (auto& state : channels)
    {
        for (size_t s = 0; s < (size_t) numStages; ++s)
            state.history[s].assign ((size_t) design.stages[s].historyLength + ((size_t) maxBlockSize << s), 0.0f);

        state.output.assign ((size_t) maxBlockSize * (size_t) factor, 0.0f);
    }
}

void HalfBandUpsampler::reset() noexcept
{
    for (auto& state : channels)
    {
        for (auto& h : state.history)
            std::fill (h.begin(), h.end(), 0.0f);

        std::fill (state.output.begin(), state.output.end(), 0.0f);
    }
}

void HalfBandUpsampler::process (const float* const* input, int numChannels, int numSamples) noexcept
{
    jassert (numChannels <= (int) channels.size() && numSamples <= maxBlockSize);
    numChannels = std::min (numChannels, (int) channels.size());
    numSamples = std::min (numSamples, maxBlockSize);

    if (numSamples <= 0)
        return;

    const auto& stages = design.stages;

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        auto& state = channels[c];
        std::copy (input[c], input[c] + numSamples, state.history[0].data() + stages[0].historyLength);

        int numInput = numSamples;

        for (size_t s = 0; s < (size_t) numStages; ++s)
        {
            float* output = s + 1 < (size_t) numStages ? state.history[s + 1].data() + stages[s + 1].historyLength
                                                       : state.output.data();
            processStage (stages[s], state.history[s].data(), numInput, output);
            numInput *= 2;
        }
    }
}

void HalfBandUpsampler::processStage (const StageFilter& filter, float* history, int numInput, float* output) noexcept
{
    const StageWindow window { history, filter.historyLength, filter.pairCoefficients.data(),
                               (int) filter.pairCoefficients.size(), filter.centreOffset, filter.centreCoefficient };
    constexpr int wideTile = 4 * Lanes::size;
    int i = 0;

   #if VELLICOR_UPSAMPLER_WIDE_VECTORS
    switch (currentKernel.load (std::memory_order_relaxed))
    {
        case Kernel::avx512:   i = processTilesAvx512 (window, numInput, output); break;
        case Kernel::avx2:     i = processTilesAvx2 (window, numInput, output); break;
        case Kernel::portable: break;
    }
   #endif

    for (; i + wideTile <= numInput; i += wideTile)
        processWideTile (window, i, output);

    for (; i + Lanes::size <= numInput; i += Lanes::size)
        processLaneTile (window, i, output);

    for (; i < numInput; ++i)
        processSingle (window, i, output);

    // The newest inputs become the next block's history.
    std::memmove (history, history + numInput, (size_t) filter.historyLength * sizeof (float));
}

} // namespace vellicor
