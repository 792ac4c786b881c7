// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The program's named colours, as ARGB strings (alpha first). Turn one into
    a colour where it is used: juce::Colour::fromString (palette::alertColour).

    Entries that share a value keep their own names because they play
    different roles; an entry that is by definition the same as another is
    initialised from it, so the two can never drift apart. */
namespace palette
{
inline const juce::String backgroundColour      { "FF202328" };
inline const juce::String headerColour          { "FF292C31" };
inline const juce::String disabledTextColour    { "FF5B5B5B" };
inline const juce::String hoverTextColour       { "FFB1B1B1" };
inline const juce::String seekTrackColour       { "FF5B5B5B" };
inline const juce::String captionTextColour     { "FF9F9F9F" };
inline const juce::String idleTextColour        { "FF7F7F7F" };
inline const juce::String blueAccentColour      { "FF2476E2" };
inline const juce::String alertColour           { "FFFF3535" };
inline const juce::String subBassColour         { "FF358CFF" };
inline const juce::String stereoWidthColour     { "FF7C35FF" };
inline const juce::String highpassColour        { "FFFFB532" };
inline const juce::String compressorColour      { stereoWidthColour };
inline const juce::String eqAColour             { "FF00A892" };
inline const juce::String eqBColour             { subBassColour };
inline const juce::String limiterColour         { "FF00A892" };
inline const juce::String controlColour         { "FF505358" };
inline const juce::String enableTextColour      { "FF292C31" };
inline const juce::String midGreyColour         { "FF808080" };
inline const juce::String lightGreyColour       { "FFB1B1B1" };
inline const juce::String meterRmsColour        { "FFFFFFFF" };
inline const juce::String meterHoldColour       { "FF202328" };
inline const juce::String modeButtonColour      { "FF202328" };
inline const juce::String modeTextColour        { "FF9F9F9F" };
inline const juce::String modeIdleOnColour      { "FF505358" };
inline const juce::String modeIdleTextOnColour  { "FF292C31" };
inline const juce::String knobOutlineColour     { "FF202227" };
inline const juce::String knobColour            { "FF4C5054" };
inline const juce::String knobPointerColour     { "FFFFFFFF" };
inline const juce::String editorColour          { "FF505358" };
inline const juce::String editorOutlineColour   { "FF979797" };
inline const juce::String clipColour            { "FFE3373F" };

/** Alpha of the section colour behind selected text in value fields and
    knob text boxes. */
constexpr float selectionHighlightAlpha = 0.35f;

/** Alpha (of 255) of a value field's pill while its editor is open. */
constexpr juce::uint8 editingPillAlpha = 0x40;

/** Alpha (of 255) of the limiter marks on the level meters. */
constexpr juce::uint8 limiterMarkAlpha = 0xD9;

/** Opacity of a main overlay button under the mouse. */
constexpr float mainButtonHoverOpacity = 0.85f;

/** Opacity of a disabled segmented mode button. */
constexpr float disabledModeButtonOpacity = 0.75f;

/** Opacity of a disabled small (Tiny) knob. */
constexpr float disabledSmallKnobOpacity = 0.7f;

/** Opacity of the black veil of the bypass and drag overlays. */
constexpr float overlayVeilOpacity = 0.5f;
} // namespace palette

} // namespace vellicor
