#include "AnalysisRun.h"

#include "RunClock.h"
#include "formats/SourceFile.h"
#include "params/ParameterFile.h"

namespace vellicor
{

AnalysisRun::AnalysisRun() : OfflineJob ("Offline Analyzer Thread")
{
}

AnalysisRun::~AnalysisRun()
{
    stopRun();
}

bool AnalysisRun::start (const AnalysisRequest& request)
{
    stopRun();
    reader.reset();

    juce::String error;
    reader = SourceFile::open (request.sourceFile, error);

    {
        const juce::ScopedLock sl (resultLock);
        result = {};
        result.message = error;

        if (reader != nullptr)
        {
            result.sourceLength = reader->lengthInSamples;
            result.sourceSampleRate = reader->sampleRate;
        }
    }

    if (reader == nullptr)
    {
        refuseRun();
        return false;
    }

    const auto parameters = ParameterFile::limitToRanges (request.parameters, reader->sampleRate);
    chain.prepare (reader->sampleRate, blockSize, parameters);
    chain.setProcessingEnabled (request.processingEnabled);
    chain.setCompressorMode (parameters.compressorMode);
    buffer.setSize (2, blockSize, false, true, true);

    if (beginRun())
        return true;

    const juce::ScopedLock sl (resultLock);
    result.message = "Cannot start the analysis thread";
    reader.reset();
    return false;
}

AnalysisResult AnalysisRun::getResult() const
{
    const juce::ScopedLock sl (resultLock);
    return result;
}

void AnalysisRun::runWorker()
{
    const RunClock clock;
    const auto length = reader->lengthInSamples;
    const auto sourceRate = reader->sampleRate;

    auto stopWith = [this] (State state, const juce::String& message)
    {
        reader.reset();

        {
            const juce::ScopedLock sl (resultLock);
            result.message = message;
        }

        finishRun (state);
    };

    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        if (isCancelRequested())
            return stopWith (State::cancelled, {});

        // The last block may be short: it is measured all the same.
        const int numFrames = (int) juce::jmin ((juce::int64) blockSize, length - position);
        setProgress (100.0 * (double) position / (double) length);

        // A mono file fills both channels of the block.
        if (! reader->read (&buffer, 0, numFrames, position, true, true))
            return stopWith (State::failed, "Reading the input failed at frame " + juce::String (position));

        // Runs the modules unless bypassed, then always the loudness meter.
        chain.process (juce::AudioSourceChannelInfo (&buffer, 0, numFrames));
    }

    if (isCancelRequested())
        return stopWith (State::cancelled, {});

    reader.reset();
    const double elapsed = clock.getElapsedSeconds();

    {
        const juce::ScopedLock sl (resultLock);
        const auto& meter = chain.loudnessMeter;
        result.maxTruePeakDb = meter.getMaxTruePeakDb();
        result.integratedLufs = meter.getIntegratedLufs();
        result.maxMomentaryLufs = meter.getMaxMomentaryLufs();
        result.maxShortTermLufs = meter.getMaxShortTermLufs();
        result.elapsedSeconds = elapsed;
        result.speedFactor = RunClock::speedFactor ((double) length / sourceRate, elapsed);
    }

    setProgress (100.0);
    finishRun (State::complete);
}

} // namespace vellicor
