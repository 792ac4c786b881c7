// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenBackground.h"

#include "lookandfeel/Palette.h"

namespace vellicor
{

// Fixed fill colours for the screen, the top bar and panels, and the guide lines; they are public
// so other code can match them.
const juce::Colour MainScreenBackground::screenColour { 0xff202328 };
const juce::Colour MainScreenBackground::panelColour { 0xff292c31 };
const juce::Colour MainScreenBackground::guideLineColour { 0xff808080 };

namespace
{
// Each section gets its colour by parsing its palette string, once per call; the return after the
// switch is reached only for a value outside the three enumerators, and gives a
// default-constructed colour.
juce::Colour sectionColour (MainScreenLayout::FilterSection section)
{
    switch (section)
    {
        case MainScreenLayout::FilterSection::highpass: return juce::Colour::fromString (palette::highpassColour);
        case MainScreenLayout::FilterSection::eqA:      return juce::Colour::fromString (palette::eqAColour);
        case MainScreenLayout::FilterSection::eqB:      return juce::Colour::fromString (palette::eqBColour);
    }

    return {};
}
} // namespace

// The editing check comes first, so the field whose editor is open shows its section colour at the
// editing alpha even when that section is off. Otherwise an on section gives its full colour and
// an off one gives the plain control colour; for example, an EQ B pill with EQ B off and no editor
// open gets the control colour.
juce::Colour MainScreenBackground::pillColour (const MainScreenLayout::Pill& pill, const PillState& state)
{
    const auto colour = sectionColour (pill.section);

    if (pill.fieldId == state.editingFieldId)
        return colour.withAlpha (palette::editingPillAlpha);

    // sectionOn is indexed by the section's underlying value, so the enum order must match the
    // array's three slots.
    return state.sectionOn[(size_t) pill.section] ? colour : juce::Colour::fromString (palette::controlColour);
}

// Layers are filled back to front, so each later fill covers the earlier ones and the pills end up
// on top.
void MainScreenBackground::paint (juce::Graphics& g, const PillState& pills)
{
    g.fillAll (screenColour);

    g.setColour (panelColour);
    g.fillRect (MainScreenLayout::topBar());

    for (const auto& panel : MainScreenLayout::panels())
        g.fillRoundedRectangle (panel.toFloat(), MainScreenLayout::panelCornerSize);

    g.setColour (guideLineColour);

    for (const auto& line : MainScreenLayout::guideLines())
    {
        juce::Path path;
        // front() is read unchecked, so every guide line needs at least one point.
        path.startNewSubPath (line.front());

        for (size_t i = 1; i < line.size(); ++i)
            path.lineTo (line[i]);

        g.strokePath (path, juce::PathStrokeType (1.0f));
    }

    for (const auto& pill : MainScreenLayout::pills())
    {
        const auto bounds = MainScreenLayout::boundsOf (pill.fieldId).toFloat();
        g.setColour (pillColour (pill, pills));

        // The flags round only the top-right and bottom-right corners, leaving the left end
        // square.
        if (pill.roundedRightEnd)
        {
            juce::Path shape;
            shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                       MainScreenLayout::pillCornerSize, MainScreenLayout::pillCornerSize,
                                       false, true, false, true);
            g.fillPath (shape);
        }
        else
        {
            g.fillRect (bounds);
        }
    }
}

} // namespace vellicor
