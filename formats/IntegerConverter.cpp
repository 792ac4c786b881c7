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

int IntegerConverter::toCode (double scaledValue, int depth) noexcept
{
    if (std::isnan (scaledValue))
        return 0;

    const double highest = std::ldexp (1.0, depth - 1) - 1.0;
    const double lowest = -std::ldexp (1.0, depth - 1);
    return (int) juce::jlimit (lowest, highest, std::nearbyint (scaledValue));
}

double IntegerConverter::nextUniform (juce::uint64& state) noexcept
{
    return (double) (nextRandom (state) >> 11) * 0x1.0p-53 - 0.5;
}

void IntegerConverter::convert (int channel, const float* source, int* destination, int numSamples) noexcept
{
    jassert (juce::isPositiveAndBelow (channel, (int) generators.size()));
    auto& state = generators[(size_t) juce::jlimit (0, (int) generators.size() - 1, channel)];

    for (int i = 0; i < numSamples; ++i)
    {
        double value = (double) source[i] * scale;

        if (dithered)
            value += nextUniform (state) + nextUniform (state);

        // Shifting as unsigned keeps the left-justification defined for negative codes.
        destination[i] = (int) ((juce::uint32) toCode (value, bitDepth) << justification);
    }
}

} // namespace vellicor
