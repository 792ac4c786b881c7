#pragma once

#include "engine/GatedLoudness.h"
#include "engine/GatedLoudnessMeter.h"
#include "params/ParameterSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <optional>
#include <vector>

namespace vellicor
{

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
    juce::File workFolder; // where the rendered intermediate files go (beside the output)

    /** A true-peak level (dBTP) the export must not pass. The hard stage
        estimates true peaks before its gain reaches the signal, so a heavily
        limited signal can come out a little above its hard limit; with a
        ceiling, the hard limit is lowered on its own 0.1 dB grid until the
        limited signal's true peak is at or below the ceiling. */
    std::optional<double> ceilingDb;

    /** The rate the export writes (0: the export's default for each source).
        Where it differs from a source's rate, the true peak is measured on
        the signal converted to it, as the export writes it. */
    double exportSampleRate = 0.0;
};

/** How a search ended. */
struct MasterVolumeSearchResult
{
    enum class Outcome
    {
        found,           // masterVolumeDb gives the target within tolerance
        unreachable,     // even the end of the volume range misses the target; reachedLufs says by how much
        ceilingExceeded, // the target was found, but not even the lowest hard limit keeps the true peak under the ceiling
        inputFailed,     // a source could not be read
        outputFailed,    // the intermediate file could not be written or read back
        cancelled
    };

    Outcome outcome = Outcome::inputFailed;
    juce::String message;
    double masterVolumeDb = 0.0;      // the volume chosen, or the end of the range that was tried
    double reachedLufs = 0.0;         // the anchored loudness (the album's or its loudest track's) at that volume
    std::vector<double> fileLufs;     // each file's integrated loudness at that volume
    double hardLimitDb = 0.0;         // the hard limit used: the parameters' own, or lower to keep a ceiling
    std::optional<double> truePeakDb; // the limited signal's max true peak, when a ceiling was asked for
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

    With a ceiling, the try likely to be the last also measures the output's
    true peak as the loudness meter measures it (after the conversion to the
    export's rate, if it has another); if the peak passes the ceiling, the
    hard limit is lowered by the excess and the volume found again.

    The render and the trials run as pipelines of stages on threads of their
    own (the same result as on one thread). A file is measured with its own
    channels, as a file on disk is measured (a mono file as one channel). */
class MasterVolumeSearch
{
public:
    static constexpr double toleranceLu = 0.06;

    /** With a ceiling, a try that follows one this close to the target
        measures the true peak too, as it is likely the last. */
    static constexpr double nearTargetLu = 0.5;

    static constexpr double lowestVolumeDb = -18.0;
    static constexpr double highestVolumeDb = 18.0;

    /** The chain and the limiter run on blocks of this size, as an export runs them. */
    static constexpr int blockSize = 1024;

    /** The blocks that travel between the threads: several of the chain's
        blocks at once, so that handing them on costs little. */
    static constexpr int pipelineBlockSize = 8 * blockSize;

    /** What the true peak is kept below the ceiling by, for the rounding of
        the export's integer conversion and dither. */
    static constexpr double ceilingMarginDb = 0.002;

    ~MasterVolumeSearch();

    /** shouldStop is polled before every block; progress gets 0..100. */
    MasterVolumeSearchResult run (const MasterVolumeSearchRequest& request, const std::function<bool()>& shouldStop = {},
                                  const std::function<void (double percent)>& progress = {});

private:
    /** One source rendered up to the master volume: raw floats, each block
        channel after channel, then (with the soft stage off) its true peaks. */
    struct Rendered
    {
        juce::File file;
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
        std::optional<double> truePeakDb; // measured on request
    };

    using Outcome = MasterVolumeSearchResult::Outcome;

    bool render (const juce::File& source, Rendered& rendered, const ParameterSet& parameters, MasterVolumeSearchResult& result);
    bool tryVolume (int step, bool measureTruePeak, Trial& trial, MasterVolumeSearchResult& result);
    bool tryFile (Rendered& rendered, int step, bool measureTruePeak, GatedLoudnessMeter& album, Trial& trial,
                  GatedLoudness& pooled, MasterVolumeSearchResult& result);

    /** How one search for the volume starts, and when its tries measure the true peak. */
    struct Round
    {
        int firstStep = 0;
        std::optional<double> slope; // loudness per dB near firstStep, when a search before found it
        bool peakOnEveryTry = false;
        bool peakNearTarget = false; // on a try that follows one within nearTargetLu
    };

    /** Volumes tried from the round's first step until one reaches the
        target or none can; false when a trial failed (result says why).
        Leaves the slope near the volume found in lastSlope. */
    bool searchVolume (const Round& round, double targetLufs, Trial& best, Outcome& outcome, MasterVolumeSearchResult& result);
    void deleteRenderedFiles();

    /** The loudness the target is for: the album's, or its loudest file's. */
    double anchoredLufs (double albumLufs, const std::vector<double>& fileLufs) const;

    std::vector<Rendered> renderedFiles;
    ParameterSet chainParameters;
    std::function<bool()> stopRequested;
    std::function<void (double)> reportProgress;
    double hardLimitDb = -1.0; // the hard limit the trials run with
    double exportSampleRate = 0.0;
    std::optional<double> lastSlope;
    AlbumAnchor anchor = AlbumAnchor::whole;
    bool oneRate = true;
    bool streamAlbum = false;      // several files at one rate: measured in a row by one meter
    GatedLoudnessMeter albumMeter; // the unlimited renders in a row

    JUCE_LEAK_DETECTOR (MasterVolumeSearch)
};

} // namespace vellicor
