// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookandfeel/MainButtonLookAndFeel.h"
#include "lookandfeel/MainComboBoxLookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vellicor
{

/** Overlay for choosing the audio output device and its sample rate, with the
    keyboard shortcuts and the version. The main screen follows the device and
    rate it reports as selected. The lists follow the device manager about
    once a second, visible or not; they list the output devices of the
    manager's current device type. */
class SettingsMenu : public juce::Component,
                     public juce::Timer
{
public:
    SettingsMenu();
    ~SettingsMenu() override;

    void setDeviceManager (juce::AudioDeviceManager* manager) noexcept { deviceManager = manager; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    /** Counts 16 ms ticks; every 60th refreshes the lists. */
    void timerCallback() override;

    static constexpr int tickMs = 16;
    static constexpr int ticksPerRefresh = 60;
    static const char* const shortcutsText;

    /** A rate as the rate list shows it: "44.1 kHz", "48 kHz". */
    static juce::String rateText (double sampleRate);

    /** The rate a rate-list text stands for: "44.1 kHz" gives 44100. */
    static double rateFromText (const juce::String& text);

    /** Shows an error text; the framework's message box unless replaced. */
    std::function<void (const juce::String&)> showAlert = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Corvalis Alert", message, "OK");
    };

    juce::String selectedDeviceName;
    double selectedSampleRate = 44100.0;

private:
    void applyDevice();
    void applySampleRate();
    void refresh();
    void rebuildRateList (juce::AudioIODevice& device);

    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::StringArray shownDeviceNames;
    int tick = 0;

    MainButtonLookAndFeel mainButtonLookAndFeel;
    MainComboBoxLookAndFeel comboBoxLookAndFeel;

    juce::Label title { {}, "Settings" };
    juce::Label deviceCaption { {}, "Audio Device" };
    juce::ComboBox deviceList;
    juce::Label rateCaption { {}, "Sample Rate" };
    juce::ComboBox rateList;
    juce::Label shortcuts;
    juce::Label versionLine;
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenu)
};

} // namespace vellicor
