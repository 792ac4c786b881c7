// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExportRun.h"
#include "formats/EncoderSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace vellicor
{

/** What the export's lossy formats (MP3, Ogg Vorbis, Opus) take: their rates,
    bitrates and qualities with the defaults, a one-line refusal for anything
    else, and their writers.
    - MP3: 32, 44.1 or 48 kHz; constant bitrate 128, 160, 192, 224, 256 or
      320 kbit/s (default 320), or variable bitrate at a quality V0 to V9;
    - Ogg Vorbis: any export rate; quality -1 to 10 (default 6);
    - Opus: always 48 kHz; bitrate 64 to 256 kbit/s (default 160). */
class LossyEncoding
{
public:
    static bool isLossy (ExportFormat format) noexcept;

    /** The rates a format is written at, in Hz. */
    static juce::Array<double> getSupportedRates (ExportFormat format);

    /** The rate an export chooses when none is asked for: the source's own
        when the format takes it, else 48 kHz for a source of the 48 kHz
        family and 44.1 kHz for any other (Opus: always 48 kHz). */
    static double defaultRateFor (ExportFormat format, double sourceSampleRate);

    /** Empty when the rate, bitrate and quality fit the format; otherwise
        the refusal. A rate of 0 stands for the default. */
    static juce::String check (ExportFormat format, double sampleRate, int bitrateKbps, std::optional<double> quality);

    /** The settings for a format, the defaults filled in; the title is left empty. */
    static EncoderSettings settingsFor (ExportFormat format, int bitrateKbps, std::optional<double> quality);

    /** "320 kbit/s", "VBR V2", "quality 6" or "160 kbit/s". */
    static juce::String describe (ExportFormat format, const EncoderSettings& settings);

    /** The format's writer on the stream, or nullptr when the encoder
        refuses (the stream is deleted either way). */
    static std::unique_ptr<juce::AudioFormatWriter> createWriter (ExportFormat format, juce::OutputStream* stream,
                                                                  double sampleRate, unsigned int numChannels,
                                                                  const EncoderSettings& settings);
};

} // namespace vellicor
