// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFolder.h"
#include "mainscreen/MainScreenTestSupport.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace vellicor::overlaytest
{

using screentest::coloursMatch;
using screentest::render;

/** The overlays cover the whole window, as the main screen lays them out. */
inline const juce::Rectangle<int> overlayBounds { 0, 0, 1000, 767 };

// The PNG is written to VELLICOR_TEST_OUTPUT_DIR/settings/<name>.png for inspection; nothing in
// the tests reads it back.
inline void savePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("settings");
    vellicor::test::createFolder (folder);
    const auto file = folder.getChildFile (name + ".png");
    // JUCE's FileOutputStream appends to an existing file, so the old image is deleted first;
    // otherwise a rerun would leave two PNGs in one file.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

// The lookup uses findChildWithID, which searches only the direct children of parent. A missing or
// mistyped child is recorded as a failure, then thrown, so the test stops instead of dereferencing
// null.
template <typename ComponentType>
ComponentType& childOf (juce::Component& parent, const juce::String& id)
{
    auto* found = dynamic_cast<ComponentType*> (parent.findChildWithID (id));
    EXPECT_NE (found, nullptr) << id;

    if (found == nullptr)
        throw std::runtime_error (("no child " + id).toStdString());

    return *found;
}

/** Every test gets an empty home folder of its own; the real one is never touched. */
class FreshHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile names a file that does not exist yet; it is then created as the folder
        // used for HOME.
        home = juce::File::createTempFile ("vellicor-overlay-home");
        ASSERT_TRUE (home.createDirectory().wasOk());
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // This confirms JUCE now takes the home folder from HOME, so no settings can reach the
        // real home.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), home);
    }

    void TearDown() override
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // The settings file's current text is read from the path SettingsFile resolves under the
    // temporary home.
    static juce::String settingsText() { return SettingsFile::getSettingsFile().loadFileAsString(); }

    juce::File home;
    juce::String previousHome;
};

} // namespace vellicor::overlaytest
