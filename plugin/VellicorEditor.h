// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PluginScreen.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vellicor
{

class VellicorProcessor;

/** The plugin's window: the screen at any size from half to twice its own,
    at its own aspect ratio. */
class VellicorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VellicorEditor (VellicorProcessor& processor);
    ~VellicorEditor() override;

    void resized() override;

    PluginScreen& getScreen() noexcept { return screen; }

private:
    PluginScreen screen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellicorEditor)
};

} // namespace vellicor
