#include "BatchRunner.h"
#include "ConsoleOutput.h"

#include "CommandLineTool.h"
#include "Interruption.h"
#include "ParameterText.h"
#include "ProgressDisplay.h"
#include "formats/OutputTarget.h"
#include "offline/RunClock.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace vellicor
{

namespace
{
constexpr auto printOut = ConsoleOutput::printOut;

constexpr auto report = ConsoleOutput::report;
constexpr auto warn = ConsoleOutput::warn;

/** A run's message, naming its input when the message does not already. */
juce::String namingInput (const juce::String& message, const juce::File& input)
{
    return message.contains (input.getFullPathName()) ? message : input.getFullPathName() + ": " + message;
}

juce::String jsonNumber (double value)
{
    return std::isfinite (value) ? ParameterText::formatNumber (value) : juce::String ("null");
}

juce::String jsonString (const juce::String& text)
{
    return juce::JSON::toString (juce::var (text));
}

double durationOf (juce::int64 length, double sampleRate)
{
    return sampleRate > 0.0 ? (double) length / sampleRate : 0.0;
}
} // namespace

/** One file in flight: its job, its length in seconds, and what to print
    and return once the job has ended. */
struct BatchRunner::Slot
{
    std::unique_ptr<OfflineJob> job;
    double audioSeconds = 0.0;
    std::function<int()> finish;
};

BatchRunner::BatchRunner (int maxParallel)
    : maxParallelFiles (juce::jmax (1, maxParallel))
{
}

int BatchRunner::defaultParallelFiles()
{
    return juce::jmax (1, juce::SystemStats::getNumCpus());
}

bool BatchRunner::parseParallelFiles (const juce::String& text, int& parallelFiles)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > 6 || ! trimmed.containsOnly ("0123456789") || trimmed.getIntValue() < 1)
        return false;

    parallelFiles = trimmed.getIntValue();
    return true;
}

juce::String BatchRunner::describeAnalysis (const AnalysisResult& result, const AnalysisRequest& request, bool json)
{
    if (json)
    {
        juce::String line ("{");
        line << "\"input\": " << jsonString (request.sourceFile.getFullPathName())
             << ", \"bypass\": " << (request.processingEnabled ? "false" : "true")
             << ", \"sampleRate\": " << jsonNumber (result.sourceSampleRate)
             << ", \"lengthInSamples\": " << juce::String (result.sourceLength)
             << ", \"maxTruePeakDb\": " << jsonNumber (result.maxTruePeakDb)
             << ", \"integratedLufs\": " << jsonNumber (result.integratedLufs)
             << ", \"maxMomentaryLufs\": " << jsonNumber (result.maxMomentaryLufs)
             << ", \"maxShortTermLufs\": " << jsonNumber (result.maxShortTermLufs)
             << ", \"loudnessRangeLu\": " << jsonNumber (result.loudnessRangeLu)
             << ", \"peakToLoudnessRatioDb\": " << jsonNumber (result.peakToLoudnessRatioDb)
             << ", \"elapsedSeconds\": " << jsonNumber (result.elapsedSeconds)
             << ", \"speedFactor\": " << jsonNumber (result.speedFactor) << "}\n";
        return line;
    }

    juce::String text;
    text << "Max True Peak: " << juce::String (result.maxTruePeakDb, 1) << " dBTP\n"
         << "Integrated Loudness: " << juce::String (result.integratedLufs, 1) << " LUFS\n"
         << "Max Momentary Loudness: " << juce::String (result.maxMomentaryLufs, 1) << " LUFS\n"
         << "Max Short Term Loudness: " << juce::String (result.maxShortTermLufs, 1) << " LUFS\n"
         << "Loudness Range: " << juce::String (result.loudnessRangeLu, 1) << " LU\n"
         << "Peak to Loudness Ratio: " << juce::String (result.peakToLoudnessRatioDb, 1) << " dB\n"
         << "Track analyzed " << juce::String (juce::roundToInt (result.speedFactor)) << "x faster than realtime in "
         << juce::String (result.elapsedSeconds, 2) << " seconds\n";
    return text;
}

juce::String BatchRunner::describeExport (const ExportResult& result, const ExportRequest& request, bool json)
{
    if (json)
    {
        juce::String line;
        line << "{\"input\": " << jsonString (request.sourceFile.getFullPathName())
             << ", \"output\": " << jsonString (request.targetFile.getFullPathName())
             << ", \"format\": " << jsonString (ExportRun::getFormatName (request.format))
             << ", \"bits\": " << request.bitDepth << ", \"dithered\": " << (result.dithered ? "true" : "false")
             << ", \"sampleRate\": " << jsonNumber (result.exportSampleRate) << ", \"channels\": " << result.numChannels
             << ", \"frames\": " << juce::String (result.framesWritten) << ", \"truePeakDb\": " << jsonNumber (result.truePeakDb)
             << ", \"clippedSamples\": " << juce::String (result.clippedSamples)
             << ", \"elapsedSeconds\": " << jsonNumber (result.elapsedSeconds)
             << ", \"speedFactor\": " << jsonNumber (result.speedFactor) << "}\n";
        return line;
    }

    juce::String text;
    text << "Exported " << request.targetFile.getFullPathName() << ": " << ExportRun::getFormatName (request.format) << ", "
         << juce::String (request.bitDepth) << " bit" << (result.dithered ? " with TPDF dither, " : ", ")
         << juce::String (juce::roundToInt (result.exportSampleRate)) << " Hz, " << (result.numChannels == 1 ? "mono" : "stereo")
         << ", " << juce::String (result.framesWritten) << " frames, " << describeTruePeak (result) << ", "
         << juce::String (juce::roundToInt (result.speedFactor)) << "x faster than realtime\n";
    return text;
}

juce::String BatchRunner::describeTruePeak (const ExportResult& result)
{
    return "true peak " + juce::String (result.truePeakDb, 1) + " dBTP";
}

void BatchRunner::warnAboutOvers (const ExportResult& result, const ExportRequest& request)
{
    if (result.clippedSamples == 0 && result.truePeakDb <= 0.0)
        return;

    warn (request.targetFile.getFullPathName() + " holds " + juce::String (result.clippedSamples) + " of "
          + juce::String (result.framesWritten * result.numChannels) + " samples clipped at full scale; its true peak is "
          + juce::String (result.truePeakDb, 2) + " dBTP");
}

int BatchRunner::analyze (const juce::StringArray& inputs, const AnalysisRequest& templateRequest, bool json)
{
    std::set<juce::String> seen;

    for (const auto& input : inputs)
        if (! seen.insert (juce::File::getCurrentWorkingDirectory().getChildFile (input).getFullPathName()).second)
            return report (CommandLineTool::usageError, "The input " + input + " is given twice");

    return runAll (
        inputs.size(),
        [&] (int index)
        {
            auto request = templateRequest;
            request.sourceFile = juce::File::getCurrentWorkingDirectory().getChildFile (inputs[index]);

            auto run = std::make_unique<AnalysisRun>();
            auto* analysis = run.get();
            analysis->start (request);

            auto slot = std::make_unique<Slot>();
            slot->audioSeconds = durationOf (analysis->getResult().sourceLength, analysis->getResult().sourceSampleRate);
            slot->finish = [analysis, request, json, several = inputs.size() > 1]
            {
                const auto result = analysis->getResult();

                if (analysis->getState() == OfflineJob::State::cancelled)
                    return Interruption::getExitCode();

                if (analysis->getState() != OfflineJob::State::complete)
                    return report (CommandLineTool::inputError, namingInput (result.message, request.sourceFile));

                if (json || ! several)
                    printOut (describeAnalysis (result, request, json));
                else
                    printOut (request.sourceFile.getFullPathName() + ":\n" + describeAnalysis (result, request, false) + "\n");

                return (int) CommandLineTool::success;
            };
            slot->job = std::move (run);
            return slot;
        });
}

int BatchRunner::exportAll (const juce::StringArray& inputs, const ExportRequest& templateRequest, const juce::File& outDir,
                            bool json)
{
    if (inputs.isEmpty())
        return report (CommandLineTool::usageError, "export --out-dir takes one or more input files");

    if (! outDir.isDirectory())
        return report (CommandLineTool::outputError, "Output folder does not exist: " + outDir.getFullPathName());

    // Each output is named after its input; two inputs of one name would overwrite each other.
    juce::Array<juce::File> sources, targets;
    std::set<juce::String> names;

    for (const auto& input : inputs)
    {
        const auto source = juce::File::getCurrentWorkingDirectory().getChildFile (input);
        const auto target =
            outDir.getChildFile (source.getFileNameWithoutExtension() + ExportRun::getExtension (templateRequest.format));

        if (! names.insert (target.getFullPathName()).second)
            return report (CommandLineTool::usageError, "Two inputs would both be written to " + target.getFullPathName());

        sources.add (source);
        targets.add (target);
    }

    return runAll (inputs.size(),
                   [&] (int index)
                   {
                       auto request = templateRequest;
                       request.sourceFile = sources[index];
                       request.targetFile = targets[index];

                       auto run = std::make_unique<ExportRun>();
                       auto* exporter = run.get();

                       auto slot = std::make_unique<Slot>();
                       const auto target = OutputTarget::check (request.targetFile);
                       const auto refusal = target.result.failed() ? target.result.getErrorMessage() : juce::String();

                       if (refusal.isEmpty())
                       {
                           exporter->start (request);
                           slot->audioSeconds =
                               durationOf (exporter->getResult().sourceLength, exporter->getResult().sourceSampleRate);
                       }

                       slot->finish = [exporter, request, refusal, json]
                       {
                           if (refusal.isNotEmpty())
                               return report (CommandLineTool::outputError, refusal);

                           const auto result = exporter->getResult();

                           if (exporter->getState() == OfflineJob::State::cancelled)
                               return Interruption::getExitCode();

                           if (exporter->getState() != OfflineJob::State::complete)
                               return report (result.failure == ExportResult::Failure::input ? CommandLineTool::inputError
                                                                                             : CommandLineTool::outputError,
                                              namingInput (result.message, request.sourceFile));

                           warnAboutOvers (result, request);
                           printOut (describeExport (result, request, json));
                           return (int) CommandLineTool::success;
                       };
                       slot->job = std::move (run);
                       return slot;
                   });
}

int BatchRunner::runAll (int numFiles, const std::function<std::unique_ptr<Slot> (int)>& startFile)
{
    ProgressDisplay progress;
    const RunClock clock;
    std::vector<std::unique_ptr<Slot>> running;
    int nextFile = 0, filesDone = 0, worstCode = CommandLineTool::success;
    double secondsDone = 0.0;
    bool cancelSent = false;

    while (filesDone < numFiles && ! (cancelSent && running.empty()))
    {
        while (! cancelSent && nextFile < numFiles && (int) running.size() < maxParallelFiles)
            running.push_back (startFile (nextFile++));

        double secondsInFlight = 0.0, filesInFlight = 0.0;

        for (auto it = running.begin(); it != running.end();)
        {
            auto& slot = **it;

            if (slot.job->isRunning())
            {
                const double fraction = slot.job->getProgress() / 100.0;
                secondsInFlight += slot.audioSeconds * fraction;
                filesInFlight += fraction;
                ++it;
                continue;
            }

            slot.job->waitUntilFinished();
            progress.finish();
            worstCode = juce::jmax (worstCode, slot.finish());
            secondsDone += slot.audioSeconds;
            ++filesDone;
            it = running.erase (it);
        }

        if (Interruption::isRequested() && ! cancelSent)
        {
            for (auto& slot : running)
                slot->job->cancel();

            cancelSent = true;
        }

        if (running.empty())
            continue;

        progress.update (100.0 * (filesDone + filesInFlight) / numFiles,
                         RunClock::speedFactor (secondsDone + secondsInFlight, clock.getElapsedSeconds()),
                         juce::String (filesDone) + "/" + juce::String (numFiles) + " files");
        juce::Thread::sleep (progress.isEnabled() ? 100 : 20);
    }

    progress.finish();

    if (cancelSent)
        return report (Interruption::getExitCode(), "Cancelled (" + juce::String (Interruption::getSignalName()) + ") with " +
                                                        juce::String (filesDone) + " of " + juce::String (numFiles) +
                                                        " files done; unfinished outputs were not changed");

    return worstCode;
}

} // namespace vellicor
