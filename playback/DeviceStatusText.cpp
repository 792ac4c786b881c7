// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceStatusText.h"

#include <cstdio>

namespace vellicor
{

juce::String DeviceStatusText::kiloHertz (double sampleRate)
{
    char text[32];
    // The "%.6g" format gives up to six significant digits without trailing zeros: 44100 Hz
    // becomes "44.1", 48000 Hz "48" and 88200 Hz "88.2".
    std::snprintf (text, sizeof (text), "%.6g", sampleRate / 1000.0);
    return juce::String (text);
}

juce::String DeviceStatusText::describe (const juce::String& deviceName, double sampleRate)
{
    return "Audio Device: " + deviceName + ", " + kiloHertz (sampleRate) + " kHz";
}

juce::String DeviceStatusText::noDevice()
{
    return "Audio Device: no output device available";
}

} // namespace vellicor
