#include "MainContentComponent.h"

#include "playback/DeviceStatusText.h"
#include "playback/TrackPosition.h"
#include "settings/SettingsFile.h"

namespace vellicor
{

namespace
{
juce::Font arial (float size, int style = juce::Font::plain)
{
    return juce::Font ("Arial", size, style);
}
} // namespace

MainContentComponent::MainContentComponent()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLookAndFeel);

    fileLabel.setFont (arial (16.0f, juce::Font::bold));
    fileLabel.setJustificationType (juce::Justification::centredLeft);
    deviceLabel.setFont (arial (13.0f));
    deviceLabel.setJustificationType (juce::Justification::centredLeft);
    positionLabel.setFont (arial (14.0f));
    positionLabel.setJustificationType (juce::Justification::centredLeft);

    stopButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff808080));
    seekBar.setRange (0.0, 1.0);
    seekBar.addListener (this);

    for (auto* button : { &exportTrackButton, &analyzeButton, &playButton, &pauseButton, &stopButton })
        button->setEnabled (false);

    seekBar.setEnabled (false);

    for (auto* component : std::initializer_list<juce::Component*> { &fileLabel, &deviceLabel, &loadTrackButton,
                                                                     &exportTrackButton, &analyzeButton, &settingsButton,
                                                                     &playButton, &pauseButton, &stopButton, &seekBar,
                                                                     &positionLabel })
    {
        // Keys belong to the main screen, not to whichever control was clicked last.
        component->setWantsKeyboardFocus (false);
        addAndMakeVisible (component);
    }

    loadTrackButton.onClick = [this] { chooseTrack(); };
    playButton.onClick = [this] { playback.getController().play(); };
    pauseButton.onClick = [this] { playback.getController().pause(); };
    stopButton.onClick = [this] { playback.getController().stop(); };
    settingsButton.onClick = [this] { settingsMenu.setVisible (true); };

    for (auto* overlay : std::initializer_list<juce::Component*> { &bypassScreen, &offlineAnalyzer, &exportTrack,
                                                                   &settingsMenu, &newVersionMenu, &launchScreen,
                                                                   &fileDragScreen, &eula })
    {
        overlay->setAlwaysOnTop (true);
        addChildComponent (overlay);
    }

    setSize (width, height);

    auto& controller = playback.getController();
    controller.onButtonsChanged = [this] { updateTransportButtons(); };
    controller.onRewound = [this] { showRewound(); };
    playback.currentParameters = [this] { return parameters; };

    setAudioChannels (0, 2);
    startTimerHz (60);

    SettingsFile::ensureSettingsFile();
    readOpenedDevice();

    launchScreen.setVisible (true);

    if (SettingsFile::readAgreementAccepted() < 1)
        eula.setVisible (true);

    // The window gives this component the keyboard focus once it is on screen.
    setWantsKeyboardFocus (true);
}

MainContentComponent::~MainContentComponent()
{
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
    g.fillAll (juce::Colour (0xff202328));
    g.setColour (juce::Colour (0xff292c31));
    g.fillRect (0, 0, width, 104);
}

void MainContentComponent::resized()
{
    fileLabel.setBounds (28, 8, 500, 20);
    deviceLabel.setBounds (28, 28, 500, 16);
    loadTrackButton.setBounds (581, 5, 85, 27);
    exportTrackButton.setBounds (695, 5, 93, 27);
    analyzeButton.setBounds (817, 5, 67, 27);
    settingsButton.setBounds (913, 5, 67, 27);
    playButton.setBounds (29, 60, 23, 23);
    pauseButton.setBounds (60, 60, 23, 23);
    stopButton.setBounds (91, 60, 23, 23);
    seekBar.setBounds (127, 62, 773, 22);
    positionLabel.setBounds (912, 62, 70, 20);

    bypassScreen.setBounds (9, 131, 818, 475);

    for (auto* overlay : std::initializer_list<juce::Component*> { &offlineAnalyzer, &exportTrack, &settingsMenu,
                                                                   &newVersionMenu, &launchScreen, &fileDragScreen, &eula })
        overlay->setBounds (0, 0, 1000, 767);
}

bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const bool plain = ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown());

    if (key.getKeyCode() == juce::KeyPress::spaceKey && plain)
        playback.getController().playPauseKey();
    else if (key.getTextCharacter() == 's')
        playback.getController().stopKey();

    return true;
}

//==============================================================================
void MainContentComponent::chooseTrack()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Select an audio file...",
                                                       SettingsFile::readImportDirectory(),
                                                       "*.wav, *.aiff, *.flac, *.mp3, *.ogg");

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResults();

                                  if (! chosen.isEmpty())
                                      loadTrack (chosen.getFirst());
                              });
}

void MainContentComponent::loadTrack (const juce::File& file)
{
    const auto result = playback.loadTrack (file, parameters);

    if (result == PlaybackEngine::LoadResult::unreadable)
        return;

    SettingsFile::writeImportDirectory (file.getParentDirectory());

    if (result == PlaybackEngine::LoadResult::tooManyChannels)
    {
        fileLabel.setText ("Error: file must be mono or stereo only", juce::dontSendNotification);
        return;
    }

    fileLabel.setText (file.getFileName(), juce::dontSendNotification);
    exportTrackButton.setEnabled (true);
    analyzeButton.setEnabled (true);
    seekBar.setEnabled (true);
    positionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
}

//==============================================================================
void MainContentComponent::readOpenedDevice()
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        playback.setDevice (device->getName(), device->getCurrentSampleRate());

    settingsMenu.selectedDeviceName = playback.getDeviceName();
    settingsMenu.selectedSampleRate = playback.getDeviceSampleRate();
    settingsMenu.setDeviceManager (&deviceManager);
}

void MainContentComponent::pollDevice()
{
    if (settingsMenu.selectedDeviceName != playback.getDeviceName()
        || settingsMenu.selectedSampleRate != playback.getDeviceSampleRate())
    {
        const auto nyquist = settingsMenu.selectedSampleRate / 2.0;

        for (auto& hz : parameters.eqHz)
            hz = juce::jmin (hz, nyquist);

        playback.setDevice (settingsMenu.selectedDeviceName, settingsMenu.selectedSampleRate);
        playback.prepareChain (parameters);
    }

    const bool deviceOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    deviceLabel.setText (deviceOpen ? DeviceStatusText::describe (playback.getDeviceName(), playback.getDeviceSampleRate())
                                    : DeviceStatusText::noDevice(),
                         juce::dontSendNotification);
}

void MainContentComponent::timerCallback()
{
    if (tick60 == 0)
        pollDevice();

    const auto position = TrackPosition::fromSeconds (playback.getPositionSeconds());

    if (tick3 == 0)
        positionLabel.setText (position.toText(), juce::dontSendNotification);

    if (! playback.isSeekBarDragging())
        seekBar.setValue (position.seekBarValue (playback.getTrackLength()), juce::dontSendNotification);

    tick3 = (tick3 + 1) % 3;
    tick60 = (tick60 + 1) % 60;
}

//==============================================================================
void MainContentComponent::sliderValueChanged (juce::Slider*)
{
    playback.getChain().loudnessMeter.requestReset();
}

void MainContentComponent::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &seekBar)
        playback.seekStart();
}

void MainContentComponent::sliderDragEnded (juce::Slider* slider)
{
    if (slider == &seekBar)
        playback.seekEnd (seekBar.getValue());
}

void MainContentComponent::updateTransportButtons()
{
    const auto buttons = playback.getController().getButtons();
    playButton.setEnabled (buttons.play);
    pauseButton.setEnabled (buttons.pause);
    stopButton.setEnabled (buttons.stop);
}

void MainContentComponent::showRewound()
{
    positionLabel.setText ("00:00:000", juce::dontSendNotification);
    seekBar.setValue (0.0, juce::dontSendNotification);
}

} // namespace vellicor
