// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vellicor
{

/** Text is set in Arial (where it is missing, the default look and feel
    serves Liberation Sans, which has the same metrics). Heights are JUCE
    font heights. */
namespace fonts
{
constexpr float headerButtonHeight = 15.0f;     // header buttons
constexpr float mainButtonHeight = 13.5f;       // buttons of the overlays
constexpr float memoryButtonHeight = 12.0f;     // memory and bypass buttons
constexpr float simpleTextButtonHeight = 12.5f; // text-only buttons
constexpr float switchButtonHeight = 11.5f;     // On/Off and mode buttons
constexpr float tallModeButtonHeight = 13.5f;   // mode buttons taller than 21 pixels
constexpr float pillFieldHeight = 11.5f;        // highpass and EQ value fields
constexpr float plainFieldHeight = 12.0f;       // crossover and sub-bass fields (default sans-serif)
constexpr float largeCaptionHeight = 15.0f;     // large knob captions and section titles
constexpr float smallCaptionHeight = 13.0f;     // limiter knob captions and group titles

/** "Arial" at the given height; style is a typeface style name such as
    "Regular" or "Bold". */
juce::Font arial (float height, const juce::String& style = "Regular");
} // namespace fonts

} // namespace vellicor
