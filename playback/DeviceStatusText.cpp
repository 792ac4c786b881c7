#include "DeviceStatusText.h"

#include <cstdio>

namespace vellicor
{

juce::String DeviceStatusText::describe (const juce::String& deviceName, double sampleRate)
{
    char kiloHertz[32];
    std::snprintf (kiloHertz, sizeof (kiloHertz), "%.6g", sampleRate / 1000.0);
    return "Audio Device: " + deviceName + ", " + juce::String (kiloHertz) + " kHz";
}

juce::String DeviceStatusText::noDevice()
{
    return "Audio Device: no output device available";
}

} // namespace vellicor
