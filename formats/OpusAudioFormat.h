// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** Reads Opus in Ogg (.opus, or .ogg holding Opus) through libopusfile, at
    48 kHz as every Opus stream decodes, with the pre-skip at the start and
    the end trimming the last page gives removed: the length is exactly that
    of the audio that was encoded. Reading only (OpusFileWriter writes).

    Before opening, every Ogg page of the stream is checked (OggPageCheck). A
    damaged stream (a page that fails its checksum or is missing, a file that
    ends before the stream's last page) still opens for playback, with a
    description of the damage in the reader's metadata under
    damageMetadataKey, which the offline runs refuse. A read that meets
    damage gives silence for what does not decode and reports failure.

    Reads in order give exactly the samples of a decode from the start. A
    read elsewhere seeks, and libopusfile then decodes from shortly before
    the target (the decoder's pre-roll): the samples converge on those of a
    decode from the start rather than repeat them bit for bit. */
class OpusAudioFormat : public juce::AudioFormat
{
public:
    OpusAudioFormat();
    ~OpusAudioFormat() override;

    static constexpr const char* formatName = "Opus file";

    /** The same key as the MP3 reader's, so that every damaged source is refused alike. */
    static constexpr const char* damageMetadataKey = "damage";

    juce::Array<int> getPossibleSampleRates() override { return { 48000 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override
    {
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpusAudioFormat)
};

} // namespace vellicor
