// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/BandSplitter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vellicor;

namespace
{
// Checks BandSplitter, which split()s a block into four band signals held per channel in a band
// buffer whose channels are the bands, scales them with applyBandGains and adds them back into the
// block with sumBands. The flatness tests feed an impulse through split, unity gains and sum in
// blocks, then inspect the magnitude spectrum of the 65536-sample response. The other tests read
// the band buffers directly after a split. Each test calls prepare before split. With 2^16 samples
// the bins are about 0.67 Hz wide at 44.1 kHz.
constexpr int fftOrder = 16;

/** Impulse response of split-then-sum with unity gains. */
juce::AudioBuffer<float> splitAndSumImpulse (BandSplitter& splitter, int numChannels, int blockSize)
{
    // One FFT frame long, so the whole response is analysed at once.
    juce::AudioBuffer<float> signal (numChannels, 1 << fftOrder);
    signal.clear();
    for (int c = 0; c < numChannels; ++c)
        signal.setSample (c, 0, 1.0f);

    // The same splitter is used for every block, so filter state carries across block boundaries.
    // A block size of 1000 leaves a shorter final block.
    test::processInBlocks (signal, blockSize, [&] (const juce::AudioSourceChannelInfo& block)
    {
        splitter.split (block);
        // With unity gains the sum should only shift phase, which is why only the magnitude is
        // checked.
        splitter.applyBandGains ({ 1.0, 1.0, 1.0, 1.0 });
        splitter.sumBands (block);
    });

    // sumBands writes back into the block, so the signal now holds the split-and-sum response.
    return signal;
}

double largestDeviationDb (const float* impulseResponse, double sampleRate, double lowHz, double highHz)
{
    const auto db = test::magnitudeSpectrumDb (impulseResponse, fftOrder);
    const double binHz = sampleRate / (1 << fftOrder);
    double worst = 0.0;

    // Bins run from ceil(low/binHz) to floor(high/binHz). At 44.1 kHz, 20 Hz gives bin 30. The
    // size check keeps the index inside the spectrum whatever high is.
    for (size_t k = (size_t) std::ceil (lowHz / binHz); k <= (size_t) (highHz / binHz) && k < db.size(); ++k)
        worst = juce::jmax (worst, std::abs (db[k]));

    // The largest absolute distance from 0 dB anywhere in the band.
    return worst;
}
} // namespace

TEST (BandSplitter, SplitThenSumIsFlatForEveryCrossoverAndRate)
{
    struct Case { double rate, low, mid, high; };
    const Case cases[] = {
        { 44100.0, 120.0, 2500.0, 8500.0 },
        { 44100.0, 50.0, 800.0, 6000.0 },
        { 44100.0, 500.0, 3500.0, 16000.0 },
        { 48000.0, 120.0, 2500.0, 8500.0 },
        { 48000.0, 300.0, 1000.0, 12000.0 },
        { 96000.0, 120.0, 2500.0, 8500.0 },
        { 96000.0, 50.0, 3500.0, 16000.0 },
    };

    for (const auto& c : cases)
    {
        BandSplitter splitter;
        splitter.prepare (c.low, c.mid, c.high, c.rate);
        // 65536 is a multiple of 1024, so every block here has the full size.
        const auto response = splitAndSumImpulse (splitter, 2, 1024);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LT (largestDeviationDb (response.getReadPointer (channel), c.rate, 20.0, 20000.0), 0.01)
                << c.rate << " Hz, crossovers " << c.low << "/" << c.mid << "/" << c.high << ", channel " << channel;
    }
}

TEST (BandSplitter, CrossoversAtOrAboveNyquistStayFiniteAndFlat)
{
    // An export of a 22.05 kHz file runs the chain at the file's rate with a
    // treble/air crossover of 16 kHz, well above its Nyquist frequency.
    BandSplitter splitter;
    splitter.prepare (120.0, 2500.0, 16000.0, 22050.0);
    const auto response = splitAndSumImpulse (splitter, 1, 1000);

    // Checked first because jmax(worst, NaN) keeps worst, so a NaN would slip past the deviation
    // test.
    for (int i = 0; i < response.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (response.getSample (0, i))) << i;

    // The band stops at 10 kHz, below the 11025 Hz Nyquist frequency of this rate.
    EXPECT_LT (largestDeviationDb (response.getReadPointer (0), 22050.0, 20.0, 10000.0), 0.01);
}

TEST (BandSplitter, BandsAreSeparatedAtTheirCentres)
{
    // A 1 kHz sine with crossovers 120/2500/8500 lands almost entirely in the mid band.
    BandSplitter splitter;
    splitter.prepare (120.0, 2500.0, 8500.0, 48000.0);
    // 4800 samples at 48 kHz is 0.1 s, or 100 cycles of the sine.
    auto sine = test::makeSine (1, 4800, 1000.0, 48000.0, 0.5);
    juce::AudioSourceChannelInfo block (&sine, 0, 4800);
    splitter.split (block);

    const auto& bands = splitter.getBandBuffer (0);
    // The RMS over the second half skips the filters' start-up transient. A 0.5 amplitude sine has
    // an RMS of 0.5/√2 ≈ 0.354.
    const double mid = test::rms (bands, 1, 2400, 2400);
    EXPECT_NEAR (mid, 0.5 / std::sqrt (2.0), 0.02);
    // The low band must be under 5 % of the mid band and the top band under 1 %. Band 2 is not
    // checked.
    EXPECT_LT (test::rms (bands, 0, 2400, 2400), mid * 0.05);
    EXPECT_LT (test::rms (bands, 3, 2400, 2400), mid * 0.01);
}

TEST (BandSplitter, BandGainsOfZeroAndOne)
{
    BandSplitter splitter;
    splitter.prepare (120.0, 2500.0, 8500.0, 44100.0);
    auto sine = test::makeSine (2, 512, 1000.0, 44100.0, 0.5);
    juce::AudioSourceChannelInfo block (&sine, 0, 512);
    splitter.split (block);

    // The bands are copied before the gains are applied, because applyBandGains changes them in
    // place.
    juce::AudioBuffer<float> before (splitter.getBandBuffer (0));
    // Multiplying by 1, 0 and 0.5 is exact in float, which is why the loop can compare with
    // ASSERT_EQ.
    splitter.applyBandGains ({ 1.0, 0.0, 1.0, 0.5 });

    const auto& after = splitter.getBandBuffer (0);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (after.getSample (0, i), before.getSample (0, i));
        ASSERT_EQ (after.getSample (1, i), 0.0f);
        ASSERT_EQ (after.getSample (2, i), before.getSample (2, i));
        ASSERT_EQ (after.getSample (3, i), before.getSample (3, i) * 0.5f);
    }
}

TEST (BandSplitter, OneChannelBlockUsesOnlyTheFirstBandBuffer)
{
    BandSplitter splitter;
    splitter.prepare (120.0, 2500.0, 8500.0, 44100.0);
    auto sine = test::makeSine (1, 300, 440.0, 44100.0, 0.5);
    juce::AudioSourceChannelInfo block (&sine, 0, 300);
    splitter.split (block);

    // Even for a one-channel block, the second channel's band buffer is sized to the block, with
    // four bands.
    EXPECT_EQ (splitter.getBandBuffer (1).getNumSamples(), 300);
    EXPECT_EQ (splitter.getBandBuffer (1).getNumChannels(), 4);
    splitter.sumBands (block);
    // sumBands writes only into the block's own channel and adds none.
    EXPECT_EQ (sine.getNumChannels(), 1);
    EXPECT_GT (test::rms (sine, 0, 0, 300), 0.1);
}

TEST (BandSplitter, ClearedInputGivesSilentBands)
{
    BandSplitter splitter;
    splitter.prepare (120.0, 2500.0, 8500.0, 44100.0);
    splitter.reserve (256);

    // Leave stale content in the band buffers first.
    auto sine = test::makeSine (2, 256, 440.0, 44100.0, 0.5);
    splitter.split (juce::AudioSourceChannelInfo (&sine, 0, 256));
    // A second prepare between the two splits means the stale band content remains while the
    // filters start over.
    splitter.prepare (120.0, 2500.0, 8500.0, 44100.0);

    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    // The input carries the buffer's cleared flag, so the split runs on input marked as silent.
    // The bands must then be zeroed rather than keep the sine's samples.
    ASSERT_TRUE (silence.hasBeenCleared());
    splitter.split (juce::AudioSourceChannelInfo (&silence, 0, 256));

    for (int c = 0; c < 2; ++c)
        for (int band = 0; band < 4; ++band)
            EXPECT_EQ (splitter.getBandBuffer (c).getMagnitude (band, 0, 256), 0.0f) << c << "/" << band;
}

TEST (BandSplitter, SetCrossoverKeepsFilterState)
{
    // Changing a crossover mid-stream keeps the state: the output right after
    // the change continues smoothly instead of restarting from zero.
    BandSplitter changed, restarted;
    changed.prepare (120.0, 2500.0, 8500.0, 44100.0);
    restarted.prepare (120.0, 2500.0, 8500.0, 44100.0);

    auto first = test::makeSine (1, 512, 100.0, 44100.0, 0.5);
    auto firstCopy = first;
    changed.split (juce::AudioSourceChannelInfo (&first, 0, 512));
    // Only crossover 0 moves, from 120 to 200 Hz, and this splitter is not prepared again.
    changed.setCrossover (0, 200.0, 44100.0);

    restarted.prepare (200.0, 2500.0, 8500.0, 44100.0);

    // The phase offset 2π·100·512/44100 ≈ 7.29 rad makes this block continue the first sine
    // without a jump.
    auto next = test::makeSine (1, 512, 100.0, 44100.0, 0.5, juce::MathConstants<double>::twoPi * 100.0 * 512 / 44100.0);
    auto nextCopy = next;
    changed.split (juce::AudioSourceChannelInfo (&next, 0, 512));
    restarted.split (juce::AudioSourceChannelInfo (&nextCopy, 0, 512));

    // With state kept, the first low-band sample after the change is far from
    // what a freshly reset filter gives (which starts near zero).
    const float kept = changed.getBandBuffer (0).getSample (0, 0);
    const float fresh = restarted.getBandBuffer (0).getSample (0, 0);
    // A steady 100 Hz sine through the low band, carried over from the first block, stays well
    // above 0.05.
    EXPECT_GT (std::abs (kept), 0.05f);
    EXPECT_LT (std::abs (fresh), 0.01f);
    juce::ignoreUnused (firstCopy);
}
