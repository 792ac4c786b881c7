// SPDX-License-Identifier: GPL-3.0-or-later
#include "LossyEncoding.h"

#include "formats/Mp3FileWriter.h"
#include "formats/OggVorbisFileWriter.h"
#include "formats/OpusFileWriter.h"

#include <cmath>

namespace vellicor
{

namespace
{
// The constant bitrates that check accepts for MP3. The default of 320 that settingsFor picks is
// the last entry.
constexpr int mp3Bitrates[] = { 128, 160, 192, 224, 256, 320 };

// Returns the writer, as its base type, only when its encoder reports that it is open. A refused
// writer is destroyed when this returns and the caller gets nullptr.
template <typename Writer>
std::unique_ptr<juce::AudioFormatWriter> ifOpen (std::unique_ptr<Writer> writer)
{
    if (writer->isOpen())
        return writer;

    return nullptr;
}
} // namespace

bool LossyEncoding::isLossy (ExportFormat format) noexcept
{
    return format == ExportFormat::mp3 || format == ExportFormat::ogg || format == ExportFormat::opus;
}

// MP3 and Opus have fixed lists. WAV, AIFF, FLAC and Ogg Vorbis fall through to the export's
// general rate list.
juce::Array<double> LossyEncoding::getSupportedRates (ExportFormat format)
{
    switch (format)
    {
        case ExportFormat::mp3: return { 32000.0, 44100.0, 48000.0 };
        case ExportFormat::opus: return { OpusFileWriter::sampleRate48k };
        case ExportFormat::wav:
        case ExportFormat::aiff:
        case ExportFormat::flac:
        case ExportFormat::ogg: break;
    }

    return ExportRun::getSupportedRates();
}

double LossyEncoding::defaultRateFor (ExportFormat format, double sourceSampleRate)
{
    const auto rates = getSupportedRates (format);

    // A source rate that the format takes is kept as it is, for example 44100 for MP3.
    if (rates.contains (sourceSampleRate))
        return sourceSampleRate;

    // A source at a whole multiple of 48 kHz gets 48 kHz, for example 96000 for MP3, since fmod is
    // 0. A rate of 0 is left to the last rule.
    if (rates.contains (48000.0) && sourceSampleRate > 0.0 && std::fmod (sourceSampleRate, 48000.0) == 0.0)
        return 48000.0;

    // Any other rate gets 44.1 kHz if the format has it, for example 88200 for MP3. Otherwise it
    // gets the list's first rate, so for Opus a 44100 source gives 48000.
    return rates.contains (44100.0) ? 44100.0 : rates.getFirst();
}

juce::String LossyEncoding::check (ExportFormat format, double sampleRate, int bitrateKbps, std::optional<double> quality)
{
    const auto name = ExportRun::getFormatName (format);

    // Lossless formats refuse any bitrate or quality. With neither given, the empty string means
    // the request is accepted.
    if (! isLossy (format))
        return bitrateKbps != 0 || quality ? name + " takes no bitrate or quality (they are for MP3, Ogg Vorbis and Opus)"
                                           : juce::String();

    // A rate of 0 is not checked, because it stands for the default that defaultRateFor picks from
    // the supported list.
    if (sampleRate != 0.0 && ! getSupportedRates (format).contains (sampleRate))
    {
        if (format == ExportFormat::opus)
            return "Opus is always 48000 Hz, not " + juce::String (sampleRate) + " Hz";

        if (format == ExportFormat::mp3)
            return "MP3 is written at 32000, 44100 or 48000 Hz, not " + juce::String (sampleRate) + " Hz";
    }

    switch (format)
    {
        case ExportFormat::mp3:
            if (bitrateKbps != 0 && quality)
                return "MP3 takes a bitrate (constant) or a quality (variable), not both";

            if (bitrateKbps != 0 &&
                std::find (std::begin (mp3Bitrates), std::end (mp3Bitrates), bitrateKbps) == std::end (mp3Bitrates))
                return "MP3 bitrate must be 128, 160, 192, 224, 256 or 320 kbit/s, not " + juce::String (bitrateKbps);

            // The MP3 quality must be a whole number from 0 to 9. So 2.0 passes and 2.5 fails. NaN
            // fails the range comparisons and is refused.
            if (quality && ! (*quality >= 0.0 && *quality <= 9.0 && *quality == std::floor (*quality)))
                return "MP3 quality must be V0 to V9 (0 to 9), not " + juce::String (*quality);

            break;

        case ExportFormat::ogg:
            if (bitrateKbps != 0)
                return "Ogg Vorbis takes a quality (-1 to 10), not a bitrate";

            // Ogg Vorbis quality may be fractional, for example 4.5, as long as it lies within -1
            // to 10.
            if (quality && ! (*quality >= -1.0 && *quality <= 10.0))
                return "Ogg Vorbis quality must be from -1 to 10, not " + juce::String (*quality);

            break;

        case ExportFormat::opus:
            if (quality)
                return "Opus takes a bitrate (64 to 256 kbit/s), not a quality";

            if (bitrateKbps != 0 && (bitrateKbps < 64 || bitrateKbps > 256))
                return "Opus bitrate must be from 64 to 256 kbit/s, not " + juce::String (bitrateKbps);

            break;

        case ExportFormat::wav:
        case ExportFormat::aiff:
        case ExportFormat::flac: break;
    }

    return {};
}

EncoderSettings LossyEncoding::settingsFor (ExportFormat format, int bitrateKbps, std::optional<double> quality)
{
    EncoderSettings settings;

    switch (format)
    {
        case ExportFormat::mp3:
            // A quality selects variable bitrate, and a bitrate of 0 marks it. Quality 2 gives
            // bitrate 0 and quality 2, while no arguments give 320 kbit/s with quality 0.
            settings.bitrateKbps = quality ? 0 : (bitrateKbps != 0 ? bitrateKbps : 320);
            settings.quality = quality.value_or (0.0);
            break;

        case ExportFormat::ogg: settings.quality = quality.value_or (6.0); break;

        case ExportFormat::opus: settings.bitrateKbps = bitrateKbps != 0 ? bitrateKbps : 160; break;

        case ExportFormat::wav:
        case ExportFormat::aiff:
        case ExportFormat::flac: break;
    }

    return settings;
}

juce::String LossyEncoding::describe (ExportFormat format, const EncoderSettings& settings)
{
    // A whole Ogg Vorbis quality is printed with no decimals and any other with one. So 6.0 gives
    // "quality 6" and 4.5 gives "quality 4.5".
    if (format == ExportFormat::ogg)
        return "quality " + juce::String (settings.quality, settings.quality == std::floor (settings.quality) ? 0 : 1);

    // A bitrate of 0 is the variable-bitrate mark set by settingsFor. The quality is truncated to
    // an int for the V number.
    if (format == ExportFormat::mp3 && settings.bitrateKbps == 0)
        return "VBR V" + juce::String ((int) settings.quality);

    // Constant-bitrate MP3 and Opus both reach this line.
    return juce::String (settings.bitrateKbps) + " kbit/s";
}

std::unique_ptr<juce::AudioFormatWriter> LossyEncoding::createWriter (ExportFormat format, juce::OutputStream* stream,
                                                                      double sampleRate, unsigned int numChannels,
                                                                      const EncoderSettings& settings)
{
    switch (format)
    {
        case ExportFormat::mp3: return ifOpen (std::make_unique<Mp3FileWriter> (stream, sampleRate, numChannels, settings));
        case ExportFormat::ogg: return ifOpen (std::make_unique<OggVorbisFileWriter> (stream, sampleRate, numChannels, settings));

        case ExportFormat::opus:
            // The Opus writer is made only at 48 kHz. Any other rate falls through to the delete
            // below.
            if (sampleRate == OpusFileWriter::sampleRate48k)
                return ifOpen (std::make_unique<OpusFileWriter> (stream, numChannels, settings));

            break;

        case ExportFormat::wav:
        case ExportFormat::aiff:
        case ExportFormat::flac: break;
    }

    // Every case that makes no writer ends here, for lossless formats and for Opus away from 48
    // kHz. The stream is deleted because the caller gave up the stream on calling.
    delete stream;
    return nullptr;
}

} // namespace vellicor
