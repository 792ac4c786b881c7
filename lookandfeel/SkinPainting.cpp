// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinPainting.h"

#include "Fonts.h"
#include "Palette.h"

namespace vellicor::skinPainting
{

namespace
{
juce::Colour colourOf (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}

constexpr float switchCornerSize = 7.0f;
// Trimmed from both ends of the value arc and its track, so neither arc starts or ends exactly at
// the sweep's limits.
constexpr float arcInset = 0.05235988f; // 3 degrees
} // namespace

// Because the disabled check comes first, a disabled button never shows its toggled colour.
// Passing an empty toggledColour makes toggled buttons look like untoggled ones.
juce::Colour stateColour (const juce::Button& button,
                          bool isHighlighted,
                          std::optional<juce::Colour> toggledColour,
                          juce::Colour restingColour)
{
    if (! button.isEnabled())
        return colourOf (palette::disabledTextColour);

    if (toggledColour.has_value() && button.getToggleState())
        return *toggledColour;

    if (isHighlighted)
        return colourOf (palette::hoverTextColour);

    return restingColour;
}

void drawButtonLabel (juce::Graphics& g, const juce::Button& button, const juce::Font& font, juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, true);
}

void fillMemoryButtonBackground (juce::Graphics& g, const juce::Button& button)
{
    g.setColour (colourOf (palette::backgroundColour));
    g.fillRect (button.getLocalBounds());
}

void fillSwitchBackground (juce::Graphics& g, const juce::Button& button, RoundedCorners corners, bool dimWhenDisabled)
{
    // The fill comes from the button's own colours, as ControlSetup::setColours sets them: the on
    // colour while toggled, otherwise the plain colour.
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                             : juce::TextButton::buttonColourId);

    // Only the alpha is scaled, so a dimmed switch blends with whatever lies behind it rather than
    // turning grey.
    if (dimWhenDisabled && ! button.isEnabled())
        colour = colour.withMultipliedAlpha (palette::disabledModeButtonOpacity);

    g.setColour (colour);
    const auto bounds = button.getLocalBounds().toFloat();

    // With no rounded corners the switch is a plain rectangle, and the path below is skipped.
    if (corners == RoundedCorners::none)
    {
        g.fillRect (bounds);
        return;
    }

    // Any value other than left is treated as right here, since none has already returned.
    const bool left = corners == RoundedCorners::left;
    juce::Path shape;
    // The four flags round the top-left and bottom-left corners for left, or the top-right and
    // bottom-right corners for right, with a 7-pixel corner size.
    shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                               switchCornerSize, switchCornerSize,
                               left, ! left, left, ! left);
    g.fillPath (shape);
}

void drawSwitchText (juce::Graphics& g, const juce::TextButton& button, bool growsWhenTall, bool dimWhenDisabled)
{
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);

    if (dimWhenDisabled && ! button.isEnabled())
        colour = colour.withMultipliedAlpha (palette::disabledModeButtonOpacity);

    // The tall font is used only when growsWhenTall is set and the button is more than 21 pixels
    // high. A 22-pixel button gets tallModeButtonHeight; a 21-pixel one keeps switchButtonHeight.
    const auto height = growsWhenTall && button.getHeight() > 21 ? fonts::tallModeButtonHeight
                                                                 : fonts::switchButtonHeight;
    drawButtonLabel (g, button, fonts::arial (height), colour);
}

void drawKnob (juce::Graphics& g, int x, int y, int width, int height,
               float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
               const juce::Slider& slider, const KnobGeometry& geometry)
{
    // The centre comes from the given area, but the radius comes from the geometry. The knob's
    // size therefore does not follow the box it is drawn in.
    const auto cx = (float) x + 0.5f * (float) width;
    const auto cy = (float) y + 0.5f * (float) height;
    const auto r = geometry.radius;
    // The angle is interpolated linearly over the rotary range. For example, sliderPos 0.5 with a
    // start of 1.25π and an end of 2.75π gives 2π, which points straight up.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    juce::Path circle;
    circle.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    // The half-opaque black shadow is offset 1 pixel down. It is drawn before the fill, so the
    // knob body covers the part of the shadow inside the circle.
    juce::DropShadow (juce::Colour (0x80000000), (int) geometry.shadowRadius, { 0, 1 }).drawForPath (g, circle);

    // One opacity applies to the body, outline and pointer. The value arc below is never dimmed.
    const float opacity = geometry.dimWhenDisabled && ! slider.isEnabled() ? palette::disabledSmallKnobOpacity : 1.0f;

    g.setColour (colourOf (palette::knobColour).withMultipliedAlpha (opacity));
    g.fillPath (circle);
    g.setColour (colourOf (palette::knobOutlineColour).withMultipliedAlpha (opacity));
    g.strokePath (circle, juce::PathStrokeType (3.0f));

    juce::Path pointer;
    // The pointer is built pointing up at the origin: a 3-pixel-wide bar that starts at the rim
    // (-r) and runs pointerLength toward the centre.
    pointer.addRectangle (-1.5f, -r, 3.0f, geometry.pointerLength);
    // The pointer is rotated about the origin first and only then moved to the centre. In the
    // other order it would swing around the component's corner.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (colourOf (palette::knobPointerColour).withMultipliedAlpha (opacity));
    g.fillPath (pointer);

    // The default arcRadius of 0 marks skins without a value arc, so those stop after the pointer.
    if (geometry.arcRadius <= 0.0f)
        return;

    // Square caps extend each arc end by half the thickness beyond its angle.
    const juce::PathStrokeType arcStroke (geometry.arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::square);
    const auto arcStart = rotaryStartAngle + arcInset;
    const auto R = geometry.arcRadius;

    juce::Path track;
    // A background-coloured track runs over the full sweep, inset at both ends.
    track.addCentredArc (cx, cy, R, R, 0.0f, arcStart, rotaryEndAngle - arcInset, true);
    g.setColour (colourOf (palette::backgroundColour));
    g.strokePath (track, arcStroke);

    juce::Path value;
    // jmax keeps the value arc's end at or after its start. At sliderPos 0, angle - arcInset falls
    // below arcStart, so the arc has zero length instead of running backwards.
    value.addCentredArc (cx, cy, R, R, 0.0f, arcStart, juce::jmax (arcStart, angle - arcInset), true);
    // The colour is rotarySliderFillColourId, which ControlSetup::styleKnob sets only when it is
    // given an arcColour.
    g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.strokePath (value, arcStroke);
}

// The label is dereferenced without a check, so it must not be null. The same pointer is returned,
// so this can wrap a createSliderTextBox call directly.
juce::Label* finishKnobTextBox (juce::Label* textBox)
{
    textBox->setColour (juce::Label::backgroundWhenEditingColourId, colourOf (palette::backgroundColour));
    textBox->setColour (juce::Label::outlineWhenEditingColourId, colourOf (palette::backgroundColour));
    return textBox;
}

} // namespace vellicor::skinPainting
