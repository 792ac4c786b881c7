// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookandfeel/MainButtonLookAndFeel.h"
#include "lookandfeel/MainComboBoxLookAndFeel.h"
#include "lookandfeel/MainTextEditorLookAndFeel.h"
#include "offline/ExportRun.h"
#include "offline/TargetExport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace vellicor
{

/** Overlay that writes the processed track to a WAV, AIFF or FLAC file on a
    worker thread with its own chain.

    It has four faces: the form (file name, folder, format, sample rate, bit
    depth and, where the owner offers it, a loudness target), the exporting
    face with the progress, the complete face with the written file's path,
    and the failed face with the reason in the red status line. The worker,
    its chain, the resampling and the temporary file belong to the ExportRun;
    with a target, the TargetExport first finds the master volume on a worker
    of its own. This class fills in the request, starts and cancels the runs
    and shows their progress from a 16 ms timer. */
class ExportTrack : public juce::Component,
                    public juce::Timer
{
public:
    enum class Face
    {
        form,
        exporting,
        complete,
        failed
    };

    ExportTrack();
    ~ExportTrack() override;

    /** What the main screen hands over before it opens the form: the loaded
        track, its sample rate, the current values and whether the chain
        processes (false in Bypass). */
    void setSource (const juce::File& file, double sampleRate, const ParameterSet& values, bool processing);

    /** Resets the overlay to its form for the current source and shows it. */
    void openExportForm();

    /** The target from the folder and the file-name box, with the warning
        when a file of that name exists. */
    void updateTargetFile();

    /** Opens the folder chooser; the chosen folder goes to folderChosen(). */
    void chooseExportDirectory();

    /** A folder picked in the chooser: shown, remembered in the settings
        file, then the target is updated. Ignored unless the form is showing,
        so a chooser still open when Export is pressed cannot move the
        target of the run. */
    void folderChosen (const juce::File& folder);

    void useDefaultExportDirectory();

    /** The format list's change: the bit depths it allows (none to choose
        for a lossy format, whose list is disabled), the rates it takes and
        the extension of the name. */
    void applyFormatChoice();

    /** Offers only the rates the chosen format takes; a rate it does not
        take gives way to the format's default for the source. */
    void applyRateChoices();

    /** Shows the loudness target list on the form. Without it (the default)
        the form and every export are as they were before targets existed. */
    void offerLoudnessTargets (bool shouldOffer);

    /** The target list's change: remembered in the settings file. */
    void applyLoudnessChoice();

    /** The chosen target in LUFS; none for "Off", in Bypass or when targets
        are not offered. */
    std::optional<double> selectedTarget() const;

    /** The Export button: checks the extension, then starts the run. */
    void startExport();

    /** Asks a running export to stop and waits for its worker up to the given
        time. A cancelled export removes its temporary file and leaves the target as it was. */
    void stopWorker (int timeoutMilliseconds);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows the progress and, once the run has ended, its outcome; only while visible. */
    void timerCallback() override;

    Face getFace() const noexcept { return face; }

    /** The complete face's line of what a target export reached; empty otherwise. */
    juce::String getReachedText() const;
    const juce::File& getTargetFile() const noexcept { return targetFile; }
    const juce::File& getExportFolder() const noexcept { return exportFolder; }
    ExportRun& getRun() noexcept { return exportRun; }
    const ExportRun& getRun() const noexcept { return exportRun; }

    /** The status line's message for a name whose extension does not fit the format. */
    static juce::String extensionMessage (const juce::File& target, ExportFormat format);

    /** Whether an extension is one of the three accepted spellings of the
        format's: ".wav", ".Wav", ".WAV" and so on. */
    static bool acceptsExtension (const juce::String& extension, ExportFormat format);

    /** The part of a file's path after its last "." when that comes after the
        last separator, the dot included; empty otherwise. */
    static juce::String extensionOf (const juce::File& file);

    /** Shows the written file in the system's file manager; replaceable. */
    std::function<void (const juce::File&)> revealFile;

    /** The Use Volume button of a target export: the master volume it used,
        and its hard limit when the search lowered it. The owner sets them as
        the knobs would. */
    std::function<void (double masterVolumeDb, std::optional<double> hardLimitDb)> useVolume;

    TargetExport& getTargetExport() noexcept { return targetExport; }

    static constexpr int tickMs = 16;

private:
    ExportFormat selectedFormat() const;
    double selectedSampleRate() const;
    int selectedBitDepth() const;
    void setFolder (const juce::File& folder);
    void showForm();
    void showExporting();
    void showComplete();
    void showFailure (const juce::String& message);
    void setStatus (const juce::String& text);
    void showProgress();
    juce::Rectangle<int> reachedArea() const;

    ExportRun exportRun;
    TargetExport targetExport { exportRun };
    bool loudnessTargetsOffered = false;
    juce::AttributedString reachedText; // drawn on the complete face of a target export

    juce::File sourceFile;
    juce::File targetFile;
    juce::File exportFolder;
    double sourceSampleRate = 44100.0;
    ParameterSet parameters;
    bool processingEnabled = true;
    Face face = Face::form;

    std::unique_ptr<juce::FileChooser> folderChooser;

    MainButtonLookAndFeel mainButtonLookAndFeel;
    MainComboBoxLookAndFeel comboBoxLookAndFeel;
    MainTextEditorLookAndFeel textEditorLookAndFeel;

    juce::Label title { {}, "Export Track" };
    juce::Label fileNameCaption { {}, "Filename" };
    juce::TextEditor fileNameBox;
    juce::Label folderCaption { {}, "Export Path" };
    juce::Label folderLine;
    juce::TextButton setPathButton { "Set path..." };
    juce::TextButton useDefaultButton { "Use Default" };
    juce::Label formatCaption { {}, "Format" };
    juce::ComboBox formatList;
    juce::Label sampleRateCaption { {}, "Sample Rate" };
    juce::ComboBox sampleRateList;
    juce::Label bitDepthCaption { {}, "Bit Depth" };
    juce::ComboBox bitDepthList;
    juce::Label loudnessCaption { {}, "Loudness" };
    juce::ComboBox loudnessList;
    juce::TextButton exportButton { "Export" };
    juce::TextButton closeButton { "Close" };
    juce::TextButton cancelButton { "Cancel" };
    juce::TextButton backButton { "Back" };
    juce::TextButton viewFileButton { "View File" };
    juce::TextButton secondCloseButton { "Close" };
    juce::TextButton useVolumeButton { "Use Volume" };
    juce::Label statusLine;
    juce::Label headline;
    juce::Label progressLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTrack)
};

} // namespace vellicor
