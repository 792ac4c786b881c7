#include "LoudnessCommands.h"
#include "ConsoleOutput.h"

#include "BatchRunner.h"
#include "CommandLineTool.h"
#include "Interruption.h"
#include "LoudnessPlot.h"
#include "LoudnessTimelineFile.h"
#include "ParameterText.h"
#include "ProgressDisplay.h"
#include "formats/SourceFile.h"
#include "offline/TargetVolumeRun.h"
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
constexpr auto printOut = ConsoleOutput::printOut;

constexpr auto report = ConsoleOutput::report;

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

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

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-0123456789.eE"))
        return false;

    value = trimmed.getDoubleValue();
    return std::isfinite (value);
}

juce::String signedDb (double value, int decimals = 1)
{
    return (value >= 0.0 ? "+" : "") + juce::String (value, decimals);
}

/** Waits for a run, drawing progress and turning Ctrl-C into a cancel. */
void waitForJob (OfflineJob& job)
{
    ProgressDisplay progress;
    bool cancelSent = false;

    while (! job.waitUntilFinished (progress.isEnabled() ? 100 : 50))
    {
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
    return result.failure == ExportResult::Failure::input ? CommandLineTool::inputError : CommandLineTool::outputError;
}

/** Finds the master volume for the sources (and with --ceiling the hard
    limit that keeps it) and puts them into the request's parameters, with
    progress and Ctrl-C; an exit code other than success when it could not
    (the error line printed). */
int findVolumeFor (ExportRequest& request, const juce::Array<juce::File>& sources, const juce::File& workFolder,
                   const juce::StringPairArray& values, MasterVolumeSearchResult& found)
{
    const bool keepCeiling = values.containsKey ("--ceiling");

    if (keepCeiling)
        request.parameters = LoudnessCommands::withCeiling (request.parameters, values["--ceiling"].trim().getDoubleValue());

    TargetVolumeRequest searchRequest;
    searchRequest.exportRequest = request;
    searchRequest.sourceFiles = sources;
    searchRequest.targetLufs = values["--target-lufs"].trim().getDoubleValue();
    searchRequest.workFolder = workFolder;

    if (keepCeiling)
        searchRequest.ceilingDb = request.parameters.hardLimitDb;

    TargetVolumeRun search;

    if (! search.start (searchRequest))
        return report (CommandLineTool::outputError, search.getResult().message);

    waitForJob (search);
    found = search.getResult();

    switch (found.outcome)
    {
        case MasterVolumeSearchResult::Outcome::found:
            request = search.getExportRequest();
            return CommandLineTool::success;

        case MasterVolumeSearchResult::Outcome::unreachable:
            return report (CommandLineTool::targetUnreachable, TargetVolumeRun::unreachableReason (searchRequest, found));

        case MasterVolumeSearchResult::Outcome::cancelled:
            return report (Interruption::getExitCode(), "Export cancelled; nothing was written");

        case MasterVolumeSearchResult::Outcome::inputFailed:
            return report (CommandLineTool::inputError, found.message);

        case MasterVolumeSearchResult::Outcome::outputFailed:
            break;
    }

    return report (CommandLineTool::outputError, found.message);
}

/** The parameters the export used, with the volume found; written beside
    the target first and put in place by the caller after the audio. */
juce::String describeSearch (const MasterVolumeSearchResult& result, double targetLufs)
{
    juce::String text;
    text << "Master volume: " << signedDb (result.masterVolumeDb) << " dB for " << juce::String (targetLufs, 1)
         << " LUFS (reached " << juce::String (result.reachedLufs, 2) << " LUFS";

    text << ", the hard limit at " << juce::String (result.hardLimitDb, 1) << " dB";

    text << ", " << juce::String (result.trials) << (result.trials == 1 ? " try" : " tries") << "; "
         << juce::String (result.renderSeconds, 2) << " s rendering, " << juce::String (result.searchSeconds, 2)
         << " s searching)\n";
    return text;
}

/** Runs one export to the end; success or the exit code of its failure (reported). */
int runExport (const ExportRequest& request, ExportResult& result)
{
    ExportRun exporter;

    if (! exporter.start (request))
    {
        result = exporter.getResult();
        return report (exitCodeFor (result), result.message);
    }

    waitForJob (exporter);
    result = exporter.getResult();

    if (exporter.getState() == OfflineJob::State::cancelled)
        return report (Interruption::getExitCode(), "Export cancelled; " + request.targetFile.getFullPathName() + " was not changed");

    if (exporter.getState() != OfflineJob::State::complete)
        return report (exitCodeFor (result), result.message);

    return CommandLineTool::success;
}

juce::String exportLine (const ExportRequest& request, const ExportResult& result)
{
    juce::String text;
    text << "Exported " << request.targetFile.getFullPathName() << ": " << ExportRun::getFormatName (request.format) << ", "
         << juce::String (request.bitDepth) << " bit, " << juce::String (juce::roundToInt (result.exportSampleRate)) << " Hz, "
         << (result.numChannels == 1 ? "mono" : "stereo") << ", " << juce::String (result.framesWritten) << " frames, "
         << BatchRunner::describeTruePeak (result) << "\n";
    BatchRunner::warnAboutOvers (result, request);
    return text;
}

/** Writes the parameter set to a hidden file beside the target (moved into place later). */
bool prepareParameterFile (const juce::StringPairArray& values, const ParameterSet& parameters,
                           std::unique_ptr<juce::TemporaryFile>& temporary, int& exitCode)
{
    if (! values.containsKey ("--save-params"))
        return true;

    const auto target = fileFromArgument (values["--save-params"]);

    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
    {
        exitCode = report (CommandLineTool::outputError, "Cannot write the parameter file " + target.getFullPathName());
        return false;
    }

    temporary = std::make_unique<juce::TemporaryFile> (target);
    const auto written = ParameterFile::write (temporary->getFile(), parameters);

    if (written.failed())
    {
        exitCode = report (CommandLineTool::outputError, written.getErrorMessage());
        return false;
    }

    return true;
}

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

ParameterSet LoudnessCommands::withCeiling (ParameterSet parameters, double ceilingDb)
{
    parameters.hardLimitDb = ceilingDb;

    if (parameters.limiterMode == limiterOff)
        parameters.limiterMode = limiterHard;
    else if (parameters.limiterMode == limiterSoft)
        parameters.limiterMode = limiterDual;

    return parameters;
}

juce::String LoudnessCommands::checkAnalyzeOptions (const juce::StringPairArray& values, bool album)
{
    double number = 0.0;

    if (values.containsKey ("--timeline") && ! LoudnessTimelineFile::isSupported (fileFromArgument (values["--timeline"])))
        return "--timeline needs a .csv or .json file name";

    if (values.containsKey ("--plot") && ! fileFromArgument (values["--plot"]).hasFileExtension ("png"))
        return "--plot needs a .png file name";

    if (album && (values.containsKey ("--timeline") || values.containsKey ("--plot")))
        return "--timeline and --plot take a single input file, not --album";

    if (values.containsKey ("--target-lufs") && (! parseNumber (values["--target-lufs"], number) || number > 0.0 || number < -70.0))
        return "--target-lufs needs a loudness from -70 to 0 LUFS";

    if (values.containsKey ("--ceiling") && (! parseNumber (values["--ceiling"], number) || number > 6.0 || number < -60.0))
        return "--ceiling needs a level in dBTP";

    return {};
}

juce::String LoudnessCommands::checkExportOptions (const juce::StringPairArray& values, bool album, bool bypass)
{
    double number = 0.0;
    const bool hasTarget = values.containsKey ("--target-lufs");

    if (hasTarget && (! parseNumber (values["--target-lufs"], number) || number > 0.0 || number < -70.0))
        return "--target-lufs needs a loudness from -70 to 0 LUFS";

    if (values.containsKey ("--ceiling") && (! parseNumber (values["--ceiling"], number) || number > 0.0 || number < -2.0))
        return "--ceiling needs a true-peak level from -2 to 0 dBTP (the hard limit's range)";

    if (! hasTarget && (values.containsKey ("--ceiling") || values.containsKey ("--save-params") || album))
        return "--ceiling, --save-params and --album go with --target-lufs";

    if (hasTarget && bypass)
        return "--target-lufs sets the master volume, which --bypass leaves out";

    if (album && ! values.containsKey ("--out-dir"))
        return "--album needs --out-dir DIR";

    // Without --album, --out-dir exports every input on its own settings; one
    // target loudness per file is not offered there.
    if (! album && values.containsKey ("--out-dir") && hasTarget)
        return "--target-lufs with --out-dir goes with --album";

    if (values.containsKey ("--save-params") && values["--save-params"].isEmpty())
        return "--save-params needs a file name";

    return {};
}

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

        if (parseNumber (values["--target-lufs"], number))
            content.targetLufs = number;

        if (parseNumber (values["--ceiling"], number))
            content.overCeilingDb = number;

        // Fonts and their caches live in JUCE singletons that only a proper
        // shutdown releases; the initialiser gives them one (no display is used).
        const juce::ScopedJuceInitialiser_GUI juceForFonts;
        const auto written = LoudnessPlot (content).writePng (fileFromArgument (values["--plot"]));

        if (written.failed())
            return report (CommandLineTool::outputError, written.getErrorMessage());
    }

    return CommandLineTool::success;
}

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

    for (const auto& input : inputs)
    {
        juce::String error;

        if (auto reader = SourceFile::open (fileFromArgument (input), error))
        {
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

    if (oneRate)
    {
        albumMeter.prepare (AnalysisRun::blockSize, albumRate);
        albumHistory.prepare (albumMeter, albumRate, AnalysisRun::blockSize, false);
    }

    GatedLoudness pooledLoudness;
    LoudnessRange pooledRange;
    double albumPeak = LoudnessMeter::silenceLufs;
    juce::String text, fileJson;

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

        waitForJob (analysis);
        const auto result = analysis.getResult();

        if (analysis.getState() == OfflineJob::State::cancelled)
            return report (Interruption::getExitCode(), "Analysis cancelled");

        if (analysis.getState() != OfflineJob::State::complete)
            return report (CommandLineTool::inputError, result.message);

        pooledLoudness.add (result.gatedLoudness);
        pooledRange.add (result.loudnessRange);
        albumPeak = juce::jmax (albumPeak, result.maxTruePeakDb);

        text << request.sourceFile.getFullPathName() << "\n"
             << "  Max True Peak: " << juce::String (result.maxTruePeakDb, 1) << " dBTP\n"
             << "  Integrated Loudness: " << juce::String (result.integratedLufs, 1) << " LUFS\n"
             << "  Loudness Range: " << juce::String (result.loudnessRangeLu, 1) << " LU\n"
             << "  Peak to Loudness Ratio: " << juce::String (result.peakToLoudnessRatioDb, 1) << " dB\n"
             << "  Max Momentary Loudness: " << juce::String (result.maxMomentaryLufs, 1) << " LUFS\n"
             << "  Max Short Term Loudness: " << juce::String (result.maxShortTermLufs, 1) << " LUFS\n";

        fileJson << (fileJson.isEmpty() ? "" : ", ") << "{\"input\": " << jsonString (request.sourceFile.getFullPathName())
                 << ", \"sampleRate\": " << jsonNumber (result.sourceSampleRate)
                 << ", \"lengthInSamples\": " << juce::String (result.sourceLength)
                 << ", \"maxTruePeakDb\": " << jsonNumber (result.maxTruePeakDb)
                 << ", \"integratedLufs\": " << jsonNumber (result.integratedLufs)
                 << ", \"loudnessRangeLu\": " << jsonNumber (result.loudnessRangeLu)
                 << ", \"peakToLoudnessRatioDb\": " << jsonNumber (result.peakToLoudnessRatioDb)
                 << ", \"maxMomentaryLufs\": " << jsonNumber (result.maxMomentaryLufs)
                 << ", \"maxShortTermLufs\": " << jsonNumber (result.maxShortTermLufs) << "}";
    }

    const double albumLufs = oneRate ? albumHistory.getGatedLoudness().getIntegratedLufs() : pooledLoudness.getIntegratedLufs();
    const double albumLra = oneRate ? albumHistory.getLoudnessRange().getRangeLu() : pooledRange.getRangeLu();

    if (json)
    {
        juce::String out;
        out << "{\"bypass\": " << (processingEnabled ? "false" : "true") << ", \"files\": [" << fileJson << "], \"album\": {"
            << "\"integratedLufs\": " << jsonNumber (albumLufs) << ", \"loudnessRangeLu\": " << jsonNumber (albumLra)
            << ", \"maxTruePeakDb\": " << jsonNumber (albumPeak)
            << ", \"peakToLoudnessRatioDb\": " << jsonNumber (albumPeak - albumLufs) << "}}\n";
        printOut (out);
        return CommandLineTool::success;
    }

    text << "Album\n"
         << "  Integrated Loudness: " << juce::String (albumLufs, 1) << " LUFS\n"
         << "  Loudness Range: " << juce::String (albumLra, 1) << " LU\n"
         << "  Max True Peak: " << juce::String (albumPeak, 1) << " dBTP\n"
         << "  Peak to Loudness Ratio: " << juce::String (albumPeak - albumLufs, 1) << " dB\n";
    printOut (text);
    return CommandLineTool::success;
}

int LoudnessCommands::exportToTarget (ExportRequest request, const juce::StringPairArray& values)
{
    const double targetLufs = values["--target-lufs"].trim().getDoubleValue();

    const auto& target = request.targetFile;

    if (! target.getParentDirectory().isDirectory())
        return report (CommandLineTool::outputError, "Output folder does not exist: " + target.getParentDirectory().getFullPathName());

    MasterVolumeSearchResult found;

    if (const int code = findVolumeFor (request, { request.sourceFile }, target.getParentDirectory(), values, found);
        code != CommandLineTool::success)
        return code;

    int exitCode = CommandLineTool::success;
    std::unique_ptr<juce::TemporaryFile> parameterFile;

    if (! prepareParameterFile (values, request.parameters, parameterFile, exitCode))
        return exitCode;

    ExportResult result;

    if (const int code = runExport (request, result); code != CommandLineTool::success)
        return code;

    if (! finishParameterFile (parameterFile, exitCode))
        return exitCode;

    printOut (describeSearch (found, targetLufs) + exportLine (request, result));
    return CommandLineTool::success;
}

int LoudnessCommands::exportAlbum (ExportRequest templateRequest, const juce::StringArray& inputs, const juce::StringPairArray& values)
{
    if (inputs.isEmpty())
        return report (CommandLineTool::usageError, "export --album takes one or more input files");

    const double targetLufs = values["--target-lufs"].trim().getDoubleValue();
    const auto outDir = fileFromArgument (values["--out-dir"]);

    if (! outDir.isDirectory())
        return report (CommandLineTool::outputError, "Output folder does not exist: " + outDir.getFullPathName());

    // Each output is named after its input; two inputs of one name would overwrite each other.
    juce::Array<juce::File> sources, targets;
    std::set<juce::String> names;

    for (const auto& input : inputs)
    {
        const auto source = fileFromArgument (input);
        const auto target = outDir.getChildFile (source.getFileNameWithoutExtension() + ExportRun::getExtension (templateRequest.format));

        if (! names.insert (target.getFileName()).second)
            return report (CommandLineTool::usageError, "Two inputs would both be written to " + target.getFullPathName());

        if (target.getLinkedTarget() == source.getLinkedTarget())
            return report (CommandLineTool::outputError, "Output would replace the input file: " + target.getFullPathName());

        sources.add (source);
        targets.add (target);
    }

    MasterVolumeSearchResult found;

    if (const int code = findVolumeFor (templateRequest, sources, outDir, values, found); code != CommandLineTool::success)
        return code;

    int exitCode = CommandLineTool::success;
    std::unique_ptr<juce::TemporaryFile> parameterFile;

    if (! prepareParameterFile (values, templateRequest.parameters, parameterFile, exitCode))
        return exitCode;

    // Every file is exported under a temporary name first; only when all of
    // them are complete do they take their names, so a failure leaves none.
    std::vector<std::unique_ptr<juce::TemporaryFile>> finished;
    juce::String lines = describeSearch (found, targetLufs);

    for (int i = 0; i < sources.size(); ++i)
    {
        finished.push_back (std::make_unique<juce::TemporaryFile> (targets[i], juce::TemporaryFile::useHiddenFile));

        ExportRequest request = templateRequest;
        request.sourceFile = sources[i];
        request.targetFile = finished.back()->getFile();

        ExportResult result;

        if (const int code = runExport (request, result); code != CommandLineTool::success)
            return code;

        request.targetFile = targets[i];
        lines << exportLine (request, result).trimEnd() << " (" << juce::String (found.fileLufs[(size_t) i], 2) << " LUFS)\n";
    }

    for (auto& file : finished)
        if (! file->overwriteTargetFileWithTemporary())
            return report (CommandLineTool::outputError, "Cannot replace " + file->getTargetFile().getFullPathName());

    if (! finishParameterFile (parameterFile, exitCode))
        return exitCode;

    printOut (lines);
    return CommandLineTool::success;
}

} // namespace vellicor
