// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportWriters.h"

#include "LossyEncoding.h"
#include "formats/Aiff32BitWriter.h"
#include "formats/Wav32BitWriter.h"

namespace vellicor
{

// Picks the AudioFormatWriter for the request's format over the caller's CheckedOutputStream and
// settles who owns that stream. For WAV and AIFF, 32 bits goes to the project's own writers and
// other depths to JUCE's formats; FLAC always goes to JUCE's format. The lossy formats go to
// LossyEncoding together with the encoder settings.
std::unique_ptr<juce::AudioFormatWriter> ExportWriters::create (const ExportRequest& request, int numChannels,
                                                                const EncoderSettings& settings,
                                                                std::unique_ptr<CheckedOutputStream>& stream)
{
    const juce::StringPairArray noMetadata;
    const auto channels = (unsigned int) numChannels;
    const auto rate = request.exportSampleRate;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    switch (request.format)
    {
        case ExportFormat::wav:
            if (request.bitDepth == 32)
                writer = std::make_unique<Wav32BitWriter> (stream.get(), rate, channels);
            else
                writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), rate, juce::AudioChannelSet::canonicalChannelSet (numChannels),
                                                                      request.bitDepth, noMetadata, 0));
            break;

        case ExportFormat::aiff:
            if (request.bitDepth == 32)
                writer = std::make_unique<Aiff32BitWriter> (stream.get(), rate, channels);
            else
                writer.reset (juce::AiffAudioFormat().createWriterFor (stream.get(), rate, channels, request.bitDepth, noMetadata, 0));
            break;

        case ExportFormat::flac:
            writer.reset (juce::FlacAudioFormat().createWriterFor (stream.get(), rate, channels, request.bitDepth, noMetadata, 0));
            break;

        case ExportFormat::mp3:
        case ExportFormat::ogg:
        case ExportFormat::opus:
            // An encoder's writer owns the stream whether it opens or not.
            return LossyEncoding::createWriter (request.format, stream.release(), rate, channels, settings);
    }

    // The writer now owns the stream, so it is released here. A null writer leaves the stream with
    // the caller to close.
    if (writer != nullptr)
        stream.release();

    return writer;
}

} // namespace vellicor
