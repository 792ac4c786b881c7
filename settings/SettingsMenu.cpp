// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsMenu.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"
#include "settings/Version.h"

namespace vellicor
{

// Each line of the text becomes one line of the centred shortcuts label.
const char* const SettingsMenu::shortcutsText = "Keyboard Shortcuts\n"
                                                "spacebar - play/pause, s - stop\n"
                                                "e - export track, a - analyze track\n"
                                                "b - bypass, 1:6 - memories A to F\n"
                                                "c - copy parameters, v - paste parameters\n"
                                                "esc - exit menu";

SettingsMenu::SettingsMenu()
{
    title.setJustificationType (juce::Justification::centred);
    title.setFont (fonts::arial (18.0f));

    // The captions are right-justified so that they end just before their lists.
    for (auto* caption : { &deviceCaption, &rateCaption })
        caption->setJustificationType (juce::Justification::right);

    shortcuts.setText (shortcutsText, juce::dontSendNotification);
    shortcuts.setJustificationType (juce::Justification::centred);
    versionLine.setJustificationType (juce::Justification::centred);

    const auto control = juce::Colour::fromString (palette::controlColour);

    // Both lists share the control colour for their background and outline, and the same combo-box
    // look.
    for (auto* list : { &deviceList, &rateList })
    {
        list->setColour (juce::ComboBox::backgroundColourId, control);
        list->setColour (juce::ComboBox::outlineColourId, control);
        list->setLookAndFeel (&comboBoxLookAndFeel);
    }

    closeButton.setLookAndFeel (&mainButtonLookAndFeel);

    // Each child is paired with its component ID, so one loop sets the IDs and adds the children
    // in this order.
    const std::pair<juce::Component*, const char*> children[] = {
        { &title, "title" },           { &deviceCaption, "deviceCaption" }, { &deviceList, "deviceList" },
        { &rateCaption, "rateCaption" }, { &rateList, "rateList" },         { &shortcuts, "shortcuts" },
        { &versionLine, "versionLine" }, { &closeButton, "closeButton" },
    };

    for (auto [child, id] : children)
    {
        child->setComponentID (id);
        addAndMakeVisible (child);
    }

    // A change in either list goes straight to the device manager. The change may come from the
    // user or from the asynchronous notifications sent while the lists are refilled.
    deviceList.onChange = [this] { applyDevice(); };
    rateList.onChange = [this] { applySampleRate(); };
    closeButton.onClick = [this] { setVisible (false); };

    // The timer runs from construction onwards, whether or not the menu is visible, so the lists
    // keep following the audio device.
    startTimer (tickMs);
}

SettingsMenu::~SettingsMenu()
{
    // The timer is stopped before the look-and-feels are reset, so no refresh can run during
    // teardown.
    stopTimer();
    deviceList.setLookAndFeel (nullptr);
    rateList.setLookAndFeel (nullptr);
    closeButton.setLookAndFeel (nullptr);
}

juce::String SettingsMenu::rateText (double sampleRate)
{
    // 44100 gives "44.1 kHz".
    return juce::String (sampleRate / 1000.0) + " kHz";
}

double SettingsMenu::rateFromText (const juce::String& text)
{
    // Drops the four characters of " kHz" that rateText appends and scales the number back up:
    // "44.1 kHz" gives 44.1 × 1000.
    return text.dropLastCharacters (4).getDoubleValue() * 1000.0;
}

void SettingsMenu::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::fromString (palette::backgroundColour));
}

void SettingsMenu::resized()
{
    const auto cx = getWidth() / 2;
    title.setBounds (cx - 150, 75, 300, 22);
    deviceCaption.setBounds (cx - 250, 140, 100, 22);
    deviceList.setBounds (cx - 140, 140, 300, 22);
    rateCaption.setBounds (cx - 250, 170, 100, 22);
    rateList.setBounds (cx - 140, 170, 125, 22);
    shortcuts.setBounds (cx - 400, 205, 800, 140);
    versionLine.setBounds (cx - 300, 400, 600, 22);
    closeButton.setBounds (cx - 42, 510, 85, 22);
}

void SettingsMenu::visibilityChanged()
{
    if (isVisible())
    {
        // The version text and the layout are refreshed each time the menu is shown.
        versionLine.setText ("Vellicor " + applicationVersion, juce::dontSendNotification);
        resized();
    }
}

void SettingsMenu::timerCallback()
{
    // A refresh runs only when the counter is 0, which is one tick in every ticksPerRefresh. The
    // device scan therefore runs less often than the timer fires.
    if (tick == 0)
        refresh();

    tick = (tick + 1) % ticksPerRefresh;
}

void SettingsMenu::applyDevice()
{
    // A list being refilled can report a change with nothing chosen; that
    // must not close the open device.
    const auto chosen = deviceList.getText();

    // Without a device manager, the menu changes nothing.
    if (deviceManager == nullptr || chosen.isEmpty())
        return;

    // A copy of the working setup is kept so that a refused switch can be undone.
    const auto previous = deviceManager->getAudioDeviceSetup();
    auto setup = previous;
    setup.outputDeviceName = chosen;

    // A non-empty string is the manager's error. true treats the setup as one the user chose.
    if (deviceManager->setAudioDeviceSetup (setup, true).isNotEmpty())
    {
        // The manager closes the open device before it tries the new one:
        // reopen the previous one so that playback goes on where it was.
        deviceManager->setAudioDeviceSetup (previous, true);

        // Item IDs are positions in shownDeviceNames plus one, as refresh assigns them.
        // dontSendNotification keeps this reselection from calling applyDevice again.
        if (auto* device = deviceManager->getCurrentAudioDevice())
            deviceList.setSelectedId (shownDeviceNames.indexOf (device->getName()) + 1, juce::dontSendNotification);

        showAlert ("Error: Unable to set audio device.");
        return;
    }

    // The new device may offer different rates, so its list is rebuilt.
    if (auto* device = deviceManager->getCurrentAudioDevice())
        rebuildRateList (*device);

    // The name is read back from the manager rather than taken from the list text.
    selectedDeviceName = deviceManager->getAudioDeviceSetup().outputDeviceName;
}

void SettingsMenu::rebuildRateList (juce::AudioIODevice& device)
{
    // Clearing sends an asynchronous change. applySampleRate then finds empty text and returns.
    rateList.clear (juce::sendNotificationAsync);
    const auto rates = device.getAvailableSampleRates();

    for (int i = 0; i < rates.size(); ++i)
        rateList.addItem (rateText (rates[i]), i + 1);

    // Selecting the device's current rate with an asynchronous notification makes applySampleRate
    // ask for the rate the device already runs at.
    const auto current = rates.indexOf (device.getCurrentSampleRate());

    if (current >= 0)
        rateList.setSelectedId (current + 1, juce::sendNotificationAsync);
}

void SettingsMenu::applySampleRate()
{
    const auto chosen = rateList.getText();

    if (deviceManager == nullptr || chosen.isEmpty())
        return;

    const auto previous = deviceManager->getAudioDeviceSetup();
    auto setup = previous;
    // The rate is parsed back from the shown text through rateFromText.
    setup.sampleRate = rateFromText (chosen);

    // On success the refresh picks up the rate the device then runs at.
    if (deviceManager->setAudioDeviceSetup (setup, true).isNotEmpty())
    {
        // As with a refused device: reopen at the previous rate, and show it.
        deviceManager->setAudioDeviceSetup (previous, true);

        if (auto* device = deviceManager->getCurrentAudioDevice())
        {
            // After the previous setup is reopened, the list shows the rate the device actually
            // runs at.
            const auto index = device->getAvailableSampleRates().indexOf (device->getCurrentSampleRate());
            rateList.setSelectedId (index + 1, juce::dontSendNotification);
        }

        showAlert ("Error: Unable to set sample rate.");
    }
}

void SettingsMenu::refresh()
{
    if (deviceManager == nullptr)
        return;

    auto* device = deviceManager->getCurrentAudioDevice();

    // A device that went away under the program stays current but closed,
    // and reports a rate of 0: the lists keep what they show.
    if (device == nullptr || ! device->isOpen())
        return;

    const auto currentRate = device->getCurrentSampleRate();

    // selectedSampleRate holds the last rate seen, so the list is reselected only when the
    // device's rate changes, for example after a device switch or a change made elsewhere.
    if (currentRate != selectedSampleRate)
    {
        const auto index = device->getAvailableSampleRates().indexOf (currentRate);

        if (index >= 0)
            rateList.setSelectedId (index + 1, juce::sendNotificationAsync);

        selectedSampleRate = currentRate;
    }

    auto* type = deviceManager->getCurrentDeviceTypeObject();

    if (type == nullptr)
        return;

    // The device type is rescanned on every refresh so that outputs added or removed since the
    // last refresh appear. false asks for output names.
    type->scanForDevices();
    const auto names = type->getDeviceNames (false);

    // When the names are unchanged, the list is not refilled, so the selection stays put between
    // refreshes.
    if (names == shownDeviceNames)
        return;

    shownDeviceNames = names;
    deviceList.clear (juce::sendNotificationAsync);

    // Empty names are skipped, but the others keep ID i + 1, so an ID minus one still indexes
    // shownDeviceNames.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            deviceList.addItem (names[i], i + 1);

    const auto open = names.indexOf (device->getName());

    // The asynchronous selection calls applyDevice, which receives the name of the device that is
    // already open.
    if (open >= 0)
        deviceList.setSelectedId (open + 1, juce::sendNotificationAsync);
}

} // namespace vellicor
