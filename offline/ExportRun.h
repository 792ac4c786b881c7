// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OfflineJob.h"
#include "OfflinePipeline.h"
#include "engine/MasteringChain.h"
#include "formats/EncoderSettings.h"
#include "engine/TruePeakTracker.h"
#include "params/ParameterSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <vector>

namespace vellicor
{

class CheckedOutputStream;
class IntegerConverter;
class EncoderFeed;
class PartFile;
class StreamResampler;
class TruePeakGuard;

enum class ExportFormat
{
    wav,
    aiff,
    flac,
    mp3,
    ogg,
    opus
};

/** Whether TPDF dither is added before the samples are rounded to the
    export's depth. */
enum class DitherMode
{
    automatic, // 16-bit exports, unless the export is an exact copy of the source
    tpdf,      // always, at any depth
    none       // never
};

/** What one export writes. */
struct ExportRequest
{
    juce::File sourceFile;
    juce::File targetFile;
    ExportFormat format = ExportFormat::wav;
    double exportSampleRate = 0.0; // one of getSupportedRates(); 0 = defaultRateFor (the source's rate)
    int bitDepth = 24;                 // 16, 24 or 32 (32 not for FLAC); not for the lossy formats
    ParameterSet parameters;
    bool processingEnabled = true; // false in Bypass: the file is written unprocessed
    DitherMode dither = DitherMode::automatic;

    // The lossy formats (see LossyEncoding).
    int bitrateKbps = 0;           // MP3 (constant bitrate) and Opus; 0 = the format's default
    std::optional<double> quality; // MP3 VBR level 0-9 or Ogg Vorbis quality -1 to 10; none = the default
    bool encoderCheck = true;      // with the hard stage on: keep the encoded file's true peak under the hard limit
    double encoderTrimDb = 0.0;    // gain taken off before the encoder from the start (an album's common trim)
    juce::String title;            // the title tag; empty: the target's name without its extension
};

/** How an export ended. The failure kind tells the source's problems from the
    target's. */
struct ExportResult
{
    enum class Failure
    {
        none,
        input,  // the source is missing, unreadable or unsupported
        output  // the target cannot be created, written or put in place
    };

    Failure failure = Failure::none;
    juce::String message; // empty when the export succeeded or was cancelled
    juce::String sourceNotice; // a warning about a source that opened, but not as it should (SourceFile::describeNotice)
    juce::File targetFile;
    juce::int64 sourceLength = 0; // frames read
    double sourceSampleRate = 0.0;
    double exportSampleRate = 0.0;
    int numChannels = 0;
    juce::int64 framesWritten = 0;
    bool dithered = false;
    juce::String encoding;         // lossy: "320 kbit/s", "VBR V0", "quality 6"
    bool encoderChecked = false;   // lossy: encoded again while the decoded file's true peak was above the hard limit
    double encoderTrimDb = 0.0;    // lossy: the gain taken off before the encoder
    int encodings = 0;             // lossy: how many times the audio went through the encoder
    double truePeakDb = -100.0;   // the written samples' true peak, as the loudness meter measures it (lossy: decoded)
    juce::int64 clippedSamples = 0; // samples clamped at full scale: by the limiter's clamp, or beyond the integer range
    double elapsedSeconds = 0.0;
    double speedFactor = 0.0; // source duration / elapsedSeconds
    juce::String folderSyncError; // why the folder could not be synced after the target was replaced (empty: it was)
};

/** Renders the track through a private chain and writes it at the chosen
    rate, format and depth, on the "Export Track Thread".

    The whole source is processed, the last partial block included. A rate
    change runs one continuous high-quality resampler over the stream, so the
    result has round (L × rate / sourceRate) frames. With the limiter's hard
    stage on, its look-ahead delay is removed (the first N processed samples
    dropped, N samples of silence pushed through at the end), so a processed
    export lines up with a bypassed one sample for sample.

    With the hard stage on, the written signal's true peak is kept at or
    below the hard limit at the export's own rate: after any conversion, a
    TruePeakGuard at the hard limit takes the converted signal (its delay
    removed the same way), since a conversion rebuilds inter-sample peaks
    that the limiter had kept down at the source's rate. Where the signal
    stays under the limit the guard changes nothing. The result says the true
    peak of the samples as written and how many of them sit clamped at full
    scale.

    Samples become integer codes through one IntegerConverter (scaled by
    2^(n-1), rounded to nearest, clipped), so integer audio written again at
    its own rate and depth keeps every code. TPDF dither is added as the
    request's DitherMode says; automatic dithers 16-bit exports except an
    exact copy (Bypass, the source's own rate, an integer source of 16 bits
    or fewer). The dither is seeded the same way for every run, so equal
    exports are equal files.

    The lossy formats (MP3, Ogg Vorbis, Opus) get the float samples as they
    are, with no integer conversion and no dither; Opus is always 48 kHz.
    What the encoder wrote is decoded with the program's own readers and its
    true peak measured (EncodedFileMeter); that is the result's true peak.
    With the limiter's hard stage on (Hard or Dual, processing on), while it
    is above the hard limit, the gain
    before the encoder is lowered by the excess, rounded up to 0.1 dB, and
    the samples (kept by the EncoderFeed) are encoded again, at most
    maxReencodes times; a file still above the limit is not published. The
    request's encoderCheck turns this off.

    Only a regular file (or a symbolic link to one, which is followed and
    kept) that may be written is replaced; anything else is refused before
    any work. The file is written to a hidden part file beside the target
    (see PartFile), synced to disk, renamed onto the target and the folder
    synced, and only then is the run complete. Any failure (a full disk
    included) or a cancel deletes the part file and leaves an existing target
    untouched. Once the rename has happened the run is complete; a folder
    that cannot be synced then only leaves its reason in the result.

    An output that is the source itself (the same file, however it is
    reached: a link, a linked folder, a hard link) is refused. */
class ExportRun : public OfflineJob
{
public:
    static constexpr int blockSize = 1024;

    /** The blocks that travel between the pipeline's threads: several of the
        chain's blocks at once, so that handing them on costs little. The
        chain still runs on blocks of blockSize, on the same grid. */
    static constexpr int pipelineBlockSize = 4 * blockSize;
    static constexpr int maxReencodes = 4;

    ExportRun();
    ~ExportRun() override;

    /** Stops any previous run, checks the request, opens the source, creates
        the temporary file and its writer and prepares the chain, then starts
        the worker. Returns false (the state is then failed and getResult()
        says why) when any of that fails; nothing is written then. */
    bool start (const ExportRequest& request);

    /** The outcome so far; final once isRunning() is false. */
    ExportResult getResult() const;

    /** The six export rates, in Hz (the lossy formats take fewer: LossyEncoding). */
    static const juce::Array<double>& getSupportedRates();

    /** The rate the export form chooses for a source: the source's own rate
        when it is one of the six, else 44100 Hz. */
    static double defaultRateFor (double sourceSampleRate) noexcept;

    /** Whether the dither mode adds dither to an export at this depth; an
        exact copy is one that reproduces the source's samples as they are. */
    static bool usesDither (DitherMode mode, int bitDepth, bool exactCopy) noexcept;

    /** The mode for "auto", "tpdf" or "none" (any letter case); false for anything else. */
    static bool ditherModeFromName (const juce::String& name, DitherMode& mode) noexcept;

    /** Whether a format can be written at this bit depth (a lossy format
        takes floats, and any depth asked for is ignored). */
    static bool supportsBitDepth (ExportFormat format, int bitDepth) noexcept;

    static juce::String getExtension (ExportFormat format);
    static juce::String getFormatName (ExportFormat format);

    /** The format for a file name's extension (.wav/.wave, .aif/.aiff, .flac,
        .mp3, .ogg, .opus, any letter case); false when none matches. */
    static bool formatForFile (const juce::File& file, ExportFormat& format) noexcept;

    /** The temporary file of the current or last run (for tests and diagnostics). */
    juce::File getTemporaryFile() const;

private:
    void runWorker() override;
    bool fail (ExportResult::Failure kind, const juce::String& message);
    juce::String openPartFile();
    bool closePartFile();
    bool writeProcessed (const float* const* channels, int numFrames);
    bool writeGuarded (const float* const* channels, int numFrames);
    bool flushGuard();
    bool writeOutput (const float* const* channels, int numFrames);
    juce::String finishEncoding();
    void discardTemporaryFile();

    MasteringChain chain { ChainOwner::exporter };
    ExportRequest request;
    ExportResult result;

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<StreamResampler> resampler;
    std::unique_ptr<IntegerConverter> converter;
    std::unique_ptr<EncoderFeed> encoderFeed; // lossy: the encoder's input, kept for encoding again
    EncoderSettings encoderSettings;
    bool checkEncoding = false;
    double hardLimitDb = 0.0;
    int targetPermissions = 0644;
    std::unique_ptr<TruePeakGuard> guard;
    juce::AudioBuffer<float> guardBuffer;
    int guardLatencyToSkip = 0;
    bool guardInStage = false; // at the source's rate the guard is a stage of the pipeline; after a conversion, the writer's
    TruePeakTracker writtenPeaks;
    std::vector<float> writtenSamples;
    juce::int64 clippedSamples = 0;
    CheckedOutputStream* partStream = nullptr; // owned by the writer
    juce::Result writeStatus { juce::Result::ok() };
    std::unique_ptr<PartFile> partFile;
    juce::File temporaryFile; // partFile's, kept for getTemporaryFile()
    juce::File fileToReplace; // the target with any symbolic links followed
    std::vector<std::vector<int>> codes;
    OfflinePipeline pipeline { 2, pipelineBlockSize, 3 }; // reading | modules up to the limiter | limiter | guard | writing
    int outputChannels = 0;
    int lookaheadToSkip = 0;
    int lookaheadSamples = 0;
    juce::int64 framesWritten = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportRun)
};

} // namespace vellicor
