#include "EncodedFileMeter.h"

#include "engine/LoudnessMeter.h"
#include "formats/SourceFile.h"

namespace vellicor
{

EncodedFileMeter::Reading EncodedFileMeter::measure (const juce::File& file, const std::function<bool()>& shouldStop)
{
    Reading reading;
    auto reader = SourceFile::open (file, reading.error);

    if (reader == nullptr)
        return reading;

    constexpr int blockSize = 4096;
    LoudnessMeter meter;
    meter.prepare (blockSize, reader->sampleRate);
    juce::AudioBuffer<float> block (2, blockSize);
    const auto length = reader->lengthInSamples;

    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        if (shouldStop && shouldStop())
        {
            reading.error = "Measuring " + file.getFullPathName() + " was stopped";
            return reading;
        }

        const auto n = (int) juce::jmin ((juce::int64) blockSize, length - position);

        // A mono file fills both channels of the block.
        if (! reader->read (&block, 0, n, position, true, true))
        {
            reading.error = "Reading " + file.getFullPathName() + " failed at frame " + juce::String (position);
            return reading;
        }

        juce::AudioSourceChannelInfo info (&block, 0, n);
        meter.process (info);
    }

    reading.truePeakDb = meter.getMaxTruePeakDb();
    reading.integratedLufs = meter.getIntegratedLufs();
    reading.frames = length;
    return reading;
}

} // namespace vellicor
