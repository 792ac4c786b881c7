// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "lookandfeel/Palette.h"

#include <set>
#include <typeindex>

namespace vellicor
{
namespace
{

using namespace screentest;

// Selects which juce class a control must be and which extra properties are checked for it.
enum class Kind
{
    label,
    button,
    knob,
    seekBar
};

// One control as the screen must show it on start-up. The layout table and the live component must
// both agree with it.
struct ExpectedControl
{
    juce::String id;
    juce::Rectangle<int> bounds;
    Kind kind;
    juce::String text; // label or button text; ignored for sliders
    // The exact look-and-feel class, compared by type_index.
    std::type_index skin;
    // Whether the control starts enabled, for example false for export and analyze before a track
    // is loaded.
    bool enabled;
    // The start-up toggle state. It is checked only for buttons.
    bool toggled;
};

// The type_index of a look-and-feel class. It is compared with the dynamic type of the control's
// look-and-feel, so a subclass of the expected class does not match.
template <typename Skin>
std::type_index skin()
{
    return typeid (Skin);
}

/** The whole screen as it must come up, written out control by control. */
std::vector<ExpectedControl> expectedControls()
{
    // The look-and-feel classes used by more than one row.
    const auto plain = skin<DefaultLookAndFeel>();
    const auto menu = skin<MainMenuButtonLookAndFeel>();
    const auto memory = skin<MemoryButtonLookAndFeel>();
    const auto enable = skin<ParametricEnableButtonLookAndFeel>();
    const auto left = skin<LeftToggleButtonLookAndFeel>();
    const auto middle = skin<ToggleButtonLookAndFeel>();
    const auto right = skin<RightToggleButtonLookAndFeel>();

    // In this table, memory0 starts toggled on. The attack and release buttons start disabled with
    // Default toggled. The EQ value labels start disabled.
    std::vector<ExpectedControl> rows {
        { "fileLabel", { 28, 8, 500, 20 }, Kind::label, "Drag & drop an audio file to begin", plain, true, false },
        { "deviceLabel", { 28, 28, 500, 16 }, Kind::label, "", plain, true, false },
        { "loadTrackButton", { 581, 5, 85, 27 }, Kind::button, "Load Track", menu, true, false },
        { "exportTrackButton", { 695, 5, 93, 27 }, Kind::button, "Export Track", menu, false, false },
        { "analyzeButton", { 817, 5, 67, 27 }, Kind::button, "Analyze", menu, false, false },
        { "settingsButton", { 913, 5, 67, 27 }, Kind::button, "Settings", menu, true, false },
        { "play", { 29, 60, 23, 23 }, Kind::button, "", skin<PlayLookAndFeel>(), false, false },
        { "pause", { 60, 60, 23, 23 }, Kind::button, "", skin<PauseLookAndFeel>(), false, false },
        { "stop", { 91, 60, 23, 23 }, Kind::button, "", skin<StopLookAndFeel>(), false, false },
        { "seekBar", { 127, 62, 773, 22 }, Kind::seekBar, "", skin<SeekBarLookAndFeel>(), false, false },
        { "position", { 912, 62, 70, 20 }, Kind::label, "00:00:000", plain, true, false },

        { "loadMemory", { 19, 104, 43, 27 }, Kind::button, "Load", memory, true, false },
        { "saveMemory", { 62, 104, 43, 27 }, Kind::button, "Save", memory, true, false },
        { "bypass", { 172, 104, 67, 27 }, Kind::button, "Bypass", skin<BypassButtonLookAndFeel>(), true, false },
        { "memory0", { 251, 104, 67, 27 }, Kind::button, "A", memory, true, true },
        { "memory1", { 318, 104, 67, 27 }, Kind::button, "B", memory, true, false },
        { "memory2", { 385, 104, 67, 27 }, Kind::button, "C", memory, true, false },
        { "memory3", { 452, 104, 67, 27 }, Kind::button, "D", memory, true, false },
        { "memory4", { 519, 104, 67, 27 }, Kind::button, "E", memory, true, false },
        { "memory5", { 586, 104, 67, 27 }, Kind::button, "F", memory, true, false },
        { "copy", { 750, 104, 44, 27 }, Kind::button, "Copy", memory, true, false },
        { "paste", { 794, 104, 46, 27 }, Kind::button, "Paste", memory, true, false },
        { "reset", { 840, 104, 47, 27 }, Kind::button, "Reset", memory, true, false },
        { "resetAll", { 920, 104, 60, 27 }, Kind::button, "Reset All", memory, true, false },

        { "highpassTitle", { 93, 141, 102, 16 }, Kind::label, "Highpass Filter", plain, true, false },
        { "highpassSwitch", { 93, 160, 50, 18 }, Kind::button, "Off", enable, true, false },
        { "highpassHz", { 145, 160, 50, 18 }, Kind::label, "20 Hz", plain, false, false },
        { "eqTitle0", { 264, 141, 206, 16 }, Kind::label, "Parametric Equalizer A", plain, true, false },
        { "eqSwitch0", { 264, 160, 50, 18 }, Kind::button, "Off", enable, true, false },
        { "eqGain0", { 316, 160, 50, 18 }, Kind::label, "-2.5 dB", plain, false, false },
        { "eqHz0", { 368, 160, 50, 18 }, Kind::label, "160 Hz", plain, false, false },
        { "eqQ0", { 420, 160, 50, 18 }, Kind::label, "1.2", plain, false, false },
        { "eqTitle1", { 538, 141, 206, 16 }, Kind::label, "Parametric Equalizer B", plain, true, false },
        { "eqSwitch1", { 538, 160, 50, 18 }, Kind::button, "Off", enable, true, false },
        { "eqGain1", { 590, 160, 50, 18 }, Kind::label, "2.5 dB", plain, false, false },
        { "eqHz1", { 642, 160, 50, 18 }, Kind::label, "8.5 kHz", plain, false, false },
        { "eqQ1", { 694, 160, 50, 18 }, Kind::label, "0.5", plain, false, false },

        { "compressorTitle", { 36, 232, 211, 15 }, Kind::label, "Multiband Dynamics / Compressor", plain, true, false },
        { "compressorMode0", { 38, 260, 50, 22 }, Kind::button, "Off", left, true, true },
        { "compressorMode1", { 90, 260, 50, 22 }, Kind::button, "Low", middle, true, false },
        { "compressorMode2", { 142, 260, 50, 22 }, Kind::button, "Med", middle, true, false },
        { "compressorMode3", { 194, 260, 50, 22 }, Kind::button, "High", right, true, false },
        { "attackTitle", { 41, 294, 201, 12 }, Kind::label, "Attack Mode", plain, true, false },
        { "attackMode0", { 39, 312, 67, 18 }, Kind::button, "Tight", left, false, false },
        { "attackMode1", { 108, 312, 67, 18 }, Kind::button, "Default", middle, false, true },
        { "attackMode2", { 177, 312, 67, 18 }, Kind::button, "Transparent", right, false, false },
        { "releaseTitle", { 42, 342, 200, 12 }, Kind::label, "Release Mode", plain, true, false },
        { "releaseMode0", { 40, 360, 67, 18 }, Kind::button, "Fast", left, false, false },
        { "releaseMode1", { 109, 360, 67, 18 }, Kind::button, "Default", middle, false, true },
        { "releaseMode2", { 178, 360, 67, 18 }, Kind::button, "Slow", right, false, false },
        { "masterVolumeTitle", { 370, 228, 97, 15 }, Kind::label, "Master Volume", plain, true, false },
        { "masterVolume", { 354, 254, 131, 138 }, Kind::knob, "", skin<GiantSliderLookAndFeel>(), true, false },
        { "limiterTitle", { 592, 233, 186, 15 }, Kind::label, "Dual Mode / True Peak Limiter", plain, true, false },
        { "softThresholdTitle", { 565, 259, 87, 12 }, Kind::label, "Soft Threshold", plain, true, false },
        { "limiterReleaseTitle", { 649, 259, 68, 12 }, Kind::label, "Release", plain, true, false },
        { "hardLimitTitle", { 718, 259, 82, 12 }, Kind::label, "Hard Limit", plain, true, false },
        { "softThreshold", { 581, 280, 55, 70 }, Kind::knob, "", skin<TinySliderLookAndFeel>(), false, false },
        { "limiterRelease", { 656, 280, 55, 70 }, Kind::knob, "", skin<TinySliderLookAndFeel>(), false, false },
        { "hardLimit", { 731, 280, 55, 70 }, Kind::knob, "", skin<TinySliderLookAndFeel>(), false, false },
        { "limiterMode0", { 581, 360, 50, 18 }, Kind::button, "Off", left, true, true },
        { "limiterMode1", { 633, 360, 50, 18 }, Kind::button, "Soft", middle, true, false },
        { "limiterMode2", { 685, 360, 50, 18 }, Kind::button, "Hard", middle, true, false },
        { "limiterMode3", { 737, 360, 50, 18 }, Kind::button, "Dual", right, true, false },

        { "subBassTitle", { 46, 437, 87, 15 }, Kind::label, "Sub-Bass", plain, true, false },
        { "subBass", { 36, 459, 109, 113 }, Kind::knob, "", skin<LargeSliderLookAndFeel>(), true, false },
        { "subBassHz", { 63, 578, 57, 16 }, Kind::label, "50 Hz", plain, true, false },
        { "stereoWidthTitle", { 701, 437, 88, 15 }, Kind::label, "Stereo Width", plain, true, false },
        { "stereoWidth", { 691, 459, 109, 113 }, Kind::knob, "", skin<LargeSliderLookAndFeel>(), true, false },
        { "crossoverHz0", { 295, 576, 57, 16 }, Kind::label, "120 Hz", plain, true, false },
        { "crossoverHz1", { 390, 576, 57, 16 }, Kind::label, "2.5 kHz", plain, true, false },
        { "crossoverHz2", { 484, 576, 57, 16 }, Kind::label, "8.5 kHz", plain, true, false },

        { "maxTruePeak", { 889, 161, 49, 17 }, Kind::label, "---", plain, true, false },
        { "shortTermLoudness", { 876, 184, 76, 31 }, Kind::label, "---", plain, true, false },
        { "helpLine", { 10, 612, 850, 16 }, Kind::label, "", plain, true, false },
    };

    // Titles for the four band knobs, in order from band 0.
    const char* const bandNames[] = { "Low", "Mid", "High", "Air" };

    // The four bands sit 95 px apart. For example, band 2 has its title at x = 247 + 190 = 437 and
    // its knob at x = 237 + 190 = 427.
    for (int i = 0; i < 4; ++i)
    {
        rows.push_back ({ "bandTitle" + juce::String (i), { 247 + 95 * i, 449, 56, 15 }, Kind::label, bandNames[i], plain, true, false });
        rows.push_back ({ "bandGain" + juce::String (i), { 237 + 95 * i, 471, 77, 86 }, Kind::knob, "", skin<MediumSliderLookAndFeel>(), true, false });
    }

    return rows;
}

// Checks every control's bounds, skin, enabled and visible state, focus and content, then checks
// that the layout lists exactly these ids.
TEST_F (MainScreenTest, EveryControlSitsWhereTheLayoutPutsIt)
{
    const auto expected = expectedControls();
    std::set<juce::String> expectedIds;

    for (const auto& row : expected)
    {
        // Adds the id to every failure reported inside this iteration.
        SCOPED_TRACE (row.id.toStdString());
        expectedIds.insert (row.id);
        // Looks the control up by id among the screen's children.
        auto& control = child (row.id);

        // The live bounds and MainScreenLayout::boundsOf must both match the table, so the two
        // cannot drift apart.
        EXPECT_EQ (control.getBounds(), row.bounds);
        EXPECT_EQ (MainScreenLayout::boundsOf (row.id), row.bounds);
        EXPECT_EQ (std::type_index (typeid (control.getLookAndFeel())), row.skin);
        EXPECT_EQ (control.isEnabled(), row.enabled);
        // Only helpLine starts hidden. Every other control must be visible.
        EXPECT_EQ (control.isVisible(), row.id != "helpLine");
        // No control wants keyboard focus, so focus stays with the screen, which handles the keys
        // itself.
        EXPECT_FALSE (control.getWantsKeyboardFocus());

        switch (row.kind)
        {
            case Kind::label:
                // ASSERT ends this row before the static_cast if the control is of another class.
                ASSERT_NE (dynamic_cast<juce::Label*> (&control), nullptr);
                EXPECT_EQ (static_cast<juce::Label&> (control).getText(), row.text);
                break;

            case Kind::button:
                ASSERT_NE (dynamic_cast<juce::TextButton*> (&control), nullptr);
                EXPECT_EQ (static_cast<juce::TextButton&> (control).getButtonText(), row.text);
                EXPECT_EQ (static_cast<juce::TextButton&> (control).getToggleState(), row.toggled);
                break;

            case Kind::knob:
                ASSERT_NE (dynamic_cast<juce::Slider*> (&control), nullptr);
                EXPECT_EQ (static_cast<juce::Slider&> (control).getSliderStyle(), juce::Slider::Rotary);
                break;

            // The seek bar is a horizontal slider with no text box. Knobs are only checked for
            // being rotary here.
            case Kind::seekBar:
                ASSERT_NE (dynamic_cast<juce::Slider*> (&control), nullptr);
                EXPECT_EQ (static_cast<juce::Slider&> (control).getSliderStyle(), juce::Slider::LinearHorizontal);
                EXPECT_EQ (static_cast<juce::Slider&> (control).getTextBoxPosition(), juce::Slider::NoTextBox);
                break;
        }
    }

    // The layout holds exactly these controls, each once.
    std::set<juce::String> layoutIds;

    // insert reports false for an id that is already present, which flags an id listed twice in
    // the layout.
    for (const auto& entry : MainScreenLayout::controls())
        EXPECT_TRUE (layoutIds.insert (entry.id).second) << "twice in the layout: " << entry.id;

    // Set equality fails on an id in the layout but not in the table, and on the reverse.
    EXPECT_EQ (layoutIds, expectedIds);
}

TEST_F (MainScreenTest, OverlaysAreStackedAboveTheControlsInTheirOrder)
{
    // The overlays from lowest to highest child index.
    const juce::StringArray order { "bypassScreen", "offlineAnalyzer", "exportTrack", "settingsMenu",
                                    "newVersionMenu", "launchScreen", "fileDragScreen", "eula" };
    // Starting below any valid index lets the first overlay sit at any position.
    int previousIndex = -1;

    for (const auto& id : order)
    {
        SCOPED_TRACE (id);
        auto& overlay = child (id);
        const auto index = screen->getIndexOfChildComponent (&overlay);

        // The indices must rise strictly, so the overlays keep exactly this stacking order.
        EXPECT_GT (index, previousIndex);
        previousIndex = index;
        EXPECT_TRUE (overlay.isAlwaysOnTop());
        // Only the bypass overlay covers part of the screen, a 818 x 475 area at (9, 131). Every
        // other overlay covers the whole 1000 x 767 screen.
        EXPECT_EQ (overlay.getBounds(), id == "bypassScreen" ? juce::Rectangle<int> (9, 131, 818, 475)
                                                             : juce::Rectangle<int> (0, 0, 1000, 767));
        // The launch screen always comes up; the agreement too, as it has not been accepted in this fresh home.
        EXPECT_EQ (overlay.isVisible(), id == "launchScreen" || id == "eula");
    }

    // Every control lies below the lowest overlay.
    const auto lowest = screen->getIndexOfChildComponent (&child ("bypassScreen"));

    // Every layout control must have a lower child index than the bypass overlay, which is the
    // lowest overlay, so all of them lie beneath every overlay.
    for (const auto& entry : MainScreenLayout::controls())
        EXPECT_LT (screen->getIndexOfChildComponent (&child (entry.id)), lowest) << entry.id;
}

// The font and alignment expected for one label. An empty textColour means the label's colour is
// not checked.
struct ExpectedFont
{
    juce::String id;
    juce::String typeface; // empty: the default sans-serif
    float height;
    bool bold;
    juce::String textColour; // empty: not fixed by the screen
    juce::Justification justification;
};

TEST_F (MainScreenTest, LabelsHaveTheirFontsColoursAndAlignment)
{
    // The palette holds colours as ARGB strings, which Colour::fromString reads.
    const juce::String grey = palette::captionTextColour;
    const juce::String white = "FFFFFFFF";
    // centredLeft keeps text at the left but centred vertically.
    const auto centred = juce::Justification (juce::Justification::centred);
    const auto left = juce::Justification (juce::Justification::centredLeft);

    const std::vector<ExpectedFont> rows {
        { "fileLabel", "Arial", 16.0f, true, "", left },
        { "deviceLabel", "Arial", 13.0f, false, "", left },
        { "position", "Arial", 14.0f, false, grey, left },
        { "highpassTitle", "Arial", 13.0f, false, grey, centred },
        { "eqTitle0", "Arial", 13.0f, false, grey, centred },
        { "eqTitle1", "Arial", 13.0f, false, grey, centred },
        { "highpassHz", "Arial", 11.5f, false, white, centred },
        { "eqGain0", "Arial", 11.5f, false, white, centred },
        { "eqHz1", "Arial", 11.5f, false, white, centred },
        { "eqQ1", "Arial", 11.5f, false, white, centred },
        { "compressorTitle", "Arial", 15.0f, false, grey, centred },
        { "attackTitle", "Arial", 13.0f, false, grey, centred },
        { "releaseTitle", "Arial", 13.0f, false, grey, centred },
        { "masterVolumeTitle", "Arial", 15.0f, false, grey, centred },
        { "limiterTitle", "Arial", 15.0f, false, grey, centred },
        { "softThresholdTitle", "Arial", 13.0f, false, grey, centred },
        { "limiterReleaseTitle", "Arial", 13.0f, false, grey, centred },
        { "hardLimitTitle", "Arial", 13.0f, false, grey, centred },
        { "subBassTitle", "Arial", 15.0f, false, grey, centred },
        { "subBassHz", "", 12.0f, false, grey, centred },
        { "bandTitle0", "Arial", 15.0f, false, grey, centred },
        { "bandTitle3", "Arial", 15.0f, false, grey, centred },
        { "crossoverHz0", "", 12.0f, false, grey, centred },
        { "crossoverHz2", "", 12.0f, false, grey, centred },
        { "stereoWidthTitle", "Arial", 15.0f, false, grey, centred },
        { "maxTruePeak", "Arial", 18.0f, false, white, centred },
        { "shortTermLoudness", "Arial", 30.0f, false, white, centred },
        { "helpLine", "", 14.0f, false, grey, left },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id.toStdString());
        auto* label = dynamic_cast<juce::Label*> (&child (row.id));
        ASSERT_NE (label, nullptr);

        const auto font = label->getFont();
        // An empty typeface in the table stands for the platform's default sans-serif font name.
        EXPECT_EQ (font.getTypefaceName(), row.typeface.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : row.typeface);
        EXPECT_FLOAT_EQ (font.getHeight(), row.height);
        EXPECT_EQ (font.isBold(), row.bold);
        EXPECT_EQ (label->getJustificationType(), row.justification);

        // The colour is checked only for rows that set one, and the zero tolerance requires an
        // exact match.
        if (row.textColour.isNotEmpty())
            EXPECT_TRUE (coloursMatch (label->findColour (juce::Label::textColourId), juce::Colour::fromString (row.textColour), 0));
    }
}

// A knob's range, step, start value, sweep and colours. shortSweep picks between the two sweep
// angles checked below.
struct ExpectedKnob
{
    juce::String id;
    double minimum, maximum, interval, value;
    bool shortSweep;
    juce::String highlight;
    juce::String arc; // empty: the skin draws no arc, the screen sets none
};

TEST_F (MainScreenTest, KnobsHaveTheirRangesSweepsAndColours)
{
    const std::vector<ExpectedKnob> rows {
        { "masterVolume", -18.0, 18.0, 0.1, 0.0, true, palette::alertColour, palette::alertColour },
        { "softThreshold", -8.0, 0.0, 0.1, -4.0, false, palette::limiterColour, "" },
        { "limiterRelease", 1.0, 15.0, 1.0, 8.0, false, palette::limiterColour, "" },
        { "hardLimit", -2.0, 0.0, 0.1, -1.0, false, palette::limiterColour, "" },
        { "subBass", -9.0, 9.0, 0.1, 0.0, true, palette::subBassColour, palette::subBassColour },
        { "stereoWidth", -9.0, 9.0, 0.1, 0.0, true, palette::stereoWidthColour, palette::stereoWidthColour },
        { "bandGain0", -6.0, 6.0, 0.1, 0.0, false, palette::lightGreyColour, "" },
        { "bandGain1", -6.0, 6.0, 0.1, 0.0, false, palette::lightGreyColour, "" },
        { "bandGain2", -6.0, 6.0, 0.1, 0.0, false, palette::lightGreyColour, "" },
        { "bandGain3", -6.0, 6.0, 0.1, 0.0, false, palette::lightGreyColour, "" },
    };

    constexpr auto pi = juce::MathConstants<float>::pi;
    // The fill colour that a newly made Slider finds. It is expected wherever the screen sets no
    // arc colour.
    const auto defaultArc = juce::Slider().findColour (juce::Slider::rotarySliderFillColourId);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id.toStdString());
        auto* knob = dynamic_cast<juce::Slider*> (&child (row.id));
        ASSERT_NE (knob, nullptr);

        EXPECT_DOUBLE_EQ (knob->getMinimum(), row.minimum);
        EXPECT_DOUBLE_EQ (knob->getMaximum(), row.maximum);
        EXPECT_DOUBLE_EQ (knob->getInterval(), row.interval);
        EXPECT_DOUBLE_EQ (knob->getValue(), row.value);

        // A short sweep runs from 1.25 pi to 2.75 pi, which is 1.5 pi or 270 degrees. The long
        // sweep runs from 1.2 pi to 2.8 pi, which is 1.6 pi or 288 degrees.
        const auto sweep = knob->getRotaryParameters();
        EXPECT_FLOAT_EQ (sweep.startAngleRadians, row.shortSweep ? 1.25f * pi : 1.2f * pi);
        EXPECT_FLOAT_EQ (sweep.endAngleRadians, row.shortSweep ? 2.75f * pi : 2.8f * pi);
        EXPECT_TRUE (sweep.stopAtEnd);

        // Every knob has an editable 60 x 20 text box below it.
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (knob->getTextBoxWidth(), 60);
        EXPECT_EQ (knob->getTextBoxHeight(), 20);
        EXPECT_TRUE (knob->isTextBoxEditable());

        // The highlight is the row's colour with the palette's selection alpha applied.
        EXPECT_EQ (knob->findColour (juce::Slider::textBoxHighlightColourId),
                   juce::Colour::fromString (row.highlight).withAlpha (palette::selectionHighlightAlpha));
        EXPECT_EQ (knob->findColour (juce::Slider::textBoxTextColourId), juce::Colour::fromString (palette::captionTextColour));
        // A zero alpha makes the text-box outline invisible.
        EXPECT_EQ (knob->findColour (juce::Slider::textBoxOutlineColourId).getAlpha(), 0);
        EXPECT_EQ (knob->findColour (juce::Slider::rotarySliderFillColourId),
                   row.arc.isEmpty() ? defaultArc : juce::Colour::fromString (row.arc));
    }
}

// The four TextButton colours as ARGB strings. An empty string means that colour is not checked.
struct ExpectedButtonColours
{
    juce::String id;
    juce::String button, buttonOn, textOff, textOn;
};

TEST_F (MainScreenTest, SwitchesAndModeButtonsHaveTheirColourSets)
{
    using namespace palette;
    const juce::String white = "FFFFFFFF";

    // Mode buttons in the Off position use the idle set for their on state. The other compressor
    // and limiter modes use their section colour with white text. The row for stop checks only the
    // button colour.
    const std::vector<ExpectedButtonColours> rows {
        { "highpassSwitch", controlColour, highpassColour, enableTextColour, enableTextColour },
        { "eqSwitch0", controlColour, eqAColour, enableTextColour, enableTextColour },
        { "eqSwitch1", controlColour, eqBColour, enableTextColour, enableTextColour },
        { "compressorMode0", modeButtonColour, modeIdleOnColour, modeTextColour, modeIdleTextOnColour },
        { "compressorMode1", modeButtonColour, compressorColour, modeTextColour, white },
        { "compressorMode3", modeButtonColour, compressorColour, modeTextColour, white },
        { "limiterMode0", modeButtonColour, modeIdleOnColour, modeTextColour, modeIdleTextOnColour },
        { "limiterMode1", modeButtonColour, limiterColour, modeTextColour, white },
        { "limiterMode3", modeButtonColour, limiterColour, modeTextColour, white },
        // The compressor is off at start-up: attack and release wear the idle set.
        { "attackMode0", modeButtonColour, modeIdleOnColour, modeTextColour, modeIdleTextOnColour },
        { "attackMode2", modeButtonColour, modeIdleOnColour, modeTextColour, modeIdleTextOnColour },
        { "releaseMode1", modeButtonColour, modeIdleOnColour, modeTextColour, modeIdleTextOnColour },
        { "stop", "FF808080", "", "", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id.toStdString());
        auto& button = child (row.id);

        // Pairs each TextButton colour id with its expected ARGB string from the row.
        const std::pair<int, juce::String> colours[] { { juce::TextButton::buttonColourId, row.button },
                                                       { juce::TextButton::buttonOnColourId, row.buttonOn },
                                                       { juce::TextButton::textColourOffId, row.textOff },
                                                       { juce::TextButton::textColourOnId, row.textOn } };

        // Skips empty strings. On a mismatch, the failure prints the colour id in hex.
        for (const auto& [colourId, argb] : colours)
            if (argb.isNotEmpty())
                EXPECT_EQ (button.findColour (colourId), juce::Colour::fromString (argb)) << std::hex << colourId;
    }
}

} // namespace
} // namespace vellicor
