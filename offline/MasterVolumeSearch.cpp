#include "MasterVolumeSearch.h"

#include "RunClock.h"
#include "engine/GatedLoudness.h"
#include "engine/GatedLoudnessMeter.h"
#include "engine/HalfBandUpsampler.h"
#include "engine/MasteringChain.h"
#include "engine/TruePeakLimiter.h"
#include "formats/SourceFile.h"
#include "params/ParameterFile.h"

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
} // namespace

MasterVolumeSearch::~MasterVolumeSearch()
{
    deleteRenderedFiles();
}

void MasterVolumeSearch::deleteRenderedFiles()
{
    for (auto& rendered : renderedFiles)
        rendered.file.deleteFile();

    renderedFiles.clear();
}

bool MasterVolumeSearch::render (const juce::File& source, Rendered& rendered, const ParameterSet& parameters,
                                 MasterVolumeSearchResult& result)
{
    juce::String error;
    auto reader = SourceFile::open (source, error);

    if (reader == nullptr)
    {
        result.outcome = MasterVolumeSearchResult::Outcome::inputFailed;
        result.message = error;
        return false;
    }

    rendered.numChannels = (int) reader->numChannels;
    rendered.sampleRate = reader->sampleRate;
    rendered.numFrames = reader->lengthInSamples;

    const auto limited = ParameterFile::limitToRanges (parameters, rendered.sampleRate);
    rendered.withPeaks = ! softStageOn (limited);

    MasteringChain chain (ChainOwner::exporter);
    chain.prepare (rendered.sampleRate, blockSize, limited);
    chain.setProcessingEnabled (true);

    GatedLoudnessMeter meter;
    meter.prepare (rendered.sampleRate);

    std::array<HalfBandUpsampler, 2> upsamplers;

    for (auto& upsampler : upsamplers)
        upsampler.prepare (1, blockSize);

    juce::AudioBuffer<float> peaks (2, blockSize);
    juce::FileOutputStream out (rendered.file, 1 << 16);

    if (out.failedToOpen())
    {
        result.outcome = MasterVolumeSearchResult::Outcome::outputFailed;
        result.message = "Cannot create a work file in " + rendered.file.getParentDirectory().getFullPathName() + ": "
                         + out.getStatus().getErrorMessage();
        return false;
    }

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (juce::int64 position = 0; position < rendered.numFrames; position += blockSize)
    {
        if (stopRequested && stopRequested())
        {
            result.outcome = MasterVolumeSearchResult::Outcome::cancelled;
            return false;
        }

        const int numFrames = (int) juce::jmin ((juce::int64) blockSize, rendered.numFrames - position);

        if (! reader->read (&buffer, 0, numFrames, position, true, true))
        {
            result.outcome = MasterVolumeSearchResult::Outcome::inputFailed;
            result.message = "Reading " + source.getFullPathName() + " failed at frame " + juce::String (position);
            return false;
        }

        chain.processModulesBeforeLimiter (juce::AudioSourceChannelInfo (&buffer, 0, numFrames));

        // The file's own channels are measured and kept (a mono file as one channel).
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), rendered.numChannels, numFrames);
        meter.process (juce::AudioSourceChannelInfo (&view, 0, numFrames));

        if (streamAlbum)
            albumMeter.process (juce::AudioSourceChannelInfo (&view, 0, numFrames));

        // Each block is stored channel after channel, followed by its true peaks.
        bool written = true;

        for (int c = 0; c < rendered.numChannels; ++c)
            written = written && out.write (buffer.getReadPointer (c), sizeof (float) * (size_t) numFrames);

        if (rendered.withPeaks)
        {
            for (int c = 0; c < rendered.numChannels; ++c)
            {
                TruePeakLimiter::measureTruePeaks (upsamplers[(size_t) c], buffer.getReadPointer (c), peaks.getWritePointer (c), numFrames);
                written = written && out.write (peaks.getReadPointer (c), sizeof (float) * (size_t) numFrames);
            }
        }

        if (! written)
        {
            result.outcome = MasterVolumeSearchResult::Outcome::outputFailed;
            result.message = "Writing the work file " + rendered.file.getFullPathName() + " failed";
            return false;
        }
    }

    out.flush();

    if (out.getStatus().failed())
    {
        result.outcome = MasterVolumeSearchResult::Outcome::outputFailed;
        result.message = "Writing the work file " + rendered.file.getFullPathName() + " failed: " + out.getStatus().getErrorMessage();
        return false;
    }

    rendered.unlimited = meter.getGatedLoudness();
    return true;
}

bool MasterVolumeSearch::tryVolume (int step, Trial& trial, MasterVolumeSearchResult& result)
{
    trial.step = step;
    trial.fileLufs.clear();
    GatedLoudness pooled;

    // The album as one stream, when its files share a rate.
    GatedLoudnessMeter album;
    album.prepare (renderedFiles.front().sampleRate);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::AudioBuffer<float> peaks (2, blockSize);

    for (auto& rendered : renderedFiles)
    {
        const auto parameters = ParameterFile::limitToRanges (chainParameters, rendered.sampleRate);
        TruePeakLimiter limiter;
        limiter.prepare (stepToDb (step), parameters.limiterMode, parameters.limiterReleaseIndex, parameters.softThresholdDb,
                         parameters.hardLimitDb, rendered.sampleRate, blockSize);

        GatedLoudnessMeter meter;
        meter.prepare (rendered.sampleRate);

        juce::FileInputStream in (rendered.file);

        if (in.failedToOpen())
        {
            result.outcome = MasterVolumeSearchResult::Outcome::outputFailed;
            result.message = "Cannot read back the work file " + rendered.file.getFullPathName();
            return false;
        }

        const int channels = rendered.numChannels;

        for (juce::int64 position = 0; position < rendered.numFrames; position += blockSize)
        {
            if (stopRequested && stopRequested())
            {
                result.outcome = MasterVolumeSearchResult::Outcome::cancelled;
                return false;
            }

            const int numFrames = (int) juce::jmin ((juce::int64) blockSize, rendered.numFrames - position);
            const auto bytes = (int) sizeof (float) * numFrames;
            bool complete = true;

            for (int c = 0; c < channels; ++c)
                complete = complete && in.read (buffer.getWritePointer (c), bytes) == bytes;

            if (rendered.withPeaks)
                for (int c = 0; c < channels; ++c)
                    complete = complete && in.read (peaks.getWritePointer (c), bytes) == bytes;

            if (! complete)
            {
                result.outcome = MasterVolumeSearchResult::Outcome::outputFailed;
                result.message = "The work file " + rendered.file.getFullPathName() + " ended early";
                return false;
            }

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, numFrames);
            const juce::AudioSourceChannelInfo block (&view, 0, numFrames);

            if (rendered.withPeaks)
                limiter.processWithKnownPeaks (block, peaks.getArrayOfReadPointers());
            else
                limiter.process (block);

            meter.process (block);

            if (streamAlbum)
                album.process (block);
        }

        trial.fileLufs.push_back (meter.getIntegratedLufs());
        pooled.add (meter.getGatedLoudness());
    }

    trial.lufs = streamAlbum ? album.getIntegratedLufs() : pooled.getIntegratedLufs();
    ++result.trials;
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

    for (int index = 0; index < request.sourceFiles.size(); ++index)
    {
        Rendered rendered;
        rendered.file = request.workFolder.getNonexistentChildFile (".vellicor-render-" + juce::String (index), ".f32", false);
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

    // Without limiting, loudness follows the volume dB for dB: the first try
    // is the volume that would reach the target if nothing limited the signal.
    GatedLoudness pooledUnlimited;

    for (const auto& rendered : renderedFiles)
        pooledUnlimited.add (rendered.unlimited);

    const double unlimitedLufs = streamAlbum ? albumMeter.getIntegratedLufs() : pooledUnlimited.getIntegratedLufs();

    std::map<int, Trial> trials;
    int step = dbToStep (request.targetLufs - unlimitedLufs);
    const int maxTrials = 12;

    auto finish = [&] (const Trial& trial, MasterVolumeSearchResult::Outcome outcome)
    {
        result.outcome = outcome;
        result.masterVolumeDb = stepToDb (trial.step);
        result.reachedLufs = trial.lufs;
        result.fileLufs = trial.fileLufs;
        result.searchSeconds = searchClock.getElapsedSeconds();
        deleteRenderedFiles();
        return result;
    };

    for (int count = 0; count < maxTrials; ++count)
    {
        Trial trial;

        if (! tryVolume (step, trial, result))
        {
            deleteRenderedFiles();
            return result;
        }

        trials[step] = trial;

        if (reportProgress)
            reportProgress (juce::jmin (95.0, 25.0 + 15.0 * (count + 1)));

        const double miss = trial.lufs - request.targetLufs;

        if (std::abs (miss) <= toleranceLu)
            return finish (trial, MasterVolumeSearchResult::Outcome::found);

        if ((miss < 0.0 && step == highestStep) || (miss > 0.0 && step == lowestStep))
            return finish (trial, MasterVolumeSearchResult::Outcome::unreachable);

        // The nearest tried volumes below and above the target, if any.
        const Trial* below = nullptr;
        const Trial* above = nullptr;

        for (const auto& entry : trials)
        {
            if (entry.second.lufs < request.targetLufs)
                below = &entry.second; // the map is ordered: the last one below is the nearest
            else if (above == nullptr)
                above = &entry.second;
        }

        if (below != nullptr && above != nullptr && above->step - below->step <= 1)
        {
            // Neighbours on the volume grid straddle the target: no volume lies between them.
            const bool belowCloser = request.targetLufs - below->lufs <= above->lufs - request.targetLufs;
            return finish (belowCloser ? *below : *above, MasterVolumeSearchResult::Outcome::found);
        }

        // A secant step through the last two tries (the slope kept between
        // 0.05 and 1.5). After one try that fell short, the limiter (or the
        // clamp) is at work and takes away part of every dB added: loudness
        // then grows by about 0.6 LU per dB.
        double slope = miss < 0.0 ? 0.6 : 1.0;

        if (below != nullptr && above != nullptr)
            slope = (above->lufs - below->lufs) / stepToDb (above->step - below->step);
        else if (trials.size() >= 2)
        {
            const auto& a = trials.begin()->second;
            const auto& b = trials.rbegin()->second;
            slope = (b.lufs - a.lufs) / stepToDb (b.step - a.step);
        }

        slope = juce::jlimit (0.05, 1.5, slope);
        const Trial& from = (below != nullptr && above != nullptr)
                                ? (request.targetLufs - below->lufs < above->lufs - request.targetLufs ? *below : *above)
                                : trial;
        int next = dbToStep (stepToDb (from.step) + (request.targetLufs - from.lufs) / slope);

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
    const Trial* best = nullptr;

    for (const auto& entry : trials)
        if (best == nullptr || std::abs (entry.second.lufs - request.targetLufs) < std::abs (best->lufs - request.targetLufs))
            best = &entry.second;

    jassert (best != nullptr);
    return finish (*best, std::abs (best->lufs - request.targetLufs) <= 0.1 ? MasterVolumeSearchResult::Outcome::found
                                                                             : MasterVolumeSearchResult::Outcome::unreachable);
}

} // namespace vellicor
