// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mp3FileWriter.h"
#include "EncoderTag.h"

#include <lame/lame.h>

#include <cmath>
#include <vector>

namespace vellicor
{

namespace
{
// Samples per LAME encode call; it also sizes the output buffer.
constexpr int maxBlock = 8192;

/** UTF-16 with a byte-order mark and a terminating zero, as LAME's ID3v2 text calls take it. */
std::vector<unsigned short> toUtf16 (const juce::String& text)
{
    std::vector<unsigned short> units{ 0xfeff };

    // Dereferencing gives whole code points, so characters beyond 0xffff are split into surrogate
    // pairs again below.
    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
    {
        const auto c = (juce::uint32) *p;

        if (c >= 0x10000)
        {
            // Example: for U+1F600, c - 0x10000 is 0xF600; the high unit is 0xd800 + 0x3D =
            // 0xD83D, and the low unit is 0xdc00 + 0x200 = 0xDE00.
            units.push_back ((unsigned short) (0xd800 + ((c - 0x10000) >> 10)));
            units.push_back ((unsigned short) (0xdc00 + ((c - 0x10000) & 0x3ff)));
        }
        else
        {
            units.push_back ((unsigned short) c);
        }
    }

    units.push_back (0);
    return units;
}
} // namespace

bool Mp3FileWriter::supportsSampleRate (double rate) noexcept
{
    return rate == 32000.0 || rate == 44100.0 || rate == 48000.0;
}

Mp3FileWriter::Mp3FileWriter (juce::OutputStream* destination, double rate, unsigned int channels,
                              const EncoderSettings& settings)
    : juce::AudioFormatWriter (destination, "MP3 file", rate, channels, 32)
{
    usesFloatingPointData = true;

    // Returning with encoder still null makes isOpen() false.
    if (! supportsSampleRate (rate) || channels < 1 || channels > 2 ||
        (settings.bitrateKbps <= 0 && ! (settings.quality >= 0.0 && settings.quality <= 9.0)))
        return;

    encoder = lame_init();

    if (encoder == nullptr)
        return;

    const auto hz = (int) std::lround (rate);
    lame_set_in_samplerate (encoder, hz);
    lame_set_out_samplerate (encoder, hz);
    lame_set_num_channels (encoder, (int) channels);
    lame_set_mode (encoder, channels == 1 ? MONO : JOINT_STEREO);
    // This asks LAME for the Info frame that the destructor fills in later.
    lame_set_bWriteVbrTag (encoder, 1);

    if (settings.bitrateKbps > 0)
    {
        lame_set_VBR (encoder, vbr_off);
        lame_set_brate (encoder, settings.bitrateKbps);
    }
    else
    {
        lame_set_VBR (encoder, vbr_default);
        lame_set_VBR_quality (encoder, (float) settings.quality);
    }

    // The tag is written here, before the audio, so the Info frame's place is known.
    lame_set_write_id3tag_automatic (encoder, 0);
    id3tag_init (encoder);
    id3tag_v2_only (encoder);

    if (settings.title.isNotEmpty())
        id3tag_set_textinfo_utf16 (encoder, "TIT2", toUtf16 (settings.title).data());

    id3tag_set_textinfo_utf16 (encoder, "TSSE",
                               toUtf16 (EncoderTag::describe ("LAME " + juce::String (get_lame_version()))).data());

    // If LAME rejects the parameters, it is closed and encoder is set to null, so the writer
    // reports as not open.
    if (lame_init_params (encoder) < 0)
    {
        lame_close (encoder);
        encoder = nullptr;
        return;
    }

    // With 8192 samples per call, this is 10240 + 7200 = 17440 bytes.
    encodedCapacity = maxBlock * 5 / 4 + 7200; // LAME's rule for the worst case
    encoded.malloc ((size_t) encodedCapacity);

    const auto tagSize = lame_get_id3v2_tag (encoder, encoded.get(), (size_t) encodedCapacity);

    // A reported size above the buffer means the tag did not fit, so nothing is written and the
    // writer counts as failed.
    if (tagSize > (size_t) encodedCapacity || ! writeEncoded ((int) tagSize))
        writeFailed = true;

    // The first audio frame, the Info frame's placeholder, starts right after the tag.
    infoFramePosition = output->getPosition();
}

Mp3FileWriter::~Mp3FileWriter()
{
    if (encoder == nullptr)
        return;

    if (! writeFailed)
    {
        // Flushing emits the frames still held inside LAME, including the padding at the end.
        const auto flushed = lame_encode_flush (encoder, encoded.get(), encodedCapacity);

        if (flushed < 0 || ! writeEncoded (flushed))
            writeFailed = true;
    }

    if (! writeFailed)
    {
        // The Info frame, now that the frame count, delay and padding are known.
        const auto end = output->getPosition();
        const auto infoSize = lame_get_lametag_frame (encoder, encoded.get(), (size_t) encodedCapacity);

        if (infoSize > 0 && infoSize <= (size_t) encodedCapacity && output->setPosition (infoFramePosition))
        {
            output->write (encoded.get(), infoSize);
            output->setPosition (end);
        }
    }

    lame_close (encoder);
    output->flush();
}

bool Mp3FileWriter::writeEncoded (int numBytes)
{
    // LAME may buffer input and return 0 bytes; that counts as success.
    return numBytes <= 0 || output->write (encoded.get(), (size_t) numBytes);
}

bool Mp3FileWriter::write (const int** samplesToWrite, int numSamples)
{
    if (! isOpen())
        return false;

    const auto* left = reinterpret_cast<const float*> (samplesToWrite[0]);
    // Without a second channel, the left samples are passed for both.
    const auto* right =
        numChannels > 1 && samplesToWrite[1] != nullptr ? reinterpret_cast<const float*> (samplesToWrite[1]) : left;

    for (int done = 0; done < numSamples;)
    {
        // Keeping each call to maxBlock samples keeps LAME's output within encodedCapacity.
        const int n = juce::jmin (maxBlock, numSamples - done);
        const auto bytes = lame_encode_buffer_ieee_float (encoder, left + done, right + done, n, encoded.get(), encodedCapacity);

        // A negative result is a LAME error; after it, the writer stays failed.
        if (bytes < 0 || ! writeEncoded (bytes))
        {
            writeFailed = true;
            return false;
        }

        done += n;
    }

    return true;
}

} // namespace vellicor
