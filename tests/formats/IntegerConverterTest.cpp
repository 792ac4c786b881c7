// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/IntegerConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vellicor
{
namespace
{

/** Scale by 2^(n-1), round to nearest, clip to [-2^(n-1), 2^(n-1) - 1]. */
TEST (IntegerConverter, RoundsToNearestAndClipsToTheDepth)
{
    struct Case
    {
        int bits;
        double value;
        juce::int64 code;
    };

    const std::vector<Case> cases {
        { 16, 1.0, 32767 },
        { 16, -1.0, -32768 },
        { 16, 1.5, 32767 },
        { 16, -7.0, -32768 },
        { 16, 0.5, 16384 },
        { 16, 100.4 / 32768.0, 100 },
        { 16, 100.6 / 32768.0, 101 },
        { 16, -100.6 / 32768.0, -101 },
        { 16, 32766.6 / 32768.0, 32767 },
        { 16, 0.3 / 32768.0, 0 },
        { 16, 2.5 / 32768.0, 2 }, // halves go to the even code
        { 16, 3.5 / 32768.0, 4 },
        { 16, -2.5 / 32768.0, -2 },
        { 16, std::numeric_limits<double>::quiet_NaN(), 0 },
        { 16, std::numeric_limits<double>::infinity(), 32767 },
        { 24, 1.0, 8388607 },
        { 24, -1.0, -8388608 },
        { 24, 0.25, 2097152 },
        { 24, -3.7 / 8388608.0, -4 },
        { 32, 1.0, 2147483647 },
        { 32, -1.0, -2147483648LL },
        { 32, 0.5, 1073741824 },
        { 32, -1.0e30, -2147483648LL },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bits) + " bits, " + juce::String (c.value, 12));
        EXPECT_EQ (IntegerConverter::toCode (c.value * std::ldexp (1.0, c.bits - 1), c.bits), c.code);

        // Through a whole conversion, left-justified in 32 bits as the writers take it.
        const float sample = (float) c.value;

        if ((double) sample == c.value || std::isnan (c.value))
        {
            IntegerConverter converter (c.bits, false, 1);
            int out = 0;
            converter.convert (0, &sample, &out, 1);
            EXPECT_EQ ((juce::int64) out, c.code * (1LL << (32 - c.bits)));
        }
    }
}

/** Every code of a depth, read as code / 2^(n-1), comes back as itself. */
TEST (IntegerConverter, EveryCodeOfSixteenBitsSurvivesTheRoundTrip)
{
    std::vector<float> samples;

    for (int code = -32768; code <= 32767; ++code)
        samples.push_back ((float) code / 32768.0f);

    std::vector<int> out (samples.size());
    IntegerConverter converter (16, false, 1);
    converter.convert (0, samples.data(), out.data(), (int) samples.size());

    int differing = 0;

    for (size_t i = 0; i < samples.size(); ++i)
        differing += (out[i] >> 16) != (int) i - 32768 ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

/** TPDF dither: the error stays within 1.5 steps, has no mean whatever the
    input (so no bias and no distortion), and has the power 1/4 step² that
    TPDF dither (1/6) plus rounding (1/12) give. The same seed gives the same
    codes; each channel has its own sequence. */
TEST (IntegerConverter, TpdfDitherIsUnbiasedWithThePredictedPowerAndRepeatable)
{
    constexpr int n = 200000;
    const double step = 1.0 / 32768.0;

    for (const double offset : { 0.0, 0.25, 0.5, -0.3 })
    {
        SCOPED_TRACE (offset);
        std::vector<float> in ((size_t) n, (float) (1000.0 * step + offset * step));
        std::vector<int> left ((size_t) n), right ((size_t) n), again ((size_t) n);

        IntegerConverter converter (16, true, 2);
        converter.convert (0, in.data(), left.data(), n);
        converter.convert (1, in.data(), right.data(), n);

        IntegerConverter repeat (16, true, 2);
        repeat.convert (0, in.data(), again.data(), n);
        EXPECT_EQ (left, again);
        EXPECT_NE (left, right);

        double sum = 0.0, sumSquares = 0.0, worst = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const double error = (double) (left[(size_t) i] >> 16) - (1000.0 + offset);
            sum += error;
            sumSquares += error * error;
            worst = juce::jmax (worst, std::abs (error));
        }

        EXPECT_NEAR (sum / n, 0.0, 0.01);
        EXPECT_NEAR (sumSquares / n, 0.25, 0.01);
        EXPECT_LE (worst, 1.5);
    }
}

} // namespace
} // namespace vellicor
