// SPDX-License-Identifier: GPL-3.0-or-later
#include "MasterVolumeSearch.h"

#include "OfflinePipeline.h"
#include "RunClock.h"
#include "StreamBlocks.h"
#include "engine/EnginePrimitives.h"
#include "engine/GatedLoudness.h"
#include "engine/GatedLoudnessMeter.h"
#include "engine/HalfBandUpsampler.h"
#include "engine/MasteringChain.h"
#include "engine/TruePeakLimiter.h"
#include "formats/PartFile.h"
#include "formats/SourceFile.h"
#include "params/ParameterFile.h"
#include "params/ParameterTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace vellicor
{

namespace
{
constexpr int lowestStep = -180;
constexpr int highestStep = 180;

double stepToDb (int step) noexcept
{
    return step / 10.0;
}

int dbToStep (double db) noexcept
{
    return juce::jlimit (lowestStep, highestStep, (int) std::lround (db * 10.0));
}

bool softStageOn (const ParameterSet& parameters) noexcept
{
    return parameters.limiterMode == limiterSoft || parameters.limiterMode == limiterDual;
}

// A block of the pipelines holds two audio channels (a mono source is read
// into both, as an export reads it), then the true peaks of each channel.
constexpr int peakChannel = 2;
constexpr int pipelineChannels = 4;

/** The first channels of a pipeline block, as a buffer of its frames. */
juce::AudioBuffer<float> audioOf (PipelineBlock& block, int numChannels) noexcept
{
    return juce::AudioBuffer<float> (block.audio.getArrayOfWritePointers(), numChannels, block.numFrames);
}

/** Calls process with each of the chain's blocks within a pipeline block,
    given as buffers of numChannels that start at their first frame: the
    pipeline blocks start on the chain's block grid, so these are the blocks
    an export runs the chain on. */
template <typename Process>
void forEachChainBlock (PipelineBlock& block, int numChannels, int channelOffset, Process&& process)
{
    for (int start = 0; start < block.numFrames; start += MasterVolumeSearch::blockSize)
    {
        const int numFrames = juce::jmin (MasterVolumeSearch::blockSize, block.numFrames - start);
        float* channels[2] = {};

        for (int c = 0; c < numChannels; ++c)
            channels[c] = block.audio.getWritePointer (channelOffset + c, start);

        juce::AudioBuffer<float> chainBlock (channels, numChannels, numFrames);
        process (chainBlock, start);
    }
}

} // namespace

MasterVolumeSearch::~MasterVolumeSearch()
{
    deleteRenderedFiles();
}

void MasterVolumeSearch::deleteRenderedFiles()
{
    renderedFiles.clear(); // each work file is deleted with its last reference
}

bool MasterVolumeSearch::render (const juce::File& source, Rendered& rendered, const ParameterSet& parameters,
                                 MasterVolumeSearchResult& result)
{
    juce::String error;
    auto reader = SourceFile::open (source, error);

    if (reader == nullptr)
    {
        result.outcome = Outcome::inputFailed;
        result.message = error;
        return false;
    }

    rendered.numChannels = juce::jlimit (1, 2, (int) reader->numChannels);
    rendered.sampleRate = reader->sampleRate;
    rendered.numFrames = reader->lengthInSamples;

    const auto limited = ParameterFile::limitToRanges (parameters, rendered.sampleRate);
    rendered.withPeaks = ! softStageOn (limited);

    MasteringChain chain (ChainOwner::exporter);
    chain.prepare (rendered.sampleRate, blockSize, limited);
    chain.setProcessingEnabled (true);
    rendered.latency = chain.getLatencySamples();

    GatedLoudnessMeter meter;
    meter.prepare (rendered.sampleRate);

    std::array<HalfBandUpsampler, 2> upsamplers;

    for (auto& upsampler : upsamplers)
        upsampler.prepare (1, pipelineBlockSize);

    juce::FileOutputStream out (rendered.file, 1 << 16);

    if (out.failedToOpen())
    {
        result.outcome = Outcome::outputFailed;
        result.message = "Cannot create a work file in " + rendered.file.getParentDirectory().getFullPathName() + ": " +
                         out.getStatus().getErrorMessage();
        return false;
    }

    const int channels = rendered.numChannels;
    const auto sourceFrames = rendered.numFrames;

    // The source, then the look-ahead's worth of silence, as an export feeds the chain.
    StreamBlocks blocks (sourceFrames, rendered.getStreamFrames(), pipelineBlockSize);

    auto readBlock = [&] (PipelineBlock& block)
    {
        if (! blocks.next (block))
            return;

        auto audio = audioOf (block, 2); // a mono source is read into both channels, as an export reads it

        if (block.position >= sourceFrames)
            audio.clear();
        else if (! reader->read (&audio, 0, block.numFrames, block.position, true, true))
            block.kind = PipelineBlock::Kind::failed;
    };

    std::vector<OfflinePipeline::Stage> stages{
        [&chain] (PipelineBlock& block)
        {
            forEachChainBlock (
                block, 2, 0,
                [&chain] (juce::AudioBuffer<float>& audio, int)
                { chain.processModulesBeforeLimiter (juce::AudioSourceChannelInfo (&audio, 0, audio.getNumSamples())); });
        }
    };

    // Each channel's true peaks on a thread of its own.
    if (rendered.withPeaks)
        for (int c = 0; c < channels; ++c)
            stages.push_back (
                [&upsamplers, c] (PipelineBlock& block)
                {
                    TruePeakLimiter::measureTruePeaks (upsamplers[(size_t) c], block.audio.getReadPointer (c),
                                                       block.audio.getWritePointer (peakChannel + c), block.numFrames);
                });

    auto keep = [&] (PipelineBlock& block)
    {
        // The file's own channels are measured (a mono file as one channel),
        // the source's frames only: the silence after them is for the limiter.
        const int measured = (int) juce::jlimit ((juce::int64) 0, (juce::int64) block.numFrames, sourceFrames - block.position);

        if (measured > 0)
        {
            auto audio = audioOf (block, channels);
            meter.process (juce::AudioSourceChannelInfo (&audio, 0, measured));

            if (streamAlbum)
                albumMeter.process (juce::AudioSourceChannelInfo (&audio, 0, measured));
        }

        // Each block is stored channel after channel, followed by its true peaks.
        const auto bytes = sizeof (float) * (size_t) block.numFrames;
        bool written = true;

        for (int c = 0; c < channels; ++c)
            written = written && out.write (block.audio.getReadPointer (c), bytes);

        if (rendered.withPeaks)
            for (int c = 0; c < channels; ++c)
                written = written && out.write (block.audio.getReadPointer (peakChannel + c), bytes);

        return written;
    };

    OfflinePipeline pipeline (pipelineChannels, pipelineBlockSize, (int) stages.size());

    switch (pipeline.run (readBlock, stages, keep, [this] { return stopRequested && stopRequested(); }))
    {
        case OfflinePipeline::Outcome::stopped: result.outcome = Outcome::cancelled; return false;

        case OfflinePipeline::Outcome::sourceFailed:
            result.outcome = Outcome::inputFailed;
            result.message =
                "Reading " + source.getFullPathName() + " failed at frame " + juce::String (pipeline.getFailedPosition());
            return false;

        case OfflinePipeline::Outcome::sinkStopped:
            result.outcome = Outcome::outputFailed;
            result.message = "Writing the work file " + rendered.file.getFullPathName() + " failed";
            return false;

        case OfflinePipeline::Outcome::complete: break;
    }

    out.flush();

    if (out.getStatus().failed())
    {
        result.outcome = Outcome::outputFailed;
        result.message =
            "Writing the work file " + rendered.file.getFullPathName() + " failed: " + out.getStatus().getErrorMessage();
        return false;
    }

    rendered.unlimited = meter.getGatedLoudness();
    return true;
}

bool MasterVolumeSearch::tryFile (Rendered& rendered, int step, GatedLoudnessMeter& album, Trial& trial, GatedLoudness& pooled,
                                  MasterVolumeSearchResult& result)
{
    // The limiter works on each channel alone, so each channel gets a
    // limiter of its own, on a thread of its own.
    const auto parameters = ParameterFile::limitToRanges (chainParameters, rendered.sampleRate);
    std::array<TruePeakLimiter, 2> limiters;

    for (auto& limiter : limiters)
    {
        limiter.prepare (stepToDb (step), parameters.limiterMode, parameters.limiterReleaseIndex, parameters.softThresholdDb,
                         hardLimitDb, rendered.sampleRate, blockSize);
        jassert (limiter.getLatencySamples() == rendered.latency);
    }

    GatedLoudnessMeter meter;
    meter.prepare (rendered.sampleRate);

    juce::FileInputStream in (rendered.file);

    if (in.failedToOpen())
    {
        result.outcome = Outcome::outputFailed;
        result.message = "Cannot read back the work file " + rendered.file.getFullPathName();
        return false;
    }

    const int channels = rendered.numChannels;
    StreamBlocks blocks (rendered.numFrames, rendered.getStreamFrames(), pipelineBlockSize); // as the render stored them

    auto readBlock = [&] (PipelineBlock& block)
    {
        if (! blocks.next (block))
            return;

        const auto bytes = (int) sizeof (float) * block.numFrames;
        bool complete = true;

        for (int c = 0; c < channels; ++c)
            complete = complete && in.read (block.audio.getWritePointer (c), bytes) == bytes;

        if (rendered.withPeaks)
            for (int c = 0; c < channels; ++c)
                complete = complete && in.read (block.audio.getWritePointer (peakChannel + c), bytes) == bytes;

        if (! complete)
            block.kind = PipelineBlock::Kind::failed;
    };

    // An export writes the limiter's output from its look-ahead on: these
    // frames are the ones measured.
    const auto firstKept = (juce::int64) rendered.latency;
    const auto endKept = firstKept + rendered.numFrames;

    // Each channel is limited on a thread of its own.
    std::vector<OfflinePipeline::Stage> stages;

    for (int c = 0; c < channels; ++c)
        stages.push_back (
            [&, c] (PipelineBlock& block)
            {
                auto* peaks = block.audio.getWritePointer (peakChannel + c);
                auto& limiter = limiters[(size_t) c];

                forEachChainBlock (block, 1, c,
                                   [&] (juce::AudioBuffer<float>& audio, int start)
                                   {
                                       const juce::AudioSourceChannelInfo info (&audio, 0, audio.getNumSamples());
                                       const float* knownPeaks[] = { peaks + start };

                                       if (rendered.withPeaks)
                                           limiter.processWithKnownPeaks (info, knownPeaks);
                                       else
                                           limiter.process (info);
                                   });
            });

    auto measure = [&] (PipelineBlock& block)
    {
        const auto start = juce::jlimit (block.position, block.position + block.numFrames, firstKept);
        const auto end = juce::jlimit (block.position, block.position + block.numFrames, endKept);

        if (end > start)
        {
            auto audio = audioOf (block, channels);
            const juce::AudioSourceChannelInfo kept (&audio, (int) (start - block.position), (int) (end - start));
            meter.process (kept);

            if (streamAlbum)
                album.process (kept);
        }

        return true;
    };

    OfflinePipeline pipeline (pipelineChannels, pipelineBlockSize, (int) stages.size());

    switch (pipeline.run (readBlock, stages, measure, [this] { return stopRequested && stopRequested(); }))
    {
        case OfflinePipeline::Outcome::stopped: result.outcome = Outcome::cancelled; return false;

        case OfflinePipeline::Outcome::sourceFailed:
        case OfflinePipeline::Outcome::sinkStopped:
            result.outcome = Outcome::outputFailed;
            result.message = "The work file " + rendered.file.getFullPathName() + " ended early";
            return false;

        case OfflinePipeline::Outcome::complete: break;
    }

    trial.fileLufs.push_back (meter.getIntegratedLufs());
    pooled.add (meter.getGatedLoudness());
    return true;
}

bool MasterVolumeSearch::tryVolume (int step, Trial& trial, MasterVolumeSearchResult& result)
{
    trial = {};
    trial.step = step;
    GatedLoudness pooled;

    // The album as one stream, when its files share a rate.
    GatedLoudnessMeter album;
    album.prepare (renderedFiles.front().sampleRate);

    for (auto& rendered : renderedFiles)
        if (! tryFile (rendered, step, album, trial, pooled, result))
            return false;

    trial.lufs = anchoredLufs (streamAlbum ? album.getIntegratedLufs() : pooled.getIntegratedLufs(), trial.fileLufs);
    ++result.trials;

    if (reportProgress)
        reportProgress (juce::jmin (95.0, 25.0 + 15.0 * result.trials));

    return true;
}

double MasterVolumeSearch::anchoredLufs (double albumLufs, const std::vector<double>& fileLufs) const
{
    if (anchor == AlbumAnchor::whole || fileLufs.empty())
        return albumLufs;

    return *std::max_element (fileLufs.begin(), fileLufs.end());
}

bool MasterVolumeSearch::searchVolume (int firstStep, double targetLufs, Trial& best, Outcome& outcome,
                                       MasterVolumeSearchResult& result)
{
    std::map<int, Trial> trials;
    int step = firstStep;
    const int maxTrials = 12;

    for (int count = 0; count < maxTrials; ++count)
    {
        Trial trial;

        if (! tryVolume (step, trial, result))
            return false;

        trials[step] = trial;
        const double miss = trial.lufs - targetLufs;

        if (std::abs (miss) <= toleranceLu)
        {
            best = trial;
            outcome = Outcome::found;
            return true;
        }

        if ((miss < 0.0 && step == highestStep) || (miss > 0.0 && step == lowestStep))
        {
            best = trial;
            outcome = Outcome::unreachable;
            return true;
        }

        // The nearest tried volumes below and above the target, if any.
        const Trial* below = nullptr;
        const Trial* above = nullptr;

        for (const auto& entry : trials)
        {
            if (entry.second.lufs < targetLufs)
                below = &entry.second; // the map is ordered: the last one below is the nearest
            else if (above == nullptr)
                above = &entry.second;
        }

        if (below != nullptr && above != nullptr && above->step - below->step <= 1)
        {
            // Neighbours on the volume grid straddle the target: no volume lies between them.
            const bool belowCloser = targetLufs - below->lufs <= above->lufs - targetLufs;
            best = belowCloser ? *below : *above;
            outcome = Outcome::found;
            return true;
        }

        // A secant step through the two tries nearest the target (the slope
        // kept between 0.05 and 1.5): limiting takes away more of every dB
        // added the louder it gets, so the nearest pair is the best guide.
        // After a single try, the slope a search before found; or, for a try
        // that fell short, about 0.6 LU per dB, since the limiter (or the
        // clamp) is at work.
        double slope = miss < 0.0 ? 0.6 : 1.0;

        if (below != nullptr && above != nullptr)
        {
            slope = (above->lufs - below->lufs) / stepToDb (above->step - below->step);
        }
        else if (trials.size() >= 2)
        {
            // All on one side: the nearest two are the last two in the target's direction.
            const auto nearest = miss < 0.0 ? std::prev (trials.end()) : trials.begin();
            const auto next = miss < 0.0 ? std::prev (nearest) : std::next (nearest);
            slope = (nearest->second.lufs - next->second.lufs) / stepToDb (nearest->second.step - next->second.step);
        }

        slope = juce::jlimit (0.05, 1.5, slope);

        const Trial& from = (below != nullptr && above != nullptr)
                                ? (targetLufs - below->lufs < above->lufs - targetLufs ? *below : *above)
                                : trial;
        int next = dbToStep (stepToDb (from.step) + (targetLufs - from.lufs) / slope);

        // Stay strictly inside a bracket, and never repeat a volume.
        if (below != nullptr && above != nullptr)
            next = juce::jlimit (below->step + 1, above->step - 1, next);

        if (trials.count (next) > 0)
        {
            if (below != nullptr && above != nullptr)
                next = (below->step + above->step) / 2;
            else
                next = juce::jlimit (lowestStep, highestStep, next + (miss < 0.0 ? 1 : -1));
        }

        if (trials.count (next) > 0)
            break;

        step = next;
    }

    // Out of tries: the closest volume found.
    const Trial* closest = nullptr;

    for (const auto& entry : trials)
        if (closest == nullptr || std::abs (entry.second.lufs - targetLufs) < std::abs (closest->lufs - targetLufs))
            closest = &entry.second;

    jassert (closest != nullptr);
    best = *closest;
    outcome = std::abs (best.lufs - targetLufs) <= 0.1 ? Outcome::found : Outcome::unreachable;
    return true;
}

MasterVolumeSearchResult MasterVolumeSearch::run (const MasterVolumeSearchRequest& request,
                                                  const std::function<bool()>& shouldStop,
                                                  const std::function<void (double)>& progress)
{
    MasterVolumeSearchResult result;
    stopRequested = shouldStop;
    reportProgress = progress;
    chainParameters = request.parameters;
    anchor = request.anchor;
    hardLimitDb = ParameterFile::limitToRanges (request.parameters, ParameterFile::highestSampleRate).hardLimitDb;

    // A ceiling below the hard limit becomes the hard limit, on its 0.1 dB
    // grid; the export's guard then keeps every file's true peak under it.
    if (request.ceilingDb.has_value())
    {
        const double lowest = ParameterTable::getRow (ParameterTable::hardLimitDb).minimum;
        hardLimitDb = juce::jlimit (lowest, hardLimitDb, std::floor (*request.ceilingDb * 10.0 + 1.0e-9) / 10.0);
    }

    result.hardLimitDb = hardLimitDb;
    deleteRenderedFiles();

    const RunClock renderClock;

    // Files at one rate are measured as one stream, as if played in a row;
    // otherwise each file's blocks are pooled under one gate.
    oneRate = true;
    double firstRate = 0.0;

    for (const auto& file : request.sourceFiles)
    {
        juce::String error;

        if (auto reader = SourceFile::open (file, error))
        {
            oneRate = oneRate && (firstRate == 0.0 || reader->sampleRate == firstRate);
            firstRate = reader->sampleRate;
        }
    }

    // One file needs no second meter: its own is the album's.
    streamAlbum = oneRate && request.sourceFiles.size() > 1;
    albumMeter.prepare (firstRate > 0.0 ? firstRate : 44100.0);

    // What a killed search or export left in the folder goes first.
    PartFile::removeStale (request.workFolder);

    for (int index = 0; index < request.sourceFiles.size(); ++index)
    {
        Rendered rendered;
        juce::String error;
        rendered.workFile = PartFile::create (request.workFolder.getChildFile ("vellicor-render-" + juce::String (index) + ".f32"), 0600, error);

        if (rendered.workFile == nullptr)
        {
            result.outcome = Outcome::outputFailed;
            result.message = "Cannot create a work file in " + request.workFolder.getFullPathName() + ": " + error;
            deleteRenderedFiles();
            return result;
        }

        rendered.file = rendered.workFile->getFile();
        renderedFiles.push_back (rendered);

        if (! render (request.sourceFiles[index], renderedFiles.back(), request.parameters, result))
        {
            deleteRenderedFiles();
            return result;
        }

        if (reportProgress)
            reportProgress (25.0 * (index + 1) / request.sourceFiles.size());
    }

    result.renderSeconds = renderClock.getElapsedSeconds();
    const RunClock searchClock;

    auto finish = [&] (const Trial& trial, Outcome outcome)
    {
        result.outcome = outcome;
        result.masterVolumeDb = stepToDb (trial.step);
        result.reachedLufs = trial.lufs;
        result.fileLufs = trial.fileLufs;
        result.hardLimitDb = hardLimitDb;
        result.searchSeconds = searchClock.getElapsedSeconds();
        deleteRenderedFiles();
        return result;
    };

    auto fail = [&]
    {
        deleteRenderedFiles();
        return result;
    };

    // Without limiting, loudness follows the volume dB for dB: the first try
    // is the volume that would reach the target if nothing limited the signal.
    GatedLoudness pooledUnlimited;
    std::vector<double> unlimitedFileLufs;

    for (const auto& rendered : renderedFiles)
    {
        pooledUnlimited.add (rendered.unlimited);
        unlimitedFileLufs.push_back (rendered.unlimited.getIntegratedLufs());
    }

    const double unlimitedLufs =
        anchoredLufs (streamAlbum ? albumMeter.getIntegratedLufs() : pooledUnlimited.getIntegratedLufs(), unlimitedFileLufs);

    Trial found;
    Outcome outcome = Outcome::found;

    if (! searchVolume (dbToStep (request.targetLufs - unlimitedLufs), request.targetLufs, found, outcome, result))
        return fail();

    return finish (found, outcome);
}

} // namespace vellicor
