#pragma once

#include "OfflineJob.h"
#include "engine/MasteringChain.h"
#include "params/ParameterSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vellicor
{

class StreamResampler;

enum class ExportFormat
{
    wav,
    aiff,
    flac
};

/** What one export writes. */
struct ExportRequest
{
    juce::File sourceFile;
    juce::File targetFile;
    ExportFormat format = ExportFormat::wav;
    double exportSampleRate = 0.0; // one of getSupportedRates(); 0 = defaultRateFor (the source's rate)
    int bitDepth = 24;                 // 16, 24 or 32 (32 not for FLAC)
    ParameterSet parameters;
    bool processingEnabled = true; // false in Bypass: the file is written unprocessed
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
    juce::File targetFile;
    juce::int64 sourceLength = 0; // frames read
    double sourceSampleRate = 0.0;
    double exportSampleRate = 0.0;
    int numChannels = 0;
    juce::int64 framesWritten = 0;
    double elapsedSeconds = 0.0;
    double speedFactor = 0.0; // source duration / elapsedSeconds
};

/** Renders the track through a private chain and writes it at the chosen
    rate, format and depth, on the "Export Track Thread".

    The whole source is processed, the last partial block included. A rate
    change runs one continuous high-quality resampler over the stream, so the
    result has round (L × rate / sourceRate) frames. With the limiter's hard
    stage on, its look-ahead delay is removed (the first N processed samples
    dropped, N samples of silence pushed through at the end), so a processed
    export lines up with a bypassed one sample for sample.

    The file is written to a temporary file beside the target whose name is
    unique to this process and run, and moved onto the target only once it is
    complete and flushed to disk. Any failure or a cancel deletes the
    temporary file and leaves an existing target untouched. */
class ExportRun : public OfflineJob
{
public:
    static constexpr int blockSize = 1024;

    ExportRun();
    ~ExportRun() override;

    /** Stops any previous run, checks the request, opens the source, creates
        the temporary file and its writer and prepares the chain, then starts
        the worker. Returns false (the state is then failed and getResult()
        says why) when any of that fails; nothing is written then. */
    bool start (const ExportRequest& request);

    /** The outcome so far; final once isRunning() is false. */
    ExportResult getResult() const;

    /** The six export rates, in Hz. */
    static const juce::Array<double>& getSupportedRates();

    /** The rate the export form chooses for a source: the source's own rate
        when it is one of the six, else 44100 Hz. */
    static double defaultRateFor (double sourceSampleRate) noexcept;

    /** Whether a format can be written at this bit depth. */
    static bool supportsBitDepth (ExportFormat format, int bitDepth) noexcept;

    static juce::String getExtension (ExportFormat format);
    static juce::String getFormatName (ExportFormat format);

    /** The format for a file name's extension (.wav/.wave, .aif/.aiff, .flac,
        any letter case); false when none matches. */
    static bool formatForFile (const juce::File& file, ExportFormat& format) noexcept;

    /** The temporary file of the current or last run (for tests and diagnostics). */
    juce::File getTemporaryFile() const;

private:
    void runWorker() override;
    bool fail (ExportResult::Failure kind, const juce::String& message);
    bool writeProcessed (const float* const* channels, int numFrames);
    bool writeOutput (const float* const* channels, int numFrames);
    void discardTemporaryFile();
    bool moveIntoPlace (juce::String& errorMessage);
    juce::File makeTemporaryFile (const juce::File& target) const;

    MasteringChain chain { ChainOwner::exporter };
    ExportRequest request;
    ExportResult result;

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<StreamResampler> resampler;
    juce::Result writeStatus { juce::Result::ok() };
    juce::File temporaryFile;
    juce::AudioBuffer<float> buffer;
    int outputChannels = 0;
    int lookaheadToSkip = 0;
    int lookaheadSamples = 0;
    juce::int64 framesWritten = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportRun)
};

} // namespace vellicor
