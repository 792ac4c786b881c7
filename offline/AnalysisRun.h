// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OfflineJob.h"
#include "OfflinePipeline.h"
#include "engine/GatedLoudnessMeter.h"
#include "engine/LoudnessHistory.h"
#include "engine/MasteringChain.h"
#include "params/ParameterSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

namespace vellicor
{

/** What one analysis measures. */
struct AnalysisRequest
{
    juce::File sourceFile;
    ParameterSet parameters;
    bool processingEnabled = true; // false in Bypass: the unprocessed file is measured
    bool recordTimeline = false;   // keep every 100 ms step's readings in the result

    /** Called on the measuring thread with every block as measured (after the chain),
        in order: for measuring several files as one stream. */
    std::function<void (const juce::AudioSourceChannelInfo&)> onMeasuredBlock;
};

/** The figures of an analysis, valid once the run is complete. */
struct AnalysisResult
{
    juce::String message; // why the run failed; empty otherwise
    juce::String sourceNotice; // a warning about a source that opened, but not as it should (SourceFile::describeNotice)
    double maxTruePeakDb = 0.0;
    double integratedLufs = 0.0;
    double maxMomentaryLufs = 0.0;
    double maxShortTermLufs = 0.0;
    double loudnessRangeLu = 0.0;        // EBU Tech 3342 loudness range
    double peakToLoudnessRatioDb = 0.0;  // max true peak - integrated loudness
    std::vector<LoudnessStep> timeline;  // every step's readings, when asked for
    double stepSeconds = 0.1;            // length of one timeline step
    GatedLoudness gatedLoudness;         // the gated blocks, for pooling several files
    LoudnessRange loudnessRange;         // the short-term values, for pooling several files
    juce::int64 sourceLength = 0; // frames measured: the whole file
    double sourceSampleRate = 0.0;
    int sourceChannels = 0;
    double monoIntegratedLufs = 0.0; // a mono source's integrated loudness as one channel (a file's own channels)
    double elapsedSeconds = 0.0;
    double speedFactor = 0.0; // source duration / elapsedSeconds
};

/** Measures the whole track as it sounds through a private chain, on the
    "Offline Analyzer Thread": max true peak, integrated loudness, max
    momentary and max short-term loudness, and how much faster than real time
    the run went. Every sample is measured, the last partial block included;
    a mono file is measured as two identical channels, as it plays on two
    speakers, and its integrated loudness also as the one channel it holds. */
class AnalysisRun : public OfflineJob
{
public:
    static constexpr int blockSize = 1024;

    AnalysisRun();
    ~AnalysisRun() override;

    /** Stops any previous run, opens the source and prepares the chain at the
        file's rate, then starts the worker. Returns false (the state is then
        failed and getResult() says why) when the source cannot be used. */
    bool start (const AnalysisRequest& request);

    /** The outcome so far; the figures are final once the state is complete. */
    AnalysisResult getResult() const;

private:
    void runWorker() override;

    MasteringChain chain { ChainOwner::analysis };
    LoudnessHistory history;
    GatedLoudnessMeter monoMeter; // a mono source's one channel
    bool monoSource = false;
    std::function<void (const juce::AudioSourceChannelInfo&)> onMeasuredBlock;
    std::unique_ptr<juce::AudioFormatReader> reader;
    OfflinePipeline pipeline { 2, blockSize, 2 }; // reading | modules up to the limiter | limiter | meter
    juce::File sourceFile;
    AnalysisResult result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysisRun)
};

} // namespace vellicor
