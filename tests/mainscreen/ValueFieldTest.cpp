// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "lookandfeel/Palette.h"
#include "mainscreen/ValueField.h"

#include <optional>

namespace vellicor
{
namespace
{

using namespace screentest;
using Kind = ValueEntry::Kind;

// Builds a synthetic event at position on the component from the main mouse source. It has no
// modifiers, zero pressure and tilt, the current time for both event and mouse-down, one click and
// no drag.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, position, now, 1, false);
}

// Only the vertical delta is set; every other member stays zero-initialised.
juce::MouseWheelDetails wheelBy (float deltaY)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    return wheel;
}

/** A field whose edits can be committed without an editor on screen (the
    editor takes the keyboard focus, which needs a window). A commit does what
    the label does when its editor closes with a changed text: the new text,
    then textWasEdited(). */
class CommittableField : public ValueField
{
public:
    // Mirrors the label's path when its editor closes with changed text: set the text silently,
    // then call textWasEdited(), where the field reacts to the entry.
    void commit (const juce::String& typed)
    {
        setText (typed, juce::dontSendNotification);
        textWasEdited();
    }

    /** The editor a click would open, with the colours the label gives it. */
    std::unique_ptr<juce::TextEditor> makeEditor() { return std::unique_ptr<juce::TextEditor> (createEditorComponent()); }
};

/** One field on a parent of its own, attached to a value of the test's. */
class ValueFieldTest : public ::testing::Test
{
protected:
    // Called once per case inside loops on the same fixture, so it sets the value before attach()
    // and replaces both hooks each time. The field is 50x18 at (10,10), so event positions such as
    // (20,9) fall inside it.
    void show (Kind kind, double initial, double sampleRate = 44100.0)
    {
        value = initial;
        field.attach (kind, value);
        field.playbackSampleRate = [sampleRate] { return sampleRate; };
        // The hook snapshots the value and the text at the moment it fires, which lets tests check
        // that both were already updated when notified.
        field.onValueChanged = [this]
        {
            ++notifications;
            valueWhenNotified = value;
            textWhenNotified = field.getText();
        };
        parent.setBounds (0, 0, 200, 100);
        field.setBounds (10, 10, 50, 18);
        parent.addAndMakeVisible (field);
    }

    void type (const juce::String& text) { field.commit (text); }

    juce::Component parent;
    CommittableField field;
    double value = 0.0;
    // Counts onValueChanged calls. Looping tests reset it per case because the fixture persists
    // across iterations.
    int notifications = 0;
    double valueWhenNotified = 0.0;
    juce::String textWhenNotified;
};

// One typed entry: the field kind, the starting value, the committed text, the value and text
// expected afterwards, and whether the hook should fire once.
struct TypedCase
{
    Kind kind;
    double initial;
    const char* typed;
    double value;     // afterwards
    const char* text; // afterwards
    bool changed;
};

TEST_F (ValueFieldTest, TypedEntryStoresTheValueAndRewritesTheText)
{
    // Accepted entries come out limited and rounded. For example, "200" for sub-bass ends at 100
    // Hz, "+3.25" dB becomes 3.3, and "-3" for Q becomes 0.1.
    const TypedCase cases[] = {
        { Kind::midTrebleCrossoverHz, 2500.0, "1.2k", 1200.0, "1.2 kHz", true },
        { Kind::midTrebleCrossoverHz, 2500.0, "2,5 kHz", 2000.0, "2.0 kHz", true },
        { Kind::trebleAirCrossoverHz, 6000.0, "8.5 kHz", 8500.0, "8.5 kHz", true },
        { Kind::eqGainDb, -2.5, "+3.25", 3.3, "3.3 dB", true },
        { Kind::highpassHz, 20.0, "80 Hz", 80.0, "80 Hz", true },
        { Kind::subBassHz, 50.0, "200", 100.0, "100 Hz", true },
        { Kind::eqQ, 1.2, "-3", 0.1, "0.1", true },
        // Refused: the text comes back from the unchanged value.
        { Kind::eqGainDb, -2.5, "--3", -2.5, "-2.5 dB", false },
        { Kind::subBassHz, 50.0, "abc", 50.0, "50 Hz", false },
        { Kind::lowMidCrossoverHz, 120.0, "k5", 120.0, "120 Hz", false },
        { Kind::eqQ, 0.5, "1.5.0", 0.5, "0.5", false },
        { Kind::highpassHz, 33.0, "3-", 33.0, "33 Hz", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Reset before show() because every case shares the one fixture and its counter.
        notifications = 0;
        show (c.kind, c.initial);
        type (c.typed);

        EXPECT_DOUBLE_EQ (value, c.value);
        EXPECT_EQ (field.getText(), juce::String (c.text));
        EXPECT_EQ (notifications, c.changed ? 1 : 0);

        if (c.changed)
        {
            // The hook sees the new value and its text.
            EXPECT_DOUBLE_EQ (valueWhenNotified, c.value);
            EXPECT_EQ (textWhenNotified, juce::String (c.text));
        }
    }
}

TEST_F (ValueFieldTest, EqFrequencyEntryStopsAtHalfTheFieldsPlaybackRate)
{
    // Playback rate 22050 gives an upper limit of 22050 / 2 = 11025 Hz, so "16k" is stored as
    // 11025 and shown as "11.0 kHz".
    show (Kind::eqHz, 8500.0, 22050.0);
    type ("16k");

    EXPECT_EQ (value, 11025.0);
    EXPECT_EQ (field.getText(), "11.0 kHz");
}

TEST_F (ValueFieldTest, WheelStepsTheValue)
{
    show (Kind::eqHz, 990.0);

    // One wheel notch of 0.234375 moves 990 to 1010, shown as "1.0 kHz". The next moves 1010 to
    // 1200, so the step size depends on where the value sits. Each move notifies once.
    field.mouseWheelMove (mouseEventOn (field, { 20.0f, 9.0f }), wheelBy (0.234375f));
    EXPECT_EQ (value, 1010.0);
    EXPECT_EQ (field.getText(), "1.0 kHz");

    field.mouseWheelMove (mouseEventOn (field, { 20.0f, 9.0f }), wheelBy (0.234375f));
    EXPECT_EQ (value, 1200.0);
    EXPECT_EQ (field.getText(), "1.2 kHz");
    EXPECT_EQ (notifications, 2);
}

TEST_F (ValueFieldTest, WheelAtTheEndOrSidewaysStillReportsAChange)
{
    // The value stays, but the change is reported (the loudness meter starts
    // again) all the same.
    show (Kind::highpassHz, 125.0);
    // At 125 Hz the wheel up has nowhere to go; the value stays put, but the hook still fires.
    field.applyWheel (0.234375);
    EXPECT_EQ (value, 125.0);
    EXPECT_EQ (notifications, 1);

    // A zero vertical delta, as from a sideways wheel, also leaves the value and notifies.
    field.applyWheel (0.0);
    EXPECT_EQ (value, 125.0);
    EXPECT_EQ (field.getText(), "125 Hz");
    EXPECT_EQ (notifications, 2);
}

TEST_F (ValueFieldTest, DisabledFieldIgnoresTheWheel)
{
    show (Kind::eqGainDb, -2.5);
    // While disabled, both the mouse-wheel handler and applyWheel must leave value, text and
    // notifications untouched.
    field.setEnabled (false);

    field.mouseWheelMove (mouseEventOn (field, { 20.0f, 9.0f }), wheelBy (1.0f));
    field.applyWheel (-1.0);
    EXPECT_EQ (value, -2.5);
    EXPECT_EQ (field.getText(), "-2.5 dB");
    EXPECT_EQ (notifications, 0);

    field.setEnabled (true);
    // Once re-enabled, a delta of 1.0 moves -2.5 dB to -1.5 dB with one notification.
    field.applyWheel (1.0);
    EXPECT_EQ (value, -1.5);
    EXPECT_EQ (notifications, 1);
}

TEST_F (ValueFieldTest, RefreshShowsAValueSetElsewhereWithoutReporting)
{
    show (Kind::lowMidCrossoverHz, 120.0);
    int textChanges = 0;
    // Counts the label's own text-change callbacks; refresh() must trigger neither these nor
    // onValueChanged.
    field.onTextChange = [&textChanges] { ++textChanges; };

    value = 470.0;
    field.refresh();

    EXPECT_EQ (field.getText(), "470 Hz");
    EXPECT_EQ (textChanges, 0);
    EXPECT_EQ (notifications, 0);
}

TEST_F (ValueFieldTest, EditsOnASingleClickAndKeepsTheTextOnFocusLoss)
{
    show (Kind::subBassHz, 50.0);

    EXPECT_TRUE (field.isEditableOnSingleClick());
    EXPECT_FALSE (field.isEditableOnDoubleClick());
    EXPECT_FALSE (field.doesLossOfFocusDiscardChanges());
    EXPECT_EQ (field.getJustificationType(), juce::Justification (juce::Justification::centred));
}

struct EditorColours
{
    juce::Colour background, outline, highlight, text;
};

EditorColours editorColours (CommittableField& field)
{
    // Creates the editor a click would open, reads its four colours and destroys it on return.
    const auto editor = field.makeEditor();
    return { editor->findColour (juce::TextEditor::backgroundColourId),
             editor->findColour (juce::TextEditor::focusedOutlineColourId),
             editor->findColour (juce::TextEditor::highlightColourId),
             editor->findColour (juce::TextEditor::textColourId) };
}

TEST_F (ValueFieldTest, PillAndPlainEditorColours)
{
    // Parses a palette colour string with juce::Colour::fromString.
    const auto colour = [] (const juce::String& argb) { return juce::Colour::fromString (argb); };

    struct Case
    {
        const char* style;
        std::optional<juce::String> section; // pill style with this colour; plain style without
        EditorColours expected;
    };

    // Pill style expects a transparent background and outline, the section colour at 35% alpha as
    // highlight, and white text. Plain style expects the palette background for both, light grey
    // at 35% as highlight, and the caption text colour.
    const Case cases[] = {
        { "highpass pill", palette::highpassColour,
          { juce::Colours::transparentBlack, juce::Colours::transparentBlack,
            colour (palette::highpassColour).withAlpha (0.35f), juce::Colours::white } },
        { "EQ A pill", palette::eqAColour,
          { juce::Colours::transparentBlack, juce::Colours::transparentBlack,
            colour (palette::eqAColour).withAlpha (0.35f), juce::Colours::white } },
        { "plain", std::nullopt,
          { colour (palette::backgroundColour), colour (palette::backgroundColour),
            colour (palette::lightGreyColour).withAlpha (0.35f), colour (palette::captionTextColour) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        // show() re-attaches the same field before each style, so one case's style is replaced by
        // the next one's call.
        show (Kind::eqGainDb, 1.0);

        if (c.section.has_value())
            field.usePillStyle (colour (*c.section));
        else
            field.usePlainStyle();

        const auto actual = editorColours (field);
        EXPECT_EQ (actual.background, c.expected.background);
        EXPECT_EQ (actual.outline, c.expected.outline);
        EXPECT_EQ (actual.highlight, c.expected.highlight);
        EXPECT_EQ (actual.text, c.expected.text);
    }
}

//==============================================================================
/** The fields on the main screen, attached to the screen's current values. */
class ScreenValueFieldTest : public MainScreenTest
{
protected:
    ValueField& field (const juce::String& id) const
    {
        // A missing or wrong-typed component is reported by EXPECT_NE, and the test carries on
        // against the fallback instead of dereferencing null.
        auto* found = dynamic_cast<ValueField*> (&child (id));
        EXPECT_NE (found, nullptr) << id << " is not a value field";
        return found != nullptr ? *found : *fallback;
    }

    // An unattached field, used only so field() always has something to return.
    std::unique_ptr<ValueField> fallback = std::make_unique<ValueField>();
};

TEST_F (ScreenValueFieldTest, FieldsShowTheirKindOfValue)
{
    const std::pair<const char*, Kind> fields[] = {
        { "highpassHz", Kind::highpassHz },
        { "eqGain0", Kind::eqGainDb }, { "eqHz0", Kind::eqHz }, { "eqQ0", Kind::eqQ },
        { "eqGain1", Kind::eqGainDb }, { "eqHz1", Kind::eqHz }, { "eqQ1", Kind::eqQ },
        { "crossoverHz0", Kind::lowMidCrossoverHz }, { "crossoverHz1", Kind::midTrebleCrossoverHz },
        { "crossoverHz2", Kind::trebleAirCrossoverHz }, { "subBassHz", Kind::subBassHz },
    };

    for (const auto& [id, kind] : fields)
        EXPECT_EQ (field (id).getKind(), kind) << id;
}

TEST_F (ScreenValueFieldTest, WheelOverTheScreensFieldsChangesEnabledOnesOnly)
{
    // The EQ and highpass fields start disabled; crossovers and sub-bass do not.
    struct Case
    {
        const char* id;
        double deltaY;
        const char* text;
    };

    // Disabled fields keep their starting text despite the wheel. Enabled ones step: crossoverHz0
    // up one notch reads 140 Hz, and subBassHz down one notch reads 48 Hz.
    const Case cases[] = {
        { "highpassHz", 1.0, "20 Hz" },
        { "eqGain0", 1.0, "-2.5 dB" },
        { "eqHz1", -1.0, "8.5 kHz" },
        { "eqQ1", 1.0, "0.5" },
        { "crossoverHz0", 0.234375, "140 Hz" },
        { "crossoverHz1", -0.234375, "2.3 kHz" },
        { "crossoverHz2", 1.0, "9.5 kHz" },
        { "subBassHz", -0.234375, "48 Hz" },
    };

    for (const auto& c : cases)
    {
        auto& f = field (c.id);
        // (20,8) lies inside the field. The float delta is passed through the wheel details, as a
        // real wheel event would carry it.
        f.mouseWheelMove (mouseEventOn (f, { 20.0f, 8.0f }), wheelBy ((float) c.deltaY));
        EXPECT_EQ (f.getText(), juce::String (c.text)) << c.id;
    }
}

} // namespace
} // namespace vellicor
