// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookandfeel/BypassButtonLookAndFeel.h"
#include "lookandfeel/LeftToggleButtonLookAndFeel.h"
#include "lookandfeel/MainButtonLookAndFeel.h"
#include "lookandfeel/MainMenuButtonLookAndFeel.h"
#include "lookandfeel/MemoryButtonLookAndFeel.h"
#include "lookandfeel/ParametricEnableButtonLookAndFeel.h"
#include "lookandfeel/PauseLookAndFeel.h"
#include "lookandfeel/PlayLookAndFeel.h"
#include "lookandfeel/RightToggleButtonLookAndFeel.h"
#include "lookandfeel/SimpleLabelTextButton.h"
#include "lookandfeel/StopLookAndFeel.h"
#include "lookandfeel/ToggleButtonLookAndFeel.h"

#include "SkinTestSupport.h"

#include <optional>
#include <vector>

namespace vellicor
{
namespace
{

using namespace skintest;
using Pixels = std::vector<juce::Point<int>>;

/** One button on the backdrop, ready to be put in a given state. */
struct ButtonStage
{
    // The backdrop and the button share the same width and height and origin, so a probe point in
    // the rendered backdrop is also a point on the button. For example, {42, 13} is the centre of
    // an 85 by 27 main menu button.
    ButtonStage (juce::LookAndFeel& skin, int width, int height, const juce::String& text)
    {
        backdrop.setBounds (0, 0, width, height);
        backdrop.addAndMakeVisible (button);
        button.setBounds (backdrop.getLocalBounds());
        // The skin is only pointed to, not owned. The caller's skin must outlive the stage, and
        // the destructor clears the pointer.
        button.setLookAndFeel (&skin);
        button.setButtonText (text);
        // The stop button carries a button colour that its skin ignores.
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));
    }

    // Detaches the skin before the members go, so the button never paints or looks up colours
    // through a skin that has already been destroyed.
    ~ButtonStage() { button.setLookAndFeel (nullptr); }

    // Converts four palette strings with colourOf into the off and on fills and the off and on
    // text colours. The switch tests and the text height test call it right after construction,
    // before any state is applied.
    void setColours (const juce::String& off, const juce::String& on, const juce::String& textOff, const juce::String& textOn)
    {
        button.setColour (juce::TextButton::buttonColourId, colourOf (off));
        button.setColour (juce::TextButton::buttonOnColourId, colourOf (on));
        button.setColour (juce::TextButton::textColourOffId, colourOf (textOff));
        button.setColour (juce::TextButton::textColourOnId, colourOf (textOn));
    }

    // Declared before the button, so the button, which is the backdrop's child, is destroyed
    // first. Tests render the backdrop, not the button, so disabling the parent shows in the
    // image.
    Backdrop backdrop;
    juce::TextButton button;
};

// The six states each skin is rendered in by the state rule test. The last two both expect
// palette::disabledTextColour rather than a per-skin colour.
enum class Look
{
    rest,
    hover,
    toggled,
    toggledHover,
    disabledToggledHover,
    parentDisabled
};

// Builds the PNG file names and failure messages. The final empty return is reached only for a
// value outside the six enumerators.
const char* nameOf (Look look)
{
    switch (look)
    {
        case Look::rest:                 return "rest";
        case Look::hover:                return "hover";
        case Look::toggled:              return "toggled";
        case Look::toggledHover:         return "toggled-hover";
        case Look::disabledToggledHover: return "disabled-toggled-hover";
        case Look::parentDisabled:       return "parent-disabled";
    }
    return "";
}

void applyLook (ButtonStage& stage, Look look)
{
    // Three looks count as toggled and three as hovered. For example, disabledToggledHover is
    // toggled, hovered and disabled all at once, while parentDisabled is none of these.
    const bool toggled = look == Look::toggled || look == Look::toggledHover || look == Look::disabledToggledHover;
    const bool hovered = look == Look::hover || look == Look::toggledHover || look == Look::disabledToggledHover;

    // dontSendNotification changes the toggle state without calling listeners, so only the painted
    // result is affected.
    stage.button.setToggleState (toggled, juce::dontSendNotification);
    stage.button.setEnabled (look != Look::disabledToggledHover);
    // parentDisabled leaves the button itself enabled and disables only its backdrop. The test
    // therefore checks that the skin greys the text when the button is disabled only through its
    // parent.
    stage.backdrop.setEnabled (look != Look::parentDisabled);
    // setState forces the hover state directly, since no mouse is involved. The button is still
    // set to buttonOver while disabled in disabledToggledHover.
    stage.button.setState (hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);
}

//==============================================================================
struct StateRuleCase
{
    const char* name;
    juce::LookAndFeel& skin;
    // Size of the button and of the rendered image. Every probe point must lie inside it.
    int width, height;
    // When false the button gets an empty string, for the icon skins (play, pause and stop). Their
    // content pixels are then icon pixels rather than text.
    bool hasText;
    // Each point here must show the expected text or icon colour for the look being tested.
    Pixels content;                  // text or icon
    Pixels background;
    // With no fill, the background points must show the backdrop colour instead.
    std::optional<juce::String> fill; // none: the skin paints no background
    // Expected content colours for the four enabled looks. Both disabled looks ignore these and
    // expect palette::disabledTextColour.
    juce::String rest, hover, toggled, toggledHover;
};

// Runs 7 skins through 6 looks, giving 42 renders. Each render checks that content points take the
// look's text colour and background points keep the fill, so a state change recolours only the
// content.
TEST_F (SkinTest, TextAndIconColoursFollowTheStateRule)
{
    MainMenuButtonLookAndFeel mainMenu;
    PlayLookAndFeel play;
    PauseLookAndFeel pause;
    StopLookAndFeel stop;
    BypassButtonLookAndFeel bypass;
    MemoryButtonLookAndFeel memory;
    // SimpleLabelTextButton is used here as a skin: it is passed where a juce::LookAndFeel& is
    // expected.
    SimpleLabelTextButton simple;

    const juce::String white = "FFFFFFFF";
    const auto hover = palette::hoverTextColour;
    const auto idle = palette::idleTextColour;

    // Only Bypass and Memory differ from the hover rule when toggled: Bypass turns its content to
    // the alert colour and Memory turns it white. Stop and SimpleLabelText expect the backdrop
    // behind the content.
    const StateRuleCase cases[] = {
        { "MainMenuButton", mainMenu, 85, 27, true, { { 42, 13 } }, { { 2, 2 } }, palette::headerColour, white, hover, white, hover },
        { "Play", play, 23, 23, false, { { 8, 11 }, { 15, 11 } }, { { 2, 2 }, { 16, 6 } }, palette::headerColour, white, hover, white, hover },
        { "Pause", pause, 23, 23, false, { { 8, 11 }, { 14, 11 } }, { { 2, 2 }, { 11, 11 } }, palette::headerColour, white, hover, white, hover },
        { "Stop", stop, 23, 23, false, { { 11, 11 }, { 5, 5 }, { 17, 17 } }, { { 2, 2 }, { 19, 19 } }, std::nullopt, white, hover, white, hover },
        { "Bypass", bypass, 67, 27, true, { { 33, 13 } }, { { 2, 2 } }, palette::backgroundColour, idle, hover, palette::alertColour, palette::alertColour },
        { "Memory", memory, 67, 27, true, { { 33, 13 } }, { { 2, 2 } }, palette::backgroundColour, idle, hover, white, white },
        { "SimpleLabelText", simple, 80, 20, true, { { 40, 10 } }, { { 2, 2 } }, std::nullopt, idle, hover, white, white },
    };

    const Look looks[] = { Look::rest, Look::hover, Look::toggled, Look::toggledHover, Look::disabledToggledHover, Look::parentDisabled };

    for (const auto& c : cases)
    {
        for (auto look : looks)
        {
            // A fresh stage for each look, so no toggle, hover or enabled state carries over from
            // the previous look.
            ButtonStage stage (c.skin, c.width, c.height, c.hasText ? solidBlock() : juce::String());
            applyLook (stage, look);

            const auto image = render (stage.backdrop);
            // Names the file after the case and the look, for example "state-Play-toggled-hover",
            // so each picture can be found after a failure.
            savePng (image, juce::String ("state-") + c.name + "-" + nameOf (look));

            // Maps the look to a colour string. The default branch covers both
            // disabledToggledHover and parentDisabled.
            const auto expected = [&]
            {
                switch (look)
                {
                    case Look::rest:          return c.rest;
                    case Look::hover:         return c.hover;
                    case Look::toggled:       return c.toggled;
                    case Look::toggledHover:  return c.toggledHover;
                    default:                  return palette::disabledTextColour;
                }
            }();

            // A case without a fill expects the backdrop to show through. For Stop, the points {2,
            // 2} and {19, 19} must stay the backdrop colour in every look, whatever button colour
            // was set.
            const auto fill = c.fill.has_value() ? colourOf (*c.fill) : backdropColour;

            for (auto p : c.content)
                EXPECT_TRUE (coloursMatch (image.getPixelAt (p.x, p.y), colourOf (expected)))
                    << c.name << " " << nameOf (look) << " content at " << p.toString();

            for (auto p : c.background)
                EXPECT_TRUE (coloursMatch (image.getPixelAt (p.x, p.y), fill))
                    << c.name << " " << nameOf (look) << " background at " << p.toString();
        }
    }
}

//==============================================================================
enum class Corners
{
    // Only the left pair of corners is rounded, so only pixels (0, 0) and (0, h - 1) must show the
    // backdrop.
    left,
    none,
    right
};

struct SwitchCase
{
    const char* name;
    juce::LookAndFeel& skin;
    int width, height;
    // Applied directly rather than through applyLook, so one case can combine toggled, disabled
    // and hovered in any mix.
    bool toggled, enabled, hovered;
    juce::String expectedFill, expectedText;
    // 0.75 for the disabled mode buttons. The enable-on-disabled case keeps 1.0, so the enable
    // skin is expected not to fade when disabled.
    float opacity;
    Corners rounded;
};

// Checks each switch's centre text colour and the fill near both edges. The corner pixels must
// match the case's rounding: backdrop on a rounded side, fill on a square side.
TEST_F (SkinTest, SwitchAndModeButtonsUseTheirOwnColours)
{
    ParametricEnableButtonLookAndFeel enable;
    LeftToggleButtonLookAndFeel left;
    ToggleButtonLookAndFeel middle;
    RightToggleButtonLookAndFeel right;

    using namespace palette;

    const SwitchCase cases[] = {
        { "enable-off", enable, 50, 18, false, true, false, controlColour, enableTextColour, 1.0f, Corners::left },
        { "enable-on", enable, 50, 18, true, true, false, highpassColour, enableTextColour, 1.0f, Corners::left },
        { "enable-on-disabled", enable, 50, 18, true, false, false, highpassColour, enableTextColour, 1.0f, Corners::left },
        { "left-off", left, 50, 22, false, true, false, modeButtonColour, modeTextColour, 1.0f, Corners::left },
        { "left-on-hover", left, 50, 22, true, true, true, compressorColour, "FFFFFFFF", 1.0f, Corners::left },
        { "left-on-disabled", left, 50, 22, true, false, false, compressorColour, "FFFFFFFF", 0.75f, Corners::left },
        { "middle-on", middle, 67, 18, true, true, false, compressorColour, "FFFFFFFF", 1.0f, Corners::none },
        { "middle-off-disabled", middle, 67, 18, false, false, false, modeButtonColour, modeTextColour, 0.75f, Corners::none },
        { "right-on", right, 50, 18, true, true, false, compressorColour, "FFFFFFFF", 1.0f, Corners::right },
        { "right-on-disabled", right, 50, 18, true, false, false, compressorColour, "FFFFFFFF", 0.75f, Corners::right },
    };

    for (const auto& c : cases)
    {
        ButtonStage stage (c.skin, c.width, c.height, solidBlock());

        // The enable skin is compared by address. It gets the control and highpass fills with the
        // enable text colour for both states, while all three mode skins share the mode colours
        // and white text when on.
        if (&c.skin == &enable)
            stage.setColours (controlColour, highpassColour, enableTextColour, enableTextColour);
        else
            stage.setColours (modeButtonColour, compressorColour, modeTextColour, "FFFFFFFF");

        stage.button.setToggleState (c.toggled, juce::dontSendNotification);
        stage.button.setEnabled (c.enabled);
        stage.button.setState (c.hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);

        const auto image = render (stage.backdrop);
        savePng (image, juce::String ("switch-") + c.name);

        // The expected text is built with over on top of the expected fill using the same opacity.
        // In a disabled 0.75 case the factor is applied to both layers, not only to the text.
        const auto fill = over (backdropColour, colourOf (c.expectedFill), c.opacity);
        const auto text = over (fill, colourOf (c.expectedText), c.opacity);
        const int w = c.width, h = c.height;

        // The centre pixel, for example (25, 9) on a 50 by 18 switch, falls inside the label. A
        // tolerance of 2 allows for blending.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (w / 2, h / 2), text, 2)) << c.name << " text";
        // Column 3 and column w - 4 are past the rounded corners yet left and right of any label,
        // so they show only the fill.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (3, h / 2), fill, 2)) << c.name << " left edge";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (w - 4, h / 2), fill, 2)) << c.name << " right edge";

        const bool leftRounded = c.rounded == Corners::left;
        const bool rightRounded = c.rounded == Corners::right;

        // Checks the top row 0 and the bottom row h - 1. A tolerance of 3 allows for anti-aliasing
        // at a corner that is square but sits next to the edge.
        for (int y : { 0, h - 1 })
        {
            EXPECT_TRUE (coloursMatch (image.getPixelAt (0, y), leftRounded ? backdropColour : fill, 3)) << c.name << " left corner";
            EXPECT_TRUE (coloursMatch (image.getPixelAt (w - 1, y), rightRounded ? backdropColour : fill, 3)) << c.name << " right corner";
        }
    }
}

/** Height in pixels of the text ink down the button's centre column, with
    anti-aliased edge pixels counted by their coverage. */
float inkHeight (const juce::Image& image, juce::Colour background, juce::Colour ink)
{
    // Samples only the centre column, where the label's ink is expected to run.
    const int x = image.getWidth() / 2;
    // Only the green channel is compared. The ink and background colours must differ in green,
    // otherwise span is zero and every term divides by it.
    const auto span = (float) (ink.getGreen() - background.getGreen());
    float height = 0.0f;

    // A pixel fully in the ink adds 1 and a pixel equal to the background adds 0. A half-covered
    // edge pixel adds about 0.5, so the sum is the ink height in pixels.
    for (int y = 0; y < image.getHeight(); ++y)
        height += (float) (image.getPixelAt (x, y).getGreen() - background.getGreen()) / span;

    return height;
}

// Checks that the left, middle and right mode skins switch from an 11.5 font to a 13.5 font once
// the button is at least 22 pixels high. The enable skin stays at 11.5 even at 30 pixels.
TEST_F (SkinTest, ModeButtonTextGrowsAboveTwentyOnePixels)
{
    ParametricEnableButtonLookAndFeel enable;
    LeftToggleButtonLookAndFeel left;
    ToggleButtonLookAndFeel middle;
    RightToggleButtonLookAndFeel right;

    struct Case
    {
        const char* name;
        juce::LookAndFeel& skin;
        int height;
        float fontHeight;
    };

    const Case cases[] = {
        { "left", left, 18, 11.5f },
        { "left", left, 21, 11.5f },
        { "left", left, 22, 13.5f },
        { "left", left, 30, 13.5f },
        { "middle", middle, 21, 11.5f },
        { "middle", middle, 22, 13.5f },
        { "right", right, 21, 11.5f },
        { "right", right, 22, 13.5f },
        { "enable", enable, 22, 11.5f },
        { "enable", enable, 30, 11.5f },
    };

    // Matches the fill used inside measure, so inkHeight's baseline is the button colour rather
    // than the backdrop.
    const auto background = colourOf (palette::modeButtonColour);

    const auto measure = [&] (juce::LookAndFeel& skin, int height, const char* name)
    {
        ButtonStage stage (skin, 50, height, solidBlock());
        // The off and on fills and text colours are identical, so the toggle state cannot affect
        // the measured ink.
        stage.setColours (palette::modeButtonColour, palette::modeButtonColour, "FFFFFFFF", "FFFFFFFF");
        const auto image = render (stage.backdrop);
        savePng (image, juce::String ("text-height-") + name + "-" + juce::String (height));
        return inkHeight (image, background, juce::Colours::white);
    };

    // Ink height per unit of font height, taking the left skin at 18 pixels as 11.5. If that
    // render gives 9.2 pixels of ink, reference is 0.8, and a case measuring 10.8 pixels reads as
    // 13.5.
    const auto reference = measure (left, 18, "reference") / 11.5f;
    // Stops the test if the reference render shows no text. This also keeps the later divisions
    // away from a near-zero reference.
    ASSERT_GT (reference, 0.5f) << "no text was drawn";

    for (const auto& c : cases)
        EXPECT_NEAR (measure (c.skin, c.height, c.name) / reference, c.fontHeight, 0.15f)
            << c.name << " at " << c.height << " pixels";
}

TEST_F (SkinTest, MainButtonFadesUnderTheMouse)
{
    MainButtonLookAndFeel skin;
    // The fill the main button is expected to paint, before any hover opacity is applied.
    const auto control = colourOf (palette::controlColour);

    for (bool hovered : { false, true })
    {
        ButtonStage stage (skin, 97, 31, solidBlock());
        // Only the hover state changes between the two passes. The button stays enabled and
        // untoggled.
        stage.button.setState (hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);

        const auto image = render (stage.backdrop);
        savePng (image, hovered ? "main-button-hover" : "main-button-rest");

        // At rest the fill is expected at full strength. Under the mouse, both the fill and the
        // white label use palette::mainButtonHoverOpacity.
        const float opacity = hovered ? palette::mainButtonHoverOpacity : 1.0f;
        const auto fill = over (backdropColour, control, opacity);

        // (4, 15) is inside the left edge of the 97 by 31 button on its middle row. (48, 15) is
        // its centre, inside the label.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (4, 15), fill, 2));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (48, 15), over (fill, juce::Colours::white, opacity), 2));

        // All four corner pixels must show the backdrop, so the button is expected to be rounded
        // at each corner.
        for (auto corner : { juce::Point<int> (0, 0), { 96, 0 }, { 0, 30 }, { 96, 30 } })
            EXPECT_TRUE (coloursMatch (image.getPixelAt (corner.x, corner.y), backdropColour)) << corner.toString();
    }
}

} // namespace
} // namespace vellicor
