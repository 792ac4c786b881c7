// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vellicor
{

/** Turns float samples into the integer codes of a bit depth for the audio
    writers, so that no writer converts floats itself.

    A sample x becomes x × 2^(n-1), optionally plus TPDF dither (two
    independent uniform values of one step each, summed), rounded to the
    nearest integer and clipped to [-2^(n-1), 2^(n-1) - 1]. This is the exact
    inverse of how integer files are read (code / 2^(n-1)), so integer audio
    that is read and written again at its own depth keeps every code, and full
    scale stays at the largest code.

    The codes come out left-justified in 32 bits (code × 2^(32-n)), the form
    juce::AudioFormatWriter::write takes its integers in. Every channel has a
    dither generator of its own, all started from the seed, so two
    conversions of the same audio give the same codes. */
class IntegerConverter
{
public:
    static constexpr juce::uint64 defaultSeed = 0x9e3779b97f4a7c15ull;

    /** bitDepth is 8 to 32. */
    IntegerConverter (int bitDepth, bool useDither, int numChannels, juce::uint64 seed = defaultSeed);

    /** Converts numSamples samples of one channel. */
    void convert (int channel, const float* source, int* destination, int numSamples) noexcept;

    /** The code of one already scaled value (x × 2^(n-1) plus any dither):
        rounded to nearest and clipped to the depth's range; NaN gives 0. */
    static int toCode (double scaledValue, int bitDepth) noexcept;

    int getBitDepth() const noexcept { return bitDepth; }
    bool isDithered() const noexcept { return dithered; }

private:
    /** A uniform value in [-0.5, 0.5) from a channel's generator. */
    double nextUniform (juce::uint64& state) noexcept;

    int bitDepth;
    bool dithered;
    double scale;
    int justification;
    std::vector<juce::uint64> generators;

    JUCE_DECLARE_NON_COPYABLE (IntegerConverter)
};

} // namespace vellicor
