// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainContentComponent.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"
#include "mainscreen/FileDropRules.h"
#include "mainscreen/MainScreenBackground.h"
#include "mainscreen/ParameterFileDialogs.h"
#include "playback/DeviceStatusText.h"
#include "playback/TrackPosition.h"
#include "settings/SettingsFile.h"

namespace vellicor
{

MainContentComponent::MainContentComponent (AudioOutput audioOutput)
{
    // Set before any control is styled, so all of them draw with this look and feel; the
    // destructor clears it again.
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLookAndFeel);

    // The members above are built first, and a font they resolved was cached
    // without this look and feel's stand-in for a missing Arial: such a
    // typeface has no metrics (all ascent, no descent), so text sat too low
    // in its label and descenders were cut off. Fonts are resolved anew.
    juce::Typeface::clearTypefaceCache();

    setupTopBar();
    connectSharedCommands();
    connectValueFields();
    parameterHandlers.connect();

    // One listener for the ten knobs and the seek bar.
    for (auto* knob : parameterHandlers.knobsInRecallOrder())
        knob->addListener (this);

    // A plain 14-point font, unlike the Arial fonts of the top bar.
    helpLine.setFont (juce::Font (14.0f));
    helpLine.setJustificationType (juce::Justification::centredLeft);
    helpLine.setColour (juce::Label::textColourId, juce::Colour::fromString (palette::captionTextColour));
    controlSetup.addWithoutPointer (helpLine, "helpLine");
    // Hidden until the first fade-in; updateHelpLine sets its visibility from the fade on every
    // tick.
    helpLine.setVisible (false);

    // Bottom to top.
    for (auto [overlay, id] : { std::pair<juce::Component*, const char*> { &bypassScreen, "bypassScreen" },
                                { &offlineAnalyzer, "offlineAnalyzer" },
                                { &exportTrack, "exportTrack" },
                                { &settingsMenu, "settingsMenu" },
                                { &newVersionMenu, "newVersionMenu" },
                                { &launchScreen, "launchScreen" },
                                { &fileDragScreen, "fileDragScreen" },
                                { &eula, "eula" } })
    {
        // The IDs let findChildWithID reach the overlays; all are always on top, so among them the
        // one added later lies above, e.g. eula over launchScreen.
        overlay->setComponentID (id);
        overlay->setAlwaysOnTop (true);
        // Added hidden; each is shown with setVisible when it is needed.
        addChildComponent (overlay);
    }

    // The export form offers loudness targets; Use Volume turns the knobs
    // to what a target export used, as the user would.
    exportTrack.offerLoudnessTargets (true);
    exportTrack.useVolume = [this] (double masterVolumeDb, std::optional<double> hardLimitDb)
    {
        // In bypass the knobs stay where they are.
        if (getActiveMemory() == MemoryBank::bypass)
            return;

        const auto knobs = parameterHandlers.knobsInRecallOrder();
        // Synchronous notification runs sliderValueChanged at once, so the new value goes through
        // the parameter handlers just like a turn by the user.
        knobs[0]->setValue (masterVolumeDb, juce::sendNotificationSync); // Master Volume

        // An export without a hard limit target leaves the Hard Limit knob alone.
        if (hardLimitDb.has_value())
            knobs[3]->setValue (*hardLimitDb, juce::sendNotificationSync); // Hard Limit
    };

    // The window has a fixed size, taken from the width and height constants.
    setSize (width, height);

    auto& controller = playback.getController();
    controller.onButtonsChanged = [this] { updateTransportButtons(); };
    controller.onRewound = [this] { showRewound(); };
    // Playback reads the values through this lambda, getting them fresh from the parameter
    // handlers on each call.
    playback.currentParameters = [this] { return parameterHandlers.readCurrent(); };
    parameterHandlers.onParametersChanged = [this] { playback.getMeters().clearClipLamps(); };

    // Only this mode opens a device, with no inputs and two outputs; otherwise no audio device is
    // opened here.
    if (audioOutput == AudioOutput::openDefaultDevice)
        setAudioChannels (0, 2);

    // The one timer that drives every timed job; InterfaceTicks divides it down.
    startTimerHz (60);

    // The settings file must exist before the agreement and the import directory are read from it.
    SettingsFile::ensureSettingsFile();
    // After setAudioChannels, so an opened device's name and rate reach playback and the settings
    // menu.
    readOpenedDevice();

    if (newVersionMenu.checkForUpdate())
        newVersionMenu.setVisible (true);

    launchScreen.setVisible (true);

    // Any value below 1 counts as not yet accepted, so the agreement overlay shows.
    if (SettingsFile::readAgreementAccepted() < 1)
        eula.setVisible (true);

    // The window gives this component the keyboard focus once it is on screen.
    setWantsKeyboardFocus (true);
}

void MainContentComponent::setupTopBar()
{
    fileLabel.setFont (fonts::arial (16.0f, "Bold"));
    fileLabel.setJustificationType (juce::Justification::centredLeft);
    deviceLabel.setFont (fonts::arial (13.0f));
    deviceLabel.setJustificationType (juce::Justification::centredLeft);
    positionLabel.setFont (fonts::arial (14.0f));
    positionLabel.setJustificationType (juce::Justification::centredLeft);
    // Grey until a track is loaded.
    positionLabel.setColour (juce::Label::textColourId, juce::Colour::fromString (palette::captionTextColour));

    // An opaque mid grey.
    stopButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));
    // The seek bar works in 0 to 1, a fraction of the track; timerCallback converts the position
    // with seekBarValue.
    seekBar.setRange (0.0, 1.0);
    seekBar.addListener (this);

    // Nothing to export, analyse or play until a track is loaded; loadTrack enables export,
    // analyse and the seek bar, and the transport buttons follow the controller through
    // updateTransportButtons.
    for (auto* button : { &exportTrackButton, &analyzeButton, &playButton, &pauseButton, &stopButton })
        button->setEnabled (false);

    seekBar.setEnabled (false);

    // These IDs are the ones MainScreenLayout positions and HoverHelp looks up.
    controlSetup.add (fileLabel, "fileLabel");
    controlSetup.add (deviceLabel, "deviceLabel");
    controlSetup.add (loadTrackButton, "loadTrackButton", &skins.mainMenuButton);
    controlSetup.add (exportTrackButton, "exportTrackButton", &skins.mainMenuButton);
    controlSetup.add (analyzeButton, "analyzeButton", &skins.mainMenuButton);
    controlSetup.add (settingsButton, "settingsButton", &skins.mainMenuButton);
    controlSetup.add (playButton, "play", &skins.play);
    controlSetup.add (pauseButton, "pause", &skins.pause);
    controlSetup.add (stopButton, "stop", &skins.stop);
    controlSetup.add (seekBar, "seekBar", &skins.seekBar);
    controlSetup.add (positionLabel, "position");

    loadTrackButton.onClick = [this] { chooseTrack(); };
    playButton.onClick = [this] { playback.getController().play(); };
    pauseButton.onClick = [this] { playback.getController().pause(); };
    stopButton.onClick = [this] { playback.getController().stop(); };
    // The menu only shows itself; pollDevice picks up whatever it selects on its next run.
    settingsButton.onClick = [this] { settingsMenu.setVisible (true); };
}

/** Buttons whose command also has a key: both go through the same handler. */
void MainContentComponent::connectSharedCommands()
{
    // The same handlers the a and e keys reach through perform().
    analyzeButton.onClick = [this] { startAnalysis(); };
    exportTrackButton.onClick = [this] { openExport(); };

    // Buttons count from 0 and memories from 1: button 0 selects memory 1.
    for (int i = 0; i < MemoryRow::numMemories; ++i)
        memoryRow.memoryButtons[(size_t) i].onClick = [this, i] { selectMemory (i + 1); };

    memoryRow.bypassButton.onClick = [this] { toggleBypass(); };
    memoryRow.copyButton.onClick = [this] { copyMemory(); };
    memoryRow.pasteButton.onClick = [this] { pasteMemory(); };
    memoryRow.loadButton.onClick = [this] { loadParameterFile(); };
    memoryRow.saveButton.onClick = [this] { saveParameterFile(); };
    memoryBank.connect();
}

/** The eleven value fields edit the current values in `parameters`; the EQ
    frequencies are bounded by the playback rate. */
void MainContentComponent::connectValueFields()
{
    const auto connect = [this] (ValueField& field)
    {
        // Each field's engine operation is connected by the parameter handlers.
        field.playbackSampleRate = [this] { return playback.getDeviceSampleRate(); };
    };

    for (auto* field : filterPanel.fields())
        connect (*field);

    for (auto* field : tonePanels.fields())
        connect (*field);
}

MainContentComponent::~MainContentComponent()
{
    // A running analysis or export is asked to stop first, with a short wait
    // for each worker, and only then the audio device.
    offlineAnalyzer.stopWorker (100);
    exportTrack.stopWorker (100);
    // Audio stops before the timer; the default look and feel is cleared last because it points at
    // a member that dies with this component.
    shutdownAudio();
    stopTimer();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void MainContentComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    playback.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void MainContentComponent::releaseResources()
{
    playback.releaseResources();
}

void MainContentComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    playback.getNextAudioBlock (bufferToFill);
}

//==============================================================================
void MainContentComponent::paint (juce::Graphics& g)
{
    MainScreenBackground::PillState pills;
    // Order highpass, EQ A, EQ B; a pill is lit when its section's Off flag is 0.
    pills.sectionOn = { parameters.highpassOff == 0, parameters.eqOff[0] == 0, parameters.eqOff[1] == 0 };
    // The pill behind a field whose editor is open is painted differently.
    pills.editingFieldId = getEditingPillField();
    MainScreenBackground::paint (g, pills);
    // The meters are drawn over the background, from the geometry updateMeters keeps up to date.
    meterColumn.paint (g, meterGeometry, getMeterLook());
}

/** The ID of the pill field whose editor is open, empty for none. */
juce::String MainContentComponent::getEditingPillField() const
{
    // Only children that are juce::Label count; the first one found being edited wins.
    for (const auto& pill : MainScreenLayout::pills())
        if (auto* field = dynamic_cast<const juce::Label*> (findChildWithID (pill.fieldId)))
            if (field->isBeingEdited())
                return pill.fieldId;

    return {};
}

void MainContentComponent::resized()
{
    // Every layout entry is placed by its ID, so a control added under a wrong ID is caught by the
    // assertion below.
    for (const auto& entry : MainScreenLayout::controls())
    {
        auto* control = findChildWithID (entry.id);
        jassert (control != nullptr); // every entry of the layout is one of this screen's controls

        // In release builds a missing control is simply skipped.
        if (control != nullptr)
            control->setBounds (entry.bounds);
    }

    // The bypass screen has its own bounds; every other overlay covers the whole window.
    bypassScreen.setBounds (MainScreenLayout::bypassScreen());

    for (auto* overlay : std::initializer_list<juce::Component*> { &offlineAnalyzer, &exportTrack, &settingsMenu,
                                                                   &newVersionMenu, &launchScreen, &fileDragScreen, &eula })
        overlay->setBounds (MainScreenLayout::fullOverlay());
}

bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    // commandFor maps the key against which overlays are showing and whether a track is loaded;
    // any key without a command gives Action::none.
    perform (MainScreenKeyMap::commandFor (key, getKeyState()));

    // Every key belongs to the screen, including those that do nothing.
    return true;
}

MainScreenKeyMap::ScreenState MainContentComponent::getKeyState() const
{
    MainScreenKeyMap::ScreenState state;
    state.launchScreen = launchScreen.isVisible();
    state.exportTrack = exportTrack.isVisible();
    state.offlineAnalyzer = offlineAnalyzer.isVisible();
    state.settingsMenu = settingsMenu.isVisible();
    state.newVersionMenu = newVersionMenu.isVisible();
    state.eula = eula.isVisible();
    // Commands that need a track can be left out while none is loaded.
    state.trackLoaded = playback.hasTrack();
    return state;
}

void MainContentComponent::perform (const MainScreenKeyMap::Command& command)
{
    using Action = MainScreenKeyMap::Action;

    switch (command.action)
    {
        case Action::none:                  break;
        case Action::selectMemory:          selectMemory (command.memory); break;
        case Action::toggleBypass:          toggleBypass(); break;
        case Action::copyMemory:            copyMemory(); break;
        case Action::pasteMemory:           pasteMemory(); break;
        // The keys go through their own controller calls, not the button handlers.
        case Action::playPause:             playback.getController().playPauseKey(); break;
        case Action::stop:                  playback.getController().stopKey(); break;
        case Action::analyze:               startAnalysis(); break;
        case Action::exportTrack:           openExport(); break;
        case Action::closeLaunchScreen:     launchScreen.setVisible (false); break;
        case Action::closeExportTrack:      closeExportTrack(); break;
        case Action::closeOfflineAnalyzer:  closeOfflineAnalyzer(); break;
        case Action::closeSettingsMenu:     settingsMenu.setVisible (false); break;
        // The new-version menu is put off for later, not just hidden.
        case Action::dismissNewVersionMenu: newVersionMenu.later(); break;
    }
}

//==============================================================================
// The memory commands, shared by the memory row's buttons and their keys.
// The keys also act in bypass, where Copy and Paste are disabled.
void MainContentComponent::selectMemory (int memory)
{
    // The memory bank decides what a selection does, including in bypass.
    memoryBank.selectMemory (memory);
}

void MainContentComponent::toggleBypass()
{
    memoryBank.toggleBypass();
}

void MainContentComponent::copyMemory()
{
    memoryBank.copyMemory();
}

void MainContentComponent::pasteMemory()
{
    memoryBank.pasteMemory();
}

/** Both dialogs are modal: the handler waits for the user's choice. */
void MainContentComponent::saveParameterFile()
{
    // No file means the dialog was cancelled, and nothing is saved.
    if (const auto file = ParameterFileDialogs::chooseFileToSave())
        memoryBank.saveParameterFile (*file);
}

void MainContentComponent::loadParameterFile()
{
    // No file means the dialog was cancelled, and the memory stays as it is.
    if (const auto file = ParameterFileDialogs::chooseFileToLoad())
        memoryBank.loadParameterFile (*file);
}

/** What an analysis or an export starts from: the current values and
    whether the chain processes at all (not in Bypass). */
MainContentComponent::OfflineSettings MainContentComponent::currentOfflineSettings() const
{
    // Processing is enabled whenever the active memory is not 0.
    return { parameterHandlers.readCurrent(), getActiveMemory() != 0 };
}

void MainContentComponent::startAnalysis()
{
    // With no track both the button and the key do nothing.
    if (! playback.hasTrack())
        return;

    const auto settings = currentOfflineSettings();
    AnalysisRequest request;
    // The analysis works from the file on disk, not from the playback buffer.
    request.sourceFile = juce::File (playback.getFilePath());
    request.parameters = settings.parameters;
    request.processingEnabled = settings.processingEnabled;
    offlineAnalyzer.start (request);
}

void MainContentComponent::openExport()
{
    if (! playback.hasTrack())
        return;

    const auto settings = currentOfflineSettings();
    // The export gets the file's own rate along with the current values.
    exportTrack.setSource (juce::File (playback.getFilePath()), playback.getFileSampleRate(), settings.parameters,
                           settings.processingEnabled);
    exportTrack.openExportForm();
}

void MainContentComponent::closeExportTrack()
{
    // A running export is told to stop and gets a short while to clean up.
    exportTrack.stopWorker (100);
    // Hidden after the worker has been asked to stop, whether or not it has finished.
    exportTrack.setVisible (false);
}

void MainContentComponent::closeOfflineAnalyzer()
{
    // The analysis is told to stop; the overlay does not wait for it.
    offlineAnalyzer.stopWorker (0);
    // A wait of 0 means closing returns at once.
    offlineAnalyzer.setVisible (false);
}


//==============================================================================
bool MainContentComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    // Every drag is taken, so a drop of the wrong kind still reaches filesDropped and shows its
    // reason; only the dimming depends on the files.
    return true;
}

void MainContentComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    // Dims only for exactly one file of a known audio type.
    if (FileDropRules::acceptsDrag (files))
        fileDragScreen.setVisible (true);
}

void MainContentComponent::fileDragExit (const juce::StringArray&)
{
    // The veil goes whether or not it was shown.
    fileDragScreen.setVisible (false);
}

void MainContentComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Both the veil and the launch screen go on any drop, accepted or refused.
    fileDragScreen.setVisible (false);
    launchScreen.setVisible (false);

    const auto outcome = FileDropRules::onDrop (files);

    // A refused drop writes its reason into the file label instead of loading.
    if (outcome.fileToLoad.isNotEmpty())
        loadTrack (juce::File (outcome.fileToLoad));
    else
        fileLabel.setText (outcome.errorText, juce::dontSendNotification);
}

//==============================================================================
void MainContentComponent::chooseTrack()
{
    // Held in a member because launchAsync returns at once and the chooser must live until its
    // callback runs.
    fileChooser = std::make_unique<juce::FileChooser> ("Select an audio file...",
                                                       SettingsFile::readImportDirectory(),
                                                       "*.wav, *.aiff, *.flac, *.mp3, *.ogg, *.opus");

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResults();

                                  // An empty result means the dialog was cancelled.
                                  if (! chosen.isEmpty())
                                      loadTrack (chosen.getFirst());
                              });
}

void MainContentComponent::loadTrack (const juce::File& file)
{
    // The current parameter values go with the file.
    const auto result = playback.loadTrack (file, parameterHandlers.readCurrent());

    // An unreadable file changes nothing, not even the import directory or the file label.
    if (result == PlaybackEngine::LoadResult::unreadable)
        return;

    // Any readable file sets the next start directory, even one refused for its channel count.
    SettingsFile::writeImportDirectory (file.getParentDirectory());

    if (result == PlaybackEngine::LoadResult::tooManyChannels)
    {
        fileLabel.setText ("Error: file must be mono or stereo only", juce::dontSendNotification);
        return;
    }

    // The label shows only the file name; the hover help adds the full path and rate.
    fileLabel.setText (file.getFileName(), juce::dontSendNotification);
    exportTrackButton.setEnabled (true);
    analyzeButton.setEnabled (true);
    seekBar.setEnabled (true);
    // The position turns from grey to white once a track is loaded.
    positionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
}

//==============================================================================
void MainContentComponent::readOpenedDevice()
{
    // With no current device, playback keeps the device it had.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        playback.setDevice (device->getName(), device->getCurrentSampleRate());

    // The menu starts from playback's values, so pollDevice sees no change until the user picks
    // another device or rate.
    settingsMenu.selectedDeviceName = playback.getDeviceName();
    settingsMenu.selectedSampleRate = playback.getDeviceSampleRate();
    settingsMenu.setDeviceManager (&deviceManager);
}

void MainContentComponent::pollDevice()
{
    // Any change of name or rate is applied in this order: the handlers learn the new rate,
    // playback switches device, the chain is prepared with the current values and the meter
    // coefficients are recomputed.
    if (settingsMenu.selectedDeviceName != playback.getDeviceName()
        || settingsMenu.selectedSampleRate != playback.getDeviceSampleRate())
    {
        parameterHandlers.playbackRateChanged (settingsMenu.selectedSampleRate);
        playback.setDevice (settingsMenu.selectedDeviceName, settingsMenu.selectedSampleRate);
        playback.prepareChain (parameterHandlers.readCurrent());
        playback.updateMeterCoefficients();
    }

    // A device that went away under the program (a JACK server that stopped,
    // a card unplugged) stays the current one but is no longer open.
    auto* device = deviceManager.getCurrentAudioDevice();
    const bool deviceOpen = device != nullptr && device->isOpen();
    // The status line is rewritten on every poll, so a device that closes or comes back shows
    // within a second.
    deviceLabel.setText (deviceOpen ? DeviceStatusText::describe (playback.getDeviceName(), playback.getDeviceSampleRate())
                                    : DeviceStatusText::noDevice(),
                         juce::dontSendNotification);
}

void MainContentComponent::timerCallback()
{
    // Once a second, including the very first tick.
    if (ticks.deviceTick == 0)
        pollDevice();

    // Read every tick, since the seek bar follows it on every tick while the label does so only on
    // every third.
    const auto position = TrackPosition::fromSeconds (playback.getPositionSeconds());

    if (ticks.positionTick == 0)
        positionLabel.setText (position.toText(), juce::dontSendNotification);

    // While the user drags, the timer leaves the seek bar alone; without notification,
    // sliderValueChanged is not called.
    if (! playback.isSeekBarDragging())
        seekBar.setValue (position.seekBarValue (playback.getTrackLength()), juce::dontSendNotification);

    if (ticks.readoutTick == 0)
        updateMeterReadouts();

    // Runs every tick: the fade steps each tick, while the pointer is looked at only on help line
    // ticks.
    updateHelpLine();
    updateMeters();
    // Last, so the jobs above saw this tick's counters.
    ticks.advance();
}

void MainContentComponent::updateMeterReadouts()
{
    const auto& loudness = playback.getChain().loudnessMeter;
    meterReadouts.show (loudness.getMaxTruePeakDb(), loudness.getShortTermLufs());
}

/** The readings as pixels, then a repaint of the meter strips that changed. */
void MainContentComponent::updateMeters()
{
    // The knob values place the soft threshold and hard limit marks on the meters.
    meterGeometry.update (playback.getMeters().read(), dynamicsPanel.softThresholdKnob.getValue(),
                          dynamicsPanel.hardLimitKnob.getValue());

    // Only the strips that changed are repainted, not the whole screen.
    for (const auto& area : meterGeometry.takeRepaintAreas())
        repaint (area);
}

MeterColumn::Look MainContentComponent::getMeterLook() const
{
    MeterColumn::Look look;
    look.limiterMode = parameters.limiterMode;
    // Here bypass is told by comparing with MemoryBank::bypass.
    look.bypassed = memoryBank.getActiveMemory() == MemoryBank::bypass;

    // One clip lamp per channel, read from playback's meters.
    for (int c = 0; c < MeterState::numChannels; ++c)
        look.clipLamps[(size_t) c] = playback.getMeters().isClipLampOn (c);

    return look;
}

//==============================================================================
void MainContentComponent::mouseMove (const juce::MouseEvent& event)
{
    // Converted to the top-level component's coordinates, which HoverHelp compares with the
    // controls' bounds.
    hoverHelp.pointerMoved (event.getEventRelativeTo (getTopLevelComponent()).getPosition());
}

const juce::Component* MainContentComponent::getFocusedComponent() const
{
    return juce::Component::getCurrentlyFocusedComponent();
}

HoverHelp::ScreenState MainContentComponent::getHoverState() const
{
    HoverHelp::ScreenState state;
    // The lambda captures this, so the state is only good while the component lives; an ID with no
    // child gives an empty rectangle.
    state.boundsOf = [this] (const juce::String& id)
    {
        const auto* control = findChildWithID (id);
        return control != nullptr ? control->getBounds() : juce::Rectangle<int>();
    };
    // Text and font together let HoverHelp measure where each label's text ends.
    state.fileLabel = { fileLabel.getText(), fileLabel.getFont() };
    state.deviceLabel = { deviceLabel.getText(), deviceLabel.getFont() };
    state.positionDisplay = { positionLabel.getText(), positionLabel.getFont() };
    state.trackLoaded = playback.hasTrack();
    state.filePath = playback.getFilePath();
    state.fileSampleRate = playback.getFileSampleRate();
    return state;
}

/** Every tick moves a running fade on; every sixth one also looks at the
    pointer and the focus. The label follows the help line's state. */
void MainContentComponent::updateHelpLine()
{
    // One tick is 1000 / 60, about 16.67 ms, so a 500 ms fade takes 30 ticks.
    hoverHelp.advanceFade (1000.0 / 60.0);

    if (ticks.helpLineTick == 0)
    {
        // Every sixth tick, the pointer and the focus are looked at.
        hoverHelp.update (HoverHelp::screenHasFocus (*this, getFocusedComponent()), getHoverState());
        // The line's bounds are set again on each of these updates.
        helpLine.setBounds (HoverHelp::lineBounds());
    }

    // Text, opacity and visibility are copied onto the label every tick, so it follows the fade
    // smoothly.
    helpLine.setText (hoverHelp.getText(), juce::dontSendNotification);
    helpLine.setAlpha (hoverHelp.getAlpha());
    helpLine.setVisible (hoverHelp.isLineVisible());
}

//==============================================================================
void MainContentComponent::sliderValueChanged (juce::Slider* slider)
{
    // The program moves the seek bar without notification: only the user's
    // moves arrive here.
    parameterHandlers.knobChanged (*slider);
}

void MainContentComponent::sliderDragStarted (juce::Slider* slider)
{
    // Playback is told when a seek drag begins, so the timer stops moving the bar.
    if (slider == &seekBar)
        playback.seekStart();
}

void MainContentComponent::sliderDragEnded (juce::Slider* slider)
{
    // The 0 to 1 value goes to playback only when the drag ends.
    if (slider == &seekBar)
        playback.seekEnd (seekBar.getValue());
}

void MainContentComponent::updateTransportButtons()
{
    // The controller decides which of the three buttons are usable.
    const auto buttons = playback.getController().getButtons();
    playButton.setEnabled (buttons.play);
    pauseButton.setEnabled (buttons.pause);
    stopButton.setEnabled (buttons.stop);
}

void MainContentComponent::showRewound()
{
    // Shows zero at once, without waiting for the next position tick.
    positionLabel.setText ("00:00:000", juce::dontSendNotification);
    seekBar.setValue (0.0, juce::dontSendNotification);
}

} // namespace vellicor
