// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExportRun.h"
#include "formats/CheckedOutputStream.h"
#include "formats/EncoderSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vellicor
{

/** The writer for an export's format and depth: JUCE's WAV, AIFF and FLAC
    writers, the program's 32-bit integer WAV and AIFF writers, and the MP3,
    Ogg Vorbis and Opus encoders (LossyEncoding). */
class ExportWriters
{
public:
    /** A writer on the stream, which the writer then owns (the pointer is
        released). nullptr when none can be made: the stream is then still
        the caller's, except that an encoder that refused has deleted it
        (the pointer is then empty). */
    static std::unique_ptr<juce::AudioFormatWriter> create (const ExportRequest& request, int numChannels,
                                                            const EncoderSettings& settings,
                                                            std::unique_ptr<CheckedOutputStream>& stream);
};

} // namespace vellicor
