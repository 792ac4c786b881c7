// SPDX-License-Identifier: GPL-3.0-or-later
#include "OggVorbisFileWriter.h"
#include "EncoderTag.h"

#include <vorbis/vorbisenc.h>

namespace vellicor
{

// Each flag records that one piece of libvorbis state was set up, so the destructor clears only
// those, in reverse order. info is initialised in the constructor and so is always cleared.
struct OggVorbisFileWriter::Encoder
{
    Encoder() { vorbis_info_init (&info); }

    ~Encoder()
    {
        if (streamStarted)
            ogg_stream_clear (&stream);

        if (blockStarted)
            vorbis_block_clear (&block);

        if (analysisStarted)
            vorbis_dsp_clear (&dsp);

        if (commentStarted)
            vorbis_comment_clear (&comment);

        vorbis_info_clear (&info);
    }

    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    bool commentStarted = false, analysisStarted = false, blockStarted = false, streamStarted = false;
};

OggVorbisFileWriter::OggVorbisFileWriter (juce::OutputStream* destination, double rate, unsigned int channels,
                                          const EncoderSettings& settings)
    : juce::AudioFormatWriter (destination, "Ogg-Vorbis file", rate, channels, 32)
{
    usesFloatingPointData = true;
    auto e = std::make_unique<Encoder>();

    // Quality runs from -1 to 10 and maps to libvorbis's -0.1 to 1.0 (for example 5 gives 0.5).
    // The negated range test also rejects NaN. On failure the constructor returns with encoder
    // null, so isOpen() is false.
    if (! (settings.quality >= -1.0 && settings.quality <= 10.0) ||
        vorbis_encode_init_vbr (&e->info, (long) channels, (long) rate, (float) (settings.quality / 10.0)) != 0)
        return;

    vorbis_comment_init (&e->comment);
    e->commentStarted = true;

    if (settings.title.isNotEmpty())
        vorbis_comment_add_tag (&e->comment, "TITLE", settings.title.toRawUTF8());

    vorbis_comment_add_tag (&e->comment, "ENCODER", EncoderTag::describe (vorbis_version_string()).toRawUTF8());

    if (vorbis_analysis_init (&e->dsp, &e->info) != 0)
        return;

    e->analysisStarted = true;
    vorbis_block_init (&e->dsp, &e->block);
    e->blockStarted = true;
    // The serial is the title's hash masked to a non-negative int, so equal titles give equal
    // serials.
    ogg_stream_init (&e->stream, (int) (settings.title.hashCode() & 0x7fffffff));
    e->streamStarted = true;

    ogg_packet identification, comments, codebooks;
    // libvorbis produces the three header packets, and they must enter the stream in this order:
    // identification, comments, codebooks.
    vorbis_analysis_headerout (&e->dsp, &e->comment, &identification, &comments, &codebooks);
    ogg_stream_packetin (&e->stream, &identification);
    ogg_stream_packetin (&e->stream, &comments);
    ogg_stream_packetin (&e->stream, &codebooks);
    // encoder is set only once all setup has succeeded; any earlier return leaves the writer
    // closed.
    encoder = std::move (e);

    // The headers take pages of their own, before the first audio page.
    if (! writePages (true))
        writeFailed = true;
}

OggVorbisFileWriter::~OggVorbisFileWriter()
{
    if (encoder != nullptr && ! writeFailed)
    {
        // Writing 0 samples tells libvorbis the input has ended. encodeBlocks then drains the last
        // blocks, and the end-of-stream packet flushes the final page.
        vorbis_analysis_wrote (&encoder->dsp, 0); // the end of the stream
        encodeBlocks();
    }

    // The encoder is released before the flush, after its last pages have been written.
    encoder.reset();
    output->flush();
}

bool OggVorbisFileWriter::isOpen() const noexcept
{
    return encoder != nullptr && ! writeFailed;
}

bool OggVorbisFileWriter::writePages (bool flushAll)
{
    ogg_page page;

    // ogg_stream_flush emits pages even when they are partly filled. ogg_stream_pageout emits only
    // full pages and keeps the rest buffered for later packets.
    while (flushAll ? ogg_stream_flush (&encoder->stream, &page) != 0 : ogg_stream_pageout (&encoder->stream, &page) != 0)
        if (! output->write (page.header, (size_t) page.header_len) || ! output->write (page.body, (size_t) page.body_len))
            return false;

    return true;
}

bool OggVorbisFileWriter::encodeBlocks()
{
    auto& e = *encoder;

    // Each ready block is analysed and passed through the bitrate manager, which may release any
    // number of packets, including none.
    while (vorbis_analysis_blockout (&e.dsp, &e.block) == 1)
    {
        vorbis_analysis (&e.block, nullptr);
        vorbis_bitrate_addblock (&e.block);
        ogg_packet packet;

        while (vorbis_bitrate_flushpacket (&e.dsp, &packet) == 1)
        {
            ogg_stream_packetin (&e.stream, &packet);

            // Everything is flushed at the end-of-stream packet so that the last partial page
            // reaches the output.
            if (! writePages (packet.e_o_s != 0))
            {
                writeFailed = true;
                return false;
            }
        }
    }

    return true;
}

bool OggVorbisFileWriter::write (const int** samplesToWrite, int numSamples)
{
    if (! isOpen())
        return false;

    // Input is fed in chunks of at most 4096 samples, so each vorbis_analysis_buffer request stays
    // bounded however much is written at once.
    constexpr int maxBlock = 4096;

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (maxBlock, numSamples - done);
        auto** buffer = vorbis_analysis_buffer (&encoder->dsp, n);

        // samplesToWrite must have an entry for each of numChannels. A null entry is encoded as
        // silence.
        for (unsigned int c = 0; c < numChannels; ++c)
        {
            // The ints hold float bits, because the writer declares usesFloatingPointData.
            const auto* source = reinterpret_cast<const float*> (samplesToWrite[c]);

            if (source != nullptr)
                std::copy (source + done, source + done + n, buffer[c]);
            else
                std::fill_n (buffer[c], n, 0.0f);
        }

        vorbis_analysis_wrote (&encoder->dsp, n);

        if (! encodeBlocks())
            return false;

        done += n;
    }

    return true;
}

} // namespace vellicor
