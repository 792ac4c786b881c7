// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/GatedLoudness.h"
#include "engine/GatedLoudnessMeter.h"
#include "params/ParameterSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellicor
{

class PartFile;

/** Which loudness of an album the target is for. */
enum class AlbumAnchor
{
    whole,  // the album as one stream (every file gated together)
    loudest // the loudest track: the others keep their distance below it
};

/** What a search for the master volume is given. */
struct MasterVolumeSearchRequest
{
    juce::Array<juce::File> sourceFiles; // one track, or every track of an album
    ParameterSet parameters;             // the chain as set; the master volume is what is searched
    double targetLufs = -14.0;
    AlbumAnchor anchor = AlbumAnchor::whole; // with several files, what reaches targetLufs
    juce::File workFolder; // where the rendered intermediate files go (beside the output, as part files)

    /** A true-peak level (dBTP, within the hard limit's range) the export
        must not pass. Below the parameters' hard limit, it becomes the hard
        limit, on the hard limit's 0.1 dB grid. An export with the hard stage
        on keeps its true peak at or below the hard limit at every rate, so
        nothing else is needed to keep it. */
    std::optional<double> ceilingDb;
};

/** How a search ended. */
struct MasterVolumeSearchResult
{
    enum class Outcome
    {
        found,           // masterVolumeDb gives the target within tolerance
        unreachable,     // even the end of the volume range misses the target; reachedLufs says by how much
        inputFailed,     // a source could not be read
        outputFailed,    // the intermediate file could not be written or read back
        cancelled
    };

    Outcome outcome = Outcome::inputFailed;
    juce::String message;
    double masterVolumeDb = 0.0;      // the volume chosen, or the end of the range that was tried
    double reachedLufs = 0.0;         // the anchored loudness (the album's or its loudest track's) at that volume
    std::vector<double> fileLufs;     // each file's integrated loudness at that volume
    double hardLimitDb = 0.0;         // the hard limit used: the parameters' own, or a lower ceiling
    int trials = 0;                   // master volumes tried
    double renderSeconds = 0.0;       // rendering the chain up to the master volume, once
    double searchSeconds = 0.0;       // the trials
};

/** Finds the master volume that brings a track, or an album pooled as one
    stream, to a target integrated loudness through the rest of the chain as
    given; or, anchored on its loudest track, that track to the target and
    every other track by the same volume. Files at one sample rate are measured as one stream, in the
    order given, as if played in a row.

    Every stage before the master volume is independent of it, so each source
    is run through those stages once, followed by the limiter's look-ahead in
    silence as an export runs it, and the result kept in a raw float file in
    the work folder (so that memory does not grow with the track's length).
    Each volume tried then runs only the limiter and an integrated-loudness
    meter over that file, on exactly the samples an export writes. With the
    limiter's soft stage off, the file also holds each sample's true peak, so
    that the limiter need not upsample the signal again for every volume
    (upsampling is linear in the volume). Volumes are tried on the master
    volume's own 0.1 dB grid, -18 to +18 dB, by secant steps from the
    unlimited loudness; the search ends at a volume within toleranceLu of the
    target, or at the closer of two neighbouring volumes that straddle it.

    The render and the trials run as pipelines of stages on threads of their
    own (the same result as on one thread). A file is measured with its own
    channels, as a file on disk is measured (a mono file as one channel). */
class MasterVolumeSearch
{
public:
    static constexpr double toleranceLu = 0.06;

    static constexpr double lowestVolumeDb = -18.0;
    static constexpr double highestVolumeDb = 18.0;

    /** The chain and the limiter run on blocks of this size, as an export runs them. */
    static constexpr int blockSize = 1024;

    /** The blocks that travel between the threads: several of the chain's
        blocks at once, so that handing them on costs little. */
    static constexpr int pipelineBlockSize = 8 * blockSize;

    ~MasterVolumeSearch();

    /** shouldStop is polled before every block; progress gets 0..100. */
    MasterVolumeSearchResult run (const MasterVolumeSearchRequest& request, const std::function<bool()>& shouldStop = {},
                                  const std::function<void (double percent)>& progress = {});

private:
    /** One source rendered up to the master volume: raw floats, each block
        channel after channel, then (with the soft stage off) its true peaks. */
    struct Rendered
    {
        std::shared_ptr<PartFile> workFile; // created for this run alone, locked and deleted with the last copy
        juce::File file;                    // workFile's
        int numChannels = 0;
        double sampleRate = 0.0;
        juce::int64 numFrames = 0; // the source's frames
        int latency = 0;           // the hard stage's look-ahead: frames of silence rendered after the source
        GatedLoudness unlimited;   // its loudness at 0 dB before the limiter
        bool withPeaks = false;    // each block is followed by its samples' true peaks (soft stage off)

        juce::int64 getStreamFrames() const noexcept { return numFrames + latency; }
    };

    struct Trial
    {
        int step = 0; // master volume in tenths of a dB
        double lufs = 0.0;
        std::vector<double> fileLufs;
    };

    using Outcome = MasterVolumeSearchResult::Outcome;

    bool render (const juce::File& source, Rendered& rendered, const ParameterSet& parameters, MasterVolumeSearchResult& result);
    bool tryVolume (int step, Trial& trial, MasterVolumeSearchResult& result);
    bool tryFile (Rendered& rendered, int step, GatedLoudnessMeter& album, Trial& trial, GatedLoudness& pooled,
                  MasterVolumeSearchResult& result);

    /** Volumes tried from firstStep until one reaches the target or none
        can; false when a trial failed (result says why). */
    bool searchVolume (int firstStep, double targetLufs, Trial& best, Outcome& outcome, MasterVolumeSearchResult& result);
    void deleteRenderedFiles();

    /** The loudness the target is for: the album's, or its loudest file's. */
    double anchoredLufs (double albumLufs, const std::vector<double>& fileLufs) const;

    std::vector<Rendered> renderedFiles;
    ParameterSet chainParameters;
    std::function<bool()> stopRequested;
    std::function<void (double)> reportProgress;
    double hardLimitDb = -1.0; // the hard limit the trials run with
    AlbumAnchor anchor = AlbumAnchor::whole;
    bool oneRate = true;
    bool streamAlbum = false;      // several files at one rate: measured in a row by one meter
    GatedLoudnessMeter albumMeter; // the unlimited renders in a row

    JUCE_LEAK_DETECTOR (MasterVolumeSearch)
};

} // namespace vellicor
