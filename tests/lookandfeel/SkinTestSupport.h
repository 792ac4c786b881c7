// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFolder.h"
#include "lookandfeel/DefaultLookAndFeel.h"
#include "lookandfeel/Palette.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace vellicor::skintest
{

inline juce::Colour colourOf (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}

/** What shows where a skin paints nothing: a colour no skin uses. */
inline const juce::Colour backdropColour { 0xff3a6b35 };

/** Result of painting `colour` at `alpha` over `under`. */
inline juce::Colour over (juce::Colour under, juce::Colour colour, float alpha = 1.0f)
{
    return under.overlaidWith (colour.withMultipliedAlpha (alpha));
}

inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/** A plain parent that fills itself with the backdrop colour. */
class Backdrop : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (backdropColour); }
};

/** Paints a component and its children into an image, as on screen. */
inline juce::Image render (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale)
        .convertedToFormat (juce::Image::ARGB);
}

/** Keeps a rendered image with the build's test artifacts for inspection. */
inline void savePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("lookandfeel");
    vellicor::test::createFolder (folder);
    const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** Block glyph that fills its cell, so the text colour can be read from
    whole pixels without anti-aliasing getting in the way. */
inline juce::String solidBlock()
{
    return juce::String::fromUTF8 ("\xe2\x96\x88");
}

/** Draws all text through the application's default look and feel, so
    "Arial" resolves the way it does in the program. */
class SkinTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        defaultLookAndFeel = new DefaultLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (defaultLookAndFeel);
    }

    static void TearDownTestSuite()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        delete defaultLookAndFeel;
        defaultLookAndFeel = nullptr;
    }

private:
    static inline DefaultLookAndFeel* defaultLookAndFeel = nullptr;
};

} // namespace vellicor::skintest
