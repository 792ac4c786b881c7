// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookandfeel/DefaultLookAndFeel.h"
#include "mainscreen/BypassScreen.h"
#include "mainscreen/ControlSetup.h"
#include "mainscreen/DynamicsPanel.h"
#include "mainscreen/FileDragScreen.h"
#include "mainscreen/FilterPanel.h"
#include "mainscreen/HoverHelp.h"
#include "mainscreen/InterfaceTicks.h"
#include "mainscreen/MainScreenKeyMap.h"
#include "mainscreen/MainScreenLayout.h"
#include "mainscreen/MainScreenSkins.h"
#include "mainscreen/MemoryBank.h"
#include "mainscreen/MemoryRow.h"
#include "mainscreen/MeterColumn.h"
#include "mainscreen/MeterGeometry.h"
#include "mainscreen/MeterReadouts.h"
#include "mainscreen/ParameterHandlers.h"
#include "mainscreen/TonePanels.h"
#include "offline/ExportTrack.h"
#include "offline/OfflineAnalyzer.h"
#include "params/ParameterSet.h"
#include "playback/PlaybackEngine.h"
#include "settings/EULA.h"
#include "settings/LaunchScreen.h"
#include "settings/NewVersionMenu.h"
#include "settings/SettingsMenu.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** The main screen and the owner of everything in it: the playback engine,
    the current parameters, every control and the overlays. It wires them
    together; the playback logic lives in PlaybackEngine and
    TransportController. */
class MainContentComponent : public juce::AudioAppComponent,
                             public juce::FileDragAndDropTarget,
                             private juce::Timer,
                             private juce::Slider::Listener
{
public:
    static constexpr int width = MainScreenLayout::width;
    static constexpr int height = MainScreenLayout::height;

    /** Whether the screen opens the default audio output at start-up. Tests
        build the screen without one. */
    enum class AudioOutput
    {
        openDefaultDevice,
        none
    };

    explicit MainContentComponent (AudioOutput audioOutput = AudioOutput::openDefaultDevice);
    ~MainContentComponent() override;

    //==========================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    //==========================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Pointer moves of the screen and, through the extra listener, of its
        controls: remembered for the help line. */
    void mouseMove (const juce::MouseEvent& event) override;

    //==========================================================================
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void chooseTrack();
    void loadTrack (const juce::File& file);

    /** What the keys see: the visible overlays and whether a track is loaded. */
    MainScreenKeyMap::ScreenState getKeyState() const;

    /** The parameter controls' handlers and the playback side, for tests. */
    ParameterHandlers& getParameterHandlers() noexcept { return parameterHandlers; }
    PlaybackEngine& getPlayback() noexcept { return playback; }

    /** The memories; also drives Load and Save without their dialogs. */
    MemoryBank& getMemoryBank() noexcept { return memoryBank; }

    /** 1 .. 6 for memories A .. F, 0 while bypass is on. */
    int getActiveMemory() const noexcept { return memoryBank.getActiveMemory(); }

protected:
    /** The component that has the keyboard focus, null for none. */
    virtual const juce::Component* getFocusedComponent() const;

private:
    void timerCallback() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void readOpenedDevice();
    void pollDevice();
    void updateTransportButtons();
    void showRewound();
    void setupTopBar();
    void connectSharedCommands();
    void connectValueFields();
    juce::String getEditingPillField() const;

    void perform (const MainScreenKeyMap::Command& command);

    void updateMeterReadouts();
    void updateMeters();
    MeterColumn::Look getMeterLook() const;

    HoverHelp::ScreenState getHoverState() const;
    void updateHelpLine();

    // The memory row's and main buttons' commands, shared by buttons and keys.
    void selectMemory (int memory);
    void toggleBypass();
    void copyMemory();
    void pasteMemory();
    void saveParameterFile();
    void loadParameterFile();
    void startAnalysis();
    void openExport();

    struct OfflineSettings
    {
        ParameterSet parameters;
        bool processingEnabled = true;
    };

    OfflineSettings currentOfflineSettings() const;

    // What Escape closes.
    void closeExportTrack();
    void closeOfflineAnalyzer();

    // First member: it must outlive every component that draws text.
    DefaultLookAndFeel defaultLookAndFeel;

    // Before every control: the skins must outlive the controls that use them.
    MainScreenSkins skins;

    PlaybackEngine playback;
    ParameterSet parameters;

    ControlSetup controlSetup { *this, *this };

    juce::Label fileLabel { {}, "Drag & drop an audio file to begin" };
    juce::Label deviceLabel;
    juce::TextButton loadTrackButton { "Load Track" };
    juce::TextButton exportTrackButton { "Export Track" };
    juce::TextButton analyzeButton { "Analyze" };
    juce::TextButton settingsButton { "Settings" };
    juce::TextButton playButton;
    juce::TextButton pauseButton;
    juce::TextButton stopButton;
    juce::Slider seekBar { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Label positionLabel { {}, "00:00:000" };

    MemoryRow memoryRow { controlSetup, skins };
    FilterPanel filterPanel { controlSetup, skins, parameters };
    DynamicsPanel dynamicsPanel { controlSetup, skins, parameters };
    TonePanels tonePanels { controlSetup, skins, parameters };
    MeterReadouts meterReadouts { controlSetup };
    ParameterHandlers parameterHandlers { parameters, filterPanel, dynamicsPanel, tonePanels, playback.getChain(),
                                          [this] { return playback.getDeviceSampleRate(); } };
    juce::Label helpLine;

    BypassScreen bypassScreen;
    MemoryBank memoryBank { parameters, parameterHandlers, memoryRow, bypassScreen, playback.getChain(),
                            [this] { return playback.getDeviceSampleRate(); } };
    OfflineAnalyzer offlineAnalyzer;
    ExportTrack exportTrack;
    SettingsMenu settingsMenu;
    NewVersionMenu newVersionMenu;
    LaunchScreen launchScreen;
    FileDragScreen fileDragScreen;
    EULA eula;

    std::unique_ptr<juce::FileChooser> fileChooser;

    HoverHelp hoverHelp;

    InterfaceTicks ticks;

    // The level meters: readings turned into pixels by the timer, drawn last.
    MeterGeometry meterGeometry;
    MeterColumn meterColumn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

} // namespace vellicor
