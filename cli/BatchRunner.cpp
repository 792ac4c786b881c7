// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchRunner.h"
#include "AnalysisReport.h"
#include "ConsoleOutput.h"

#include "CommandLineTool.h"
#include "Interruption.h"
#include "ParameterText.h"
#include "ProgressDisplay.h"
#include "TargetExportJob.h"
#include "formats/OutputTarget.h"
#include "formats/SourceFile.h"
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
    // A message that already holds the input's full path is returned unchanged; any other gets
    // that path and a colon in front.
    return message.contains (input.getFullPathName()) ? message : input.getFullPathName() + ": " + message;
}

juce::String jsonNumber (double value)
{
    // Non-finite values become null, since JSON has no literal for NaN or infinity.
    return std::isfinite (value) ? ParameterText::formatNumber (value) : juce::String ("null");
}

juce::String jsonString (const juce::String& text)
{
    // Serialising a string var gives it quoted and escaped, so paths holding quotes or backslashes
    // still make valid JSON.
    return juce::JSON::toString (juce::var (text));
}

/** How one file of an export batch ends: refused before it started, cancelled
    (the signal's code), failed (its code and message), or complete (what it
    prints). Returns its exit code. */
int finishFile (const juce::String& refusal, const OfflineJob& job, int failureCode, const juce::String& failure,
                const std::function<juce::String()>& printed)
{
    // A refusal outranks the job's state: a refused file's job was never started, so its state
    // says nothing.
    if (refusal.isNotEmpty())
        return report (CommandLineTool::outputError, refusal);

    // A cancelled file prints nothing and returns the interruption's exit code.
    if (job.getState() == OfflineJob::State::cancelled)
        return Interruption::getExitCode();

    // Any state other than complete or cancelled counts as a failure and is reported with the
    // caller's code.
    if (job.getState() != OfflineJob::State::complete)
        return report (failureCode, failure);

    // printed runs only for a complete job, so warnings it issues are given only for files
    // actually written.
    printOut (printed());
    return CommandLineTool::success;
}

double durationOf (juce::int64 length, double sampleRate)
{
    // A rate of zero or below gives 0 seconds, so such a file adds nothing to the speed figures
    // instead of dividing by zero.
    return sampleRate > 0.0 ? (double) length / sampleRate : 0.0;
}
} // namespace

/** One file in flight: its job, its length in seconds, and what to print
    and return once the job has ended. */
struct BatchRunner::Slot
{
    // The slot owns the job, while the finish closure holds a raw pointer to the same job, so the
    // slot must outlive every call to finish.
    std::unique_ptr<OfflineJob> job;
    // Weights this file's progress in the batch's speed factor; 0 for a refused file or one with
    // no known rate.
    double audioSeconds = 0.0;
    // Called once, after the job has stopped; prints the file's output and returns its exit code.
    std::function<int()> finish;
};

// Values below 1 are raised to 1, so at least one file always runs at a time.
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

    // Only digits, at most six of them, are accepted, so signs, decimals and inner spaces are
    // refused and the value stays under a million. "0" and "000" fail the final test, while " 8 "
    // trims to "8" and passes.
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
        // bypass is the inverse of processingEnabled.
        line << "\"input\": " << jsonString (request.sourceFile.getFullPathName())
             << ", \"bypass\": " << (request.processingEnabled ? "false" : "true")
             << ", \"sampleRate\": " << jsonNumber (result.sourceSampleRate)
             << ", \"lengthInSamples\": " << juce::String (result.sourceLength) << ", " << AnalysisReport::toJsonMembers (result)
             << ", \"elapsedSeconds\": " << jsonNumber (result.elapsedSeconds)
             << ", \"speedFactor\": " << jsonNumber (result.speedFactor) << "}\n";
        return line;
    }

    // The speed is rounded to a whole factor and the time to two decimals, e.g. 37.6 becomes "38x
    // faster".
    return AnalysisReport::toText (result) + "Track analyzed " + juce::String (juce::roundToInt (result.speedFactor)) +
           "x faster than realtime in " + juce::String (result.elapsedSeconds, 2) + " seconds\n";
}

juce::String BatchRunner::describeExport (const ExportResult& result, const ExportRequest& request, bool json,
                                          const juce::String& moreJsonMembers)
{
    if (json)
    {
        juce::String line;
        // bits and encoding exclude each other: an export with an empty encoding gives its bit
        // depth and a null encoding, an encoded one gives null bits and its encoding name. Extra
        // members go in just before elapsedSeconds.
        line << "{\"input\": " << jsonString (request.sourceFile.getFullPathName())
             << ", \"output\": " << jsonString (request.targetFile.getFullPathName())
             << ", \"format\": " << jsonString (ExportRun::getFormatName (request.format))
             << ", \"bits\": " << (result.encoding.isEmpty() ? juce::String (request.bitDepth) : "null")
             << ", \"encoding\": " << (result.encoding.isEmpty() ? "null" : jsonString (result.encoding))
             << ", \"encoderTrimDb\": " << jsonNumber (result.encoderTrimDb) << ", \"encodings\": " << result.encodings
             << ", \"dithered\": " << (result.dithered ? "true" : "false")
             << ", \"sampleRate\": " << jsonNumber (result.exportSampleRate) << ", \"channels\": " << result.numChannels
             << ", \"frames\": " << juce::String (result.framesWritten) << ", \"truePeakDb\": " << jsonNumber (result.truePeakDb)
             << ", \"clippedSamples\": " << juce::String (result.clippedSamples)
             << (moreJsonMembers.isEmpty() ? juce::String() : ", " + moreJsonMembers) << ", \"elapsedSeconds\": " << jsonNumber (result.elapsedSeconds)
             << ", \"speedFactor\": " << jsonNumber (result.speedFactor) << "}\n";
        return line;
    }

    juce::String text;
    // One line per file: coding, dither, rate, channel layout, frames, true peak and speed.
    text << "Exported " << request.targetFile.getFullPathName() << ": " << describeCoding (result, request)
         << (result.dithered ? " with TPDF dither, " : ", ") << juce::String (juce::roundToInt (result.exportSampleRate)) << " Hz, "
         << (result.numChannels == 1 ? "mono" : "stereo") << ", " << juce::String (result.framesWritten) << " frames, "
         << describeTruePeak (result) << ", " << juce::String (juce::roundToInt (result.speedFactor)) << "x faster than realtime\n";
    return text;
}

juce::String BatchRunner::describeCoding (const ExportResult& result, const ExportRequest& request)
{
    const auto name = ExportRun::getFormatName (request.format);

    // An encoded format is named by its encoding; otherwise the bit depth follows the format name,
    // e.g. "<format>, 24 bit".
    if (result.encoding.isNotEmpty())
        return name + ", " + result.encoding;

    return name + ", " + juce::String (request.bitDepth) + " bit";
}

juce::String BatchRunner::describeTruePeak (const ExportResult& result)
{
    // Without an encoding, the true peak is that of the written samples; with one, it is labelled
    // as the encoded result.
    if (result.encoding.isEmpty())
        return "true peak " + juce::String (result.truePeakDb, 1) + " dBTP";

    juce::String text ("encoded true peak " + juce::String (result.truePeakDb, 1) + " dBTP");

    // The trim is mentioned only when it is above 0 dB.
    if (result.encoderTrimDb > 0.0)
        text << " after a " << juce::String (result.encoderTrimDb, 1) << " dB trim";

    return text;
}

void BatchRunner::warnAboutWrittenFile (const ExportResult& result, const ExportRequest& request)
{
    // Warns when any sample clipped or the true peak is above 0 dBTP. The total counts samples,
    // not frames: 1000 stereo frames give "of 2000 samples".
    if (result.clippedSamples > 0 || result.truePeakDb > 0.0)
        warn (request.targetFile.getFullPathName() + " holds " + juce::String (result.clippedSamples) + " of "
              + juce::String (result.framesWritten * result.numChannels) + " samples clipped at full scale; its true peak is "
              + juce::String (result.truePeakDb, 2) + " dBTP");

    // The file itself was written and only the folder sync failed, so this is a warning and does
    // not change the exit code.
    if (result.folderSyncError.isNotEmpty())
        warn (request.targetFile.getFullPathName() + " was written, but its folder could not be synced to disk ("
              + result.folderSyncError + "); a power cut before the system writes it out may undo the change");
}

int BatchRunner::analyze (const juce::StringArray& inputs, const AnalysisRequest& templateRequest, bool json)
{
    // Inputs are compared after resolving them against the working folder, so two spellings of one
    // path are caught before any analysis starts.
    std::set<juce::String> seen;

    for (const auto& input : inputs)
        if (! seen.insert (juce::File::getCurrentWorkingDirectory().getChildFile (input).getFullPathName()).second)
            return report (CommandLineTool::usageError, "The input " + input + " is given twice");

    // runAll calls this once per index, in order, as free slots appear; the references it captures
    // stay valid because runAll returns before analyze does.
    return runAll (
        inputs.size(),
        [&] (int index)
        {
            // Each file gets its own copy of the template, with only the source replaced.
            auto request = templateRequest;
            request.sourceFile = juce::File::getCurrentWorkingDirectory().getChildFile (inputs[index]);

            auto run = std::make_unique<AnalysisRun>();
            auto* analysis = run.get();
            analysis->start (request);

            auto slot = std::make_unique<Slot>();
            // The length is read from the result right after start; durationOf gives 0 when the
            // rate is not positive.
            slot->audioSeconds = durationOf (analysis->getResult().sourceLength, analysis->getResult().sourceSampleRate);
            // The closure keeps a raw pointer to the run, which the slot owns. Whether several
            // files were named is decided once, here.
            slot->finish = [analysis, request, json, several = inputs.size() > 1]
            {
                const auto result = analysis->getResult();

                // The source notice is printed as a warning even when the analysis then fails or
                // is cancelled.
                if (result.sourceNotice.isNotEmpty())
                    ConsoleOutput::warn (result.sourceNotice);

                if (analysis->getState() == OfflineJob::State::cancelled)
                    return Interruption::getExitCode();

                if (analysis->getState() != OfflineJob::State::complete)
                    return report (CommandLineTool::inputError, namingInput (result.message, request.sourceFile));

                // JSON always prints one object per line. Text prints a single file bare, but
                // gives each file of a batch a header line with its path and a blank line after
                // it.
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
                            bool json, const std::optional<TargetVolume::Target>& target)
{
    // Both checks run before any file is touched, so a bad command line leaves every output as it
    // was.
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

        // Compares full output paths, so inputs "a.wav" and "a.flac" mapping to one output name
        // are refused before any export starts.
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

                       auto slot = std::make_unique<Slot>();
                       // The output is checked when the file's turn comes, not up front, so only
                       // that file is refused.
                       const auto checked = OutputTarget::check (request.targetFile);
                       // The first refusal found is kept; the loop below adds one only while
                       // refusal is still empty.
                       auto refusal = checked.result.failed() ? checked.result.getErrorMessage() : juce::String();

                       // Any input, not only its own: files run side by side.
                       for (const auto& source : sources)
                           if (refusal.isEmpty() && OutputTarget::isSameFile (request.targetFile, source))
                               refusal = "Output would replace the input file " + source.getFullPathName() + ": "
                                         + request.targetFile.getFullPathName();

                       // With a loudness target, the file runs as a target export, which searches
                       // for the volume before writing.
                       if (target.has_value())
                       {
                           auto run = std::make_unique<TargetExportJob>();
                           auto* job = run.get();

                           // A refused job is never started; its finish reports the refusal and
                           // exit code alone.
                           if (refusal.isEmpty())
                           {
                               job->start (request, *target);
                               juce::String error;

                               // The length comes from opening the source separately; if it cannot
                               // be opened, audioSeconds stays 0.
                               if (auto reader = SourceFile::open (request.sourceFile, error))
                                   slot->audioSeconds = durationOf (reader->lengthInSamples, reader->sampleRate);
                           }

                           // reached copies the target's value, so the closure does not depend on
                           // the optional outliving this call.
                           slot->finish = [job, request, refusal, json, reached = *target]
                           {
                               const auto result = job->getResult();
                               return finishFile (refusal, *job, result.exitCode,
                                                  namingInput (result.message, request.sourceFile),
                                                  [&]
                                                  {
                                                      warnAboutWrittenFile (result.exported, result.request);
                                                      // JSON puts the volume search's members inside the
                                                      // export object; text prints the search's
                                                      // description ahead of the export line.
                                                      return json ? describeExport (result.exported, result.request, true,
                                                                                    TargetVolume::toJsonMembers (result.found, reached))
                                                                  : TargetVolume::describe (result.found, reached) +
                                                                        describeExport (result.exported, result.request);
                                                  });
                           };
                           slot->job = std::move (run);
                           return slot;
                       }

                       auto run = std::make_unique<ExportRun>();
                       auto* exporter = run.get();

                       // As in the target branch, a refused file never starts, so its length stays
                       // 0 and finish reports only the refusal.
                       if (refusal.isEmpty())
                       {
                           exporter->start (request);
                           slot->audioSeconds =
                               durationOf (exporter->getResult().sourceLength, exporter->getResult().sourceSampleRate);
                       }

                       slot->finish = [exporter, request, refusal, json]
                       {
                           const auto result = exporter->getResult();

                           if (result.sourceNotice.isNotEmpty())
                               ConsoleOutput::warn (result.sourceNotice);

                           // An input failure maps to inputError; any other failure is treated as
                           // an output error.
                           return finishFile (refusal, *exporter,
                                              result.failure == ExportResult::Failure::input ? CommandLineTool::inputError
                                                                                             : CommandLineTool::outputError,
                                              namingInput (result.message, request.sourceFile),
                                              [&]
                                              {
                                                  warnAboutWrittenFile (result, request);
                                                  return describeExport (result, request, json);
                                              });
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

    // Ends when every file has finished or, after a cancellation, once the running jobs have
    // drained, even if files were never started.
    while (filesDone < numFiles && ! (cancelSent && running.empty()))
    {
        // Keeps at most maxParallelFiles in flight and starts no new file once the cancel has been
        // sent.
        while (! cancelSent && nextFile < numFiles && (int) running.size() < maxParallelFiles)
            running.push_back (startFile (nextFile++));

        double secondsInFlight = 0.0, filesInFlight = 0.0;

        for (auto it = running.begin(); it != running.end();)
        {
            auto& slot = **it;

            if (slot.job->isRunning())
            {
                // Progress runs from 0 to 100. A 200 s file at 25% adds 50 s to secondsInFlight
                // and 0.25 to filesInFlight.
                const double fraction = slot.job->getProgress() / 100.0;
                secondsInFlight += slot.audioSeconds * fraction;
                filesInFlight += fraction;
                ++it;
                continue;
            }

            // Waits for the job's end before finish reads its result.
            slot.job->waitUntilFinished();
            // Clears the progress line first, so the file's output is not written over it.
            progress.finish();
            // The batch returns the largest exit code any file gave.
            worstCode = juce::jmax (worstCode, slot.finish());
            secondsDone += slot.audioSeconds;
            ++filesDone;
            it = running.erase (it);
        }

        // The cancel goes out once, to the running jobs only; files not yet started are never
        // started.
        if (Interruption::isRequested() && ! cancelSent)
        {
            for (auto& slot : running)
                slot->job->cancel();

            cancelSent = true;
        }

        // Skipping the progress update and the sleep lets the loop test its end condition again at
        // once.
        if (running.empty())
            continue;

        // The percentage counts finished files plus the fractions of running ones: 2 done and 0.5
        // in flight out of 5 gives 50%.
        progress.update (100.0 * (filesDone + filesInFlight) / numFiles,
                         RunClock::speedFactor (secondsDone + secondsInFlight, clock.getElapsedSeconds()),
                         juce::String (filesDone) + "/" + juce::String (numFiles) + " files");
        // Polls every 100 ms while a progress line is shown, otherwise every 20 ms, so results
        // print promptly.
        juce::Thread::sleep (progress.isEnabled() ? 100 : 20);
    }

    progress.finish();

    // After a cancellation, the interruption's code is returned in place of worstCode.
    if (cancelSent)
        return report (Interruption::getExitCode(), "Cancelled (" + juce::String (Interruption::getSignalName()) + ") with " +
                                                        juce::String (filesDone) + " of " + juce::String (numFiles) +
                                                        " files done; unfinished outputs were not changed");

    return worstCode;
}

} // namespace vellicor
