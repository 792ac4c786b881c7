// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFolder.h"
#include "mainscreen/MainContentComponent.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace vellicor::screentest
{

// Red, green and blue may each be at most `tolerance` apart, and alpha is ignored. The result is
// an AssertionResult, so a failed EXPECT prints both colours as display strings without alpha.
inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (false) << ", expected "
                                         << expected.toDisplayString (false);
}

inline juce::Image render (juce::Component& component)
{
    // A scale-1 snapshot including child components, converted to ARGB so that getPixelAt reads
    // the same format for every test.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

/** Keeps a rendered image with the build's test artifacts for inspection. */
inline void savePng (const juce::Image& image, const juce::String& name)
{
    // VELLICOR_TEST_OUTPUT_DIR comes from the build; the images go into a mainscreen subfolder of
    // it.
    const auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("mainscreen");
    vellicor::test::createFolder (folder);
    const auto file = folder.getChildFile (name + ".png");
    // The old file is deleted first because a FileOutputStream on an existing file writes after
    // its end, which would leave the earlier image's bytes in front.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** Builds the main screen without an audio device, in a home folder of its
    own so that its settings file never touches the real one. */
class MainScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // HOME is switched once per suite to a new temporary folder, and the old value is kept so
        // that TearDownTestSuite can restore it. Both are heap objects held through static
        // pointers, created here and deleted there.
        home = new juce::File (juce::File::createTempFile ("vellicor-screen-home"));
        ASSERT_TRUE (home->createDirectory().wasOk());
        previousHome = new juce::String (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
        ::setenv ("HOME", home->getFullPathName().toRawUTF8(), 1);
    }

    static void TearDownTestSuite()
    {
        ::setenv ("HOME", previousHome->toRawUTF8(), 1);
        home->deleteRecursively();
        delete home;
        delete previousHome;
    }

    void SetUp() override
    {
        // Each test first checks that JUCE's home folder now resolves to the suite's folder; only
        // then is the screen built, so its settings land there.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), *home);
        screen = std::make_unique<MainContentComponent> (MainContentComponent::AudioOutput::none);
    }

    void TearDown() override { screen.reset(); }

    // When no child has the id, a non-fatal failure is recorded and the screen itself is returned,
    // so the caller still gets a valid reference; a dynamic_cast of that reference to Slider or
    // TextButton would then throw std::bad_cast.
    juce::Component& child (const juce::String& id) const
    {
        auto* found = screen->findChildWithID (id);
        EXPECT_NE (found, nullptr) << id;
        return found != nullptr ? *found : *screen;
    }

    /** Hides the start-up overlays, as once the user has got past them. */
    void dismissStartUpOverlays() const
    {
        // Each of the three overlays must exist; a missing id fails the test through child().
        for (auto* id : { "launchScreen", "eula", "newVersionMenu" })
            child (id).setVisible (false);
    }

    std::unique_ptr<MainContentComponent> screen;

    static inline juce::File* home = nullptr;
    static inline juce::String* previousHome = nullptr;
};

} // namespace vellicor::screentest
