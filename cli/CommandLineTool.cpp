#include "CommandLineTool.h"
#include "ConsoleOutput.h"

#include "BatchRunner.h"
#include "Interruption.h"
#include "LoudnessCommands.h"
#include "ParameterText.h"
#include "ProgressDisplay.h"
#include "common/VersionNotice.h"
#include "offline/AnalysisRun.h"
#include "offline/ExportRun.h"
#include "offline/RunClock.h"
#include "formats/OutputTarget.h"
#include "params/ParameterFile.h"

#include <cmath>
#include <cstdio>

namespace vellicor
{

namespace
{
const char* const mainHelp =
    "Usage: vellicor-cli <command> [options]\n"
    "\n"
    "Commands:\n"
    "  analyze   measure a track through the mastering chain (true peak and loudness)\n"
    "  export    render a track through the mastering chain to WAV, AIFF or FLAC\n"
    "  params    print or write a parameter file (.mem)\n"
    "\n"
    "\"vellicor-cli <command> --help\" describes a command; \"vellicor-cli --version\"\n"
    "prints the version.\n"
    "\n"
    "Exit codes: 0 success, 1 usage error, 2 input error, 3 output error,\n"
    "4 loudness target out of reach (export --target-lufs),\n"
    "128 + the signal when ended by one: 130 for Ctrl-C (SIGINT), 143 SIGTERM,\n"
    "129 SIGHUP, 141 SIGPIPE. An export then removes its temporary file.\n";

const char* const analyzeHelp =
    "Usage: vellicor-cli analyze IN [--params FILE.mem] [--bypass] [--json]\n"
    "                    [--timeline FILE.csv|FILE.json] [--plot FILE.png]\n"
    "                    [--target-lufs L] [--ceiling DBTP]\n"
    "       vellicor-cli analyze IN... [-j N] [--params FILE.mem] [--bypass] [--json]\n"
    "       vellicor-cli analyze --album IN... [--params FILE.mem] [--bypass] [--json]\n"
    "\n"
    "Runs the whole track through the mastering chain and measures the result:\n"
    "max true peak (dBTP), integrated, max momentary and max short-term loudness\n"
    "(LUFS, ITU-R BS.1770), the loudness range (LU, EBU Tech 3342), the\n"
    "peak-to-loudness ratio (max true peak minus integrated loudness, dB), and\n"
    "how much faster than real time the run went.\n"
    "A mono track is measured as two identical channels.\n"
    "\n"
    "Options:\n"
    "  --params FILE.mem  parameter set to apply (default: the factory defaults)\n"
    "  --bypass           measure the unprocessed track\n"
    "  --json             print one JSON object instead of text (one line per file\n"
    "                     when there are several inputs)\n"
    "  --timeline FILE    write the momentary and short-term loudness and the true\n"
    "                     peak of every 100 ms step, as CSV (.csv) or JSON (.json)\n"
    "  --plot FILE.png    draw the loudness over time into a PNG image\n"
    "  --target-lufs L    draw a target loudness line in the plot\n"
    "  --ceiling DBTP     true peaks above this count as overs in the plot (default -1)\n"
    "  --album            measure every IN, then the album as one stream: its\n"
    "                     integrated loudness (gated over all files), loudness\n"
    "                     range and max true peak\n"
    "  -j N               with several inputs, the files measured at once (default:\n"
    "                     the number of cores); each file's result is printed as it\n"
    "                     ends, a failing file does not stop the others, and the\n"
    "                     exit code is the worst of the files'\n"
    "  --help             show this help\n";

const char* const exportHelp =
    "Usage: vellicor-cli export IN OUT [--params FILE.mem] [--bypass] [--json]\n"
    "                   [--format wav|aiff|flac] [--rate HZ] [--bits 16|24|32]\n"
    "                   [--dither auto|tpdf|none]\n"
    "                   [--target-lufs L [--ceiling DBTP] [--save-params OUT.mem]]\n"
    "       vellicor-cli export --out-dir DIR IN... [-j N] [--params FILE.mem] [--bypass] [--json]\n"
    "                   [--format wav|aiff|flac] [--rate HZ] [--bits 16|24|32]\n"
    "                   [--dither auto|tpdf|none]\n"
    "       vellicor-cli export --album --target-lufs L --out-dir DIR IN...\n"
    "                   [--params FILE.mem] [--format wav|aiff|flac] [--rate HZ]\n"
    "                   [--bits 16|24|32] [--dither auto|tpdf|none] [--ceiling DBTP]\n"
    "                   [--save-params OUT.mem]\n"
    "\n"
    "Renders the whole track through the mastering chain into OUT. OUT is written\n"
    "to a temporary file beside it, synced to disk, and replaces an existing file\n"
    "only once it is complete; on any error (a full disk included), Ctrl-C or\n"
    "SIGTERM an existing OUT is left as it was. Only a writable regular file is\n"
    "replaced (a symbolic link is followed); a folder, device, FIFO or read-only\n"
    "file is refused.\n"
    "Samples are rounded to the nearest step of the bit depth, so a bypassed export\n"
    "at the input's own rate and integer depth is the input, sample for sample.\n"
    "With the limiter's hard stage on (Hard or Dual), the written file's true peak\n"
    "stays at or below the hard limit at every rate and depth: after a rate change\n"
    "a final true-peak stage at the output rate takes down the peaks the\n"
    "conversion rebuilds. The result line gives the written file's true peak; a\n"
    "\"Warning:\" line says when the file holds samples clipped at full scale or its\n"
    "true peak is above 0 dBTP (the export stands, exit code 0).\n"
    "\n"
    "Options:\n"
    "  --params FILE.mem  parameter set to apply (default: the factory defaults)\n"
    "  --bypass           write the unprocessed track (resampled and requantised)\n"
    "  --format FORMAT    wav, aiff or flac (default: from OUT's extension; wav\n"
    "                     with --out-dir)\n"
    "  --rate HZ          44100, 48000, 88200, 96000, 176400 or 192000 (default: the\n"
    "                     input's rate when it is one of these, else 44100)\n"
    "  --bits N           16, 24 or 32 (integer); FLAC takes 16 or 24 (default: 24)\n"
    "  --dither MODE      auto: TPDF dither for 16-bit exports except a bypassed copy\n"
    "                     of a 16-bit input at its own rate (default); tpdf: always;\n"
    "                     none: never\n"
    "  --target-lufs L    choose the master volume (-18 to +18 dB, in 0.1 dB steps)\n"
    "                     so that the export's integrated loudness is L within\n"
    "                     0.1 LU, the rest of the chain as set; prints the volume.\n"
    "                     When L cannot be reached, nothing is written and the\n"
    "                     exit code is 4, with the loudness reached at the limit\n"
    "  --ceiling DBTP     hard limit, -2 to 0 dBTP, and the limiter's hard stage on\n"
    "                     (Hard, or Dual with the soft stage): the true peak stays\n"
    "                     at or below it (with --target-lufs)\n"
    "  --save-params OUT.mem  write the parameter set used, with the volume found\n"
    "                     (with --target-lufs)\n"
    "  --album            one master volume for every IN, so that the album as one\n"
    "                     stream reaches L and the tracks keep their loudness\n"
    "                     relative to each other; each IN goes to DIR under its own\n"
    "                     name (with --target-lufs and --out-dir)\n"
    "  --json             one JSON object per exported file instead of the text\n"
    "                     line, with truePeakDb and clippedSamples\n"
    "  --out-dir DIR      the folder the outputs are written to, each named after\n"
    "                     its input with the format's extension; two inputs of one\n"
    "                     name are refused before anything is written\n"
    "  -j N               with --out-dir, the files exported at once (default: the\n"
    "                     number of cores); a failing file does not stop the\n"
    "                     others, and the exit code is the worst of the files'\n"
    "  --help             show this help\n";

const char* const paramsHelp =
    "Usage: vellicor-cli params [FILE.mem] [name=value ...] [--json]\n"
    "       vellicor-cli params --write OUT.mem [FILE.mem] [name=value ...] [--json]\n"
    "\n"
    "Prints a parameter set: FILE.mem's, or the factory defaults when no file is\n"
    "given, with any name=value changes applied. With --write the set is saved to\n"
    "OUT.mem (196 bytes) and printed. Names are those of the parameter record,\n"
    "array elements with an index: compressorMode=3 eqOff[0]=0 eqGainDb[0]=-1.5.\n"
    "Values are limited to their ranges as when a file is loaded: out-of-range\n"
    "numbers are clamped, knob values rounded to the knob's step, NaN or infinity\n"
    "and unknown mode numbers replaced by the default.\n"
    "\n"
    "Options:\n"
    "  --write OUT.mem  save the set to this file\n"
    "  --json           print one JSON object instead of name = value lines\n"
    "  --help           show this help\n";

constexpr auto printOut = ConsoleOutput::printOut;

constexpr auto report = ConsoleOutput::report;

/** The options and positional arguments of one command. */
struct ParsedArguments
{
    juce::StringArray positionals;
    juce::StringPairArray values;
    juce::StringArray flags;
    bool help = false;

    bool has (const juce::String& flag) const { return flags.contains (flag); }
    bool hasValue (const juce::String& option) const { return values.containsKey (option); }
    juce::String value (const juce::String& option) const { return values[option]; }
};

bool parseArguments (const juce::StringArray& arguments, const juce::StringArray& valueOptions,
                     const juce::StringArray& flagOptions, ParsedArguments& parsed, juce::String& error)
{
    bool optionsEnded = false;

    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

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

        if (argument == "--help" || argument == "-h")
        {
            parsed.help = true;
            continue;
        }

        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);

        if (valueOptions.contains (name))
        {
            if (argument.containsChar ('='))
            {
                parsed.values.set (name, argument.fromFirstOccurrenceOf ("=", false, false));
            }
            else if (i + 1 < arguments.size())
            {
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
        if (Interruption::isRequested() && ! cancelSent)
        {
            job.cancel();
            cancelSent = true;
        }

        const double percent = job.getProgress();
        progress.update (percent, RunClock::speedFactor (audioSeconds * percent / 100.0, clock.getElapsedSeconds()));
    }

    progress.finish();
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

constexpr auto warn = ConsoleOutput::warn;

/** Reads a parameter file, warning on stderr when its size is not that of
    one (it is read all the same: fields it lacks keep their defaults, bytes
    past the record are ignored). */
std::optional<ParameterSet> readParameterFile (const juce::File& file, juce::String& error)
{
    auto loaded = ParameterFile::read (file, ParameterFile::highestSampleRate, &error);

    if (loaded && file.getSize() != (juce::int64) ParameterFile::fileSize)
        warn (file.getFullPathName() + " is " + juce::String (file.getSize()) + " bytes, not the "
              + juce::String ((int) ParameterFile::fileSize) + " of a parameter file; "
              + (file.getSize() < (juce::int64) ParameterFile::fileSize ? "the fields it lacks keep their defaults"
                                                                        : "the bytes after the first 196 are ignored"));

    return loaded;
}

/** Reads --params, or gives the defaults. False with an error line printed. */
bool loadParameters (const ParsedArguments& parsed, ParameterSet& parameters, int& exitCode)
{
    if (! parsed.hasValue ("--params"))
        return true;

    juce::String error;
    const auto loaded = readParameterFile (fileFromArgument (parsed.value ("--params")), error);

    if (! loaded)
    {
        exitCode = report (CommandLineTool::inputError, error);
        return false;
    }

    parameters = *loaded;
    return true;
}
} // namespace

int CommandLineTool::run (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return report (usageError, "No command given (\"vellicor-cli --help\" lists the commands)");

    const auto& command = arguments[0];

    if (command == "--help" || command == "-h" || command == "help")
    {
        printOut (mainHelp);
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

    if (! parseArguments (arguments, { "--params", "--timeline", "--plot", "--target-lufs", "--ceiling", "-j" },
                          { "--bypass", "--json", "--album" }, parsed, error))
        return report (usageError, error);

    if (parsed.help)
    {
        printOut (analyzeHelp);
        return success;
    }

    if (const auto loudnessError = LoudnessCommands::checkAnalyzeOptions (parsed.values, parsed.has ("--album")); loudnessError.isNotEmpty())
        return report (usageError, loudnessError);

    if (parsed.has ("--album"))
    {
        ParameterSet parameters;
        int exitCode = success;

        if (! loadParameters (parsed, parameters, exitCode))
            return exitCode;

        return LoudnessCommands::analyzeAlbum (parsed.positionals, parameters, ! parsed.has ("--bypass"), parsed.has ("--json"));
    }

    int parallelFiles = BatchRunner::defaultParallelFiles();

    if (parsed.hasValue ("-j") && ! BatchRunner::parseParallelFiles (parsed.value ("-j"), parallelFiles))
        return report (usageError, "-j needs a number of files of at least 1");

    if (parsed.positionals.isEmpty())
        return report (usageError, "analyze takes an input file (\"vellicor-cli analyze --help\")");

    if (parsed.positionals.size() > 1 && (parsed.hasValue ("--timeline") || parsed.hasValue ("--plot")))
        return report (usageError, "--timeline and --plot take a single input file");

    AnalysisRequest request;
    request.sourceFile = fileFromArgument (parsed.positionals[0]);
    request.processingEnabled = ! parsed.has ("--bypass");
    request.recordTimeline = parsed.hasValue ("--timeline") || parsed.hasValue ("--plot");

    int exitCode = success;

    if (! loadParameters (parsed, request.parameters, exitCode))
        return exitCode;

    if (parsed.positionals.size() > 1)
        return BatchRunner (parallelFiles).analyze (parsed.positionals, request, parsed.has ("--json"));

    AnalysisRun analysis;

    if (! analysis.start (request))
        return report (inputError, analysis.getResult().message);

    const auto started = analysis.getResult();
    waitForJob (analysis, started.sourceSampleRate > 0.0 ? (double) started.sourceLength / started.sourceSampleRate : 0.0);

    const auto result = analysis.getResult();

    if (analysis.getState() == OfflineJob::State::cancelled)
        return report (Interruption::getExitCode(), "Analysis cancelled");

    if (analysis.getState() != OfflineJob::State::complete)
        return report (inputError, result.message);

    if (const int code = LoudnessCommands::writeAnalysisOutputs (result, request.sourceFile, parsed.values); code != success)
        return code;

    printOut (BatchRunner::describeAnalysis (result, request, parsed.has ("--json")));
    return success;
}

int CommandLineTool::runExport (const juce::StringArray& arguments)
{
    ParsedArguments parsed;
    juce::String error;

    if (! parseArguments (arguments,
                          { "--params", "--format", "--rate", "--bits", "--dither", "--target-lufs", "--ceiling", "--save-params", "--out-dir", "-j" },
                          { "--bypass", "--album", "--json" }, parsed, error))
        return report (usageError, error);

    if (parsed.help)
    {
        printOut (exportHelp);
        return success;
    }

    const bool album = parsed.has ("--album");

    if (const auto loudnessError = LoudnessCommands::checkExportOptions (parsed.values, album, parsed.has ("--bypass"));
        loudnessError.isNotEmpty())
        return report (usageError, loudnessError);

    // --out-dir without --album: every input exported on its own.
    const bool batch = ! album && parsed.hasValue ("--out-dir");
    int parallelFiles = BatchRunner::defaultParallelFiles();

    if (parsed.hasValue ("-j") && (album || ! batch))
        return report (usageError, "-j goes with --out-dir (without --album)");

    if (parsed.hasValue ("-j") && ! BatchRunner::parseParallelFiles (parsed.value ("-j"), parallelFiles))
        return report (usageError, "-j needs a number of files of at least 1");

    if (! album && ! batch && parsed.positionals.size() != 2)
        return report (usageError, "export takes an input and an output file (\"vellicor-cli export --help\")");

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
        const auto name = parsed.value ("--format").toLowerCase();

        if (name == "wav")
            request.format = ExportFormat::wav;
        else if (name == "aiff" || name == "aif")
            request.format = ExportFormat::aiff;
        else if (name == "flac")
            request.format = ExportFormat::flac;
        else
            return report (usageError, "Unknown format \"" + parsed.value ("--format") + "\" (use wav, aiff or flac)");
    }
    else if (! album && ! batch && ! ExportRun::formatForFile (request.targetFile, request.format))
    {
        return report (usageError, "Cannot tell the format from \"" + request.targetFile.getFileName()
                                       + "\" (use a .wav, .aiff or .flac name, or --format)");
    }

    if (parsed.hasValue ("--rate"))
    {
        const auto text = parsed.value ("--rate").trim();
        const double rate = text.getDoubleValue();

        if (! text.containsOnly ("0123456789.") || ! ExportRun::getSupportedRates().contains (rate))
            return report (usageError, "Unsupported export rate \"" + text + "\" (use 44100, 48000, 88200, 96000, 176400 or 192000)");

        request.exportSampleRate = rate;
    }

    if (parsed.hasValue ("--bits"))
    {
        const auto text = parsed.value ("--bits").trim();

        if (text != "16" && text != "24" && text != "32")
            return report (usageError, "Unsupported bit depth \"" + text + "\" (use 16, 24 or 32)");

        request.bitDepth = text.getIntValue();
    }

    if (parsed.hasValue ("--dither") && ! ExportRun::ditherModeFromName (parsed.value ("--dither").trim(), request.dither))
        return report (usageError, "Unknown dither \"" + parsed.value ("--dither") + "\" (use auto, tpdf or none)");

    if (! ExportRun::supportsBitDepth (request.format, request.bitDepth))
        return report (usageError, ExportRun::getFormatName (request.format) + " cannot be written at "
                                       + juce::String (request.bitDepth) + " bits (use 16 or 24)");

    int exitCode = success;

    if (! loadParameters (parsed, request.parameters, exitCode))
        return exitCode;

    // From here a signal cancels the run, which removes its temporary file,
    // instead of ending the process with the file left behind.
    const Interruption::Deferral cleanUpBeforeExit;

    if (album)
        return LoudnessCommands::exportAlbum (request, parsed.positionals, parsed.values);

    if (batch)
        return BatchRunner (parallelFiles).exportAll (parsed.positionals, request, fileFromArgument (parsed.value ("--out-dir")),
                                                      parsed.has ("--json"));

    if (parsed.hasValue ("--target-lufs"))
        return LoudnessCommands::exportToTarget (request, parsed.values);

    ExportRun exporter;

    if (! exporter.start (request))
    {
        const auto result = exporter.getResult();
        return report (result.failure == ExportResult::Failure::input ? inputError : outputError, result.message);
    }

    const auto started = exporter.getResult();
    waitForJob (exporter, started.sourceSampleRate > 0.0 ? (double) started.sourceLength / started.sourceSampleRate : 0.0);

    const auto result = exporter.getResult();

    if (exporter.getState() == OfflineJob::State::cancelled)
        return report (Interruption::getExitCode(), "Export cancelled (" + juce::String (Interruption::getSignalName()) + "); "
                                                        + request.targetFile.getFullPathName() + " was not changed");

    if (exporter.getState() != OfflineJob::State::complete)
        return report (result.failure == ExportResult::Failure::input ? inputError : outputError, result.message);

    BatchRunner::warnAboutOvers (result, request);
    printOut (BatchRunner::describeExport (result, request, parsed.has ("--json")));
    return success;
}

int CommandLineTool::runParams (const juce::StringArray& arguments)
{
    ParsedArguments parsed;
    juce::String error;

    if (! parseArguments (arguments, { "--write" }, { "--json" }, parsed, error))
        return report (usageError, error);

    if (parsed.help)
    {
        printOut (paramsHelp);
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

    if (files.size() == 1)
    {
        const auto loaded = readParameterFile (fileFromArgument (files[0]), error);

        if (! loaded)
            return report (inputError, error);

        parameters = *loaded;
    }

    for (auto& assignment : assignments)
        if (! ParameterText::assign (parameters, assignment, error))
            return report (usageError, error);

    parameters = ParameterFile::limitToRanges (parameters, ParameterFile::highestSampleRate);

    if (parsed.hasValue ("--write"))
    {
        // Only a writable regular file is replaced; a symbolic link is followed and kept.
        const auto target = OutputTarget::check (fileFromArgument (parsed.value ("--write")));

        if (target.result.failed())
            return report (outputError, target.result.getErrorMessage());

        const Interruption::Deferral cleanUpBeforeExit; // the write's temporary file is removed or moved into place
        const auto written = ParameterFile::write (target.fileToReplace, parameters);

        if (written.failed())
            return report (outputError, written.getErrorMessage());

        if (Interruption::isRequested())
            return report (Interruption::getExitCode(), "Stopped by " + juce::String (Interruption::getSignalName()) + " after writing "
                                                            + target.fileToReplace.getFullPathName());
    }

    printOut (parsed.has ("--json") ? ParameterText::toJson (parameters) + "\n" : ParameterText::toText (parameters));
    return success;
}

} // namespace vellicor
