// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderedAudioCache.h"

#include "formats/PartFile.h"

namespace vellicor
{

// Caches an export's final samples as interleaved floats in a part file beside the target, and
// reads them back as planar blocks. The constructor creates the part file and a checked output
// stream over it, sharing status so that creation and write failures are both recorded there.
// append() interleaves and writes, and finishWriting() flushes and releases the stream. readAll()
// then reopens the file by path and de-interleaves it block by block into a sink. The destructor
// abandons any stream still open before the part file goes.
RenderedAudioCache::RenderedAudioCache (const juce::File& target, int channels)
    : numChannels (channels)
{
    juce::String error;
    partFile = PartFile::create (target, 0600, error);

    // Without a part file there is no stream, so append() returns false and isOk() reports the
    // creation error.
    if (partFile == nullptr)
        status = juce::Result::fail (error);
    else
        stream = std::make_unique<CheckedOutputStream> (*partFile, status, 1 << 18);
}

RenderedAudioCache::~RenderedAudioCache()
{
    if (stream != nullptr)
    {
        // The stream is released before the part file it writes into is destroyed.
        stream->abandon();
        stream.reset();
    }

    partFile.reset(); // deletes the file
}

bool RenderedAudioCache::append (const float* const* channels, int n)
{
    if (stream == nullptr || status.failed())
        return false;

    // The buffer is reused across calls, holding n × numChannels floats: 512 stereo frames take
    // 1024.
    interleaved.resize ((size_t) (n * numChannels));

    // Frame i of channel c lands at i × numChannels + c.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < n; ++i)
            interleaved[(size_t) (i * numChannels + c)] = channels[c][i];

    // Status is checked as well as write's result, since the checked stream records its failures
    // there.
    if (! stream->write (interleaved.data(), interleaved.size() * sizeof (float)) || status.failed())
        return false;

    // Frames are counted only after a successful write, so readAll() never asks for more than the
    // file holds.
    numFrames += n;
    return true;
}

bool RenderedAudioCache::finishWriting()
{
    if (stream == nullptr)
        return status.wasOk();

    // Written out, but not synced: the cache is deleted at the end of the export.
    stream->flush();
    stream->abandon();
    stream.reset();
    return status.wasOk();
}

bool RenderedAudioCache::readAll (int maxBlock, const Sink& sink) const
{
    if (partFile == nullptr)
        return false;

    // Reads the file itself, so finishWriting() has to come first to get the buffered bytes into
    // it.
    juce::FileInputStream in (partFile->getFile());

    if (! in.openedOk())
        return false;

    std::vector<float> block ((size_t) (maxBlock * numChannels));
    std::vector<std::vector<float>> planar ((size_t) numChannels, std::vector<float> ((size_t) maxBlock));
    std::vector<const float*> pointers;

    for (auto& channel : planar)
        pointers.push_back (channel.data());

    for (juce::int64 done = 0; done < numFrames;)
    {
        // The last block is short: with 1000 frames and maxBlock 512, the blocks are 512 and 488.
        const auto n = (int) juce::jmin ((juce::int64) maxBlock, numFrames - done);
        const auto bytes = (int) ((size_t) (n * numChannels) * sizeof (float));

        // A short read, such as a truncated file, ends the read with false.
        if (in.read (block.data(), bytes) != bytes)
            return false;

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                planar[(size_t) c][(size_t) i] = block[(size_t) (i * numChannels + c)];

        // The pointers address planar buffers that the next block overwrites, so the sink must use
        // them before returning.
        if (! sink (pointers.data(), n))
            return false;

        done += n;
    }

    return true;
}

} // namespace vellicor
