// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookandfeel/BypassButtonLookAndFeel.h"
#include "lookandfeel/GiantSliderLookAndFeel.h"
#include "lookandfeel/LargeSliderLookAndFeel.h"
#include "lookandfeel/LeftToggleButtonLookAndFeel.h"
#include "lookandfeel/MainButtonLookAndFeel.h"
#include "lookandfeel/MainMenuButtonLookAndFeel.h"
#include "lookandfeel/MainTextEditorLookAndFeel.h"
#include "lookandfeel/MediumSliderLookAndFeel.h"
#include "lookandfeel/MemoryButtonLookAndFeel.h"
#include "lookandfeel/ParametricEnableButtonLookAndFeel.h"
#include "lookandfeel/PauseLookAndFeel.h"
#include "lookandfeel/PlayLookAndFeel.h"
#include "lookandfeel/RightToggleButtonLookAndFeel.h"
#include "lookandfeel/SeekBarLookAndFeel.h"
#include "lookandfeel/SimpleLabelTextButton.h"
#include "lookandfeel/StopLookAndFeel.h"
#include "lookandfeel/TinySliderLookAndFeel.h"
#include "lookandfeel/ToggleButtonLookAndFeel.h"

#include "SkinTestSupport.h"

namespace vellicor
{
namespace
{

using namespace skintest;

constexpr float pi = juce::MathConstants<float>::pi;

/** Every skin with the real labels and sizes of the program, on bands in
    the window's colours, for looking at. */
class SkinSheet : public juce::Component
{
public:
    // Lays out every skin on an 820 by 420 component in rows: menu buttons, transport and seek
    // bar, memory buttons, switches and mode groups, knobs, and the main buttons with the editor.
    SkinSheet()
    {
        setSize (820, 420);

        int x = 20;
        // Look codes as addButton reads them: 0 rest, 1 hover, 2 disabled, 3 toggled. Each button
        // starts 28 pixels after the previous one ends.
        for (auto [text, width, look] : { std::tuple { "Load Track", 85, 0 }, { "Export Track", 93, 2 }, { "Analyze", 67, 1 }, { "Settings", 67, 0 } })
        {
            addButton (mainMenu, text, { x, 5, width, 27 }, look);
            x += width + 28;
        }

        addButton (play, "", { 29, 40, 23, 23 }, 0);
        addButton (pause, "", { 60, 40, 23, 23 }, 1);
        // The stop button gets the same button colour as in ButtonStage, so both tests draw it
        // alike.
        addButton (stop, "", { 91, 40, 23, 23 }, 2).setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));

        addAndMakeVisible (seekBar);
        seekBar.setLookAndFeel (&seekBarSkin);
        seekBar.setSliderStyle (juce::Slider::LinearHorizontal);
        seekBar.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        seekBar.setRange (0.0, 1.0);
        seekBar.setValue (0.3);
        seekBar.setBounds (127, 42, 400, 22);

        x = 19;
        // The memory buttons sit 2 pixels apart starting at x 19. Their widths sum to 484, so x
        // ends at 19 + 484 + 18 = 521.
        for (auto [text, width, look] : { std::tuple { "Load", 43, 0 }, { "Save", 43, 1 }, { "A", 67, 3 }, { "B", 67, 0 }, { "C", 67, 1 },
                                          { "Copy", 44, 0 }, { "Paste", 46, 2 }, { "Reset", 47, 0 }, { "Reset All", 60, 2 } })
        {
            addButton (memory, text, { x, 76, width, 27 }, look);
            x += width + 2;
        }

        // The bypass button starts 10 pixels after the last memory button, at x 531, and is drawn
        // toggled.
        addButton (bypass, "Bypass", { x + 10, 76, 67, 27 }, 3);

        addSwitch (enable, "Off", { 20, 125, 50, 18 }, false, palette::controlColour, palette::highpassColour, palette::enableTextColour, palette::enableTextColour);
        // The second enable switch is on and uses the eqA colour instead of highpass for its on
        // fill.
        addSwitch (enable, "On", { 90, 125, 50, 18 }, true, palette::controlColour, palette::eqAColour, palette::enableTextColour, palette::enableTextColour);

        // The arguments are labels, origin, button width and height, the selected index, and
        // whether the idle on colours are used.
        addGroup ({ "Off", "Low", "Med", "High" }, { 160, 125 }, 50, 22, 0, true);
        addGroup ({ "Tight", "Default", "Transparent" }, { 380, 125 }, 67, 18, 1, false);
        addGroup ({ "Off", "Soft", "Hard", "Dual" }, { 590, 125 }, 50, 18, 3, false, palette::limiterColour);
        addGroup ({ "Fast", "Default", "Slow" }, { 380, 150 }, 67, 18, 1, true);

        // The same tiny knob is drawn enabled and disabled side by side, to show the dimming.
        addKnob (tiny, { 20, 180, 55, 70 }, 0.5, palette::limiterColour, true);
        addKnob (tiny, { 95, 180, 55, 70 }, 0.5, palette::limiterColour, false);
        addKnob (medium, { 170, 180, 77, 86 }, 0.25, palette::lightGreyColour, true);
        addKnob (large, { 265, 180, 109, 113 }, 0.0, palette::subBassColour, true);
        addKnob (large, { 390, 180, 109, 113 }, 0.7, palette::stereoWidthColour, true);
        addKnob (giant, { 515, 180, 131, 138 }, 1.0, palette::alertColour, true);

        addButton (mainButton, "Export", { 20, 340, 97, 31 }, 0);
        addButton (mainButton, "Cancel", { 130, 340, 97, 31 }, 1);
        addButton (simple, "Download", { 250, 345, 80, 20 }, 0);
        addButton (simple, "Later", { 340, 345, 60, 20 }, 1);

        addAndMakeVisible (editor);
        editor.setLookAndFeel (&editorSkin);
        editor.setColour (juce::TextEditor::backgroundColourId, colourOf (palette::editorColour));
        editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        // The editor font is set here rather than by its skin.
        editor.setFont (juce::Font ("Arial", "Regular", 15.0f));
        editor.setText ("My Track (mastered)", false);
        editor.setBounds (420, 340, 300, 30);
    }

    // The destructor body runs before any member is destroyed. Clearing every child's skin here
    // therefore also covers the buttons, which are declared above the skins and outlive them.
    ~SkinSheet() override
    {
        for (auto* child : getChildren())
            child->setLookAndFeel (nullptr);
    }

    // Fills the whole sheet, then draws the header band over the top 70 rows and a rounded panel
    // from y 115 to 330 behind the switches and knobs.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff202328));
        g.setColour (juce::Colour (0xff292c31));
        g.fillRect (0, 0, getWidth(), 70);
        g.fillRoundedRectangle (9.0f, 115.0f, 800.0f, 215.0f, 4.0f);
    }

    // Public so the legibility test can walk every button. Knobs, the seek bar and the editor are
    // not checked.
    juce::OwnedArray<juce::TextButton> buttons;

private:
    // Look code 3 toggles the button, 2 disables it and 1 forces hover. Any other value leaves it
    // enabled, untoggled and at rest.
    juce::TextButton& addButton (juce::LookAndFeel& skin, const juce::String& text, juce::Rectangle<int> bounds, int look)
    {
        // The OwnedArray owns each new button and deletes it when the sheet is destroyed.
        auto* button = buttons.add (new juce::TextButton (text));
        addAndMakeVisible (button);
        button->setLookAndFeel (&skin);
        button->setBounds (bounds);
        button->setToggleState (look == 3, juce::dontSendNotification);
        button->setEnabled (look != 2);
        button->setState (look == 1 ? juce::Button::buttonOver : juce::Button::buttonNormal);
        // Returned by reference so a caller can set colours on the button straight away.
        return *button;
    }

    void addSwitch (juce::LookAndFeel& skin, const juce::String& text, juce::Rectangle<int> bounds, bool on,
                    const juce::String& off, const juce::String& onColour, const juce::String& textOff, const juce::String& textOn)
    {
        // A switch that is on is added with look code 3, so it is drawn toggled.
        auto& button = addButton (skin, text, bounds, on ? 3 : 0);
        button.setColour (juce::TextButton::buttonColourId, colourOf (off));
        button.setColour (juce::TextButton::buttonOnColourId, colourOf (onColour));
        button.setColour (juce::TextButton::textColourOffId, colourOf (textOff));
        button.setColour (juce::TextButton::textColourOnId, colourOf (textOn));
    }

    void addGroup (juce::StringArray texts, juce::Point<int> origin, int width, int height, int selected, bool idle,
                   const juce::String& active = palette::compressorColour)
    {
        // For example, "Off", "Low", "Med", "High" at x 160 with width 50 land at 160, 212, 264
        // and 316, one after another with a 2-pixel gap.
        for (int i = 0; i < texts.size(); ++i)
        {
            // The first label gets the left skin and the last gets the right skin; the others get
            // the middle one. The casts give both branches of the conditional a common type.
            auto& skin = i == 0 ? (juce::LookAndFeel&) left : i == texts.size() - 1 ? (juce::LookAndFeel&) right : middle;
            // Idle groups use the idle on colours for the selected button. Other groups use the
            // active colour with white text.
            addSwitch (skin, texts[i], { origin.x + i * (width + 2), origin.y, width, height }, i == selected,
                       palette::modeButtonColour, idle ? palette::modeIdleOnColour : active,
                       palette::modeTextColour, idle ? palette::modeIdleTextOnColour : juce::String ("FFFFFFFF"));
        }
    }

    void addKnob (juce::LookAndFeel& skin, juce::Rectangle<int> bounds, double value, const juce::String& colour, bool enabled)
    {
        // The knob keeps the same rotary travel and text box as KnobStage in the knob tests, with
        // its fill colour chosen per call.
        auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow));
        addAndMakeVisible (knob);
        knob->setLookAndFeel (&skin);
        knob->setRotaryParameters (1.25f * pi, 2.75f * pi, true);
        knob->setColour (juce::Slider::rotarySliderFillColourId, colourOf (colour));
        knob->setColour (juce::Slider::textBoxTextColourId, colourOf (palette::captionTextColour));
        knob->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
        knob->setRange (0.0, 1.0);
        knob->setValue (value);
        knob->setEnabled (enabled);
        knob->setBounds (bounds);
    }

    // The skins are declared before the knobs, seek bar and editor, so those are destroyed before
    // the skins they point to.
    MainMenuButtonLookAndFeel mainMenu;
    PlayLookAndFeel play;
    PauseLookAndFeel pause;
    StopLookAndFeel stop;
    SeekBarLookAndFeel seekBarSkin;
    MemoryButtonLookAndFeel memory;
    BypassButtonLookAndFeel bypass;
    ParametricEnableButtonLookAndFeel enable;
    LeftToggleButtonLookAndFeel left;
    ToggleButtonLookAndFeel middle;
    RightToggleButtonLookAndFeel right;
    TinySliderLookAndFeel tiny;
    MediumSliderLookAndFeel medium;
    LargeSliderLookAndFeel large;
    GiantSliderLookAndFeel giant;
    MainButtonLookAndFeel mainButton;
    SimpleLabelTextButton simple;
    MainTextEditorLookAndFeel editorSkin;

    juce::OwnedArray<juce::Slider> knobs;
    juce::Slider seekBar;
    juce::TextEditor editor;
};

// Renders the sheet at scale 1 and 3 for viewing. Only the scale-1 image is checked: each labelled
// button must show enough ink pixels.
TEST_F (SkinTest, EverySkinDrawsItsLabelsLegibly)
{
    SkinSheet sheet;
    const auto image = render (sheet);
    savePng (image, "sheet");
    savePng (render (sheet, 3.0f), "sheet-x3");

    for (auto* button : sheet.buttons)
    {
        // Icon buttons have no text, so no ink count applies to them.
        if (button->getButtonText().isEmpty())
            continue;

        // Ink: pixels that stand out from the button's own background at its
        // left edge, where no label reaches.
        const auto bounds = button->getBounds();
        // The sample point is 3 pixels in from the left edge on the centre row, inside the fill
        // and left of any label.
        const auto background = image.getPixelAt (bounds.getX() + 3, bounds.getCentreY());
        int ink = 0;

        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            for (int x = bounds.getX(); x < bounds.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The summed absolute difference over red, green and blue. A pixel counts as ink
                // only when this exceeds 48.
                const auto difference = std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                                      + std::abs (p.getBlue() - background.getBlue());
                ink += difference > 48 ? 1 : 0;
            }

        // At least four ink pixels per character are required. For example, "Bypass" needs more
        // than 24 and "A" more than 4.
        EXPECT_GT (ink, 4 * button->getButtonText().length()) << button->getButtonText();
    }
}

} // namespace
} // namespace vellicor
