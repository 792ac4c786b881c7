// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportRun.h"

#include "EncodedFileMeter.h"
#include "EncoderFeed.h"
#include "ExportWriters.h"
#include "LossyEncoding.h"
#include "RunClock.h"
#include "StreamBlocks.h"
#include "StreamResampler.h"
#include "engine/TruePeakGuard.h"
#include "formats/CheckedOutputStream.h"
#include "formats/IntegerConverter.h"
#include "formats/OutputTarget.h"
#include "formats/PartFile.h"
#include "formats/SourceFile.h"
#include "params/ParameterFile.h"

namespace vellicor
{

// The name given here is the worker thread's name.
ExportRun::ExportRun() : OfflineJob ("Export Track Thread")
{
}

ExportRun::~ExportRun()
{
    // The worker is stopped before the members it writes are destroyed.
    stopRun();
}

const juce::Array<double>& ExportRun::getSupportedRates()
{
    static const juce::Array<double> rates { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    return rates;
}

// For example, 48000 stays 48000, while 22050, which is not in the list, becomes 44100.
double ExportRun::defaultRateFor (double sourceSampleRate) noexcept
{
    return getSupportedRates().contains (sourceSampleRate) ? sourceSampleRate : 44100.0;
}

// Automatic mode dithers only 16-bit output that is not an exact copy. For example, a 24-bit
// export in automatic mode is never dithered.
bool ExportRun::usesDither (DitherMode mode, int bitDepth, bool exactCopy) noexcept
{
    switch (mode)
    {
        case DitherMode::tpdf: return true;
        case DitherMode::none: return false;
        case DitherMode::automatic: break;
    }

    return bitDepth == 16 && ! exactCopy;
}

// Matching ignores case, so "TPDF" is accepted. An unknown name returns false and leaves mode as
// it was.
bool ExportRun::ditherModeFromName (const juce::String& name, DitherMode& mode) noexcept
{
    const auto lower = name.toLowerCase();

    if (lower == "auto")
        mode = DitherMode::automatic;
    else if (lower == "tpdf")
        mode = DitherMode::tpdf;
    else if (lower == "none")
        mode = DitherMode::none;
    else
        return false;

    return true;
}

// Lossy formats accept any depth. FLAC accepts 16 or 24, and the other formats 16, 24 or 32.
bool ExportRun::supportsBitDepth (ExportFormat format, int bitDepth) noexcept
{
    if (LossyEncoding::isLossy (format))
        return true;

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
        case ExportFormat::mp3:  return ".mp3";
        case ExportFormat::ogg:  return ".ogg";
        case ExportFormat::opus: return ".opus";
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
        case ExportFormat::mp3:  return "MP3";
        case ExportFormat::ogg:  return "Ogg Vorbis";
        case ExportFormat::opus: return "Opus";
        case ExportFormat::wav:  break;
    }

    return "WAV";
}

// The extension is lowercased first, so "Song.WAV" maps to wav. An unknown extension returns false
// and leaves format unchanged.
bool ExportRun::formatForFile (const juce::File& file, ExportFormat& format) noexcept
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav" || extension == ".wave")
        format = ExportFormat::wav;
    else if (extension == ".aif" || extension == ".aiff")
        format = ExportFormat::aiff;
    else if (extension == ".flac")
        format = ExportFormat::flac;
    else if (extension == ".mp3")
        format = ExportFormat::mp3;
    else if (extension == ".ogg")
        format = ExportFormat::ogg;
    else if (extension == ".opus")
        format = ExportFormat::opus;
    else
        return false;

    return true;
}

// Read under the lock because openPartFile() sets it on the worker thread during a re-encode.
juce::File ExportRun::getTemporaryFile() const
{
    const juce::ScopedLock sl (resultLock);
    return temporaryFile;
}

// The failure is recorded before anything is released. The method always returns false, so callers
// can return its result directly.
bool ExportRun::fail (ExportResult::Failure kind, const juce::String& message)
{
    {
        const juce::ScopedLock sl (resultLock);
        result.failure = kind;
        result.message = message;
    }

    // The part file is deleted next: nothing more of it needs writing or syncing.
    if (writer != nullptr && partStream != nullptr)
        partStream->abandon();

    // Releasing the writer also releases the stream it owns, so the raw partStream pointer is
    // cleared with it.
    writer.reset();
    partStream = nullptr;
    reader.reset();
    resampler.reset();
    converter.reset();
    encoderFeed.reset();
    guard.reset();
    // Deletes the part file, so a failed export leaves no partial output in the folder.
    discardTemporaryFile();
    return false;
}

void ExportRun::discardTemporaryFile()
{
    partFile.reset(); // deletes the part file unless it was published
}

bool ExportRun::start (const ExportRequest& newRequest)
{
    // Any previous run is stopped before its members are reset here.
    stopRun();

    request = newRequest;
    writer.reset();
    reader.reset();
    resampler.reset();
    encoderFeed.reset();
    checkEncoding = false;
    writeStatus = juce::Result::ok();
    framesWritten = 0;
    clippedSamples = 0;
    guard.reset();

    {
        const juce::ScopedLock sl (resultLock);
        result = {};
        result.targetFile = request.targetFile;
        temporaryFile = juce::File();
    }

    // refuse() records the failure and then marks the run as refused, since no worker was started.
    auto refuse = [this] (ExportResult::Failure kind, const juce::String& message)
    {
        fail (kind, message);
        refuseRun();
        return false;
    };

    const auto& target = request.targetFile;
    const auto formatName = getFormatName (request.format);
    const bool lossy = LossyEncoding::isLossy (request.format);

    // Format-specific limits on the rate, bitrate and quality are checked before the target or the
    // source is touched.
    if (const auto refusal = LossyEncoding::check (request.format, request.exportSampleRate, request.bitrateKbps, request.quality);
        refusal.isNotEmpty())
        return refuse (ExportResult::Failure::output, refusal);

    // A rate of 0 means the rate is chosen later from the source.
    if (request.exportSampleRate != 0.0 && ! LossyEncoding::getSupportedRates (request.format).contains (request.exportSampleRate))
        return refuse (ExportResult::Failure::output, "Unsupported export sample rate: " + juce::String (request.exportSampleRate)
                                                           + " Hz (use 44100, 48000, 88200, 96000, 176400 or 192000)");

    if (! supportsBitDepth (request.format, request.bitDepth))
        return refuse (ExportResult::Failure::output,
                       formatName + " cannot be written at " + juce::String (request.bitDepth) + " bits");

    // The target is checked before any work: only a writable regular file is replaced.
    const auto targetCheck = OutputTarget::check (target);

    if (targetCheck.result.failed())
        return refuse (ExportResult::Failure::output, targetCheck.result.getErrorMessage());

    // This may differ from the requested target; the checks and the final publish use this file.
    fileToReplace = targetCheck.fileToReplace;
    const auto folder = fileToReplace.getParentDirectory();

    if (! folder.isDirectory())
        return refuse (ExportResult::Failure::output, "Output folder does not exist: " + folder.getFullPathName());

    juce::String error;
    reader = SourceFile::open (request.sourceFile, error);

    if (reader == nullptr)
        return refuse (ExportResult::Failure::input, error);

    // The source's rate and channel count fix the output's channel count and, when no rate was
    // given, the export rate.
    const double sourceRate = reader->sampleRate;
    outputChannels = (int) reader->numChannels;

    if (request.exportSampleRate == 0.0)
        request.exportSampleRate = lossy ? LossyEncoding::defaultRateFor (request.format, sourceRate) : defaultRateFor (sourceRate);

    // Bypass at the source's own rate into at least the source's integer
    // depth reproduces its codes exactly: such a copy is never dithered. The
    // lossy encoders take floats: nothing is rounded, nothing dithered.
    const bool exactCopy = ! request.processingEnabled && sourceRate == request.exportSampleRate
                           && ! reader->usesFloatingPointData && (int) reader->bitsPerSample <= juce::jmin (16, request.bitDepth);
    // For example, a bypassed 16-bit source at 44100 exported to 16 bits at 44100 is an exact copy
    // and is not dithered in automatic mode. A 24-bit source exported the same way is not an exact
    // copy, so it is dithered.
    const bool dithered = ! lossy && usesDither (request.dither, request.bitDepth, exactCopy);

    encoderSettings = LossyEncoding::settingsFor (request.format, request.bitrateKbps, request.quality);
    // Without a title, the encoder title is the target's file name without its extension.
    encoderSettings.title = request.title.isNotEmpty() ? request.title : target.getFileNameWithoutExtension();
    // The feed is created for every format, but writeOutput() passes samples through it only for
    // lossy ones.
    encoderFeed = std::make_unique<EncoderFeed> (outputChannels, request.encoderTrimDb);

    {
        // These figures are published before the remaining checks, so a later refusal still
        // reports what the source was.
        const juce::ScopedLock sl (resultLock);
        result.sourceLength = reader->lengthInSamples;
        result.sourceSampleRate = sourceRate;
        result.sourceNotice = SourceFile::describeNotice (request.sourceFile, *reader);
        result.exportSampleRate = request.exportSampleRate;
        result.numChannels = outputChannels;
        result.dithered = dithered;
        result.encoding = lossy ? LossyEncoding::describe (request.format, encoderSettings) : juce::String();
        result.encoderTrimDb = request.encoderTrimDb;
    }

    // The same-file check uses the resolved fileToReplace, so a different path to the source is
    // also caught.
    if (OutputTarget::isSameFile (fileToReplace, request.sourceFile))
        return refuse (ExportResult::Failure::output, "Output would replace the input file: " + target.getFullPathName());

    // What a killed export left in this folder goes first.
    PartFile::removeStale (folder);

    // The part file is created with the permissions of the file it replaces.
    targetPermissions = targetCheck.permissions;

    // An empty string means success; anything else is the message to report.
    if (const auto problem = openPartFile(); problem.isNotEmpty())
        return refuse (ExportResult::Failure::output, problem);

    if (! lossy)
        converter = std::make_unique<IntegerConverter> (request.bitDepth, dithered, outputChannels);

    // One integer code buffer per output channel, grown on demand in writeOutput().
    codes.resize ((size_t) outputChannels);

    // The resampler exists only when the rates differ; it is given the source length and the
    // chain's block size.
    if (sourceRate != request.exportSampleRate)
    {
        resampler = std::make_unique<StreamResampler> (outputChannels, sourceRate, request.exportSampleRate,
                                                       reader->lengthInSamples, blockSize);

        if (! resampler->isValid())
            return refuse (ExportResult::Failure::output, resampler->getError());
    }

    // The values are made safe for this rate (EQ frequencies at most half of it).
    const auto parameters = ParameterFile::limitToRanges (request.parameters, sourceRate);
    // Kept for finishEncoding(), which compares the decoded true peak against it.
    hardLimitDb = parameters.hardLimitDb;
    // The encoder check runs only for a lossy export that processes audio with the hard or dual
    // limiter mode; other exports are encoded once.
    checkEncoding = lossy && request.encoderCheck && request.processingEnabled
                    && (parameters.limiterMode == limiterHard || parameters.limiterMode == limiterDual);

    // What goes into the encoder is kept, to be encoded again with less gain.
    if (checkEncoding && ! encoderFeed->keepFor (fileToReplace))
        return refuse (ExportResult::Failure::output,
                       "Cannot create a file in " + folder.getFullPathName() + ": " + encoderFeed->getError());

    // The chain always runs at the source rate; resampling and the guard come after it.
    chain.prepare (sourceRate, blockSize, parameters);
    chain.setProcessingEnabled (request.processingEnabled);
    chain.setCompressorMode (parameters.compressorMode);

    // The hard stage delays its output by its look-ahead; that delay is taken
    // out again so the export keeps the source's timing.
    lookaheadSamples = request.processingEnabled ? chain.getLatencySamples() : 0;
    // This counter is consumed by writeProcessed() as the first frames arrive.
    lookaheadToSkip = lookaheadSamples;

    // With the hard stage on, the hard limit holds at the rate written too.
    const bool hardStageOn = parameters.limiterMode == limiterHard || parameters.limiterMode == limiterDual;
    guardLatencyToSkip = 0;

    // The guard runs at the export rate, so it holds the hard limit on the resampled signal.
    if (request.processingEnabled && hardStageOn)
    {
        guard = std::make_unique<TruePeakGuard>();
        guard->prepare (parameters.hardLimitDb, parameters.limiterReleaseIndex, request.exportSampleRate, blockSize);
        guardBuffer.setSize (outputChannels, blockSize);
        guardLatencyToSkip = guard->getLatencySamples();
    }

    // At the source's own rate the guard takes the limiter's blocks on a
    // thread of its own, its delay taken out with the limiter's.
    guardInStage = guard != nullptr && sourceRate == request.exportSampleRate;

    // When the rates match, the two delays add up. For example, a look-ahead of 100 frames and a
    // guard delay of 20 give 120 frames skipped at the start and 120 frames of silence appended to
    // the read.
    if (guardInStage)
    {
        lookaheadSamples += guard->getLatencySamples();
        lookaheadToSkip = lookaheadSamples;
        guardLatencyToSkip = 0;
    }

    // These buffers serve writeOutput()'s true-peak measurement of the integer codes, one chain
    // block at a time.
    writtenPeaks.prepare (outputChannels, blockSize);
    writtenSamples.resize ((size_t) blockSize);
    pipeline.setThreaded (usesStageThreads());

    // If the thread cannot start, fail() still deletes the part file.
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

// Used for the first encoding and again for each re-encode. temporaryFile is updated under the
// lock, so getTemporaryFile() always names the current part file.
juce::String ExportRun::openPartFile()
{
    const auto folder = fileToReplace.getParentDirectory();
    const auto target = request.targetFile.getFullPathName();
    writeStatus = juce::Result::ok();
    juce::String error;
    partFile = PartFile::create (fileToReplace, targetPermissions, error);

    if (partFile == nullptr)
        return "Cannot create a file in " + folder.getFullPathName() + ": " + error;

    {
        const juce::ScopedLock sl (resultLock);
        temporaryFile = partFile->getFile();
    }

    // The stream records any write or sync failure in writeStatus instead of throwing, which is
    // why writeStatus is checked after each write.
    auto stream = std::make_unique<CheckedOutputStream> (*partFile, writeStatus);

    if (! stream->openedOk())
        return "Cannot create a file in " + folder.getFullPathName() + ": " + writeStatus.getErrorMessage();

    // The raw pointer is taken before create() may take over the unique_ptr; the failure branch
    // below tests whether stream still holds it.
    auto* streamToWrite = stream.get();
    writer = ExportWriters::create (request, outputChannels, encoderSettings, stream);

    if (writer == nullptr)
    {
        if (stream != nullptr)
            stream->abandon();

        if (writeStatus.failed())
            return "Writing " + target + " failed: " + writeStatus.getErrorMessage();

        return LossyEncoding::isLossy (request.format)
                   ? "Cannot create the " + getFormatName (request.format) + " encoder for " + target
                   : "Cannot create a " + juce::String (request.bitDepth) + "-bit " + getFormatName (request.format) + " writer for " + target;
    }

    partStream = streamToWrite; // owned by the writer

    // Writing the header may already have failed, even though the writer was created.
    if (writeStatus.failed())
        return "Writing " + target + " failed: " + writeStatus.getErrorMessage();

    return {};
}

bool ExportRun::closePartFile()
{
    // Failures during the final write and sync appear only in writeStatus, which is returned here.
    writer.reset(); // completes the header; the part file is written out, synced to disk and closed
    partStream = nullptr;
    return writeStatus.wasOk();
}

// This runs after the part file is closed, because the meter decodes that file. An empty string
// means success or cancellation; the caller tells them apart with isCancelRequested().
juce::String ExportRun::finishEncoding()
{
    const auto target = request.targetFile.getFullPathName();

    if (checkEncoding && ! encoderFeed->finishKeeping())
        return "Writing " + target + " failed: " + encoderFeed->getError();

    auto trim = request.encoderTrimDb;

    // encodings counts encoded files, starting at 1 for the first pass. Once it exceeds
    // maxReencodes the loop gives up, so at most maxReencodes + 1 files are encoded.
    for (int encodings = 1;; ++encodings)
    {
        const auto reading = EncodedFileMeter::measure (temporaryFile, [this] { return isCancelRequested(); });

        if (isCancelRequested())
            return {};

        if (reading.error.isNotEmpty())
            return "The encoded file does not decode as it should: " + reading.error;

        {
            const juce::ScopedLock sl (resultLock);
            result.encoderChecked = checkEncoding;
            result.truePeakDb = reading.truePeakDb;
            result.encoderTrimDb = trim;
            result.encodings = encodings;
        }

        // Without the check, one measurement only records the true peak. With the check, a peak at
        // or under the hard limit is accepted.
        if (! checkEncoding || reading.truePeakDb <= hardLimitDb)
            return {};

        if (encodings > maxReencodes)
            return "The encoded true peak stays above the hard limit of " + juce::String (hardLimitDb, 1) + " dBTP: "
                   + juce::String (reading.truePeakDb, 2) + " dBTP after a " + juce::String (trim, 1) + " dB trim; " + target
                   + " was not written (--no-encoder-check writes it all the same)";

        // The excess, rounded up to the next 0.1 dB, comes off before the encoder.
        trim += juce::jmax (0.1, std::ceil ((reading.truePeakDb - hardLimitDb) * 10.0 - 1.0e-9) / 10.0);
        // The previous encoded part file is deleted before a new one is created in the same
        // folder.
        discardTemporaryFile();

        if (const auto error = openPartFile(); error.isNotEmpty())
            return error;

        // The cached samples are fed with the larger trim into the new part file's writer.
        const bool encoded = encoderFeed->feedAgain (*writer, trim, [this] { return isCancelRequested(); })
                             && writeStatus.wasOk();

        if (isCancelRequested())
            return {};

        // The part file is closed even when feeding failed, so the writer flushes or reports its
        // own error before the message is built.
        if (! closePartFile() || ! encoded)
            return "Writing " + target + " failed" + (writeStatus.failed() ? ": " + writeStatus.getErrorMessage() : juce::String());
    }
}

// Clipping is counted in every format, before conversion or encoding. In bypass a sample of
// exactly -1.0 is not counted; only one below it is.
bool ExportRun::writeOutput (const float* const* channels, int numFrames)
{
    // The chain's last step clamps to full scale: a processed sample there
    // was clamped. Any export's sample beyond the integer range is clipped.
    const float lowestUnclipped = request.processingEnabled ? -1.0f : std::nextafter (-1.0f, -2.0f);

    for (int c = 0; c < outputChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            clippedSamples += (channels[c][i] >= 1.0f || channels[c][i] <= lowestUnclipped) ? 1 : 0;

    // The encoders take floats (and the file's true peak is measured once it is decoded).
    if (LossyEncoding::isLossy (request.format))
    {
        // The feed applies the encoder trim and, when an encoder check is due, also keeps the
        // samples.
        if (! encoderFeed->feed (*writer, channels, numFrames) || writeStatus.failed())
            return false;

        framesWritten += numFrames;
        return true;
    }

    // The writers get integer codes: none of them converts floats itself.
    const int* pointers[3] = {};

    // The array has three slots for at most two channels, so it stays null-terminated as JUCE's
    // integer write expects.
    for (int c = 0; c < outputChannels; ++c)
    {
        auto& channelCodes = codes[(size_t) c];

        if ((int) channelCodes.size() < numFrames)
            channelCodes.resize ((size_t) numFrames);

        converter->convert (c, channels[c], channelCodes.data(), numFrames);
        pointers[c] = channelCodes.data();
    }

    // A write can report success while the checked stream has already recorded a failure, so both
    // are tested.
    if (! writer->write (pointers, numFrames) || writeStatus.failed())
        return false;

    // The true peak of what was written: the codes as a reader gives them back.
    for (int start = 0; start < numFrames; start += blockSize)
    {
        const int n = juce::jmin (blockSize, numFrames - start);

        for (int c = 0; c < outputChannels; ++c)
        {
            const int* channelCodes = codes[(size_t) c].data() + start;

            // The codes are scaled by 2^31, so a full-scale 32-bit code reads as 1.0. For example,
            // 1073741824 becomes 0.5.
            for (int i = 0; i < n; ++i)
                writtenSamples[(size_t) i] = (float) ((double) channelCodes[i] * (1.0 / 2147483648.0));

            writtenPeaks.processChannel (c, writtenSamples.data(), n);
        }
    }

    // Only frames actually handed to the writer are counted; skipped look-ahead frames are not.
    framesWritten += numFrames;
    return true;
}

// Channels may be null, in which case the guard is fed silence; flushGuard() relies on this. The
// signal is guarded in chunks of at most blockSize, the size the guard was prepared for.
bool ExportRun::writeGuarded (const float* const* channels, int numFrames)
{
    if (guard == nullptr || guardInStage)
        return writeOutput (channels, numFrames);

    for (int start = 0; start < numFrames; start += blockSize)
    {
        const int n = juce::jmin (blockSize, numFrames - start);

        for (int c = 0; c < outputChannels; ++c)
        {
            if (channels != nullptr)
                guardBuffer.copyFrom (c, 0, channels[c] + start, n);
            else
                guardBuffer.clear (c, 0, n);
        }

        guard->process (guardBuffer.getArrayOfWritePointers(), outputChannels, n);

        // The guard's look-ahead delay is taken out as the limiter's is.
        const int skip = juce::jmin (guardLatencyToSkip, n);
        // The guard's delay is taken out only once, across the first chunks that reach it.
        guardLatencyToSkip -= skip;

        if (skip < n)
        {
            // For mono both pointers refer to channel 0, but writeOutput() reads only
            // outputChannels of them.
            const float* guarded[2] = { guardBuffer.getReadPointer (0, skip),
                                        guardBuffer.getReadPointer (juce::jmin (1, outputChannels - 1), skip) };

            if (! writeOutput (guarded, n - skip))
                return false;
        }
    }

    return true;
}

// Nothing is flushed here when the guard runs in the pipeline stage; that stage's delay is covered
// by the silence appended to the read.
bool ExportRun::flushGuard()
{
    // Silence pushes out what the guard's delay line still holds.
    return guard == nullptr || guardInStage || writeGuarded (nullptr, guard->getLatencySamples());
}

// For example, with a look-ahead of 100 frames and a first block of 1024, the first 100 frames are
// dropped and 924 frames are written, starting at frame 100.
bool ExportRun::writeProcessed (const float* const* channels, int numFrames)
{
    const int skip = juce::jmin (lookaheadToSkip, numFrames);
    lookaheadToSkip -= skip;
    numFrames -= skip;

    if (numFrames <= 0)
        return true;

    if (resampler == nullptr)
    {
        // Pipeline blocks always have two channels, since a mono file is read into both, so
        // channels[1] is always valid here.
        const float* shifted[2] = { channels[0] + skip, channels[1] + skip };
        return writeGuarded (shifted, numFrames);
    }

    // The resampler takes the chain's blocks, at most blockSize each.
    for (int start = skip; start < skip + numFrames; start += blockSize)
    {
        // Each chunk starts after the skipped frames and holds at most blockSize frames, the limit
        // the resampler was built for.
        const float* part[2] = { channels[0] + start, channels[1] + start };

        if (! resampler->process (part, juce::jmin (blockSize, skip + numFrames - start),
                                  [this] (const float* const* out, int n) { return writeGuarded (out, n); }))
            return false;
    }

    return true;
}

void ExportRun::runWorker()
{
    const RunClock clock;
    const auto length = reader->lengthInSamples;
    const auto sourceRate = reader->sampleRate;
    const auto target = request.targetFile.getFullPathName();

    // The elapsed time is recorded even for a failed or cancelled run.
    auto stopWith = [this, &clock] (State state, ExportResult::Failure kind, const juce::String& message)
    {
        fail (kind, message);

        {
            const juce::ScopedLock sl (resultLock);
            result.elapsedSeconds = clock.getElapsedSeconds();
        }

        finishRun (state);
    };

    // The message names the first cause found: the stream's status, then the encoder feed, then
    // the resampler.
    auto writeFailure = [this, &target]
    {
        return "Writing " + target + " failed"
               + (writeStatus.failed()                       ? ": " + writeStatus.getErrorMessage()
                  : encoderFeed != nullptr && ! encoderFeed->isOk() ? ": " + encoderFeed->getError()
                  : resampler != nullptr && resampler->getError().isNotEmpty() ? ": " + resampler->getError()
                                                                               : juce::String());
    };

    // A file cut short still claims its whole length, and its reader would
    // make up the rest as silence: nothing of it is exported.
    const auto missingAudio = SourceFile::describeMissingAudio (request.sourceFile, *reader);

    if (missingAudio.isNotEmpty())
        return stopWith (State::failed, ExportResult::Failure::input, missingAudio);

    // The source's frames, then the look-ahead's worth of silence, which
    // releases the last samples still held in the limiter's delay line (and
    // the guard's, when it runs at this rate).
    StreamBlocks blocks (length, length + lookaheadSamples, pipelineBlockSize);

    // Positions at or beyond the source length belong to the appended silence and are cleared, not
    // read.
    auto readBlock = [this, length, &blocks] (PipelineBlock& block)
    {
        if (! blocks.next (block))
            return;

        if (block.position >= length)
            block.audio.clear();
        else if (! reader->read (&block.audio, 0, block.numFrames, block.position, true, true))
            block.kind = PipelineBlock::Kind::failed;
    };

    // Each stage runs the chain's blocks of blockSize within a pipeline
    // block, as buffers that start at their first frame.
    auto forEachChainBlock = [] (PipelineBlock& block, auto&& process)
    {
        for (int start = 0; start < block.numFrames; start += blockSize)
        {
            const int n = juce::jmin (blockSize, block.numFrames - start);
            float* channels[2] = { block.audio.getWritePointer (0, start), block.audio.getWritePointer (1, start) };
            juce::AudioBuffer<float> chainBlock (channels, 2, n);
            process (chainBlock, n);
        }
    };

    // The stages run in this order on every block: the modules, then the limiter, then the guard.
    const std::vector<OfflinePipeline::Stage> stages {
        [this, forEachChainBlock] (PipelineBlock& block)
        {
            forEachChainBlock (block, [this] (juce::AudioBuffer<float>& audio, int n)
                               { chain.processModulesBeforeLimiter (juce::AudioSourceChannelInfo (&audio, 0, n)); });
        },
        [this, forEachChainBlock] (PipelineBlock& block)
        {
            forEachChainBlock (block, [this] (juce::AudioBuffer<float>& audio, int n)
                               { chain.processLimiter (juce::AudioSourceChannelInfo (&audio, 0, n)); });
        },
        [this, forEachChainBlock] (PipelineBlock& block)
        {
            // When the guard runs after a resampler, this stage passes blocks through unchanged;
            // writeGuarded() applies the guard instead.
            if (guardInStage)
                forEachChainBlock (block, [this] (juce::AudioBuffer<float>& audio, int n)
                                   { guard->process (audio.getArrayOfWritePointers(), outputChannels, n); });
        }
    };

    // Progress is reported only for source positions; the silent tail does not move it past 100.
    auto write = [this, length] (PipelineBlock& block)
    {
        if (block.position < length)
            setProgress (100.0 * (double) block.position / (double) length);

        return writeProcessed (block.audio.getArrayOfReadPointers(), block.numFrames);
    };

    switch (pipeline.run (readBlock, stages, write, [this] { return isCancelRequested(); }))
    {
        case OfflinePipeline::Outcome::stopped:
            return stopWith (State::cancelled, ExportResult::Failure::none, {});

        case OfflinePipeline::Outcome::sourceFailed:
            return stopWith (State::failed, ExportResult::Failure::input,
                             "Reading " + request.sourceFile.getFullPathName() + " failed at frame "
                                 + juce::String (pipeline.getFailedPosition()));

        case OfflinePipeline::Outcome::sinkStopped:
            return stopWith (State::failed, ExportResult::Failure::output, writeFailure());

        case OfflinePipeline::Outcome::complete:
            break;
    }

    // The resampler's remaining output is flushed through the guard before the guard itself is
    // flushed.
    if (resampler != nullptr && ! resampler->finish ([this] (const float* const* out, int n) { return writeGuarded (out, n); }))
        return stopWith (State::failed, ExportResult::Failure::output, writeFailure());

    // This flush must follow the resampler's, so that the guard's delay line holds the very last
    // frames.
    if (! flushGuard())
        return stopWith (State::failed, ExportResult::Failure::output, writeFailure());

    if (isCancelRequested())
        return stopWith (State::cancelled, ExportResult::Failure::none, {});

    // The source is closed before the slower closing and encoding steps.
    reader.reset();

    // Closing completes the file; a lossy export is decoded and checked only after this.
    if (! closePartFile())
        return stopWith (State::failed, ExportResult::Failure::output, writeFailure());

    if (LossyEncoding::isLossy (request.format))
    {
        const auto problem = finishEncoding();

        if (isCancelRequested())
            return stopWith (State::cancelled, ExportResult::Failure::none, {});

        if (problem.isNotEmpty())
            return stopWith (State::failed, ExportResult::Failure::output, problem);
    }

    juce::String folderSyncError;
    // A failure to sync the folder does not fail the export; it is only reported in the result.
    const auto published = partFile->publish (fileToReplace, folderSyncError);

    if (published.failed())
        return stopWith (State::failed, ExportResult::Failure::output, "Cannot replace " + target + ": " + published.getErrorMessage());

    // The part file is now published, so releasing it deletes nothing.
    partFile.reset();

    const double elapsed = clock.getElapsedSeconds();

    {
        const juce::ScopedLock sl (resultLock);
        result.framesWritten = framesWritten;
        // For lossy formats, the true peak measured on the decoded file by finishEncoding() is
        // kept.
        if (! LossyEncoding::isLossy (request.format))
            result.truePeakDb = writtenPeaks.getMaxTruePeakDb();

        result.clippedSamples = clippedSamples;
        result.elapsedSeconds = elapsed;
        result.speedFactor = RunClock::speedFactor ((double) length / sourceRate, elapsed);
        result.folderSyncError = folderSyncError;
    }

    // The converter, feed and guard are released only after the result is stored.
    resampler.reset();
    converter.reset();
    encoderFeed.reset();
    guard.reset();
    // Progress is set to 100 before completion is signalled, so a watcher that sees the complete
    // state also sees 100.
    setProgress (100.0);
    finishRun (State::complete);
}

} // namespace vellicor
