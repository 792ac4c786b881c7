// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnalysisRun.h"

#include "RunClock.h"
#include "StreamBlocks.h"
#include "formats/SourceFile.h"
#include "params/ParameterFile.h"

namespace vellicor
{

AnalysisRun::AnalysisRun() : OfflineJob ("Offline Analyzer Thread")
{
}

AnalysisRun::~AnalysisRun()
{
    // Any running worker is stopped before the members it uses are destroyed.
    stopRun();
}

// The previous run is stopped before the reader is released, so no worker is still reading from
// it.
bool AnalysisRun::start (const AnalysisRequest& request)
{
    stopRun();
    reader.reset();

    juce::String error;
    sourceFile = request.sourceFile;
    reader = SourceFile::open (sourceFile, error);

    {
        const juce::ScopedLock sl (resultLock);
        // The result is reset under the lock, so a concurrent getResult() never mixes figures from
        // the previous run with this one's.
        result = {};
        result.message = error;

        if (reader != nullptr)
        {
            result.sourceLength = reader->lengthInSamples;
            result.sourceSampleRate = reader->sampleRate;
            result.sourceNotice = SourceFile::describeNotice (sourceFile, *reader);
            result.sourceChannels = (int) reader->numChannels;
        }
    }

    // The open error has already been stored in result.message; refuseRun() only sets the failed
    // state.
    if (reader == nullptr)
    {
        refuseRun();
        return false;
    }

    // Parameters are clamped for the file's own rate, since the chain runs at that rate; the EQ
    // frequencies depend on it.
    const auto parameters = ParameterFile::limitToRanges (request.parameters, reader->sampleRate);
    chain.prepare (reader->sampleRate, blockSize, parameters);
    chain.setProcessingEnabled (request.processingEnabled);
    chain.setCompressorMode (parameters.compressorMode);
    // The history reads the chain's own loudness meter and keeps every step only when a timeline
    // was requested.
    history.prepare (chain.loudnessMeter, reader->sampleRate, blockSize, request.recordTimeline);
    onMeasuredBlock = request.onMeasuredBlock;
    monoSource = reader->numChannels == 1;
    monoMeter.prepare (reader->sampleRate);
    // Whether the stages run on their own threads must be set before beginRun() starts the worker.
    pipeline.setThreaded (usesStageThreads());

    // If the thread cannot start, the reader is released and the message replaces the empty one;
    // the source figures already stored stay in the result.
    if (beginRun())
        return true;

    const juce::ScopedLock sl (resultLock);
    result.message = "Cannot start the analysis thread";
    reader.reset();
    return false;
}

AnalysisResult AnalysisRun::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void AnalysisRun::runWorker()
{
    const RunClock clock;
    const auto length = reader->lengthInSamples;
    const auto sourceRate = reader->sampleRate;

    // The reader is released first, so the file is closed before the failure or cancellation
    // becomes visible through finishRun().
    auto stopWith = [this] (State state, const juce::String& message)
    {
        reader.reset();

        {
            const juce::ScopedLock sl (resultLock);
            result.message = message;
        }

        finishRun (state);
    };

    // A file cut short still claims its whole length, and its reader would
    // make up the rest as silence: such a file is not measured at all.
    const auto missingAudio = SourceFile::describeMissingAudio (sourceFile, *reader);

    if (missingAudio.isNotEmpty())
        return stopWith (State::failed, missingAudio);

    // The last block may be short: it is measured all the same.
    StreamBlocks blocks (length, length, blockSize);

    // When blocks.next() yields no further block, the block is returned untouched. A failed read
    // marks the block failed, which the pipeline reports as sourceFailed together with its
    // position.
    auto readBlock = [this, &blocks] (PipelineBlock& block)
    {
        if (! blocks.next (block))
            return;

        // A mono file fills both channels of the block.
        if (! reader->read (&block.audio, 0, block.numFrames, block.position, true, true))
            block.kind = PipelineBlock::Kind::failed;
    };

    // The modules (skipped in bypass), then always the loudness meter.
    const std::vector<OfflinePipeline::Stage> stages {
        [this] (PipelineBlock& block) { chain.processModulesBeforeLimiter (block.getChannelInfo()); },
        [this] (PipelineBlock& block) { chain.processLimiter (block.getChannelInfo()); }
    };

    // Progress is the block's start over the length. For example, a block at frame 441000 of
    // 882000 reports 50. The lambda always returns true, so measuring itself never stops the run.
    auto measure = [this, length] (PipelineBlock& block)
    {
        setProgress (100.0 * (double) block.position / (double) length);
        // The meter, read at the end of every 100 ms step.
        history.process (chain.loudnessMeter, block.getChannelInfo());

        if (onMeasuredBlock)
            onMeasuredBlock (block.getChannelInfo());

        if (monoSource)
        {
            // The buffer wraps channel 0's pointer without copying, so the mono meter sees only
            // the file's single channel, not the duplicated pair.
            juce::AudioBuffer<float> firstChannel (block.audio.getArrayOfWritePointers(), 1, block.numFrames);
            monoMeter.process (juce::AudioSourceChannelInfo (&firstChannel, 0, block.numFrames));
        }

        return true;
    };

    // The cancel predicate is polled by the pipeline, which can end the run early.
    const auto outcome = pipeline.run (readBlock, stages, measure, [this] { return isCancelRequested(); });

    if (outcome == OfflinePipeline::Outcome::sourceFailed)
        return stopWith (State::failed, "Reading the input failed at frame " + juce::String (pipeline.getFailedPosition()));

    // This check comes after the pipeline so that a cancellation during the run is not reported as
    // a complete measurement.
    if (isCancelRequested())
        return stopWith (State::cancelled, {});

    // The file is closed before the figures are gathered; the meter and history no longer need it.
    reader.reset();
    const double elapsed = clock.getElapsedSeconds();

    {
        const juce::ScopedLock sl (resultLock);
        const auto& meter = chain.loudnessMeter;
        result.maxTruePeakDb = meter.getMaxTruePeakDb();
        result.integratedLufs = meter.getIntegratedLufs();
        result.maxMomentaryLufs = meter.getMaxMomentaryLufs();
        result.maxShortTermLufs = meter.getMaxShortTermLufs();
        result.loudnessRangeLu = history.getLoudnessRange().getRangeLu();
        // For example, a true peak of -1.0 dBTP and an integrated loudness of -14.0 LUFS give a
        // ratio of 13.0 dB.
        result.peakToLoudnessRatioDb = result.maxTruePeakDb - result.integratedLufs;
        result.timeline = history.getSteps();
        result.stepSeconds = history.getStepSeconds();
        result.gatedLoudness = history.getGatedLoudness();
        result.loudnessRange = history.getLoudnessRange();
        // For a source with more than one channel, the mono figure is simply the normal integrated
        // loudness.
        result.monoIntegratedLufs = monoSource ? monoMeter.getIntegratedLufs() : result.integratedLufs;
        result.elapsedSeconds = elapsed;
        // For example, a 180-second source measured in 2 seconds gives a speed factor of 90.
        result.speedFactor = RunClock::speedFactor ((double) length / sourceRate, elapsed);
    }

    // Progress reaches 100 only after every figure is stored, so a watcher that sees completion
    // also sees the final result.
    setProgress (100.0);
    finishRun (State::complete);
}

} // namespace vellicor
