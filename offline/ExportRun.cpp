#include "ExportRun.h"

#include "formats/Aiff32BitWriter.h"
#include "formats/CheckedOutputStream.h"
#include "RunClock.h"
#include "formats/SourceFile.h"
#include "StreamResampler.h"
#include "params/ParameterFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if JUCE_WINDOWS
 #include <process.h>
#else
 #include <unistd.h>
#endif

namespace vellicor
{

namespace
{
int currentProcessId() noexcept
{
   #if JUCE_WINDOWS
    return _getpid();
   #else
    return (int) getpid();
   #endif
}

std::atomic<int> runCounter { 0 };
} // namespace

ExportRun::ExportRun() : OfflineJob ("Export Track Thread")
{
}

ExportRun::~ExportRun()
{
    stopRun();
}

const juce::Array<double>& ExportRun::getSupportedRates()
{
    static const juce::Array<double> rates { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    return rates;
}

double ExportRun::defaultRateFor (double sourceSampleRate) noexcept
{
    return getSupportedRates().contains (sourceSampleRate) ? sourceSampleRate : 44100.0;
}

bool ExportRun::supportsBitDepth (ExportFormat format, int bitDepth) noexcept
{
    if (format == ExportFormat::flac)
        return bitDepth == 16 || bitDepth == 24;

    return bitDepth == 16 || bitDepth == 24 || bitDepth == 32;
}

juce::String ExportRun::getExtension (ExportFormat format)
{
    switch (format)
    {
        case ExportFormat::aiff: return ".aiff";
        case ExportFormat::flac: return ".flac";
        case ExportFormat::wav:  break;
    }

    return ".wav";
}

juce::String ExportRun::getFormatName (ExportFormat format)
{
    switch (format)
    {
        case ExportFormat::aiff: return "AIFF";
        case ExportFormat::flac: return "FLAC";
        case ExportFormat::wav:  break;
    }

    return "WAV";
}

bool ExportRun::formatForFile (const juce::File& file, ExportFormat& format) noexcept
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav" || extension == ".wave")
        format = ExportFormat::wav;
    else if (extension == ".aif" || extension == ".aiff")
        format = ExportFormat::aiff;
    else if (extension == ".flac")
        format = ExportFormat::flac;
    else
        return false;

    return true;
}

juce::File ExportRun::getTemporaryFile() const
{
    const juce::ScopedLock sl (resultLock);
    return temporaryFile;
}

juce::File ExportRun::makeTemporaryFile (const juce::File& target) const
{
    // Hidden, beside the target (so the final move is a rename on one file
    // system), and unique to this process and this run: two copies of the
    // program exporting into one folder never share a temporary file.
    // The target's name is shortened so the result stays within file-name limits.
    const auto stem = "." + target.getFileName().substring (0, 100) + ".part-" + juce::String (currentProcessId()) + "-"
                      + juce::String (++runCounter);

    for (;;)
    {
        auto candidate = target.getSiblingFile (stem + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));

        if (! candidate.exists())
            return candidate;
    }
}

bool ExportRun::fail (ExportResult::Failure kind, const juce::String& message)
{
    {
        const juce::ScopedLock sl (resultLock);
        result.failure = kind;
        result.message = message;
    }

    writer.reset();
    reader.reset();
    resampler.reset();
    discardTemporaryFile();
    return false;
}

void ExportRun::discardTemporaryFile()
{
    if (temporaryFile != juce::File() && temporaryFile.existsAsFile())
        temporaryFile.deleteFile();
}

bool ExportRun::start (const ExportRequest& newRequest)
{
    stopRun();

    request = newRequest;
    writer.reset();
    reader.reset();
    resampler.reset();
    writeStatus = juce::Result::ok();
    framesWritten = 0;

    {
        const juce::ScopedLock sl (resultLock);
        result = {};
        result.targetFile = request.targetFile;
        temporaryFile = juce::File();
    }

    auto refuse = [this] (ExportResult::Failure kind, const juce::String& message)
    {
        fail (kind, message);
        refuseRun();
        return false;
    };

    const auto& target = request.targetFile;
    const auto formatName = getFormatName (request.format);

    if (request.exportSampleRate != 0.0 && ! getSupportedRates().contains (request.exportSampleRate))
        return refuse (ExportResult::Failure::output, "Unsupported export sample rate: " + juce::String (request.exportSampleRate)
                                                           + " Hz (use 44100, 48000, 88200, 96000, 176400 or 192000)");

    if (! supportsBitDepth (request.format, request.bitDepth))
        return refuse (ExportResult::Failure::output,
                       formatName + " cannot be written at " + juce::String (request.bitDepth) + " bits");

    juce::String error;
    reader = SourceFile::open (request.sourceFile, error);

    if (reader == nullptr)
        return refuse (ExportResult::Failure::input, error);

    const double sourceRate = reader->sampleRate;
    outputChannels = (int) reader->numChannels;

    if (request.exportSampleRate == 0.0)
        request.exportSampleRate = defaultRateFor (sourceRate);

    {
        const juce::ScopedLock sl (resultLock);
        result.sourceLength = reader->lengthInSamples;
        result.sourceSampleRate = sourceRate;
        result.exportSampleRate = request.exportSampleRate;
        result.numChannels = outputChannels;
    }

    if (target.getFullPathName().isEmpty())
        return refuse (ExportResult::Failure::output, "No output file given");

    if (target.isDirectory())
        return refuse (ExportResult::Failure::output, "Output is a folder: " + target.getFullPathName());

    if (! target.getParentDirectory().isDirectory())
        return refuse (ExportResult::Failure::output, "Output folder does not exist: " + target.getParentDirectory().getFullPathName());

    if (target.getLinkedTarget() == request.sourceFile.getLinkedTarget())
        return refuse (ExportResult::Failure::output, "Output would replace the input file: " + target.getFullPathName());

    const auto temporary = makeTemporaryFile (target);

    {
        const juce::ScopedLock sl (resultLock);
        temporaryFile = temporary;
    }

    auto fileStream = std::make_unique<juce::FileOutputStream> (temporary, 16384);

    if (fileStream->failedToOpen())
        return refuse (ExportResult::Failure::output, "Cannot create a file in " + target.getParentDirectory().getFullPathName()
                                                           + ": " + fileStream->getStatus().getErrorMessage());

    auto stream = std::make_unique<CheckedOutputStream> (std::move (fileStream), writeStatus);
    const juce::StringPairArray noMetadata;

    switch (request.format)
    {
        case ExportFormat::wav:
            writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), request.exportSampleRate,
                                                                  juce::AudioChannelSet::canonicalChannelSet (outputChannels),
                                                                  request.bitDepth, noMetadata, 0));
            break;

        case ExportFormat::aiff:
            if (request.bitDepth == 32)
                writer = std::make_unique<Aiff32BitWriter> (stream.get(), request.exportSampleRate, (unsigned int) outputChannels);
            else
                writer.reset (juce::AiffAudioFormat().createWriterFor (stream.get(), request.exportSampleRate,
                                                                       (unsigned int) outputChannels, request.bitDepth,
                                                                       noMetadata, 0));
            break;

        case ExportFormat::flac:
            writer.reset (juce::FlacAudioFormat().createWriterFor (stream.get(), request.exportSampleRate,
                                                                   (unsigned int) outputChannels, request.bitDepth,
                                                                   noMetadata, 0));
            break;
    }

    if (writer == nullptr)
    {
        stream.reset();
        return refuse (ExportResult::Failure::output, "Cannot create a " + juce::String (request.bitDepth) + "-bit "
                                                           + formatName + " writer for " + target.getFullPathName());
    }

    stream.release(); // now owned by the writer

    if (writeStatus.failed())
        return refuse (ExportResult::Failure::output, "Writing " + target.getFullPathName() + " failed: " + writeStatus.getErrorMessage());

    if (sourceRate != request.exportSampleRate)
    {
        resampler = std::make_unique<StreamResampler> (outputChannels, sourceRate, request.exportSampleRate,
                                                       reader->lengthInSamples, blockSize);

        if (! resampler->isValid())
            return refuse (ExportResult::Failure::output, resampler->getError());
    }

    // The values are made safe for this rate (EQ frequencies at most half of it).
    const auto parameters = ParameterFile::limitToRanges (request.parameters, sourceRate);
    chain.prepare (sourceRate, blockSize, parameters);
    chain.setProcessingEnabled (request.processingEnabled);
    chain.setCompressorMode (parameters.compressorMode);

    // The hard stage delays its output by its look-ahead; that delay is taken
    // out again so the export keeps the source's timing.
    lookaheadSamples = request.processingEnabled && chain.limiter.isHardEnabled() ? chain.limiter.getLookaheadSamples() : 0;
    lookaheadToSkip = lookaheadSamples;
    buffer.setSize (2, blockSize, false, true, true);

    if (! beginRun())
    {
        fail (ExportResult::Failure::output, "Cannot start the export thread");
        return false;
    }

    return true;
}

ExportResult ExportRun::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

bool ExportRun::writeOutput (const float* const* channels, int numFrames)
{
    if (! writer->writeFromFloatArrays (channels, outputChannels, numFrames) || writeStatus.failed())
        return false;

    framesWritten += numFrames;
    return true;
}

bool ExportRun::writeProcessed (const float* const* channels, int numFrames)
{
    const int skip = juce::jmin (lookaheadToSkip, numFrames);
    lookaheadToSkip -= skip;
    numFrames -= skip;

    if (numFrames <= 0)
        return true;

    const float* shifted[2] = { channels[0] + skip, channels[1] + skip };

    if (resampler != nullptr)
        return resampler->process (shifted, numFrames, [this] (const float* const* out, int n) { return writeOutput (out, n); });

    return writeOutput (shifted, numFrames);
}

bool ExportRun::moveIntoPlace (juce::String& errorMessage)
{
   #if JUCE_WINDOWS
    if (temporaryFile.replaceFileIn (request.targetFile))
        return true;

    errorMessage = "the file could not be replaced";
    return false;
   #else
    // rename() replaces the target in one step: it is either the old file or
    // the complete new one, never missing or partial.
    if (std::rename (temporaryFile.getFullPathName().toRawUTF8(), request.targetFile.getFullPathName().toRawUTF8()) == 0)
        return true;

    errorMessage = std::strerror (errno);
    return false;
   #endif
}

void ExportRun::runWorker()
{
    const RunClock clock;
    const auto length = reader->lengthInSamples;
    const auto sourceRate = reader->sampleRate;
    const auto target = request.targetFile.getFullPathName();

    auto stopWith = [this, &clock] (State state, ExportResult::Failure kind, const juce::String& message)
    {
        fail (kind, message);

        {
            const juce::ScopedLock sl (resultLock);
            result.elapsedSeconds = clock.getElapsedSeconds();
        }

        finishRun (state);
    };

    auto writeFailure = [this, &target]
    {
        return "Writing " + target + " failed"
               + (writeStatus.failed() ? ": " + writeStatus.getErrorMessage()
                                       : (resampler != nullptr && resampler->getError().isNotEmpty() ? ": " + resampler->getError()
                                                                                                      : juce::String()));
    };

    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        if (isCancelRequested())
            return stopWith (State::cancelled, ExportResult::Failure::none, {});

        const int numFrames = (int) juce::jmin ((juce::int64) blockSize, length - position);
        setProgress (100.0 * (double) position / (double) length);

        if (! reader->read (&buffer, 0, numFrames, position, true, true))
            return stopWith (State::failed, ExportResult::Failure::input,
                             "Reading " + request.sourceFile.getFullPathName() + " failed at frame " + juce::String (position));

        chain.process (juce::AudioSourceChannelInfo (&buffer, 0, numFrames));

        if (! writeProcessed (buffer.getArrayOfReadPointers(), numFrames))
            return stopWith (State::failed, ExportResult::Failure::output, writeFailure());
    }

    // Push the look-ahead's worth of silence through to release the last
    // samples still held in the limiter's delay line.
    for (int remaining = lookaheadSamples; remaining > 0;)
    {
        const int numFrames = juce::jmin (blockSize, remaining);
        buffer.clear();
        chain.process (juce::AudioSourceChannelInfo (&buffer, 0, numFrames));

        if (! writeProcessed (buffer.getArrayOfReadPointers(), numFrames))
            return stopWith (State::failed, ExportResult::Failure::output, writeFailure());

        remaining -= numFrames;
    }

    if (resampler != nullptr && ! resampler->finish ([this] (const float* const* out, int n) { return writeOutput (out, n); }))
        return stopWith (State::failed, ExportResult::Failure::output, writeFailure());

    if (isCancelRequested())
        return stopWith (State::cancelled, ExportResult::Failure::none, {});

    reader.reset();
    writer.reset(); // completes the header and flushes the file to disk

    if (writeStatus.failed())
        return stopWith (State::failed, ExportResult::Failure::output, writeFailure());

    juce::String moveError;

    if (! moveIntoPlace (moveError))
        return stopWith (State::failed, ExportResult::Failure::output, "Cannot replace " + target + ": " + moveError);

    const double elapsed = clock.getElapsedSeconds();

    {
        const juce::ScopedLock sl (resultLock);
        result.framesWritten = framesWritten;
        result.elapsedSeconds = elapsed;
        result.speedFactor = RunClock::speedFactor ((double) length / sourceRate, elapsed);
    }

    resampler.reset();
    setProgress (100.0);
    finishRun (State::complete);
}

} // namespace vellicor
