// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** Reads MP3 (MPEG audio layers I to III) through libmpg123, gap-free: the
    encoder delay and padding that a LAME/Xing header describes are removed,
    so a decoded file has the length and the alignment of the audio that was
    encoded. Reading only.

    The reader decodes from the stream it is given, reports its length in
    samples exactly, gives floats, and reads from any position exactly the
    samples that a decode from the start gives there.

    A stream that does not hold MPEG audio is refused without a word. A damaged
    one (other data inside the frames, cut off inside a frame or before the
    frame count its header announces) is read up to the damage and no
    further, and its reader carries a description of the damage in its
    metadata under damageMetadataKey. A frame that decodes to samples beyond
    maxSampleMagnitude, which no encoder makes from audio within full scale,
    is given as silence and its read reports failure. */
class Mpg123AudioFormat : public juce::AudioFormat
{
public:
    Mpg123AudioFormat();
    ~Mpg123AudioFormat() override;

    static constexpr const char* formatName = "MP3 file";

    /** The key of a damaged stream's description in the reader's metadata. */
    static constexpr const char* damageMetadataKey = "damage";

    /** A full-scale square wave encoded at 320 kbit/s decodes to peaks of
        about 2.1; garbage that passes for a frame decodes to far more. */
    static constexpr float maxSampleMagnitude = 4.0f;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override;
    using juce::AudioFormat::createWriterFor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mpg123AudioFormat)
};

} // namespace vellicor
