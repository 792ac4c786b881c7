// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpusFileWriter.h"
#include "EncoderTag.h"

#include <opusenc.h>

namespace vellicor
{

OpusFileWriter::OpusFileWriter (juce::OutputStream* destination, unsigned int channels, const EncoderSettings& settings)
    : juce::AudioFormatWriter (destination, "Opus file", sampleRate48k, channels, 32)
{
    usesFloatingPointData = true;

    // Only mono or stereo with a positive bitrate is accepted. In any other case encoder stays
    // null and isOpen() is false.
    if (channels < 1 || channels > 2 || settings.bitrateKbps <= 0)
        return;

    auto* comments = ope_comments_create();

    if (comments == nullptr)
        return;

    if (settings.title.isNotEmpty())
        ope_comments_add (comments, "TITLE", settings.title.toRawUTF8());

    ope_comments_add (comments, "ENCODER", EncoderTag::describe (ope_get_version_string()).toRawUTF8());

    static const OpusEncCallbacks callbacks{ writeCallback, closeCallback };
    int error = 0;
    // Mapping family 0, the one for mono and stereo. The user pointer is this writer, which the
    // static callbacks use to reach the output.
    encoder = ope_encoder_create_callbacks (&callbacks, this, comments, (opus_int32) sampleRate48k, (int) channels, 0, &error);
    ope_comments_destroy (comments); // the encoder keeps a copy

    if (encoder == nullptr)
        return;

    if (ope_encoder_ctl (encoder, OPUS_SET_BITRATE (settings.bitrateKbps * 1000)) != OPE_OK ||
        ope_encoder_ctl (encoder, OPE_SET_SERIALNO ((opus_int32) (settings.title.hashCode() & 0x7fffffff))) != OPE_OK)
    {
        // A refused setting destroys the encoder so that isOpen() reports false and the destructor
        // skips draining.
        ope_encoder_destroy (encoder);
        encoder = nullptr;
    }
}

OpusFileWriter::~OpusFileWriter()
{
    if (encoder != nullptr)
    {
        // After a failed write, draining is skipped, since writeCallback would refuse every
        // further page anyway.
        if (! writeFailed)
            ope_encoder_drain (encoder); // the last packets and the end of the stream

        ope_encoder_destroy (encoder);
    }

    output->flush();
}

int OpusFileWriter::writeCallback (void* user, const unsigned char* data, int numBytes)
{
    auto& self = *static_cast<OpusFileWriter*> (user);

    // Once one write fails, every later page is refused too, so nothing is written after a gap.
    // The nonzero return reports the failure to libopusenc.
    if (self.writeFailed || ! self.output->write (data, (size_t) numBytes))
    {
        self.writeFailed = true;
        return 1;
    }

    return 0;
}

int OpusFileWriter::closeCallback (void*)
{
    return 0; // the stream is closed by its owner
}

bool OpusFileWriter::write (const int** samplesToWrite, int numSamples)
{
    if (! isOpen())
        return false;

    const int channels = (int) numChannels;
    // libopusenc takes interleaved frames. A null channel pointer is encoded as silence.
    interleaved.resize ((size_t) (numSamples * channels));

    for (int c = 0; c < channels; ++c)
    {
        const auto* source = reinterpret_cast<const float*> (samplesToWrite[c]);

        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) (i * channels + c)] = source != nullptr ? source[i] : 0.0f;
    }

    // numSamples is the number of frames per channel, not the total number of floats.
    if (ope_encoder_write_float (encoder, interleaved.data(), numSamples) != OPE_OK)
        writeFailed = true;

    return ! writeFailed;
}

} // namespace vellicor
