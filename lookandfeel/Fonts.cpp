// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fonts.h"

namespace vellicor::fonts
{

juce::Font arial (float height, const juce::String& style)
{
    // Makes a new Font on each call; any swap for a missing Arial happens later, at drawing time.
    return juce::Font ("Arial", style, height);
}

} // namespace vellicor::fonts
