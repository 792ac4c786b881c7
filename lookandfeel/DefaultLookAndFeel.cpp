// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultLookAndFeel.h"

namespace vellicor
{

namespace
{
const char* const arial = "Arial";
const char* const liberationSans = "Liberation Sans";
} // namespace

DefaultLookAndFeel::DefaultLookAndFeel()
{
    // The installed typeface list is read once, here, so a font installed while the program runs
    // is not noticed.
    const auto installed = juce::Font::findAllTypefaceNames();
    // The substitution is on only if Arial is missing and Liberation Sans is present; with both
    // missing, requests for Arial pass through unchanged.
    substituteArial = ! installed.contains (arial) && installed.contains (liberationSans);
}

juce::String DefaultLookAndFeel::resolveTypefaceName (const juce::String& requestedName) const
{
    return substituteArial && requestedName == arial ? juce::String (liberationSans) : requestedName;
}

juce::Typeface::Ptr DefaultLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = resolveTypefaceName (font.getTypefaceName());

    // Any name left unchanged goes straight to the base class, so only Arial requests on such a
    // machine pay for a Font copy.
    if (name == font.getTypefaceName())
        return LookAndFeel_V4::getTypefaceForFont (font);

    // The copy keeps the font's height and style; only the typeface name is swapped.
    juce::Font substitute (font);
    substitute.setTypefaceName (name);
    return LookAndFeel_V4::getTypefaceForFont (substitute);
}

} // namespace vellicor
