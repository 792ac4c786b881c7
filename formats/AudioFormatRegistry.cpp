// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFormatRegistry.h"
#include "Mpg123AudioFormat.h"
#include "OggVorbisFileFormat.h"
#include "OpusAudioFormat.h"
#include "WavFileFormat.h"

namespace vellicor
{

void AudioFormatRegistry::registerFormats (juce::AudioFormatManager& manager)
{
    // JUCE's basic formats, except that MP3 is read gap-free by libmpg123
    // instead of by JUCE's own reader, which keeps the encoder's delay and
    // padding, that WAV also reads streamed and 64-bit float files and Ogg
    // Vorbis takes its comments as UTF-8. Opus is read through libopusfile.
    // WAV comes first: it is the default format.
    manager.registerFormat (new WavFileFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new OggVorbisFileFormat(), false);
    manager.registerFormat (new Mpg123AudioFormat(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
}

} // namespace vellicor
