// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The device status line of the main screen. */
struct DeviceStatusText
{
    /** "Audio Device: " + name + ", " + the rate in kHz (up to six significant
        digits, no trailing zeros) + " kHz". */
    static juce::String describe (const juce::String& deviceName, double sampleRate);

    /** A rate in kHz as the screen writes it: up to six significant digits,
        no trailing zeros ("44.1", "48", "88.2"). */
    static juce::String kiloHertz (double sampleRate);

    /** The line shown while no output device is open. */
    static juce::String noDevice();
};

} // namespace vellicor
