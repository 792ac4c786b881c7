// SPDX-License-Identifier: GPL-3.0-or-later
#include "IntegerConverter.h"

#include <cmath>

namespace vellicor
{

namespace
{
/** splitmix64: a small, well-mixed generator whose whole state is one number. */
juce::uint64 nextRandom (juce::uint64& state) noexcept
{
    auto z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
} // namespace

IntegerConverter::IntegerConverter (int depth, bool useDither, int numChannels, juce::uint64 seed)
    : bitDepth (juce::jlimit (8, 32, depth)),
      dithered (useDither),
      scale (std::ldexp (1.0, bitDepth - 1)),
      justification (32 - bitDepth)
{
    jassert (depth == bitDepth);

    for (int c = 0; c < juce::jmax (1, numChannels); ++c)
    {
        // Each channel's generator starts from its own point of the seed's sequence.
        auto state = seed + (juce::uint64) c;
        generators.push_back (nextRandom (state));
    }
}

namespace
{
/** Rounds to the nearest integer, ties to even, as nearbyint() does in the
    default rounding mode, for values within +-2^51: adding 1.5 * 2^52 leaves
    no fraction bits, so the addition itself rounds. Clipping to the code range
    first gives the same code as clipping after rounding, since both bounds
    are integers. NaN gives 0. */
inline int clippedCode (double value, double lowest, double highest) noexcept
{
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52
    value = value == value ? value : 0.0;
    value = value < lowest ? lowest : (value > highest ? highest : value);
    return (int) ((value + roundingShift) - roundingShift);
}
} // namespace

int IntegerConverter::toCode (double scaledValue, int depth) noexcept
{
    return clippedCode (scaledValue, -std::ldexp (1.0, depth - 1), std::ldexp (1.0, depth - 1) - 1.0);
}

double IntegerConverter::nextUniform (juce::uint64& state) noexcept
{
    return (double) (nextRandom (state) >> 11) * 0x1.0p-53 - 0.5;
}

void IntegerConverter::convert (int channel, const float* source, int* destination, int numSamples) noexcept
{
    jassert (juce::isPositiveAndBelow (channel, (int) generators.size()));
    auto& state = generators[(size_t) juce::jlimit (0, (int) generators.size() - 1, channel)];

    const double highest = scale - 1.0;
    const double lowest = -scale;

    for (int i = 0; i < numSamples; ++i)
    {
        double value = (double) source[i] * scale;

        if (dithered)
            value += nextUniform (state) + nextUniform (state);

        // Shifting as unsigned keeps the left-justification defined for negative codes.
        destination[i] = (int) ((juce::uint32) clippedCode (value, lowest, highest) << justification);
    }
}

} // namespace vellicor
