// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>

namespace vellicor
{

/** Branch-free single-precision logarithm and exponential for the per-sample
    gain curves. Written as plain arithmetic on the float's bits so that loops
    over a block vectorise; both agree with the C library to about one unit
    in the last place over the range the engine uses. */
struct FastMath
{
    static inline float bitsToFloat (int32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    static inline int32_t floatToBits (float f) noexcept
    {
        int32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }

    /** Natural logarithm of a positive, normal float. */
    static inline float log (float x) noexcept
    {
        // x = m * 2^e with m in [sqrt(1/2), sqrt(2)), then
        // ln m = 2 atanh (u), u = (m - 1) / (m + 1), |u| < 0.1716.
        const int32_t bits = floatToBits (x);
        const int32_t shifted = bits - 0x3f3504f3; // bits of sqrt(1/2)
        const int32_t exponent = shifted >> 23;
        const float m = bitsToFloat ((shifted & 0x007fffff) + 0x3f3504f3);
        const float u = (m - 1.0f) / (m + 1.0f);
        const float u2 = u * u;
        const float series = 2.0f * u * (1.0f + u2 * (1.0f / 3.0f + u2 * (1.0f / 5.0f + u2 * (1.0f / 7.0f + u2 * (1.0f / 9.0f)))));
        return (float) exponent * 0.693147180559945309f + series;
    }

    /** e^x for x in about [-87, 88]; x beyond gives the value at that end
        (a gain of about 1.6e-38 below, about 1.6e38 above). */
    static inline float exp (float x) noexcept
    {
        // Out of that range 2^n would need an exponent field outside 1..254,
        // and building it would shift a negative number or overflow.
        x = x < -87.0f ? -87.0f : (x > 88.0f ? 88.0f : x);

        // e^x = 2^n * e^r with n = round (x / ln 2) and |r| <= ln 2 / 2.
        // Adding and removing 1.5 * 2^23 rounds to the nearest integer without a branch.
        constexpr float roundingShift = 12582912.0f;
        const float n = (x * 1.44269504088896341f + roundingShift) - roundingShift;
        const float r = (x - n * 0.693145751953125f) - n * 1.428606765330187e-06f;
        const float p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))))));
        return p * bitsToFloat (((int32_t) n + 127) << 23);
    }
};

} // namespace vellicor
