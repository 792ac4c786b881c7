// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineTool.h"
#include "ConsoleOutput.h"

#include "BatchRunner.h"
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
const char* const mainHelp =
    "Usage: vellicor-cli <command> [options]\n"
    "\n"
    "Commands:\n"
    "  analyze   measure a track through the mastering chain (true peak and loudness)\n"
    "  export    render a track through the mastering chain to WAV, AIFF, FLAC, MP3,\n"
    "            Ogg Vorbis or Opus\n"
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
    "Usage: vellicor-cli analyze IN [--params FILE.mem] [--set NAME=VALUE]...\n"
    "                    [--bypass] [--json] [--timeline FILE.csv|FILE.json]\n"
    "                    [--plot FILE.png [--plot-size WxH]] [--target-lufs L]\n"
    "                    [--ceiling DBTP] [--save-params OUT.mem]\n"
    "       vellicor-cli analyze IN... [-j N] [--params FILE.mem]\n"
    "                    [--set NAME=VALUE]... [--bypass] [--json]\n"
    "       vellicor-cli analyze --album IN... [--params FILE.mem]\n"
    "                    [--set NAME=VALUE]... [--bypass] [--json]\n"
    "\n"
    "Runs the whole track through the mastering chain and measures the result:\n"
    "max true peak (dBTP), integrated, max momentary and max short-term loudness\n"
    "(LUFS, ITU-R BS.1770), the loudness range (LU, EBU Tech 3342), the\n"
    "peak-to-loudness ratio (max true peak minus integrated loudness, dB), and\n"
    "how much faster than real time the run went.\n"
    "Without --params, --set or --bypass the chain runs at its factory settings,\n"
    "which is not the file as it is (a note on stderr says so): --bypass measures\n"
    "the file as it is.\n"
    "A mono track's integrated loudness is given twice: \"as played on two\n"
    "speakers\" (two identical channels, as the program plays and meters it) and\n"
    "\"mono, as streaming services measure\" (its one channel, about 3 LU lower;\n"
    "export --target-lufs aims at this one). A track shorter than the 400 ms of\n"
    "one loudness block has no integrated loudness or peak-to-loudness ratio:\n"
    "\"too short\" (null in JSON).\n"
    "\n"
    "Options:\n"
    "  --params FILE.mem  parameter set to apply (default: the factory defaults)\n"
    "  --set NAME=VALUE   change one parameter, on top of --params or the defaults\n"
    "                     (repeat for more); names and limits as for \"params\".\n"
    "                     An option rather than words after the files, so that\n"
    "                     the forms with several files never take it for one\n"
    "  --save-params OUT.mem  write the parameter set used, --set changes included\n"
    "  --bypass           measure the unprocessed track\n"
    "  --json             print one JSON object instead of text (one line per file\n"
    "                     when there are several inputs)\n"
    "  --timeline FILE    write the momentary and short-term loudness and the true\n"
    "                     peak of every 100 ms step, as CSV (.csv) or JSON (.json)\n"
    "  --plot FILE.png    draw the loudness over time into a PNG image; its LUFS\n"
    "                     axis runs from 3 dB below the quietest short-term loudness\n"
    "                     that passes the loudness range's gates to 3 dB above the\n"
    "                     loudest momentary loudness, widened for the integrated and\n"
    "                     target lines (-60 to 0 for silence)\n"
    "  --plot-size WxH    the plot's size in pixels (default 1200x480)\n"
    "  --target-lufs L    draw a target loudness line in the plot\n"
    "  --ceiling DBTP     true peaks above this count as overs in the plot\n"
    "                     (default -1)\n"
    "  --album            measure every IN, then the album as one stream: its\n"
    "                     integrated loudness (gated over all files), its loudest\n"
    "                     track, loudness range and max true peak\n"
    "  -j N               with several inputs, the files measured at once (default:\n"
    "                     the number of cores); each file's result is printed as it\n"
    "                     ends, a failing file does not stop the others, and the\n"
    "                     exit code is the worst of the files'\n"
    "  --help             show this help\n";

const char* const exportHelp =
    "Usage: vellicor-cli export IN OUT [--params FILE.mem] [--set NAME=VALUE]...\n"
    "                   [--bypass] [--format wav|aiff|flac|mp3|ogg|opus] [--rate HZ]\n"
    "                   [--bits 16|24|32] [--dither auto|tpdf|none] [--json]\n"
    "                   [--bitrate KBPS] [--quality Q] [--no-encoder-check]\n"
    "                   [--save-params OUT.mem] [--target-lufs L [--ceiling DBTP]]\n"
    "       vellicor-cli export --out-dir DIR IN... [-j N]\n"
    "                   [--target-lufs L [--ceiling DBTP]] [options]\n"
    "       vellicor-cli export --album --target-lufs L --out-dir DIR IN...\n"
    "                   [--album-anchor whole|loudest] [--ceiling DBTP] [options]\n"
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
    "conversion rebuilds. The result line gives the written file's true peak (an\n"
    "MP3, Ogg Vorbis or Opus file's as decoded); a \"Warning:\" line says when the\n"
    "file holds samples clipped at full scale or its true peak is above 0 dBTP\n"
    "(the export stands, exit code 0).\n"
    "\n"
    "Options:\n"
    "  --params FILE.mem  parameter set to apply (default: the factory defaults)\n"
    "  --set NAME=VALUE   change one parameter, on top of --params or the defaults\n"
    "                     (repeat for more); names and limits as for \"params\"\n"
    "  --bypass           write the unprocessed track (resampled and requantised)\n"
    "  --format FORMAT    wav, aiff, flac, mp3, ogg (Ogg Vorbis) or opus (default:\n"
    "                     from OUT's extension; wav with --out-dir)\n"
    "  --rate HZ          44100, 48000, 88200, 96000, 176400 or 192000 (default: the\n"
    "                     input's rate when it is one of these, else 44100); MP3\n"
    "                     takes 32000, 44100 or 48000; Opus is always 48000 (the\n"
    "                     input is converted)\n"
    "  --bits N           16, 24 or 32 (integer); FLAC takes 16 or 24 (default: 24)\n"
    "  --dither MODE      auto: TPDF dither for 16-bit exports except a bypassed copy\n"
    "                     of a 16-bit input at its own rate (default); tpdf: always;\n"
    "                     none: never. --bits and --dither are for WAV, AIFF and\n"
    "                     FLAC: the lossy formats are encoded from floating point\n"
    "  --bitrate KBPS     MP3: constant bitrate 128, 160, 192, 224, 256 or 320\n"
    "                     (default 320); Opus: 64 to 256 (default 160)\n"
    "  --quality Q        MP3: variable bitrate V0 (best) to V9, instead of\n"
    "                     --bitrate; Ogg Vorbis: -1 to 10 (default 6)\n"
    "  --no-encoder-check  MP3, Ogg Vorbis and Opus with the hard limiter on are\n"
    "                     decoded after encoding and their true peak measured;\n"
    "                     above the hard limit, the gain before the encoder is\n"
    "                     lowered in 0.1 dB steps and the track encoded again (at\n"
    "                     most 4 times), and a file still above it is not written.\n"
    "                     This option writes the first encoding as it is\n"
    "  --target-lufs L    choose the master volume (-18 to +18 dB, in 0.1 dB steps)\n"
    "                     so that the export's integrated loudness is L within\n"
    "                     0.1 LU, the rest of the chain as set; prints the volume.\n"
    "                     The loudness is that of the file's own channels (a mono\n"
    "                     file as one channel, as streaming services measure it).\n"
    "                     When L cannot be reached, nothing is written and the\n"
    "                     exit code is 4, with the loudness reached at the limit.\n"
    "                     With --out-dir and without --album, each IN is brought to\n"
    "                     L on its own\n"
    "  --ceiling DBTP     hard limit, -2 to 0 dBTP, and the limiter's hard stage on\n"
    "                     (Hard, or Dual with the soft stage): the true peak stays\n"
    "                     at or below it (with --target-lufs)\n"
    "  --save-params OUT.mem  write the parameter set used, --set changes included\n"
    "                     and with --target-lufs the volume found (not with a\n"
    "                     target per file)\n"
    "  --album            one master volume for every IN, so that the album reaches\n"
    "                     L and the tracks keep their loudness relative to each\n"
    "                     other; each IN goes to DIR under its own name (with\n"
    "                     --target-lufs and --out-dir)\n"
    "  --album-anchor whole|loudest  with --album, what reaches L: the album as one\n"
    "                     stream (whole, the default), or its loudest track, so that\n"
    "                     an album of quiet songs is not pushed up by one loud one\n"
    "  --json             one JSON object per exported file instead of the text\n"
    "                     line, with truePeakDb and clippedSamples (and with\n"
    "                     --target-lufs targetLufs, masterVolumeDb, reachedLufs and\n"
    "                     hardLimitDb)\n"    "  --out-dir DIR      the folder the outputs are written to, each named after\n"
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
    "and unknown mode numbers replaced by the default; each such change prints a\n"
    "\"Warning:\" line naming the value used. analyze and export take the same\n"
    "changes as --set name=value.\n"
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
    juce::StringArray changes; // --set name=value, in order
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

/** Reads --params, or gives the defaults, then applies the --set changes.
    False with an error line printed. */
bool loadParameters (const ParsedArguments& parsed, ParameterSet& parameters, int& exitCode)
{
    const auto file = parsed.hasValue ("--params") ? std::optional<juce::File> (fileFromArgument (parsed.value ("--params")))
                                                   : std::nullopt;
    return ParameterOptions::load (file, parsed.changes, parameters, exitCode);
}

/** Refuses a --save-params target that cannot be written, before any work. */
bool checkParameterFileTarget (const ParsedArguments& parsed, int& exitCode)
{
    if (parsed.hasValue ("--save-params") && parsed.value ("--save-params").isEmpty())
    {
        exitCode = report (CommandLineTool::usageError, "--save-params needs a file name");
        return false;
    }

    return ! parsed.hasValue ("--save-params")
           || ParameterOptions::checkTarget (fileFromArgument (parsed.value ("--save-params")), exitCode);
}

/** After a run that succeeded, --save-params stores the parameter set it used. */
int saveParameterFile (const ParsedArguments& parsed, const ParameterSet& parameters, int exitCode)
{
    if (exitCode != CommandLineTool::success || ! parsed.hasValue ("--save-params"))
        return exitCode;

    return ParameterOptions::write (fileFromArgument (parsed.value ("--save-params")), parameters);
}

int analyzeFiles (const ParsedArguments& parsed, const ParameterSet& parameters, int parallelFiles);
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

    auto remaining = arguments;

    if (! ParameterChanges::takeSetOptions (remaining, parsed.changes, error))
        return report (usageError, error);

    if (! parseArguments (
            remaining, { "--params", "--timeline", "--plot", "--plot-size", "--target-lufs", "--ceiling", "--save-params", "-j" },
            { "--bypass", "--json", "--album" }, parsed, error))
        return report (usageError, error);

    if (parsed.help)
    {
        printOut (analyzeHelp);
        return success;
    }

    if (const auto loudnessError = LoudnessCommands::checkAnalyzeOptions (parsed.values, parsed.has ("--album")); loudnessError.isNotEmpty())
        return report (usageError, loudnessError);

    int parallelFiles = BatchRunner::defaultParallelFiles();

    if (! parsed.has ("--album"))
    {
        if (parsed.hasValue ("-j") && ! BatchRunner::parseParallelFiles (parsed.value ("-j"), parallelFiles))
            return report (usageError, "-j needs a number of files of at least 1");

        if (parsed.positionals.isEmpty())
            return report (usageError, "analyze takes an input file (\"vellicor-cli analyze --help\")");

        if (parsed.positionals.size() > 1 && (parsed.hasValue ("--timeline") || parsed.hasValue ("--plot")))
            return report (usageError, "--timeline and --plot take a single input file");
    }

    ParameterSet parameters;
    int exitCode = success;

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

    return saveParameterFile (parsed, parameters, code);
}

namespace
{
int analyzeFiles (const ParsedArguments& parsed, const ParameterSet& parameters, int parallelFiles)
{
    using T = CommandLineTool;

    AnalysisRequest request;
    request.sourceFile = fileFromArgument (parsed.positionals[0]);
    request.processingEnabled = ! parsed.has ("--bypass");
    request.recordTimeline = parsed.hasValue ("--timeline") || parsed.hasValue ("--plot");
    request.parameters = parameters;

    if (parsed.positionals.size() > 1)
        return BatchRunner (parallelFiles).analyze (parsed.positionals, request, parsed.has ("--json"));

    AnalysisRun analysis;

    if (! analysis.start (request))
        return report (T::inputError, analysis.getResult().message);

    const auto started = analysis.getResult();

    if (started.sourceNotice.isNotEmpty())
        ConsoleOutput::warn (started.sourceNotice);

    waitForJob (analysis, started.sourceSampleRate > 0.0 ? (double) started.sourceLength / started.sourceSampleRate : 0.0);

    const auto result = analysis.getResult();

    if (analysis.getState() == OfflineJob::State::cancelled)
        return report (Interruption::getExitCode(), "Analysis cancelled");

    if (analysis.getState() != OfflineJob::State::complete)
        return report (T::inputError, result.message);

    if (const int code = LoudnessCommands::writeAnalysisOutputs (result, request.sourceFile, parsed.values); code != T::success)
        return code;

    printOut (BatchRunner::describeAnalysis (result, request, parsed.has ("--json")));
    return T::success;
}
} // namespace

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

    if (lossy && (parsed.hasValue ("--bits") || parsed.hasValue ("--dither")))
        return report (usageError, "--bits and --dither are for WAV, AIFF and FLAC; " + ExportRun::getFormatName (request.format)
                                       + " is encoded from floating point");

    if (parsed.hasValue ("--rate"))
    {
        const auto text = parsed.value ("--rate").trim();
        const double rate = text.getDoubleValue();

        if (! text.containsOnly ("0123456789.") || (! lossy && ! ExportRun::getSupportedRates().contains (rate)))
            return report (usageError, "Unsupported export rate \"" + text + "\" (use 44100, 48000, 88200, 96000, 176400 or 192000)");

        request.exportSampleRate = rate;
    }

    if (parsed.hasValue ("--bitrate"))
    {
        const auto text = parsed.value ("--bitrate").trim();

        if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 6)
            return report (usageError, "--bitrate needs a whole number of kbit/s, not \"" + text + "\"");

        request.bitrateKbps = text.getIntValue();
    }

    if (parsed.hasValue ("--quality"))
    {
        // MP3's levels are also written as V0 to V9.
        auto text = parsed.value ("--quality").trim();

        if (request.format == ExportFormat::mp3 && text.startsWithIgnoreCase ("v"))
            text = text.substring (1);

        if (text.isEmpty() || ! text.containsOnly ("-+0123456789.") || ! text.containsAnyOf ("0123456789"))
            return report (usageError, "--quality needs a number, not \"" + parsed.value ("--quality") + "\"");

        request.quality = text.getDoubleValue();
    }

    if (const auto refusal = LossyEncoding::check (request.format, request.exportSampleRate, request.bitrateKbps, request.quality);
        refusal.isNotEmpty())
        return report (usageError, refusal);

    if (lossy && request.exportSampleRate != 0.0 && ! LossyEncoding::getSupportedRates (request.format).contains (request.exportSampleRate))
        return report (usageError, "Unsupported export rate \"" + parsed.value ("--rate").trim()
                                       + "\" (use 44100, 48000, 88200, 96000, 176400 or 192000)");

    request.encoderCheck = ! parsed.has ("--no-encoder-check");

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

    if (! checkParameterFileTarget (parsed, exitCode) || ! loadParameters (parsed, request.parameters, exitCode))
        return exitCode;

    // From here a signal cancels the run, which removes its temporary file,
    // instead of ending the process with the file left behind.
    const Interruption::Deferral cleanUpBeforeExit;
    const bool json = parsed.has ("--json");
    const bool toTarget = parsed.hasValue ("--target-lufs");

    const int outcome = [&]
    {
        // With a target, the parameter file holds the volume found: the
        // target's own step writes it.
        if (album)
            return LoudnessCommands::exportAlbum (request, parsed.positionals, parsed.values, json);

        if (toTarget && ! batch)
            return LoudnessCommands::exportToTarget (request, parsed.values, json);

        if (batch)
        {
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

    if (exporter.getState() == OfflineJob::State::cancelled)
        return report (Interruption::getExitCode(), "Export cancelled (" + juce::String (Interruption::getSignalName()) + "); "
                                                        + request.targetFile.getFullPathName() + " was not changed");

    if (exporter.getState() != OfflineJob::State::complete)
        return report (result.failure == ExportResult::Failure::input ? inputError : outputError, result.message);

    BatchRunner::warnAboutWrittenFile (result, request);
    printOut (BatchRunner::describeExport (result, request, json));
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
        const auto loaded = ParameterOptions::readFile (fileFromArgument (files[0]), error);

        if (! loaded)
            return report (inputError, error);

        parameters = *loaded;
    }

    int exitCode = success;

    if (! ParameterOptions::applyChanges (parameters, assignments, exitCode))
        return exitCode;

    if (parsed.hasValue ("--write"))
        if (const int code = ParameterOptions::write (fileFromArgument (parsed.value ("--write")), parameters,
                                                      files.size() == 1 ? fileFromArgument (files[0]) : juce::File());
            code != success)
            return code;

    printOut (parsed.has ("--json") ? ParameterText::toJson (parameters) + "\n" : ParameterText::toText (parameters));
    return success;
}

} // namespace vellicor
