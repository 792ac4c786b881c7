#pragma once

#include "engine/GatedLoudness.h"
#include "engine/GatedLoudnessMeter.h"
#include "params/ParameterSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace vellicor
{

/** What a search for the master volume is given. */
struct MasterVolumeSearchRequest
{
    juce::Array<juce::File> sourceFiles; // one track, or every track of an album
    ParameterSet parameters;             // the chain as set; the master volume is what is searched
    double targetLufs = -14.0;
    juce::File workFolder;               // where the rendered intermediate files go (beside the output)
};

/** How a search ended. */
struct MasterVolumeSearchResult
{
    enum class Outcome
    {
        found,       // masterVolumeDb gives the target within tolerance
        unreachable, // even the end of the volume range misses the target; reachedLufs says by how much
        inputFailed, // a source could not be read
        outputFailed, // the intermediate file could not be written or read back
        cancelled
    };

    Outcome outcome = Outcome::inputFailed;
    juce::String message;
    double masterVolumeDb = 0.0;  // the volume chosen, or the end of the range that was tried
    double reachedLufs = 0.0;     // integrated loudness (pooled over every file) at that volume
    std::vector<double> fileLufs; // each file's integrated loudness at that volume
    int trials = 0;               // master volumes tried
    double renderSeconds = 0.0;   // rendering the chain up to the master volume, once
    double searchSeconds = 0.0;   // the trials
};

/** Finds the master volume that brings a track, or an album pooled as one
    stream, to a target integrated loudness through the rest of the chain as
    given. Files at one sample rate are measured as one stream, in the
    order given, as if played in a row.

    Every stage before the master volume is independent of it, so each source
    is run through those stages once and the result kept in a raw float file in
    the work folder (so that memory does not grow with the track's length).
    Each volume tried then runs only the limiter and an integrated-loudness
    meter over that file. With the limiter's soft stage off, the file also
    holds each sample's true peak, so that the limiter need not upsample the
    signal again for every volume (upsampling is linear in the volume). Volumes are tried on the master volume's own 0.1 dB grid,
    -18 to +18 dB, by secant steps from the unlimited loudness; the search
    ends at a volume within toleranceLu of the target, or at the closer of
    two neighbouring volumes that straddle it.

    A file is measured with its own channels, as a file on disk is measured
    (a mono file as one channel). Runs on the calling thread. */
class MasterVolumeSearch
{
public:
    static constexpr double toleranceLu = 0.06;
    static constexpr double lowestVolumeDb = -18.0;
    static constexpr double highestVolumeDb = 18.0;
    static constexpr int blockSize = 1024;

    /** shouldStop is polled once per block; progress gets 0..100. */
    ~MasterVolumeSearch();

    MasterVolumeSearchResult run (const MasterVolumeSearchRequest& request,
                                  const std::function<bool()>& shouldStop = {},
                                  const std::function<void (double percent)>& progress = {});

private:
    /** One source rendered up to the master volume: raw interleaved floats. */
    struct Rendered
    {
        juce::File file;
        int numChannels = 0;
        double sampleRate = 0.0;
        juce::int64 numFrames = 0;
        GatedLoudness unlimited; // its loudness at 0 dB before the limiter
        bool withPeaks = false;  // each block is followed by its samples' true peaks (soft stage off)
    };

    struct Trial
    {
        int step = 0; // master volume in tenths of a dB
        double lufs = 0.0;
        std::vector<double> fileLufs;
    };

    bool render (const juce::File& source, Rendered& rendered, const ParameterSet& parameters,
                 MasterVolumeSearchResult& result);
    bool tryVolume (int step, Trial& trial, MasterVolumeSearchResult& result);
    void deleteRenderedFiles();

    std::vector<Rendered> renderedFiles;
    ParameterSet chainParameters;
    std::function<bool()> stopRequested;
    std::function<void (double)> reportProgress;
    bool oneRate = true;
    bool streamAlbum = false;      // several files at one rate: measured in a row by one meter
    GatedLoudnessMeter albumMeter; // the unlimited renders in a row

    JUCE_LEAK_DETECTOR (MasterVolumeSearch)
};

} // namespace vellicor
