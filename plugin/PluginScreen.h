// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookandfeel/DefaultLookAndFeel.h"
#include "mainscreen/ControlSetup.h"
#include "mainscreen/DynamicsPanel.h"
#include "mainscreen/FilterPanel.h"
#include "mainscreen/InterfaceTicks.h"
#include "mainscreen/MainScreenLayout.h"
#include "mainscreen/MainScreenSkins.h"
#include "mainscreen/MeterColumn.h"
#include "mainscreen/MeterGeometry.h"
#include "mainscreen/MeterReadouts.h"
#include "mainscreen/TonePanels.h"
#include "params/ParameterSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

class VellicorProcessor;

/** The plugin's screen: the main screen's filter, dynamics and tone panels,
    the level and gain-reduction meters and the loudness readouts, in the
    main screen's layout and skins, with Load and Save of parameter files.

    The host parameters hold the values. A control the user moves sets its
    parameter (inside a change gesture); the screen's timer shows whatever
    the parameters hold, however they changed (automation, a preset, the
    host's own controls), and drives the meters as the main screen does. */
class PluginScreen : public juce::Component,
                     private juce::Timer
{
public:
    explicit PluginScreen (VellicorProcessor& processor);
    ~PluginScreen() override;

    /** The part of the main screen's layout shown: everything below the
        top bar down to the panels' lower edge. */
    static juce::Rectangle<int> shownArea() noexcept { return { 0, 98, MainScreenLayout::width, 516 }; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Reads a parameter file into the parameters; false if it cannot be read. */
    bool loadParameterFile (const juce::File& file);

    /** Writes the parameters as a parameter file; false if it cannot be written. */
    bool saveParameterFile (const juce::File& file);

    /** Shows the parameters' values now, instead of at the next tick. */
    void showParameters();

    /** The values the controls show. */
    const ParameterSet& getShownValues() const noexcept { return shown; }

    FilterPanel& getFilterPanel() noexcept { return filterPanel; }
    DynamicsPanel& getDynamicsPanel() noexcept { return dynamicsPanel; }
    TonePanels& getTonePanels() noexcept { return tonePanels; }

private:
    void timerCallback() override;

    void connectKnob (juce::Slider& knob, int field);
    void connectField (ValueField& valueField, int field);
    template <size_t count>
    void connectModeButtons (std::array<juce::TextButton, count>& buttons, int field);
    void connectSwitch (juce::TextButton& sectionSwitch, int field);

    /** Sets one parameter from the user's control, as one gesture unless a
        knob drag holds one open. */
    void setParameter (int field, double value);

    void showValues (const ParameterSet& values);
    void showSection (juce::TextButton& sectionSwitch, std::initializer_list<ValueField*> fields, bool on);
    void updateMeters();
    MeterColumn::Look getMeterLook() const;
    double getSampleRate() const;

    void chooseFileToLoad();
    void chooseFileToSave();

    VellicorProcessor& processor;

    // First: it must outlive every control that draws text.
    DefaultLookAndFeel defaultLookAndFeel;
    MainScreenSkins skins;
    ParameterSet shown;

    ControlSetup controlSetup { *this, *this };
    juce::TextButton loadButton { "Load" };
    juce::TextButton saveButton { "Save" };
    FilterPanel filterPanel { controlSetup, skins, shown };
    DynamicsPanel dynamicsPanel { controlSetup, skins, shown };
    TonePanels tonePanels { controlSetup, skins, shown };
    MeterReadouts meterReadouts { controlSetup };

    InterfaceTicks ticks;
    MeterGeometry meterGeometry;
    MeterColumn meterColumn;

    std::unique_ptr<juce::FileChooser> fileChooser;
    int draggedField = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginScreen)
};

} // namespace vellicor
