// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessCommands.h"
#include "AnalysisReport.h"
#include "ConsoleOutput.h"

#include "BatchRunner.h"
#include "CommandLineTool.h"
#include "Interruption.h"
#include "LoudnessPlot.h"
#include "LoudnessTimelineFile.h"
#include "ParameterText.h"
#include "ProgressDisplay.h"
#include "TargetVolume.h"
#include "formats/OutputTarget.h"
#include "formats/SourceFile.h"
#include "offline/MasterVolumeSearch.h"
#include "offline/RunClock.h"
#include "params/ParameterFile.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <set>

namespace vellicor
{

namespace
{
// Short names for the shared console writers, so every result and error here goes through
// ConsoleOutput's formats.
constexpr auto printOut = ConsoleOutput::printOut;

constexpr auto report = ConsoleOutput::report;

// Relative paths resolve against the current working directory; getChildFile returns an absolute
// path as it is.
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Non-finite figures print as JSON null, since JSON has no NaN or infinity.
juce::String jsonNumber (double value)
{
    return std::isfinite (value) ? ParameterText::formatNumber (value) : juce::String ("null");
}

juce::String jsonString (const juce::String& text)
{
    return juce::JSON::toString (juce::var (text));
}

/** A finite number, the whole text. */
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();

    // Only signs, digits, a point and exponent letters may appear, so "-14 LUFS" or "abc" is
    // refused instead of being read by getDoubleValue as -14 or 0.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-0123456789.eE"))
        return false;

    value = trimmed.getDoubleValue();
    // Overflowing text such as "1e999" reads as infinity and is refused here.
    return std::isfinite (value);
}

/** Waits for a run, drawing progress and turning Ctrl-C into a cancel. */
void waitForJob (OfflineJob& job)
{
    ProgressDisplay progress;
    bool cancelSent = false;

    // Polls in slices, 100 ms while progress is drawn and 50 ms otherwise, so a recorded signal is
    // noticed within one slice.
    while (! job.waitUntilFinished (progress.isEnabled() ? 100 : 50))
    {
        // The cancel is sent once; later slices only wait for the job to wind down and remove what
        // it started.
        if (Interruption::isRequested() && ! cancelSent)
        {
            job.cancel();
            cancelSent = true;
        }

        progress.update (job.getProgress(), 0.0);
    }

    progress.finish();
}

int exitCodeFor (const ExportResult& result)
{
    // Only a failure marked as input maps to inputError; any other failure kind counts as an
    // output error.
    return result.failure == ExportResult::Failure::input ? CommandLineTool::inputError : CommandLineTool::outputError;
}

/** Runs the search with progress and Ctrl-C, then puts the volume found
    into the request's parameters; an exit code other than success when it
    did not find the volume (the error line printed). */
int findVolumeFor (ExportRequest& request, const juce::Array<juce::File>& sources, const juce::File& workFolder,
                   const TargetVolume::Target& target, MasterVolumeSearchResult& found)
{
    // The search is built from the request's settings, every source it must measure (one file, or
    // all of an album's) and the given folder.
    const auto searchRequest = TargetVolume::prepare (request, sources, workFolder, target);
    ProgressDisplay progress;
    MasterVolumeSearch search;
    // The search stops early once a signal has been recorded and reports percentages to the
    // progress line as it goes.
    found = search.run (
        searchRequest, [] { return Interruption::isRequested(); },
        [&progress] (double percent) { progress.update (percent, 0.0); });
    progress.finish();

    // On failure the description becomes the error line and the request keeps its parameters
    // unchanged.
    if (const int code = TargetVolume::exitCodeFor (found); code != CommandLineTool::success)
        return report (code, TargetVolume::describeFailure (searchRequest, found));

    // Only after a successful search does the volume enter the request's parameters, so a
    // parameter file or export made afterwards carries it.
    TargetVolume::apply (request, found);
    return CommandLineTool::success;
}

/** Runs one export to the end; success or the exit code of its failure (reported). */
int runExport (const ExportRequest& request, ExportResult& result)
{
    ExportRun exporter;

    // When start refuses, the result still carries the failure kind and message, which choose the
    // exit code and the error line.
    if (! exporter.start (request))
    {
        result = exporter.getResult();
        return report (exitCodeFor (result), result.message);
    }

    // A notice about the source is printed as a warning; the export goes on.
    if (const auto notice = exporter.getResult().sourceNotice; notice.isNotEmpty())
        ConsoleOutput::warn (notice);

    waitForJob (exporter);
    result = exporter.getResult();

    // Cancellation is tested before completion: a signal exits with 128 plus its number, 130 for
    // Ctrl-C.
    if (exporter.getState() == OfflineJob::State::cancelled)
        return report (Interruption::getExitCode(), "Export cancelled; " + request.targetFile.getFullPathName() + " was not changed");

    // Any end state other than complete or cancelled is reported as a failure of the kind the
    // result names.
    if (exporter.getState() != OfflineJob::State::complete)
        return report (exitCodeFor (result), result.message);

    return CommandLineTool::success;
}

juce::String exportLine (const ExportRequest& request, const ExportResult& result)
{
    juce::String text;
    // The rate is rounded to whole hertz, so 44100.0 prints as 44100 Hz; any channel count other
    // than one is printed as stereo.
    text << "Exported " << request.targetFile.getFullPathName() << ": " << BatchRunner::describeCoding (result, request) << ", "
         << juce::String (juce::roundToInt (result.exportSampleRate)) << " Hz, " << (result.numChannels == 1 ? "mono" : "stereo")
         << ", " << juce::String (result.framesWritten) << " frames, " << BatchRunner::describeTruePeak (result) << "\n";
    // Warnings about the written file go to stderr now, before the caller prints the returned line
    // on stdout.
    BatchRunner::warnAboutWrittenFile (result, request);
    return text;
}

/** The JSON line of a file exported to a target, with the search's figures. */
juce::String jsonLine (const ExportRequest& request, const ExportResult& result, const MasterVolumeSearchResult& found,
                       const TargetVolume::Target& target)
{
    BatchRunner::warnAboutWrittenFile (result, request);
    // The search's target members are passed in so they join the export's own JSON members in one
    // object.
    return BatchRunner::describeExport (result, request, true, TargetVolume::toJsonMembers (found, target));
}

/** Writes the parameter set to a hidden file beside the target (moved into place later). */
bool prepareParameterFile (const juce::StringPairArray& values, const ParameterSet& parameters,
                           std::unique_ptr<juce::TemporaryFile>& temporary, int& exitCode)
{
    // Without --save-params nothing is prepared and temporary stays null, which
    // finishParameterFile treats as nothing to move.
    if (! values.containsKey ("--save-params"))
        return true;

    const auto target = fileFromArgument (values["--save-params"]);

    // Refused when the name is a folder or its parent folder does not exist, before a temporary
    // file is made beside it.
    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
    {
        exitCode = report (CommandLineTool::outputError, "Cannot write the parameter file " + target.getFullPathName());
        return false;
    }

    // The temporary file sits beside the target, so overwriteTargetFileWithTemporary can later put
    // it in place; the parameters written here already hold any volume a search found.
    temporary = std::make_unique<juce::TemporaryFile> (target);
    const auto written = ParameterFile::write (temporary->getFile(), parameters);

    if (written.failed())
    {
        exitCode = report (CommandLineTool::outputError, written.getErrorMessage());
        return false;
    }

    return true;
}

// Called only after the export succeeded, so a failed export returns before this and an existing
// parameter file is not replaced.
bool finishParameterFile (std::unique_ptr<juce::TemporaryFile>& temporary, int& exitCode)
{
    if (temporary == nullptr)
        return true;

    if (temporary->overwriteTargetFileWithTemporary())
        return true;

    exitCode = report (CommandLineTool::outputError, "Cannot replace " + temporary->getTargetFile().getFullPathName());
    return false;
}
} // namespace

// Checks analyze options before any file is read and returns the first problem's message, or an
// empty string when all pass; with several faults only the first in this order is named.
juce::String LoudnessCommands::checkAnalyzeOptions (const juce::StringPairArray& values, bool album)
{
    double number = 0.0;

    if (values.containsKey ("--timeline") && ! LoudnessTimelineFile::isSupported (fileFromArgument (values["--timeline"])))
        return "--timeline needs a .csv or .json file name";

    if (values.containsKey ("--plot") && ! fileFromArgument (values["--plot"]).hasFileExtension ("png"))
        return "--plot needs a .png file name";

    int width = 0, height = 0;

    // --plot-size alone is refused, since only a plot uses it.
    if (values.containsKey ("--plot-size") && ! values.containsKey ("--plot"))
        return "--plot-size goes with --plot";

    // parseSize rejects text that is not WIDTHxHEIGHT and sizes outside the limits named in the
    // message.
    if (values.containsKey ("--plot-size") && ! LoudnessPlot::parseSize (values["--plot-size"], width, height))
        return "--plot-size needs WIDTHxHEIGHT in pixels, at least " + juce::String (LoudnessPlot::minimumWidth) + "x" +
               juce::String (LoudnessPlot::minimumHeight) + " and at most " + juce::String (LoudnessPlot::maximumSide) + " each";

    if (album && (values.containsKey ("--timeline") || values.containsKey ("--plot")))
        return "--timeline and --plot take a single input file, not --album";

    // The range is inclusive: -70 and 0 pass, while -70.1 and 0.5 fail.
    if (values.containsKey ("--target-lufs") && (! parseNumber (values["--target-lufs"], number) || number > 0.0 || number < -70.0))
        return "--target-lufs needs a loudness from -70 to 0 LUFS";

    // For analyze the ceiling is only checked to lie from -60 to +6 dBTP; it marks the plot's
    // over-ceiling level, while export takes the hard limit's narrower range.
    if (values.containsKey ("--ceiling") && (! parseNumber (values["--ceiling"], number) || number > 6.0 || number < -60.0))
        return "--ceiling needs a level in dBTP";

    return {};
}

// Checks export options with the same first-fault rule; bypass means processing is left out, which
// rules out a target loudness.
juce::String LoudnessCommands::checkExportOptions (const juce::StringPairArray& values, bool album, bool bypass)
{
    double number = 0.0;
    const bool hasTarget = values.containsKey ("--target-lufs");

    if (hasTarget && (! parseNumber (values["--target-lufs"], number) || number > 0.0 || number < -70.0))
        return "--target-lufs needs a loudness from -70 to 0 LUFS";

    if (values.containsKey ("--ceiling") && (! parseNumber (values["--ceiling"], number) || number > 0.0 || number < -2.0))
        return "--ceiling needs a true-peak level from -2 to 0 dBTP (the hard limit's range)";

    // --ceiling and --album have meaning only with a target loudness, so either one alone is
    // refused.
    if (! hasTarget && (values.containsKey ("--ceiling") || album))
        return "--ceiling and --album go with --target-lufs";

    if (values.containsKey ("--album-anchor") && ! album)
        return "--album-anchor goes with --album";

    // The anchor is trimmed before the comparison, so " loudest " is accepted.
    if (values.containsKey ("--album-anchor") && values["--album-anchor"].trim() != "loudest" &&
        values["--album-anchor"].trim() != "whole")
        return "--album-anchor takes loudest or whole";

    if (hasTarget && bypass)
        return "--target-lufs sets the master volume, which --bypass leaves out";

    // Album outputs are named after their inputs inside one folder, so the folder must be given.
    if (album && ! values.containsKey ("--out-dir"))
        return "--album needs --out-dir DIR";

    // Without --album, a target with --out-dir brings every file to it on
    // its own: one parameter file cannot hold every file's volume.
    if (! album && values.containsKey ("--out-dir") && hasTarget && values.containsKey ("--save-params"))
        return "--save-params with --target-lufs and --out-dir goes with --album (each file has a volume of its own)";

    // An empty name is refused here; a name that is a folder is refused later, in
    // prepareParameterFile.
    if (values.containsKey ("--save-params") && values["--save-params"].isEmpty())
        return "--save-params needs a file name";

    return {};
}

// Writes the optional timeline and then the plot; the first failure returns outputError, so a
// failed timeline means no plot is attempted.
int LoudnessCommands::writeAnalysisOutputs (const AnalysisResult& result, const juce::File& source, const juce::StringPairArray& values)
{
    if (values.containsKey ("--timeline"))
    {
        const auto written = LoudnessTimelineFile::write (fileFromArgument (values["--timeline"]), result.timeline, result.stepSeconds);

        if (written.failed())
            return report (CommandLineTool::outputError, written.getErrorMessage());
    }

    if (values.containsKey ("--plot"))
    {
        LoudnessPlot::Content content;
        content.steps = result.timeline;
        content.stepSeconds = result.stepSeconds;
        content.integratedLufs = result.integratedLufs;
        content.title = source.getFileName();
        double number = 0.0;

        // A missing option reads as empty text, which parseNumber refuses, so the target and
        // ceiling lines are drawn only when those options were given.
        if (parseNumber (values["--target-lufs"], number))
            content.targetLufs = number;

        if (parseNumber (values["--ceiling"], number))
            content.overCeilingDb = number;

        // Fonts and their caches live in JUCE singletons that only a proper
        // shutdown releases; the initialiser gives them one (no display is used).
        const juce::ScopedJuceInitialiser_GUI juceForFonts;
        // The defaults stand unless --plot-size is given; that text was checked earlier, so
        // parseSize's result is not tested again here.
        int width = LoudnessPlot::defaultWidth, height = LoudnessPlot::defaultHeight;

        if (values.containsKey ("--plot-size"))
            LoudnessPlot::parseSize (values["--plot-size"], width, height);

        const auto written = LoudnessPlot (content, width, height).writePng (fileFromArgument (values["--plot"]));

        if (written.failed())
            return report (CommandLineTool::outputError, written.getErrorMessage());
    }

    return CommandLineTool::success;
}

// Analyzes several files as one album, prints each file's report and then the album's figures, as
// text or as one JSON object.
int LoudnessCommands::analyzeAlbum (const juce::StringArray& inputs, const ParameterSet& parameters, bool processingEnabled, bool json)
{
    if (inputs.isEmpty())
        return report (CommandLineTool::usageError, "analyze --album takes one or more input files");

    // The album is measured as one stream: a meter of its own hears every
    // file's blocks in a row. Files at different rates cannot share a meter;
    // their measurements are pooled instead (the same gating, without the
    // windows that would span two files).
    bool oneRate = true;
    double albumRate = 0.0;

    // The first pass only opens each file to compare rates; any file that cannot be opened stops
    // the command before analysis starts.
    for (const auto& input : inputs)
    {
        juce::String error;

        if (auto reader = SourceFile::open (fileFromArgument (input), error))
        {
            // A rate of 0 means no file has been seen yet; rates of 44100, 44100 and 48000 leave
            // oneRate false.
            oneRate = oneRate && (albumRate == 0.0 || reader->sampleRate == albumRate);
            albumRate = reader->sampleRate;
        }
        else
        {
            return report (CommandLineTool::inputError, error);
        }
    }

    LoudnessMeter albumMeter;
    LoudnessHistory albumHistory;

    // With one shared rate the album meter and history are prepared once and then fed every file's
    // blocks in input order.
    if (oneRate)
    {
        albumMeter.prepare (AnalysisRun::blockSize, albumRate);
        albumHistory.prepare (albumMeter, albumRate, AnalysisRun::blockSize, false);
    }

    GatedLoudness pooledLoudness;
    LoudnessRange pooledRange;
    double albumPeak = LoudnessMeter::silenceLufs;
    juce::String text, fileJson;
    juce::String loudest; // the loudest track, on which export --album-anchor loudest sets the volume
    double loudestLufs = LoudnessMeter::silenceLufs;

    for (const auto& input : inputs)
    {
        AnalysisRequest request;
        request.sourceFile = fileFromArgument (input);
        request.parameters = parameters;
        request.processingEnabled = processingEnabled;

        if (oneRate)
            request.onMeasuredBlock = [&] (const juce::AudioSourceChannelInfo& block) { albumHistory.process (albumMeter, block); };

        AnalysisRun analysis;

        if (! analysis.start (request))
            return report (CommandLineTool::inputError, analysis.getResult().message);

        if (const auto notice = analysis.getResult().sourceNotice; notice.isNotEmpty())
            ConsoleOutput::warn (notice);

        waitForJob (analysis);
        const auto result = analysis.getResult();

        // A cancel by signal exits with 128 plus the signal's number.
        if (analysis.getState() == OfflineJob::State::cancelled)
            return report (Interruption::getExitCode(), "Analysis cancelled");

        if (analysis.getState() != OfflineJob::State::complete)
            return report (CommandLineTool::inputError, result.message);

        // Pooled figures are gathered in every case but are used only when the rates differ.
        pooledLoudness.add (result.gatedLoudness);
        pooledRange.add (result.loudnessRange);
        // The album's true peak is the highest peak of any file.
        albumPeak = juce::jmax (albumPeak, result.maxTruePeakDb);

        text << request.sourceFile.getFullPathName() << "\n" << AnalysisReport::toText (result, "  ");
        // Entries are joined by commas, the first one without.
        fileJson << (fileJson.isEmpty() ? "" : ", ") << "{\"input\": " << jsonString (request.sourceFile.getFullPathName())
                 << ", \"sampleRate\": " << jsonNumber (result.sourceSampleRate)
                 << ", \"lengthInSamples\": " << juce::String (result.sourceLength) << ", "
                 << AnalysisReport::toJsonMembers (result) << "}";

        // Only a file with a measurable integrated loudness can be the loudest; the comparison is
        // strict, so on a tie the earlier file stays.
        if (AnalysisReport::hasIntegratedLoudness (result) && (loudest.isEmpty() || result.integratedLufs > loudestLufs))
        {
            loudest = request.sourceFile.getFullPathName();
            loudestLufs = result.integratedLufs;
        }
    }

    const double albumLufs = oneRate ? albumHistory.getGatedLoudness().getIntegratedLufs() : pooledLoudness.getIntegratedLufs();
    const double albumLra = oneRate ? albumHistory.getLoudnessRange().getRangeLu() : pooledRange.getRangeLu();

    if (json)
    {
        juce::String out;
        // The peak-to-loudness ratio is the peak minus the integrated loudness: -1.0 dBTP and
        // -14.0 LUFS give 13.0 dB, and a non-finite result prints as null.
        out << "{\"bypass\": " << (processingEnabled ? "false" : "true") << ", \"files\": [" << fileJson << "], \"album\": {"
            << "\"integratedLufs\": " << jsonNumber (albumLufs) << ", \"loudnessRangeLu\": " << jsonNumber (albumLra)
            << ", \"maxTruePeakDb\": " << jsonNumber (albumPeak)
            << ", \"peakToLoudnessRatioDb\": " << jsonNumber (albumPeak - albumLufs) << ", \"loudestTrack\": "
            << (loudest.isEmpty()
                    ? juce::String ("null")
                    : "{\"input\": " + jsonString (loudest) + ", \"integratedLufs\": " + jsonNumber (loudestLufs) + "}")
            << "}}\n";
        printOut (out);
        return CommandLineTool::success;
    }

    // The text report rounds every album figure to one decimal.
    text << "Album\n"
         << "  Integrated Loudness: " << juce::String (albumLufs, 1) << " LUFS\n"
         << "  Loudest Track: "
         << (loudest.isEmpty() ? juce::String ("none long enough to measure")
                               : juce::String (loudestLufs, 1) + " LUFS, " + juce::File (loudest).getFileName())
         << "\n"
         << "  Loudness Range: " << juce::String (albumLra, 1) << " LU\n"
         << "  Max True Peak: " << juce::String (albumPeak, 1) << " dBTP\n"
         << "  Peak to Loudness Ratio: " << juce::String (albumPeak - albumLufs, 1) << " dB\n";
    printOut (text);
    return CommandLineTool::success;
}

// Exports one file at a target loudness: search for the master volume, write any parameter file
// under a temporary name, export, move the parameter file into place, then print. The request is
// taken by value because the search writes the volume into it.
int LoudnessCommands::exportToTarget (ExportRequest request, const juce::StringPairArray& values, bool json)
{
    const auto target = TargetVolume::fromOptions (values);

    const auto folder = request.targetFile.getParentDirectory();

    if (! folder.isDirectory())
        return report (CommandLineTool::outputError, "Output folder does not exist: " + folder.getFullPathName());

    // Refused before the search, which takes as long again as the export.
    if (OutputTarget::isSameFile (request.targetFile, request.sourceFile))
        return report (CommandLineTool::outputError, "Output would replace the input file: " + request.targetFile.getFullPathName());

    MasterVolumeSearchResult found;

    // The single source is the only file the search measures.
    if (const int code = findVolumeFor (request, { request.sourceFile }, folder, target, found); code != CommandLineTool::success)
        return code;

    int exitCode = CommandLineTool::success;
    std::unique_ptr<juce::TemporaryFile> parameterFile;

    // The parameter file is prepared after the search, so it holds the volume found.
    if (! prepareParameterFile (values, request.parameters, parameterFile, exitCode))
        return exitCode;

    ExportResult result;

    if (const int code = runExport (request, result); code != CommandLineTool::success)
        return code;

    if (! finishParameterFile (parameterFile, exitCode))
        return exitCode;

    // As text, the search's description comes first and the export line follows it.
    printOut (json ? jsonLine (request, result, found, target) : TargetVolume::describe (found, target) + exportLine (request, result));
    return CommandLineTool::success;
}

// Exports an album at one master volume found from all its files, writes each output under a
// hidden temporary name and renames them all only once every export is complete.
int LoudnessCommands::exportAlbum (ExportRequest templateRequest, const juce::StringArray& inputs,
                                   const juce::StringPairArray& values, bool json)
{
    if (inputs.isEmpty())
        return report (CommandLineTool::usageError, "export --album takes one or more input files");

    const auto target = TargetVolume::fromOptions (values);
    const auto outDir = fileFromArgument (values["--out-dir"]);

    if (! outDir.isDirectory())
        return report (CommandLineTool::outputError, "Output folder does not exist: " + outDir.getFullPathName());

    // Each output is named after its input; two inputs of one name would overwrite each other.
    juce::Array<juce::File> sources, targets;
    std::set<juce::String> names;

    for (const auto& input : inputs)
    {
        const auto source = fileFromArgument (input);
        // An output's name is its input's name without extension plus the format's extension, so
        // x/song.wav and y/song.flac would both map to song with that extension.
        const auto target = outDir.getChildFile (source.getFileNameWithoutExtension() + ExportRun::getExtension (templateRequest.format));

        // insert reports false when the name is already in the set, which marks the second input
        // of that name.
        if (! names.insert (target.getFileName()).second)
            return report (CommandLineTool::usageError, "Two inputs would both be written to " + target.getFullPathName());

        sources.add (source);
        targets.add (target);
    }

    // Each output against every input: the album is measured from all of them.
    for (const auto& target : targets)
        for (const auto& source : sources)
            if (OutputTarget::isSameFile (target, source))
                return report (CommandLineTool::outputError, "Output would replace the input file: " + target.getFullPathName());

    MasterVolumeSearchResult found;

    // The search measures every source; the volume found goes into templateRequest and is shared
    // by every file.
    if (const int code = findVolumeFor (templateRequest, sources, outDir, target, found); code != CommandLineTool::success)
        return code;

    int exitCode = CommandLineTool::success;
    std::unique_ptr<juce::TemporaryFile> parameterFile;

    if (! prepareParameterFile (values, templateRequest.parameters, parameterFile, exitCode))
        return exitCode;

    // Every file is exported under a temporary name first; only when all of
    // them are complete do they take their names, so a failure leaves none.
    std::vector<std::unique_ptr<juce::TemporaryFile>> finished;
    // results is indexed like sources, so result i always belongs to input i.
    std::vector<ExportResult> results ((size_t) sources.size());
    juce::String lines = json ? juce::String() : TargetVolume::describe (found, target);

    // Exports file i into its hidden temporary file with the given encoder trim; a repeated call
    // writes the same temporary and replaces result i.
    auto exportFile = [&] (int i, double encoderTrimDb)
    {
        ExportRequest request = templateRequest;
        request.sourceFile = sources[i];
        request.targetFile = finished[(size_t) i]->getFile();
        request.title = targets[i].getFileNameWithoutExtension();
        request.encoderTrimDb = encoderTrimDb;
        return runExport (request, results[(size_t) i]);
    };

    for (int i = 0; i < sources.size(); ++i)
    {
        // The temporary must be pushed before exportFile, which reads finished at index i.
        finished.push_back (std::make_unique<juce::TemporaryFile> (targets[i], juce::TemporaryFile::useHiddenFile));

        // Any failure returns at once, before any output has taken its final name.
        if (const int code = exportFile (i, 0.0); code != CommandLineTool::success)
            return code;
    }

    // The tracks keep their loudness relative to each other: a trim the
    // encoder check needed for one file is taken by all of them, the largest.
    for (int round = 0; round < 2; ++round)
    {
        // The trim starts at 0, so negative trims never lower it.
        double albumTrim = 0.0;

        for (const auto& result : results)
            albumTrim = juce::jmax (albumTrim, result.encoderTrimDb);

        // Only files whose encoder was checked and whose trim is below the album's are exported
        // again: trims of 0.0, 0.5 and 0.0 re-export the first and third files at 0.5. A second
        // round picks up any trim that a re-export itself raised.
        for (int i = 0; i < sources.size(); ++i)
            if (results[(size_t) i].encoderChecked && results[(size_t) i].encoderTrimDb < albumTrim)
                if (const int code = exportFile (i, albumTrim); code != CommandLineTool::success)
                    return code;
    }

    for (int i = 0; i < sources.size(); ++i)
    {
        auto request = templateRequest;
        // Report lines name the final targets, not the temporary files the exports wrote.
        request.targetFile = targets[i];
        const auto& result = results[(size_t) i];

        if (json)
            lines << jsonLine (request, result, found, target);
        else
            lines << exportLine (request, result).trimEnd() << " (" << juce::String (found.fileLufs[(size_t) i], 2) << " LUFS)\n";
    }

    // Renaming starts only after every export and every report line is complete.
    for (auto& file : finished)
        if (! file->overwriteTargetFileWithTemporary())
            return report (CommandLineTool::outputError, "Cannot replace " + file->getTargetFile().getFullPathName());

    if (! finishParameterFile (parameterFile, exitCode))
        return exitCode;

    // The report is printed only after every output and the parameter file are in place.
    printOut (lines);
    return CommandLineTool::success;
}

} // namespace vellicor
