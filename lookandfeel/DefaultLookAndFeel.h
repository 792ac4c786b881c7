// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The look and feel every component falls back to, and the one JUCE asks
    for the typeface of every font drawn. Where Arial is not installed (as on
    Debian) requests for it get Liberation Sans, which has Arial's metrics,
    so text widths and layout are the same on every machine. */
class DefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DefaultLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** The typeface name a font request is served with. */
    juce::String resolveTypefaceName (const juce::String& requestedName) const;

private:
    bool substituteArial = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultLookAndFeel)
};

} // namespace vellicor
