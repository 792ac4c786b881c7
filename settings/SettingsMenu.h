#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Overlay for choosing the audio output device and its sample rate. The main
    screen follows the device and rate it reports as selected. */
class SettingsMenu : public juce::Component
{
public:
    SettingsMenu();

    void setDeviceManager (juce::AudioDeviceManager* manager) noexcept { deviceManager = manager; }

    juce::String selectedDeviceName;
    double selectedSampleRate = 44100.0;

private:
    juce::AudioDeviceManager* deviceManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenu)
};

} // namespace vellicor
