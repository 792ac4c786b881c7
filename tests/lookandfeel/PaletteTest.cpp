// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookandfeel/Fonts.h"

#include "SkinTestSupport.h"

namespace vellicor
{
namespace
{

using skintest::colourOf;
using skintest::SkinTest;

// Checks that colourOf turns selected palette strings into fixed ARGB values.
TEST (Palette, StringsTurnIntoTheirColours)
{
    struct Case
    {
        // A reference, so each case compares the palette entry itself rather than a copy.
        const juce::String& entry;
        juce::uint32 argb;
    };

    const Case cases[] = {
        { palette::backgroundColour, 0xff202328 },
        { palette::headerColour, 0xff292c31 },
        { palette::alertColour, 0xffff3535 },
        { palette::highpassColour, 0xffffb532 },
        { palette::knobOutlineColour, 0xff202227 },
        { palette::clipColour, 0xffe3373f },
        { palette::limiterColour, 0xff00a892 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (colourOf (c.entry).getARGB(), c.argb) << c.entry;

    // Also checks the colour's channel accessors one by one on the background entry.
    const auto background = colourOf (palette::backgroundColour);
    EXPECT_EQ (background.getRed(), 0x20);
    EXPECT_EQ (background.getGreen(), 0x23);
    EXPECT_EQ (background.getBlue(), 0x28);
    EXPECT_EQ (background.getAlpha(), 0xff);

    // The literal shows the string format: an alpha byte followed by red, green and blue, so
    // "80000000" reads as black with alpha 0x80.
    EXPECT_EQ (colourOf ("80000000"), juce::Colours::black.withAlpha ((juce::uint8) 0x80));
}

// The entries are compared as strings, so each pair must match character for character, not only
// after conversion.
TEST (Palette, EntriesDefinedAsAnotherAgreeWithIt)
{
    EXPECT_EQ (palette::compressorColour, palette::stereoWidthColour);
    EXPECT_EQ (palette::eqBColour, palette::subBassColour);
    EXPECT_EQ (palette::limiterColour, palette::eqAColour);
}

// Applies the named alpha constants and checks the exact 32-bit results, which pins down their
// rounding.
TEST (Palette, FixedAlphaValues)
{
    EXPECT_EQ (colourOf (palette::eqAColour).withAlpha (palette::editingPillAlpha).getARGB(), 0x4000a892u);
    EXPECT_EQ (colourOf (palette::limiterColour).withAlpha (palette::limiterMarkAlpha).getARGB(), 0xd900a892u);
    EXPECT_EQ (colourOf (palette::alertColour).withAlpha (palette::selectionHighlightAlpha).getAlpha(), 0x59);
}

// fonts::arial is expected to give Arial when it is installed and Liberation Sans otherwise,
// keeping the requested style and a height of 13.5.
TEST_F (SkinTest, ArialFontsUseTheMetricCompatibleFace)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    // Decided from the fonts installed on the test machine, so the same test passes with or
    // without Arial.
    const auto expectedFace = installed.contains ("Arial") ? "Arial" : "Liberation Sans";

    for (const auto* style : { "Regular", "Bold" })
    {
        const auto font = fonts::arial (13.5f, style);
        EXPECT_EQ (font.getTypefacePtr()->getName(), expectedFace);
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), style);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.5f);
    }
}

} // namespace
} // namespace vellicor
