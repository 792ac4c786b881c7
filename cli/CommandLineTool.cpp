// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineTool.h"
#include "ConsoleOutput.h"

#include "BatchRunner.h"
#include "CommandLineHelp.h"
#include "Interruption.h"
#include "LoudnessCommands.h"
#include "ParameterChanges.h"
#include "ParameterOptions.h"
#include "ParameterText.h"
#include "ProgressDisplay.h"
#include "TargetVolume.h"
#include "formats/OutputTarget.h"
#include "common/VersionNotice.h"
#include "offline/AnalysisRun.h"
#include "offline/ExportRun.h"
#include "offline/LossyEncoding.h"
#include "offline/RunClock.h"
#include "params/ParameterFile.h"

#include <cmath>
#include <cstdio>

namespace vellicor
{

namespace
{
// These local aliases let the command functions below call ConsoleOutput's printers without the
// class prefix.
constexpr auto printOut = ConsoleOutput::printOut;

// report takes an exit code and a message and hands the code back, so each refusal below is a
// single return statement.
constexpr auto report = ConsoleOutput::report;

/** The options and positional arguments of one command. */
struct ParsedArguments
{
    // Every argument that is not an option, in the order given: a bare "-" and anything after "--"
    // land here too.
    juce::StringArray positionals;
    // An option given twice keeps its last value, since set replaces the earlier entry.
    juce::StringPairArray values;
    // Flags are stored as typed; a repeated flag is added again, and has() only asks whether it is
    // present.
    juce::StringArray flags;
    // takeSetOptions fills these before parseArguments runs, so the parser never sees a --set.
    juce::StringArray changes; // --set name=value, in order
    // Set by --help or -h anywhere among the options; the command prints its help only if the
    // whole line parsed.
    bool help = false;

    bool has (const juce::String& flag) const { return flags.contains (flag); }
    bool hasValue (const juce::String& option) const { return values.containsKey (option); }
    // An absent option reads as an empty string here, so hasValue is what tells "--x=" apart from
    // no --x at all.
    juce::String value (const juce::String& option) const { return values[option]; }
};

// arguments[0] is the command name: it is skipped by the loop and only named in error messages.
// For example, "export in.wav --format mp3 out.mp3" gives positionals in.wav and out.mp3 and
// values {--format: mp3}. Parsing stops at the first error, with error set and false returned.
bool parseArguments (const juce::StringArray& arguments, const juce::StringArray& valueOptions,
                     const juce::StringArray& flagOptions, ParsedArguments& parsed, juce::String& error)
{
    // After "--", names that begin with "-" are taken as files.
    bool optionsEnded = false;

    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // An argument such as "-3" starts with "-", so it is read as an option and refused unless
        // it comes after "--".
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            parsed.positionals.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // Parsing goes on after --help, so a later unknown option still fails the whole line.
        if (argument == "--help" || argument == "-h")
        {
            parsed.help = true;
            continue;
        }

        // Without an "=" this is the whole argument, so both "--format=mp3" and "--format mp3"
        // yield the name "--format".
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);

        if (valueOptions.contains (name))
        {
            if (argument.containsChar ('='))
            {
                // "--format=" stores an empty value; callers that need a name check isEmpty
                // themselves.
                parsed.values.set (name, argument.fromFirstOccurrenceOf ("=", false, false));
            }
            else if (i + 1 < arguments.size())
            {
                // The next argument is taken as the value whatever it looks like: "--params
                // --json" makes "--json" the parameter file.
                parsed.values.set (name, arguments[++i]);
            }
            else
            {
                error = name + " needs a value";
                return false;
            }
        }
        else if (flagOptions.contains (argument))
        {
            parsed.flags.add (argument);
        }
        else
        {
            error = "Unknown option " + argument + " for " + arguments[0];
            return false;
        }
    }

    return true;
}

/** Waits for a run, drawing progress and turning Ctrl-C into a cancel. */
void waitForJob (OfflineJob& job, double audioSeconds)
{
    ProgressDisplay progress;
    const RunClock clock;
    bool cancelSent = false;

    while (! job.waitUntilFinished (progress.isEnabled() ? 100 : 50))
    {
        // The cancel is sent once; the loop keeps waiting so the job can end as cancelled instead
        // of being left running.
        if (Interruption::isRequested() && ! cancelSent)
        {
            job.cancel();
            cancelSent = true;
        }

        const double percent = job.getProgress();
        // The audio done is the file length scaled by the percentage, for example 90 s of a 180 s
        // file at 50 %, and it is set against the elapsed wall time.
        progress.update (percent, RunClock::speedFactor (audioSeconds * percent / 100.0, clock.getElapsedSeconds()));
    }

    progress.finish();
}

juce::File fileFromArgument (const juce::String& path)
{
    // Relative paths are resolved against the working directory; getChildFile takes an absolute
    // path as it stands.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Reads --params, or gives the defaults, then applies the --set changes.
    False with an error line printed. */
bool loadParameters (const ParsedArguments& parsed, ParameterSet& parameters, int& exitCode)
{
    // Without --params the file is nullopt, and load starts from the defaults before the --set
    // changes.
    const auto file = parsed.hasValue ("--params") ? std::optional<juce::File> (fileFromArgument (parsed.value ("--params")))
                                                   : std::nullopt;
    return ParameterOptions::load (file, parsed.changes, parameters, exitCode);
}

/** Refuses a --save-params target that cannot be written, before any work. */
bool checkParameterFileTarget (const ParsedArguments& parsed, int& exitCode)
{
    // hasValue alone would let "--save-params=" through, so an empty name is refused explicitly.
    if (parsed.hasValue ("--save-params") && parsed.value ("--save-params").isEmpty())
    {
        exitCode = report (CommandLineTool::usageError, "--save-params needs a file name");
        return false;
    }

    // Checked before any audio work, so a target that cannot be written does not waste a long run.
    return ! parsed.hasValue ("--save-params")
           || ParameterOptions::checkTarget (fileFromArgument (parsed.value ("--save-params")), exitCode);
}

/** After a run that succeeded, --save-params stores the parameter set it used. */
int saveParameterFile (const ParsedArguments& parsed, const ParameterSet& parameters, int exitCode)
{
    // Parameters are stored only after success; a failing code passes through unchanged.
    if (exitCode != CommandLineTool::success || ! parsed.hasValue ("--save-params"))
        return exitCode;

    // The write's own code becomes the command's exit code, so a failed save fails a run that
    // otherwise succeeded.
    return ParameterOptions::write (fileFromArgument (parsed.value ("--save-params")), parameters);
}

// Declared here because runAnalyze calls it before its definition in the second anonymous
// namespace below.
int analyzeFiles (const ParsedArguments& parsed, const ParameterSet& parameters, int parallelFiles);
} // namespace

// arguments[0] is the command word, not the program path; the word decides which run method gets
// the whole list.
int CommandLineTool::run (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return report (usageError, "No command given (\"vellicor-cli --help\" lists the commands)");

    const auto& command = arguments[0];

    if (command == "--help" || command == "-h" || command == "help")
    {
        printOut (CommandLineHelp::mainText);
        return success;
    }

    if (command == "--version")
    {
        printOut (versionNotice ("vellicor-cli", VELLICOR_VERSION));
        return success;
    }

    if (command == "analyze")
        return runAnalyze (arguments);

    if (command == "export")
        return runExport (arguments);

    if (command == "params")
        return runParams (arguments);

    return report (usageError, "Unknown command \"" + command + "\" (\"vellicor-cli --help\" lists the commands)");
}

int CommandLineTool::runAnalyze (const juce::StringArray& arguments)
{
    ParsedArguments parsed;
    juce::String error;

    auto remaining = arguments;

    // --set options are removed from the copy first, since their name=value pairs may repeat and
    // must stay in order.
    if (! ParameterChanges::takeSetOptions (remaining, parsed.changes, error))
        return report (usageError, error);

    if (! parseArguments (
            remaining, { "--params", "--timeline", "--plot", "--plot-size", "--target-lufs", "--ceiling", "--save-params", "-j" },
            { "--bypass", "--json", "--album" }, parsed, error))
        return report (usageError, error);

    if (parsed.help)
    {
        printOut (CommandLineHelp::analyzeText);
        return success;
    }

    if (const auto loudnessError = LoudnessCommands::checkAnalyzeOptions (parsed.values, parsed.has ("--album")); loudnessError.isNotEmpty())
        return report (usageError, loudnessError);

    // -j, the input count and the single-file outputs are checked only without --album; the album
    // path takes its inputs as they are.
    int parallelFiles = BatchRunner::defaultParallelFiles();

    if (! parsed.has ("--album"))
    {
        if (parsed.hasValue ("-j") && ! BatchRunner::parseParallelFiles (parsed.value ("-j"), parallelFiles))
            return report (usageError, "-j needs a number of files of at least 1");

        if (parsed.positionals.isEmpty())
            return report (usageError, "analyze takes an input file (\"vellicor-cli analyze --help\")");

        // A timeline or plot is written for one file, so several inputs with either option are
        // refused before anything runs.
        if (parsed.positionals.size() > 1 && (parsed.hasValue ("--timeline") || parsed.hasValue ("--plot")))
            return report (usageError, "--timeline and --plot take a single input file");
    }

    ParameterSet parameters;
    int exitCode = success;

    // The --save-params target is checked before the parameters are loaded, and both happen before
    // any audio is read.
    if (! checkParameterFileTarget (parsed, exitCode) || ! loadParameters (parsed, parameters, exitCode))
        return exitCode;

    const int code = parsed.has ("--album") ? LoudnessCommands::analyzeAlbum (parsed.positionals, parameters,
                                                                              ! parsed.has ("--bypass"), parsed.has ("--json"))
                                            : analyzeFiles (parsed, parameters, parallelFiles);

    // Through the chain at its factory settings a finished master does not
    // read as it is (the crossovers shift phase, the limiter works).
    if (code == success && ! parsed.hasValue ("--params") && ! parsed.has ("--bypass") && parsed.changes.isEmpty())
        ConsoleOutput::note ("measured through the mastering chain at its factory settings, not the file as it is; "
                             "--bypass measures the file as it is");

    // The parameter file is saved last, after the note, and only if the measurement succeeded.
    return saveParameterFile (parsed, parameters, code);
}

namespace
{
// The request is built from the first input; with several inputs it is the template that
// BatchRunner measures each input with.
int analyzeFiles (const ParsedArguments& parsed, const ParameterSet& parameters, int parallelFiles)
{
    using T = CommandLineTool;

    AnalysisRequest request;
    request.sourceFile = fileFromArgument (parsed.positionals[0]);
    request.processingEnabled = ! parsed.has ("--bypass");
    // The timeline is recorded when either the timeline or the plot output is asked for.
    request.recordTimeline = parsed.hasValue ("--timeline") || parsed.hasValue ("--plot");
    request.parameters = parameters;

    if (parsed.positionals.size() > 1)
        return BatchRunner (parallelFiles).analyze (parsed.positionals, request, parsed.has ("--json"));

    AnalysisRun analysis;

    // A run that cannot start, for example on an unreadable input, is an input error carrying the
    // run's own message.
    if (! analysis.start (request))
        return report (T::inputError, analysis.getResult().message);

    const auto started = analysis.getResult();

    if (started.sourceNotice.isNotEmpty())
        ConsoleOutput::warn (started.sourceNotice);

    // The length in seconds drives the speed figure: 2,646,000 samples at 44100 Hz give 60 s. A
    // sample rate of 0 gives 0 instead of dividing by zero.
    waitForJob (analysis, started.sourceSampleRate > 0.0 ? (double) started.sourceLength / started.sourceSampleRate : 0.0);

    const auto result = analysis.getResult();

    // Cancellation is checked before other failures so that the signal's exit code, not
    // inputError, ends the command.
    if (analysis.getState() == OfflineJob::State::cancelled)
        return report (Interruption::getExitCode(), "Analysis cancelled");

    if (analysis.getState() != OfflineJob::State::complete)
        return report (T::inputError, result.message);

    // Timeline and plot files are written before the summary; if that fails, its code is returned
    // and no summary is printed.
    if (const int code = LoudnessCommands::writeAnalysisOutputs (result, request.sourceFile, parsed.values); code != T::success)
        return code;

    printOut (BatchRunner::describeAnalysis (result, request, parsed.has ("--json")));
    return T::success;
}
} // namespace

// Three modes: --album exports the inputs as one album, --out-dir without --album exports each
// input into a folder, and otherwise there is exactly one input and one output file.
int CommandLineTool::runExport (const juce::StringArray& arguments)
{
    ParsedArguments parsed;
    juce::String error;

    auto remaining = arguments;

    if (! ParameterChanges::takeSetOptions (remaining, parsed.changes, error))
        return report (usageError, error);

    if (! parseArguments (remaining,
                          { "--params", "--format", "--rate", "--bits", "--dither", "--bitrate", "--quality", "--target-lufs",
                            "--ceiling", "--save-params", "--album-anchor", "--out-dir", "-j" },
                          { "--bypass", "--album", "--json", "--no-encoder-check" }, parsed, error))
        return report (usageError, error);

    if (parsed.help)
    {
        printOut (CommandLineHelp::exportText);
        return success;
    }

    const bool album = parsed.has ("--album");

    if (const auto loudnessError = LoudnessCommands::checkExportOptions (parsed.values, album, parsed.has ("--bypass"));
        loudnessError.isNotEmpty())
        return report (usageError, loudnessError);

    // --out-dir without --album: every input exported on its own.
    const bool batch = ! album && parsed.hasValue ("--out-dir");
    int parallelFiles = BatchRunner::defaultParallelFiles();

    // -j only means something when several files are exported side by side, so it is refused in
    // album and single-file mode.
    if (parsed.hasValue ("-j") && (album || ! batch))
        return report (usageError, "-j goes with --out-dir (without --album)");

    if (parsed.hasValue ("-j") && ! BatchRunner::parseParallelFiles (parsed.value ("-j"), parallelFiles))
        return report (usageError, "-j needs a number of files of at least 1");

    if (! album && ! batch && parsed.positionals.size() != 2)
        return report (usageError, "export takes an input and an output file (\"vellicor-cli export --help\")");

    // A quoted empty argument counts as a positional, so the two-name check alone would let it
    // through.
    if (! album && ! batch && (parsed.positionals[0].isEmpty() || parsed.positionals[1].isEmpty()))
        return report (usageError, juce::String (parsed.positionals[0].isEmpty() ? "The input" : "The output")
                                       + " file name is empty (\"vellicor-cli export --help\")");

    ExportRequest request;
    request.processingEnabled = ! parsed.has ("--bypass");

    if (! album && ! batch)
    {
        request.sourceFile = fileFromArgument (parsed.positionals[0]);
        request.targetFile = fileFromArgument (parsed.positionals[1]);

        // A target that may not be replaced is refused before anything else is looked at.
        if (const auto target = OutputTarget::check (request.targetFile); target.result.failed())
            return report (outputError, target.result.getErrorMessage());
    }

    if (parsed.hasValue ("--format"))
    {
        // Format names are case-insensitive, and "aif" and "vorbis" are accepted as aliases.
        const auto name = parsed.value ("--format").toLowerCase();

        if (name == "wav")
            request.format = ExportFormat::wav;
        else if (name == "aiff" || name == "aif")
            request.format = ExportFormat::aiff;
        else if (name == "flac")
            request.format = ExportFormat::flac;
        else if (name == "mp3")
            request.format = ExportFormat::mp3;
        else if (name == "ogg" || name == "vorbis")
            request.format = ExportFormat::ogg;
        else if (name == "opus")
            request.format = ExportFormat::opus;
        else
            return report (usageError, "Unknown format \"" + parsed.value ("--format") + "\" (use wav, aiff, flac, mp3, ogg or opus)");
    }
    else if (! album && ! batch && ! ExportRun::formatForFile (request.targetFile, request.format))
    {
        return report (usageError, "Cannot tell the format from \"" + request.targetFile.getFileName()
                                       + "\" (use a .wav, .aiff, .flac, .mp3, .ogg or .opus name, or --format)");
    }

    const bool lossy = LossyEncoding::isLossy (request.format);

    // Lossy formats are encoded from floating point, so bit depth and dither options are refused
    // for them.
    if (lossy && (parsed.hasValue ("--bits") || parsed.hasValue ("--dither")))
        return report (usageError, "--bits and --dither are for WAV, AIFF and FLAC; " + ExportRun::getFormatName (request.format)
                                       + " is encoded from floating point");

    if (parsed.hasValue ("--rate"))
    {
        const auto text = parsed.value ("--rate").trim();
        const double rate = text.getDoubleValue();

        // For lossless formats the rate must be in the export list here; lossy rates are checked
        // further down against the encoder's own list.
        if (! text.containsOnly ("0123456789.") || (! lossy && ! ExportRun::getSupportedRates().contains (rate)))
            return report (usageError, "Unsupported export rate \"" + text + "\" (use 44100, 48000, 88200, 96000, 176400 or 192000)");

        request.exportSampleRate = rate;
    }

    if (parsed.hasValue ("--bitrate"))
    {
        const auto text = parsed.value ("--bitrate").trim();

        // At most six digits keeps the number well inside int range for getIntValue; "320" passes,
        // "320k" does not.
        if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 6)
            return report (usageError, "--bitrate needs a whole number of kbit/s, not \"" + text + "\"");

        request.bitrateKbps = text.getIntValue();
    }

    if (parsed.hasValue ("--quality"))
    {
        // MP3's levels are also written as V0 to V9.
        auto text = parsed.value ("--quality").trim();

        // For MP3, "V2" and "v2" both become "2".
        if (request.format == ExportFormat::mp3 && text.startsWithIgnoreCase ("v"))
            text = text.substring (1);

        // At least one digit is required, so "-" or "." alone is refused; "-1.5" passes this test
        // and its range is left to LossyEncoding::check.
        if (text.isEmpty() || ! text.containsOnly ("-+0123456789.") || ! text.containsAnyOf ("0123456789"))
            return report (usageError, "--quality needs a number, not \"" + parsed.value ("--quality") + "\"");

        request.quality = text.getDoubleValue();
    }

    // The encoder's limits on rate, bitrate and quality are checked together for the chosen
    // format.
    if (const auto refusal = LossyEncoding::check (request.format, request.exportSampleRate, request.bitrateKbps, request.quality);
        refusal.isNotEmpty())
        return report (usageError, refusal);

    // A rate of 0 means none was given and skips this check.
    if (lossy && request.exportSampleRate != 0.0 && ! LossyEncoding::getSupportedRates (request.format).contains (request.exportSampleRate))
        return report (usageError, "Unsupported export rate \"" + parsed.value ("--rate").trim()
                                       + "\" (use 44100, 48000, 88200, 96000, 176400 or 192000)");

    request.encoderCheck = ! parsed.has ("--no-encoder-check");

    if (parsed.hasValue ("--bits"))
    {
        const auto text = parsed.value ("--bits").trim();

        // Exact strings only, so "24.0" or "024" are refused.
        if (text != "16" && text != "24" && text != "32")
            return report (usageError, "Unsupported bit depth \"" + text + "\" (use 16, 24 or 32)");

        request.bitDepth = text.getIntValue();
    }

    if (parsed.hasValue ("--dither") && ! ExportRun::ditherModeFromName (parsed.value ("--dither").trim(), request.dither))
        return report (usageError, "Unknown dither \"" + parsed.value ("--dither") + "\" (use auto, tpdf or none)");

    // This runs after --bits is read, so the format is checked against the depth actually
    // requested.
    if (! ExportRun::supportsBitDepth (request.format, request.bitDepth))
        return report (usageError, ExportRun::getFormatName (request.format) + " cannot be written at "
                                       + juce::String (request.bitDepth) + " bits (use 16 or 24)");

    int exitCode = success;

    if (! checkParameterFileTarget (parsed, exitCode) || ! loadParameters (parsed, request.parameters, exitCode))
        return exitCode;

    // From here a signal cancels the run, which removes its temporary file,
    // instead of ending the process with the file left behind.
    const Interruption::Deferral cleanUpBeforeExit;
    // Deferring the signal from this point is what lets a Ctrl-C during the export end as a cancel
    // with its own exit code.
    const bool json = parsed.has ("--json");
    const bool toTarget = parsed.hasValue ("--target-lufs");

    // The lambda gives each mode a single outcome, which the signal check below compares against
    // the signal's exit code.
    const int outcome = [&]
    {
        // With a target, the parameter file holds the volume found: the
        // target's own step writes it.
        if (album)
            return LoudnessCommands::exportAlbum (request, parsed.positionals, parsed.values, json);

        // A single export to a target is handed to LoudnessCommands, which also writes the
        // parameter file, so no save happens here.
        if (toTarget && ! batch)
            return LoudnessCommands::exportToTarget (request, parsed.values, json);

        if (batch)
        {
            // The target is read from the options once and applied to each file on its own.
            const auto target =
                toTarget ? std::optional<TargetVolume::Target> (TargetVolume::fromOptions (parsed.values)) : std::nullopt;
            const int code =
                BatchRunner (parallelFiles)
                    .exportAll (parsed.positionals, request, fileFromArgument (parsed.value ("--out-dir")), json, target);
            return saveParameterFile (parsed, request.parameters, code);
        }

        return saveParameterFile (parsed, request.parameters, exportOne (request, json));
    }();

    // A signal during the final sync and rename came too late to cancel:
    // the outputs are complete and stay. It still ends the command with its
    // exit code, unless the command has already reported it.
    if (Interruption::isRequested() && outcome != Interruption::getExitCode())
        return report (Interruption::getExitCode(), "Stopped by " + juce::String (Interruption::getSignalName()) + " after writing "
                                                        + (album || batch ? juce::String ("the outputs") : request.targetFile.getFullPathName()));

    return outcome;
}

// A failed start is an input or output error according to the result's failure kind, with the
// run's message.
int CommandLineTool::exportOne (const ExportRequest& request, bool json)
{
    ExportRun exporter;

    if (! exporter.start (request))
    {
        const auto result = exporter.getResult();
        return report (result.failure == ExportResult::Failure::input ? inputError : outputError, result.message);
    }

    const auto started = exporter.getResult();

    if (started.sourceNotice.isNotEmpty())
        ConsoleOutput::warn (started.sourceNotice);

    waitForJob (exporter, started.sourceSampleRate > 0.0 ? (double) started.sourceLength / started.sourceSampleRate : 0.0);

    const auto result = exporter.getResult();

    // A cancelled export leaves the target as it was, and the signal's exit code ends the command.
    if (exporter.getState() == OfflineJob::State::cancelled)
        return report (Interruption::getExitCode(), "Export cancelled (" + juce::String (Interruption::getSignalName()) + "); "
                                                        + request.targetFile.getFullPathName() + " was not changed");

    if (exporter.getState() != OfflineJob::State::complete)
        return report (result.failure == ExportResult::Failure::input ? inputError : outputError, result.message);

    // Warnings about clips or an unsynced folder come before the summary line, so they stand even
    // when json is chosen.
    BatchRunner::warnAboutWrittenFile (result, request);
    printOut (BatchRunner::describeExport (result, request, json));
    return success;
}

// runParams does not take --set; assignments are given directly as name=value positionals.
int CommandLineTool::runParams (const juce::StringArray& arguments)
{
    ParsedArguments parsed;
    juce::String error;

    if (! parseArguments (arguments, { "--write" }, { "--json" }, parsed, error))
        return report (usageError, error);

    if (parsed.help)
    {
        printOut (CommandLineHelp::paramsText);
        return success;
    }

    juce::StringArray files, assignments;

    for (auto& argument : parsed.positionals)
        (argument.containsChar ('=') ? assignments : files).add (argument);

    if (files.size() > 1)
        return report (usageError, "params takes at most one parameter file to read (\"vellicor-cli params --help\")");

    if (parsed.hasValue ("--write") && parsed.value ("--write").isEmpty())
        return report (usageError, "--write needs a file name");

    ParameterSet parameters;

    // Without a file, changes apply to a default-constructed ParameterSet.
    if (files.size() == 1)
    {
        const auto loaded = ParameterOptions::readFile (fileFromArgument (files[0]), error);

        if (! loaded)
            return report (inputError, error);

        parameters = *loaded;
    }

    int exitCode = success;

    // The changes are applied after the file is read, so they override its values.
    if (! ParameterOptions::applyChanges (parameters, assignments, exitCode))
        return exitCode;

    // When a file was read, write also receives that file; otherwise it gets an empty juce::File.
    if (parsed.hasValue ("--write"))
        if (const int code = ParameterOptions::write (fileFromArgument (parsed.value ("--write")), parameters,
                                                      files.size() == 1 ? fileFromArgument (files[0]) : juce::File());
            code != success)
            return code;

    // A newline is added after the JSON; the text form is printed as it comes back.
    printOut (parsed.has ("--json") ? ParameterText::toJson (parameters) + "\n" : ParameterText::toText (parameters));
    return success;
}

} // namespace vellicor
