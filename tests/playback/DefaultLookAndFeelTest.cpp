// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookandfeel/DefaultLookAndFeel.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{

TEST (Fonts, ArialIsDrawnWithAMetricCompatibleFaceWhereItIsMissing)
{
    DefaultLookAndFeel lookAndFeel;
    // Fonts below are created while this look-and-feel is the default. It is reset to nullptr at
    // the end because the local object is destroyed with the test.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    const auto installed = juce::Font::findAllTypefaceNames();
    const bool hasArial = installed.contains ("Arial");
    // The reference face is Arial where it is installed and Liberation Sans otherwise. Without
    // either there is nothing to compare against.
    ASSERT_TRUE (hasArial || installed.contains ("Liberation Sans")) << "install fonts-liberation";

    const juce::String text = "Drag & drop an audio file to begin";

    for (int style : { (int) juce::Font::plain, (int) juce::Font::bold })
    {
        const juce::Font arial ("Arial", 16.0f, style);
        const juce::Font reference (hasArial ? "Arial" : "Liberation Sans", 16.0f, style);

        EXPECT_EQ (arial.getTypefacePtr()->getName(), reference.getTypefacePtr()->getName());
        // A minimum width catches the case where both faces measure zero and so compare equal.
        EXPECT_GT (arial.getStringWidthFloat (text), 100.0f);
        EXPECT_FLOAT_EQ (arial.getStringWidthFloat (text), reference.getStringWidthFloat (text));
    }

    // A name other than Arial resolves to itself.
    EXPECT_EQ (lookAndFeel.resolveTypefaceName ("DejaVu Sans"), "DejaVu Sans");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

} // namespace
} // namespace vellicor
