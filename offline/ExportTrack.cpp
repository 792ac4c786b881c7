// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportTrack.h"

#include "lookandfeel/Fonts.h"
#include "lookandfeel/Palette.h"
#include "offline/FileRevealer.h"
#include "offline/LossyEncoding.h"
#include "settings/SettingsFile.h"

#include <algorithm>

namespace vellicor
{

namespace
{
// The export overlay's component. The constructor builds the form's widgets and wires their
// callbacks, and a timer polls the TargetExport while the exporting face is up. The face field
// decides which children are visible and whether the folder handlers act. setSource stores the
// track, and openExportForm refills the form from it and from the settings file. startExport turns
// the lists into an ExportRequest and starts the run, and timerCallback moves to the complete,
// failed or form face once update() reports the run's end. List ids are fixed when the lists are
// filled, and the selected* helpers map those ids back to values, so both must keep the same
// order.
juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

/** List ids: format 1 to 6 (WAV, AIFF, FLAC, MP3, Ogg Vorbis, Opus), sample
    rate 1 to 6 in the order of the supported rates, bit depth 1 to 3 for 16,
    24 and 32 bits. */
constexpr int bitDepths[] = { 16, 24, 32 };
// Ids of the 32- and 24-bit items in bitDepthList. When a format cannot write 32 bits,
// applyFormatChoice moves a selection of id 3 down to id 2.
constexpr int bitDepth32Id = 3;
constexpr int bitDepth24Id = 2;

/** The loudness list: "Off", then the targets in TargetExport's order. */
constexpr int offId = 1;
} // namespace

ExportTrack::ExportTrack()
{
    // Default for the public revealFile hook. The View File button calls whatever the hook holds
    // at click time, so an owner can swap it after construction.
    revealFile = [] (const juce::File& file) { FileRevealer::reveal (file); };

    title.setFont (juce::Font (18.0f));

    for (auto* label : { &title, &statusLine, &headline, &progressLine })
        label->setJustificationType (juce::Justification::centred);

    for (auto* caption : { &fileNameCaption, &folderCaption, &formatCaption, &sampleRateCaption, &bitDepthCaption, &loudnessCaption })
        caption->setJustificationType (juce::Justification::right);

    folderLine.setFont (juce::Font (12.5f));
    folderLine.setColour (juce::Label::textColourId, juce::Colours::white);
    statusLine.setColour (juce::Label::textColourId, juce::Colour::fromString (palette::alertColour));

    fileNameBox.setMultiLine (false);
    fileNameBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour::fromString (palette::editorColour));
    fileNameBox.setColour (juce::TextEditor::outlineColourId, juce::Colour::fromString (palette::editorOutlineColour));
    fileNameBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour::fromString (palette::editorOutlineColour));
    fileNameBox.setLookAndFeel (&textEditorLookAndFeel);

    // Ids start at 1 in this order. selectedFormat maps ids 2 to 6 back to formats and treats
    // everything else, id 1 included, as WAV.
    formatList.addItemList ({ "WAV", "AIFF", "FLAC", "MP3", "Ogg Vorbis", "Opus" }, 1);
    formatList.setSelectedId (1, juce::dontSendNotification);
    sampleRateList.addItemList ({ "44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz" }, 1);
    // Id 2 is 48 kHz, a placeholder only: openExportForm reselects the rate from the source's
    // sample rate each time the form opens.
    sampleRateList.setSelectedId (2, juce::dontSendNotification);
    bitDepthList.addItemList ({ "16 bit", "24 bit", "32 bit" }, 1);
    bitDepthList.setSelectedId (1, juce::dontSendNotification);
    loudnessList.addItem ("Off", offId);

    // Target i gets id offId + 1 + i, so the first target is id 2. applyLoudnessChoice and
    // selectedTarget subtract offId + 1 to get the index back, and "Off" gives -1.
    for (size_t i = 0; i < TargetExport::targetsLufs.size(); ++i)
        loudnessList.addItem (TargetExport::targetName (TargetExport::targetsLufs[i]), offId + 1 + (int) i);

    loudnessList.setSelectedId (offId, juce::dontSendNotification);

    const auto control = juce::Colour::fromString (palette::controlColour);

    for (auto* list : { &formatList, &sampleRateList, &bitDepthList, &loudnessList })
    {
        list->setColour (juce::ComboBox::backgroundColourId, control);
        list->setColour (juce::ComboBox::outlineColourId, control);
        list->setLookAndFeel (&comboBoxLookAndFeel);
    }

    for (auto* button : { &setPathButton, &useDefaultButton, &exportButton, &closeButton, &cancelButton, &backButton,
                          &viewFileButton, &secondCloseButton, &useVolumeButton })
        button->setLookAndFeel (&mainButtonLookAndFeel);

    // Each child gets a component ID, so it can be found by name with findChildWithID.
    const std::pair<juce::Component*, const char*> children[] = {
        { &title, "title" },
        { &fileNameCaption, "fileNameCaption" },
        { &fileNameBox, "fileNameBox" },
        { &folderCaption, "folderCaption" },
        { &folderLine, "folderLine" },
        { &setPathButton, "setPathButton" },
        { &useDefaultButton, "useDefaultButton" },
        { &formatCaption, "formatCaption" },
        { &formatList, "formatList" },
        { &sampleRateCaption, "sampleRateCaption" },
        { &sampleRateList, "sampleRateList" },
        { &bitDepthCaption, "bitDepthCaption" },
        { &bitDepthList, "bitDepthList" },
        { &loudnessCaption, "loudnessCaption" },
        { &loudnessList, "loudnessList" },
        { &exportButton, "exportButton" },
        { &closeButton, "closeButton" },
        { &cancelButton, "cancelButton" },
        { &backButton, "backButton" },
        { &viewFileButton, "viewFileButton" },
        { &secondCloseButton, "secondCloseButton" },
        { &useVolumeButton, "useVolumeButton" },
        { &statusLine, "statusLine" },
        { &headline, "headline" },
        { &progressLine, "progressLine" },
    };

    // Every child is added and made visible here; the loop below hides the parts that belong to
    // other faces or to the unoffered loudness target.
    for (auto [child, id] : children)
    {
        child->setComponentID (id);
        addAndMakeVisible (child);
    }

    // The loudness caption and list stay hidden until offerLoudnessTargets(true) makes showForm
    // show them.
    for (auto* hidden : std::initializer_list<juce::Component*> { &cancelButton, &backButton, &viewFileButton, &headline, &progressLine,
                                                                  &loudnessCaption, &loudnessList, &useVolumeButton })
        hidden->setVisible (false);

    // Each keystroke rebuilds targetFile and the overwrite warning from the current folder and
    // name.
    fileNameBox.onTextChange = [this] { updateTargetFile(); };
    setPathButton.onClick = [this] { chooseExportDirectory(); };
    useDefaultButton.onClick = [this] { useDefaultExportDirectory(); };
    formatList.onChange = [this] { applyFormatChoice(); };
    loudnessList.onChange = [this] { applyLoudnessChoice(); };
    exportButton.onClick = [this] { startExport(); };
    closeButton.onClick = [this] { setVisible (false); };
    secondCloseButton.onClick = [this] { setVisible (false); };

    // Cancel returns to the form at once; the worker stops after its current
    // block and removes its temporary files.
    cancelButton.onClick = [this]
    {
        // cancel() is asked first so the worker starts winding down before the form is reset.
        // openExportForm sets face back to form, so the timer ignores the run from then on.
        targetExport.cancel();
        openExportForm();
    };

    backButton.onClick = [this] { openExportForm(); };
    viewFileButton.onClick = [this]
    {
        // A null hook is skipped, so an owner can switch revealing off by clearing revealFile.
        if (revealFile != nullptr)
            revealFile (targetFile);
    };

    useVolumeButton.onClick = [this]
    {
        // reached only holds a value after a target export has finished; showComplete also shows
        // this button only in that case.
        const auto& reached = targetExport.getReached();

        // The hard limit is passed only when the search lowered it. Otherwise nullopt tells the
        // owner to leave the hard limit as it is.
        if (reached.has_value() && useVolume != nullptr)
            useVolume (reached->masterVolumeDb, reached->hardLimitLowered ? std::optional<double> (reached->hardLimitDb) : std::nullopt);
    };

    // The timer runs for the component's whole life; timerCallback does nothing unless the overlay
    // is visible and on the exporting face.
    startTimer (tickMs);
}

ExportTrack::~ExportTrack()
{
    // Stopping the timer first keeps timerCallback from touching the run or the labels while
    // members are being destroyed.
    stopTimer();
    // Each widget is detached from the member look-and-feels before those members are destroyed.
    fileNameBox.setLookAndFeel (nullptr);

    for (auto* list : { &formatList, &sampleRateList, &bitDepthList, &loudnessList })
        list->setLookAndFeel (nullptr);

    for (auto* button : { &setPathButton, &useDefaultButton, &exportButton, &closeButton, &cancelButton, &backButton,
                          &viewFileButton, &secondCloseButton, &useVolumeButton })
        button->setLookAndFeel (nullptr);
}

void ExportTrack::setSource (const juce::File& file, double sampleRate, const ParameterSet& values, bool processing)
{
    // Only stored here. openExportForm reads the file and rate to fill the form, and startExport
    // copies all four values into the request.
    sourceFile = file;
    sourceSampleRate = sampleRate;
    parameters = values;
    processingEnabled = processing;
}

//==============================================================================
void ExportTrack::openExportForm()
{
    // Set before anything else, so the folder handlers' face checks pass while the form is being
    // refilled.
    face = Face::form;
    showForm();

    // The default name is the source name plus "_mastered" and the current format's extension. For
    // example, "song.aiff" with WAV selected gives "song_mastered.wav".
    fileNameBox.setText (sourceFile.getFileNameWithoutExtension() + "_mastered" + ExportRun::getExtension (selectedFormat()),
                         juce::dontSendNotification);

    // The settings file's folder, Documents when it has none.
    auto folder = SettingsFile::readExportDirectory();

    // An empty File means the settings file holds no folder.
    if (folder == juce::File())
        folder = documentsFolder();

    if (! folder.isDirectory())
        folder.createDirectory(); // a failure shows when the export cannot create its file

    setFolder (folder);
    // Use Default appears only when the folder differs from Documents, comparing full path names.
    useDefaultButton.setVisible (folder.getFullPathName() != documentsFolder().getFullPathName());

    // The list ids follow getSupportedRates' order, so the rate's index plus one is its id.
    const auto rateIndex = ExportRun::getSupportedRates().indexOf (ExportRun::defaultRateFor (sourceSampleRate));
    sampleRateList.setSelectedId (rateIndex + 1, juce::dontSendNotification);
    // Run after the rate is picked, so a rate the current format does not take is replaced by the
    // format's own choice.
    applyRateChoices();

    // The remembered target; one the list does not hold reads as "Off".
    // Bypass exports the untouched source, which no target changes.
    const auto stored = SettingsFile::readExportLoudnessTarget();
    const auto* found = stored.has_value() ? std::find (TargetExport::targetsLufs.begin(), TargetExport::targetsLufs.end(), *stored)
                                           : TargetExport::targetsLufs.end();
    // An id is worked out from the target's position in targetsLufs. For example, a stored value
    // equal to targetsLufs[1] selects id 3.
    loudnessList.setSelectedId (found == TargetExport::targetsLufs.end() ? offId : offId + 1 + (int) (found - TargetExport::targetsLufs.begin()),
                                juce::dontSendNotification);
    // Disabled in Bypass. selectedTarget also returns nullopt when processing is off, so a
    // leftover selection cannot reach the run.
    loudnessList.setEnabled (processingEnabled);
    loudnessCaption.setColour (juce::Label::textColourId, processingEnabled ? juce::Colours::white
                                                                            : juce::Colour::fromString (palette::disabledTextColour));

    // The old error is cleared first; updateTargetFile may then put back an overwrite warning.
    setStatus ({});
    updateTargetFile();
    // Lays the children out against the current size before the overlay is shown.
    resized();
    setVisible (true);
}

void ExportTrack::updateTargetFile()
{
    // getChildFile joins the box's text to the folder as typed, so a name holding a separator can
    // point below the folder.
    targetFile = exportFolder.getChildFile (fileNameBox.getText());

    // An existing file gets a two-line warning only; nothing stops the export from overwriting it.
    if (targetFile.getFullPathName().isNotEmpty() && targetFile.exists())
        setStatus ("Warning: " + fileNameBox.getText() + " already exists\nand will be overwritten");
    else
        setStatus ({});
}

void ExportTrack::chooseExportDirectory()
{
    // While a run or its result is showing, the folder cannot be changed.
    if (face != Face::form)
        return;

    // The chooser is kept as a member because launchAsync returns at once and the chooser must
    // outlive this call. It opens at the folder stored in the settings file.
    folderChooser = std::make_unique<juce::FileChooser> ("Choose export directory...", SettingsFile::readExportDirectory(), "*");

    // SafePointer turns to null if the overlay is deleted while the dialog is open, and the
    // callback then returns.
    juce::Component::SafePointer<ExportTrack> safeThis (this);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [safeThis] (const juce::FileChooser& chooser)
                                {
                                    // A folder picked while a run is going cannot move its target.
                                    if (safeThis == nullptr || safeThis->face != Face::form)
                                        return;

                                    // A cancelled dialog returns an empty File. The target is then
                                    // only refreshed, and the settings are left alone.
                                    const auto chosen = chooser.getResult();

                                    if (chosen != juce::File() && chosen.isDirectory())
                                        safeThis->folderChosen (chosen);
                                    else
                                        safeThis->updateTargetFile();
                                });
}

void ExportTrack::folderChosen (const juce::File& folder)
{
    if (face != Face::form)
        return;

    setFolder (folder);
    // Written at once, so the next openExportForm starts from this folder.
    SettingsFile::writeExportDirectory (folder);
    useDefaultButton.setVisible (folder.getFullPathName() != documentsFolder().getFullPathName());
    updateTargetFile();
}

void ExportTrack::useDefaultExportDirectory()
{
    if (face != Face::form)
        return;

    // Documents is also written to the settings file, so the stored folder and the shown folder
    // agree.
    const auto folder = documentsFolder();

    if (! folder.isDirectory())
        folder.createDirectory();

    SettingsFile::writeExportDirectory (folder);
    setFolder (folder);
    useDefaultButton.setVisible (false);
    updateTargetFile();
}

void ExportTrack::setFolder (const juce::File& folder)
{
    // exportFolder is the folder that updateTargetFile and startExport join the file name to.
    exportFolder = folder;
    folderLine.setText (folder.getFullPathName(), juce::dontSendNotification);
}

void ExportTrack::applyFormatChoice()
{
    const auto format = selectedFormat();
    const bool allows32 = ExportRun::supportsBitDepth (format, 32);
    bitDepthList.setItemEnabled (bitDepth32Id, allows32);

    // If the current selection is 32 bits, it moves to 24 bits and no change is sent, so no
    // handler runs.
    if (! allows32 && bitDepthList.getSelectedId() == bitDepth32Id)
        bitDepthList.setSelectedId (bitDepth24Id, juce::dontSendNotification);

    // A lossy format is encoded from floats: no depth to choose.
    const bool lossy = LossyEncoding::isLossy (format);
    // The rate list as a whole is always enabled; applyRateChoices then enables or disables each
    // rate.
    sampleRateList.setEnabled (true);
    bitDepthList.setEnabled (! lossy);
    sampleRateCaption.setColour (juce::Label::textColourId, juce::Colours::white);
    bitDepthCaption.setColour (juce::Label::textColourId,
                               lossy ? juce::Colour::fromString (palette::captionTextColour) : juce::Colours::white);
    applyRateChoices();

    // Everything from the first dot is replaced. For example, "take.2.wav" switched to AIFF
    // becomes "take" plus the AIFF extension, not "take.2".
    const auto name = fileNameBox.getText();
    const auto dot = name.indexOfChar ('.');
    fileNameBox.setText ((dot < 0 ? name : name.substring (0, dot)) + ExportRun::getExtension (format), juce::dontSendNotification);
    updateTargetFile();
}

void ExportTrack::applyRateChoices()
{
    const auto format = selectedFormat();
    const auto& rates = ExportRun::getSupportedRates();
    const auto allowed = LossyEncoding::getSupportedRates (format);

    // Item id i + 1 stands for rates[i], the same mapping selectedSampleRate reads back.
    for (int i = 0; i < rates.size(); ++i)
        sampleRateList.setItemEnabled (i + 1, allowed.contains (rates[i]));

    // A rate the format does not take gives way to the format's choice for the source.
    if (! allowed.contains (selectedSampleRate()))
        sampleRateList.setSelectedId (rates.indexOf (LossyEncoding::defaultRateFor (format, sourceSampleRate)) + 1,
                                      juce::dontSendNotification);
}

void ExportTrack::offerLoudnessTargets (bool shouldOffer)
{
    // The flag is stored even off the form, and showForm uses it the next time the form appears.
    loudnessTargetsOffered = shouldOffer;

    if (face == Face::form)
        showForm();
}

void ExportTrack::applyLoudnessChoice()
{
    // "Off" gives index -1, which is out of range, so nullopt is written and "Off" is remembered
    // as no target.
    const int index = loudnessList.getSelectedId() - offId - 1;
    SettingsFile::writeExportLoudnessTarget (juce::isPositiveAndBelow (index, (int) TargetExport::targetsLufs.size())
                                                 ? std::optional<int> (TargetExport::targetsLufs[(size_t) index])
                                                 : std::nullopt);
}

std::optional<double> ExportTrack::selectedTarget() const
{
    const int index = loudnessList.getSelectedId() - offId - 1;

    // All three conditions must hold: targets offered, chain processing, and an id that maps into
    // targetsLufs.
    if (! loudnessTargetsOffered || ! processingEnabled || ! juce::isPositiveAndBelow (index, (int) TargetExport::targetsLufs.size()))
        return std::nullopt;

    return (double) TargetExport::targetsLufs[(size_t) index];
}

//==============================================================================
juce::String ExportTrack::extensionOf (const juce::File& file)
{
    // The dot counts only if it comes after the last separator. For example, "/a.b/track" gives an
    // empty string, while "/a/track.wav" gives ".wav".
    const auto path = file.getFullPathName();
    const auto dot = path.lastIndexOfChar ('.');
    return dot > path.lastIndexOfChar (juce::File::getSeparatorChar()) ? path.substring (dot) : juce::String();
}

bool ExportTrack::acceptsExtension (const juce::String& extension, ExportFormat format)
{
    // Three spellings are accepted. For FLAC these are the lowercase form, ".Flac" and ".FLAC";
    // mixed case such as ".fLaC" is refused.
    const auto lower = ExportRun::getExtension (format); // ".wav"
    const auto capitalised = "." + lower.substring (1, 2).toUpperCase() + lower.substring (2);
    return extension == lower || extension == capitalised || extension == lower.toUpperCase();
}

juce::String ExportTrack::extensionMessage (const juce::File& target, ExportFormat format)
{
    // The suggested name keeps the target's stem. For example, "song.mp3" with WAV selected
    // suggests "song.wav".
    return "Error: File extension is incorrect and/or doesn't match export file type.\nDid you mean to use "
           + target.getFileNameWithoutExtension() + ExportRun::getExtension (format) + "?";
}

void ExportTrack::startExport()
{
    // The target is rebuilt here rather than trusted from the last text change, since the folder
    // or the format may have changed since then.
    targetFile = exportFolder.getChildFile (fileNameBox.getText());
    const auto format = selectedFormat();

    // A wrong extension stops the export before any request is built, and the form stays open with
    // the message.
    if (! acceptsExtension (extensionOf (targetFile), format))
    {
        setStatus (extensionMessage (targetFile, format));
        return;
    }

    ExportRequest request;
    request.sourceFile = sourceFile;
    request.targetFile = targetFile;
    request.format = format;
    request.exportSampleRate = selectedSampleRate();
    request.bitDepth = selectedBitDepth();
    request.parameters = parameters;
    request.processingEnabled = processingEnabled;

    // A cancelled run still on its last block is waited for here. A request
    // the run refuses (the source gone, the folder not writable) leaves the
    // form open with the reason.
    if (! targetExport.start (request, selectedTarget()))
    {
        // Uses the run's own message, so the reason the request was refused shows in the status
        // line.
        setStatus ("Error: " + targetExport.getMessage());
        return;
    }

    // The face changes only after start() succeeds, so a refused request leaves the form and its
    // handlers active.
    face = Face::exporting;
    showExporting();
}

void ExportTrack::stopWorker (int timeoutMilliseconds)
{
    // Cancel is asked first, then the wait is bounded. The face is not changed here; a timer tick
    // that later sees the cancelled phase reopens the form.
    targetExport.cancel();
    targetExport.waitUntilFinished (timeoutMilliseconds);
}

//==============================================================================
ExportFormat ExportTrack::selectedFormat() const
{
    // Id 0 (no selection) and id 1 both fall through to WAV.
    switch (formatList.getSelectedId())
    {
        case 2: return ExportFormat::aiff;
        case 3: return ExportFormat::flac;
        case 4: return ExportFormat::mp3;
        case 5: return ExportFormat::ogg;
        case 6: return ExportFormat::opus;
        default: break;
    }

    return ExportFormat::wav;
}

double ExportTrack::selectedSampleRate() const
{
    const auto& rates = ExportRun::getSupportedRates();
    // The clamp maps id 0 (no selection) to the first rate and keeps out-of-range ids inside the
    // array.
    return rates[juce::jlimit (0, rates.size() - 1, sampleRateList.getSelectedId() - 1)];
}

int ExportTrack::selectedBitDepth() const
{
    // For example, id 2 gives bitDepths[1], which is 24; the clamp keeps the index in 0 to 2.
    return bitDepths[juce::jlimit (0, 2, bitDepthList.getSelectedId() - 1)];
}

void ExportTrack::setStatus (const juce::String& text)
{
    statusLine.setText (text, juce::dontSendNotification);
}

void ExportTrack::showForm()
{
    // useDefaultButton is in none of these lists, so its visibility stays as openExportForm or the
    // folder handlers last set it.
    for (auto* hidden : std::initializer_list<juce::Component*> { &headline, &progressLine, &cancelButton, &backButton,
                                                                  &viewFileButton, &secondCloseButton, &useVolumeButton })
        hidden->setVisible (false);

    for (auto* target : std::initializer_list<juce::Component*> { &loudnessCaption, &loudnessList })
        target->setVisible (loudnessTargetsOffered);

    for (auto* shown : std::initializer_list<juce::Component*> {
             &title, &fileNameCaption, &fileNameBox, &folderCaption, &folderLine, &setPathButton, &formatCaption, &formatList,
             &sampleRateCaption, &sampleRateList, &bitDepthCaption, &bitDepthList, &exportButton, &closeButton, &statusLine })
        shown->setVisible (true);
}

void ExportTrack::showExporting()
{
    // Every child is hidden except the headline, the progress line and Cancel.
    for (auto* child : getChildren())
        child->setVisible (child == &headline || child == &progressLine || child == &cancelButton);

    // The headline font is set on each face change, because the complete face uses a larger one.
    headline.setFont (juce::Font (16.0f));
    progressLine.setColour (juce::Label::textColourId, juce::Colours::white);
    // Cleared so the previous run's percentage or path does not show before the first tick.
    progressLine.setText ({}, juce::dontSendNotification);
    showProgress();
}

/** The running phase's headline: the search for a target's volume, then the export. */
void ExportTrack::showProgress()
{
    const auto& target = targetExport.getTarget();
    // The search headline is used only while the phase is searching and a target is set; in every
    // other case the plain export text is shown.
    const bool searching = targetExport.getPhase() == TargetExport::Phase::searching && target.has_value();
    headline.setText (searching ? TargetExport::searchHeadline (*target) : juce::String ("Exporting your mastered track..."),
                      juce::dontSendNotification);
}

void ExportTrack::showComplete()
{
    face = Face::complete;

    const auto& reached = targetExport.getReached();

    // Use Volume is shown only when the run reached a target, matching its click handler's check.
    for (auto* child : getChildren())
        child->setVisible (child == &headline || child == &progressLine || child == &backButton || child == &viewFileButton
                           || child == &secondCloseButton || (child == &useVolumeButton && reached.has_value()));

    headline.setFont (juce::Font (18.0f));
    headline.setText ("Track Export Complete!", juce::dontSendNotification);
    // The italic path line replaces the large percentage font set by timerCallback.
    progressLine.setFont (fonts::arial (17.0f, "Italic"));
    progressLine.setColour (juce::Label::textColourId, juce::Colours::white);
    progressLine.setText (targetFile.getFullPathName(), juce::dontSendNotification);

    // What a target export reached, the true peak in red where it passes the hard limit.
    reachedText = {};

    if (reached.has_value())
    {
        // Three parts of describe's result are used. Only the middle one, the true peak, can turn
        // red.
        const auto parts = TargetExport::describe (*reached);
        const juce::Font font (16.0f);
        const auto white = juce::Colours::white;
        reachedText.append (parts[0] + ", ", font, white);
        // The true peak turns red only when the run reports it above the hard limit.
        reachedText.append (parts[1], font, reached->truePeakAboveLimit ? juce::Colour::fromString (palette::alertColour) : white);
        reachedText.append (", " + parts[2], font, white);
        reachedText.setJustification (juce::Justification::centred);
    }

    // reachedText is drawn in paint, not by a child component, so a repaint is needed for it to
    // appear.
    repaint();
}

juce::String ExportTrack::getReachedText() const
{
    // Outside the complete face this returns empty, even if reachedText still holds text.
    return face == Face::complete ? reachedText.getText() : juce::String();
}

/** The run could not finish: no file was put in place, and the reason takes
    the place of the completion message. */
void ExportTrack::showFailure (const juce::String& message)
{
    face = Face::failed;
    // Cleared so that neither paint nor getReachedText can show an earlier run's result.
    reachedText = {};

    for (auto* child : getChildren())
        child->setVisible (child == &statusLine || child == &backButton || child == &secondCloseButton);

    setStatus ("Error: " + message);
}

void ExportTrack::timerCallback()
{
    // Runs at tickMs; off the exporting face the run is not polled at all.
    if (! isVisible() || face != Face::exporting)
        return;

    // update() is called once per tick and its returned phase picks the face.
    switch (targetExport.update())
    {
        case TargetExport::Phase::complete:
            showComplete();
            break;

        case TargetExport::Phase::failed:
            showFailure (targetExport.getMessage());
            break;

        case TargetExport::Phase::cancelled:
            // Reached when the run is cancelled while this face is still exporting, for example
            // through stopWorker. The Cancel button has already reopened the form and left this
            // face.
            openExportForm();
            break;

        case TargetExport::Phase::searching:
        case TargetExport::Phase::exporting:
        case TargetExport::Phase::idle:
            showProgress();
            progressLine.setFont (juce::Font (25.0f));
            // The progress is rounded and shown as a percentage; for example, 42.6 shows as "43
            // %".
            progressLine.setText (juce::String (juce::roundToInt (targetExport.getProgress())) + " %", juce::dontSendNotification);
            break;
    }
}

//==============================================================================
void ExportTrack::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::fromString (palette::backgroundColour));

    // Drawn in the status line's bounds, which showComplete leaves free by hiding the status line.
    if (face == Face::complete && reachedText.getNumAttributes() > 0)
        reachedText.draw (g, reachedArea().toFloat());
}

/** The complete face's line of what a target export reached: the status line's place. */
juce::Rectangle<int> ExportTrack::reachedArea() const
{
    return statusLine.getBounds();
}

void ExportTrack::resized()
{
    // Every child is placed at a fixed offset from the horizontal centre; heights are fixed, so
    // only the width matters.
    const int cx = getWidth() / 2;

    title.setBounds (cx - 150, 140, 300, 22);
    fileNameCaption.setBounds (cx - 250, 195, 100, 22);
    fileNameBox.setBounds (cx - 140, 195, 310, 22);
    folderCaption.setBounds (cx - 350, 225, 200, 22);
    folderLine.setBounds (cx - 144, 225, 450, 22);
    setPathButton.setBounds (cx - 140, 255, 75, 22);
    useDefaultButton.setBounds (cx - 60, 255, 75, 22);
    formatCaption.setBounds (cx - 250, 300, 100, 22);
    formatList.setBounds (cx - 140, 300, 110, 22);
    sampleRateCaption.setBounds (cx - 250, 330, 100, 22);
    sampleRateList.setBounds (cx - 140, 330, 110, 22);
    bitDepthCaption.setBounds (cx - 50, 330, 100, 22);
    bitDepthList.setBounds (cx + 60, 330, 110, 22);
    // The loudness pair sits on the format row, in the bit depth's columns.
    loudnessCaption.setBounds (cx - 50, 300, 100, 22);
    loudnessList.setBounds (cx + 60, 300, 110, 22);
    exportButton.setBounds (cx - 88, 390, 85, 22);
    closeButton.setBounds (cx + 3, 390, 85, 22);
    // (width - 85) / 2 centres the 85-wide button; Use Volume below uses the same.
    cancelButton.setBounds ((getWidth() - 85) / 2, 360, 85, 22);
    backButton.setBounds (cx - 133, 360, 85, 22);
    viewFileButton.setBounds (cx - 41, 360, 85, 22);
    secondCloseButton.setBounds (cx + 51, 360, 85, 22);
    useVolumeButton.setBounds ((getWidth() - 85) / 2, 390, 85, 22);
    // Sixty pixels tall, enough for the two-line warning and error messages.
    statusLine.setBounds (cx - 300, 430, 600, 60);
    headline.setBounds (cx - 250, 160, 500, 100);
    progressLine.setBounds (cx - 450, 235, 900, 100);
}

} // namespace vellicor
