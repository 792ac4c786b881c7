// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginScreen.h"

#include "VellicorProcessor.h"
#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenBackground.h"
#include "mainscreen/ParameterFileDialogs.h"
#include "params/ParameterFile.h"
#include "params/ParameterTable.h"

namespace vellicor
{

namespace
{
using Field = ParameterTable::Field;

// Turns on only the button whose index equals chosen and turns off every other one, without
// notification so that no onClick fires and no parameter is written; a chosen value outside
// 0..count-1 leaves all of them off.
template <size_t count>
void toggleOnly (std::array<juce::TextButton, count>& buttons, int chosen)
{
    for (size_t i = 0; i < count; ++i)
        buttons[i].setToggleState ((int) i == chosen, juce::dontSendNotification);
}
} // namespace

// Connects each control to its host parameter field, then shows the current values once and starts
// the timer that keeps the controls and meters in step with the parameters afterwards.
PluginScreen::PluginScreen (VellicorProcessor& processorToUse) : processor (processorToUse)
{
    setLookAndFeel (&defaultLookAndFeel);
    setOpaque (true);

    controlSetup.add (loadButton, "loadMemory", &skins.memoryButton);
    controlSetup.add (saveButton, "saveMemory", &skins.memoryButton);
    loadButton.onClick = [this] { chooseFileToLoad(); };
    saveButton.onClick = [this] { chooseFileToSave(); };

    auto& dynamics = dynamicsPanel;
    connectKnob (dynamics.masterVolumeKnob, Field::masterVolumeDb);
    connectKnob (dynamics.softThresholdKnob, Field::softThresholdDb);
    connectKnob (dynamics.limiterReleaseKnob, Field::limiterReleaseIndex);
    connectKnob (dynamics.hardLimitKnob, Field::hardLimitDb);
    connectKnob (tonePanels.subBassKnob, Field::subBassGainDb);
    connectKnob (tonePanels.stereoWidthKnob, Field::stereoWidth);

    // Band gain fields are addressed as consecutive values from bandGainDb0, so the table must
    // keep them adjacent; showValues lists bandGainKnobs[0] to [3] by hand, so it has to change
    // with numBands.
    for (int band = 0; band < TonePanels::numBands; ++band)
        connectKnob (tonePanels.bandGainKnobs[(size_t) band], Field::bandGainDb0 + band);

    // The index of a button in its group is the mode value it writes, so the buttons must stay in
    // the order of the mode numbers.
    connectModeButtons (dynamics.compressorModeButtons, Field::compressorMode);
    connectModeButtons (dynamics.attackModeButtons, Field::attackMode);
    connectModeButtons (dynamics.releaseModeButtons, Field::releaseMode);
    connectModeButtons (dynamics.limiterModeButtons, Field::limiterMode);

    // The parameter holds "off", so 0 means the section runs; connectSwitch and showValues both
    // read it that way.
    connectSwitch (filterPanel.highpassSwitch, Field::highpassOff);
    connectField (filterPanel.highpassHzField, Field::highpassHz);

    // Two EQ sections, each with an off flag and three fields at the same offset from its first
    // field; showValues loops over the same two.
    for (int band = 0; band < 2; ++band)
    {
        const auto b = (size_t) band;
        connectSwitch (filterPanel.eqSwitches[b], Field::eqOff0 + band);
        connectField (filterPanel.eqGainFields[b], Field::eqGainDb0 + band);
        connectField (filterPanel.eqHzFields[b], Field::eqHz0 + band);
        connectField (filterPanel.eqQFields[b], Field::eqQ0 + band);
    }

    for (int index = 0; index < (int) tonePanels.crossoverHzFields.size(); ++index)
        connectField (tonePanels.crossoverHzFields[(size_t) index], Field::crossoverHz0 + index);

    connectField (tonePanels.subBassHzField, Field::subBassHz);

    // The screen always has the full main-screen size; the editor shows only shownArea() of it and
    // scales it with a transform.
    setSize (MainScreenLayout::width, MainScreenLayout::height);
    // Shows the parameters before the first tick, so the first paint does not draw the
    // default-constructed set.
    showValues (processor.getHostParameters().read());
    startTimerHz (60);
}

PluginScreen::~PluginScreen()
{
    // Stops the timer before any member goes away, and detaches the look-and-feel before the
    // defaultLookAndFeel member is destroyed after this body.
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
void PluginScreen::connectKnob (juce::Slider& knob, int field)
{
    // Records the dragged field so that setParameter does not open a second gesture; a whole drag
    // reaches the host as one gesture.
    knob.onDragStart = [this, field]
    {
        draggedField = field;
        processor.getHostParameters().get (field).beginChangeGesture();
    };

    knob.onDragEnd = [this, field]
    {
        processor.getHostParameters().get (field).endChangeGesture();
        // From here on, setParameter wraps each change of this field in its own gesture again.
        draggedField = -1;
    };

    // Program changes are made without notification: this is the user's.
    knob.onValueChange = [this, field, &knob] { setParameter (field, knob.getValue()); };
}

void PluginScreen::connectField (ValueField& valueField, int field)
{
    // Fields get the running rate, or the default rate before the host prepares the plugin (see
    // getSampleRate).
    valueField.playbackSampleRate = [this] { return getSampleRate(); };

    // The field has stored the new value in `shown` when it calls back.
    valueField.onValueChanged = [this, field]
    {
        // The row turns the value for this field in the shown set into the parameter's double.
        setParameter (field, ParameterTable::getRow (field).getValue (shown));
    };
}

template <size_t count>
void PluginScreen::connectModeButtons (std::array<juce::TextButton, count>& buttons, int field)
{
    for (size_t mode = 0; mode < count; ++mode)
        buttons[mode].onClick = [this, field, mode] { setParameter (field, (double) mode); };
}

void PluginScreen::connectSwitch (juce::TextButton& sectionSwitch, int field)
{
    // The switch shows "On" or "Off"; a click turns it over.
    sectionSwitch.onClick = [this, field]
    {
        // A nonzero stored value means the section is off now, so the click writes 0.0 (on); a
        // zero writes 1.0 (off). The value is taken from shown, which the timer keeps equal to the
        // parameters.
        const auto off = ParameterTable::getRow (field).getValue (shown) != 0.0;
        setParameter (field, off ? 0.0 : 1.0);
    };
}

void PluginScreen::setParameter (int field, double value)
{
    auto& parameter = processor.getHostParameters().get (field);
    // Only a change to the field being dragged runs inside the gesture that the drag opened; any
    // other change opens and closes one of its own.
    const bool ownGesture = field != draggedField;

    if (ownGesture)
        parameter.beginChangeGesture();

    processor.getHostParameters().setValue (field, value);

    if (ownGesture)
        parameter.endChangeGesture();

    // Refreshes the controls at once, so the other controls follow without waiting for the next
    // tick.
    showParameters();
}

//==============================================================================
void PluginScreen::showParameters()
{
    const auto values = processor.getHostParameters().read();

    // The whole set is compared, so changes from automation or the host found by the timer also
    // refresh the controls and clear the lamps; an unchanged set costs no repaint.
    if (values != shown)
    {
        showValues (values);

        // As on the main screen, a change clears the clip lamps (the chain
        // restarts its loudness meter itself).
        processor.getMeters().clearClipLamps();
    }
}

void PluginScreen::showValues (const ParameterSet& values)
{
    // Stored first: the panels were built with a reference to shown, and the fields refreshed
    // below read from it.
    shown = values;

    auto& dynamics = dynamicsPanel;
    const std::array<std::pair<juce::Slider*, double>, 10> knobs { {
        { &dynamics.masterVolumeKnob, values.masterVolumeDb },
        { &dynamics.softThresholdKnob, values.softThresholdDb },
        { &dynamics.limiterReleaseKnob, values.limiterReleaseIndex },
        { &dynamics.hardLimitKnob, values.hardLimitDb },
        { &tonePanels.subBassKnob, values.subBassGainDb },
        { &tonePanels.stereoWidthKnob, values.stereoWidth },
        { &tonePanels.bandGainKnobs[0], values.bandGainDb[0] },
        { &tonePanels.bandGainKnobs[1], values.bandGainDb[1] },
        { &tonePanels.bandGainKnobs[2], values.bandGainDb[2] },
        { &tonePanels.bandGainKnobs[3], values.bandGainDb[3] },
    } };

    // Only knobs that differ are set, and without notification, so onValueChange does not write
    // the value back as a new user change.
    for (const auto& [knob, value] : knobs)
        if (knob->getValue() != value)
            knob->setValue (value, juce::dontSendNotification);

    // The mode groups, with the compressor's attack and release usable and
    // in its colour only while it runs, and the limiter's knobs by mode.
    toggleOnly (dynamics.compressorModeButtons, values.compressorMode);
    toggleOnly (dynamics.attackModeButtons, values.attackMode);
    toggleOnly (dynamics.releaseModeButtons, values.releaseMode);
    toggleOnly (dynamics.limiterModeButtons, values.limiterMode);

    // Attack and release buttons are disabled and drawn in idle colours whenever the compressor
    // mode is compressorOff.
    const bool compressorOn = values.compressorMode != compressorOff;
    const auto colours = compressorOn ? DynamicsPanel::activeModeColours (juce::Colour::fromString (palette::compressorColour))
                                      : DynamicsPanel::idleModeColours();

    for (auto* buttons : { &dynamics.attackModeButtons, &dynamics.releaseModeButtons })
    {
        for (auto& button : *buttons)
        {
            button.setEnabled (compressorOn);
            ControlSetup::setColours (button, colours);
        }
    }

    // Soft threshold is usable in soft or dual mode, the hard limit in hard or dual, and the
    // release in any mode but off.
    const int mode = values.limiterMode;
    dynamics.softThresholdKnob.setEnabled (mode == limiterSoft || mode == limiterDual);
    dynamics.limiterReleaseKnob.setEnabled (mode != limiterOff);
    dynamics.hardLimitKnob.setEnabled (mode == limiterHard || mode == limiterDual);

    // The filter sections and every field.
    auto& filters = filterPanel;
    showSection (filters.highpassSwitch, { &filters.highpassHzField }, values.highpassOff == 0);

    for (size_t b = 0; b < 2; ++b)
        showSection (filters.eqSwitches[b], { &filters.eqGainFields[b], &filters.eqHzFields[b], &filters.eqQFields[b] },
                     values.eqOff[b] == 0);

    // The fields are refreshed after shown has been set, since they display from it.
    for (auto* field : filters.fields())
        field->refresh();

    for (auto* field : tonePanels.fields())
        field->refresh();

    // A full repaint, since the background draws the section pills from shown.
    repaint();
}

void PluginScreen::showSection (juce::TextButton& sectionSwitch, std::initializer_list<ValueField*> fields, bool on)
{
    // The switch text and toggle follow the section state; its fields can be edited only while the
    // section runs.
    sectionSwitch.setButtonText (on ? "On" : "Off");
    sectionSwitch.setToggleState (on, juce::dontSendNotification);

    for (auto* field : fields)
        field->setEnabled (on);
}

//==============================================================================
void PluginScreen::timerCallback()
{
    // Polling here is how automation and host-side changes reach the controls, at most 60 times a
    // second.
    showParameters();

    // The loudness readouts update only on the ticks where readoutTick is 0, not on every tick.
    if (ticks.readoutTick == 0)
    {
        const auto& loudness = processor.getChain().loudnessMeter;
        meterReadouts.show (loudness.getMaxTruePeakDb(), loudness.getShortTermLufs());
    }

    updateMeters();
    ticks.advance();
}

void PluginScreen::updateMeters()
{
    // The meter geometry uses the shown thresholds and repaints only the areas it reports as
    // changed.
    meterGeometry.update (processor.getMeters().read(), shown.softThresholdDb, shown.hardLimitDb);

    for (const auto& area : meterGeometry.takeRepaintAreas())
        repaint (area);
}

MeterColumn::Look PluginScreen::getMeterLook() const
{
    MeterColumn::Look look;
    look.limiterMode = shown.limiterMode;

    for (int c = 0; c < MeterState::numChannels; ++c)
        look.clipLamps[(size_t) c] = processor.getMeters().isClipLampOn (c);

    return look;
}

double PluginScreen::getSampleRate() const
{
    const auto rate = processor.getSampleRate();
    // Before prepareToPlay the processor's rate can be 0, so the default rate is used.
    return rate > 0.0 ? rate : ParameterFile::defaultSampleRate;
}

//==============================================================================
void PluginScreen::paint (juce::Graphics& g)
{
    MainScreenBackground::PillState pills;
    pills.sectionOn = { shown.highpassOff == 0, shown.eqOff[0] == 0, shown.eqOff[1] == 0 };

    // A pill is marked as being edited only when its field is a Label with its editor open.
    for (const auto& pill : MainScreenLayout::pills())
        if (auto* field = dynamic_cast<const juce::Label*> (findChildWithID (pill.fieldId)))
            if (field->isBeingEdited())
                pills.editingFieldId = pill.fieldId;

    MainScreenBackground::paint (g, pills);

    // No track, transport or memories here: the top bar stays the screen's colour.
    g.setColour (MainScreenBackground::screenColour);
    g.fillRect (MainScreenLayout::topBar());

    meterColumn.paint (g, meterGeometry, getMeterLook());
}

void PluginScreen::resized()
{
    // Bounds come from the layout at its own fixed size whatever the editor size is; IDs with no
    // matching child are skipped.
    for (const auto& entry : MainScreenLayout::controls())
        if (auto* control = findChildWithID (entry.id))
            control->setBounds (entry.bounds);
}

//==============================================================================
bool PluginScreen::loadParameterFile (const juce::File& file)
{
    // The same limits as the application's: the EQ frequencies at most half
    // the rate the plugin runs at.
    const auto loaded = ParameterFile::read (file, getSampleRate());

    // An unreadable file leaves every parameter as it was.
    if (! loaded.has_value())
        return false;

    auto& parameters = processor.getHostParameters();

    for (const auto& row : ParameterTable::getRows())
    {
        auto& parameter = parameters.get (row.field);
        // Each parameter is set in its own gesture, so the host records a change for every row.
        parameter.beginChangeGesture();
        parameters.setValue (row.field, row.getValue (*loaded));
        parameter.endChangeGesture();
    }

    // Shows the loaded values at once rather than at the next tick.
    showParameters();
    return true;
}

bool PluginScreen::saveParameterFile (const juce::File& file)
{
    // Writes the host parameters' current values, which can be newer than shown until the next
    // tick.
    return ParameterFile::write (file, processor.getHostParameters().read()).wasOk();
}

void PluginScreen::chooseFileToLoad()
{
    // Kept in a member because the asynchronous chooser must stay alive until its callback runs; a
    // new choice replaces any earlier chooser.
    fileChooser = std::make_unique<juce::FileChooser> ("Load Parameters", ParameterFileDialogs::parameterFolder(),
                                                       ParameterFileDialogs::filePattern);

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis = juce::Component::SafePointer<PluginScreen> (this)] (const juce::FileChooser& chooser)
                              {
                                  // The SafePointer is null if the screen was deleted while the
                                  // dialog was open; an empty File means the dialog was cancelled.
                                  if (safeThis != nullptr && chooser.getResult() != juce::File())
                                      safeThis->loadParameterFile (chooser.getResult());
                              });
}

void PluginScreen::chooseFileToSave()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Save Parameters", ParameterFileDialogs::parameterFolder(),
                                                       ParameterFileDialogs::filePattern);

    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safeThis = juce::Component::SafePointer<PluginScreen> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (safeThis != nullptr && chooser.getResult() != juce::File())
                                      safeThis->saveParameterFile (chooser.getResult().withFileExtension ("mem"));
                              });
}

} // namespace vellicor
