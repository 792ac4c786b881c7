// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFolder.h"
#include "offline/AudioFixtures.h"
#include "playback/PlaybackTestSupport.h"
#include "settings/OverlayTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace vellicor::overlaytest
{

/** Keeps a rendered overlay with the build's test artifacts for inspection. */
inline void saveOverlayPng (juce::Component& overlay, const juce::String& name)
{
    const auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("overlays");
    vellicor::test::createFolder (folder);
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (render (overlay), stream);
}

/** The component IDs of the visible children. */
inline std::set<juce::String> visibleChildren (const juce::Component& parent)
{
    std::set<juce::String> ids;

    for (auto* child : parent.getChildren())
        if (child->isVisible())
            ids.insert (child->getComponentID());

    return ids;
}

/** A stereo 1 kHz tone at the given amplitude, written as 16-bit WAV. */
inline juce::File writeTone (const juce::File& file, double sampleRate, int numSamples, float amplitude = 0.5f, int numChannels = 2)
{
    const auto tone = test::makeTone (numChannels, numSamples, 1000.0, sampleRate, amplitude);
    EXPECT_TRUE (test::writeAudioFile (file, tone, sampleRate, 16)) << file.getFullPathName();
    return file;
}

} // namespace vellicor::overlaytest
