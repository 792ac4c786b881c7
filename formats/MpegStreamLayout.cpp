// SPDX-License-Identifier: GPL-3.0-or-later
#include "MpegStreamLayout.h"

#include <cstring>
#include <limits>
#include <vector>

namespace vellicor
{

namespace
{
/** A forward-moving window over the stream, so that the walk reads it in
    large blocks rather than a few bytes per frame. Positions are relative to
    where the stream was when the window was made. */
class ByteWindow
{
public:
    explicit ByteWindow (juce::InputStream& s)
        : stream (s),
          origin (s.getPosition())
    {
    }

    /** The n bytes at the position, or nullptr if the stream ends before. */
    const juce::uint8* at (juce::int64 position, int n)
    {
        jassert (n <= blockSize - lookBehind);

        if (position < 0)
            return nullptr;

        if (position < start || position + n > start + filled)
        {
            // Past the end already seen: nothing more will come.
            if (endKnown && position + n > start + filled && position >= start)
                return nullptr;

            // Going back (after a look ahead for more frames) keeps some
            // bytes before the position in the block too.
            start = position < start ? juce::jmax ((juce::int64) 0, position - lookBehind) : position;
            filled = 0;
            endKnown = false;

            if (stream.setPosition (origin + start))
                filled = juce::jmax (0, stream.read (block.data(), blockSize));

            endKnown = filled < blockSize;
        }

        return position + n <= start + filled ? block.data() + (position - start) : nullptr;
    }

    /** True if the stream ends exactly at the position. */
    bool endsAt (juce::int64 position)
    {
        return at (position, 1) == nullptr && (position == 0 || at (position - 1, 1) != nullptr);
    }

private:
    static constexpr int blockSize = 64 * 1024;
    static constexpr int lookBehind = 16 * 1024;

    juce::InputStream& stream;
    const juce::int64 origin;
    std::vector<juce::uint8> block = std::vector<juce::uint8> ((size_t) blockSize);
    juce::int64 start = 0;
    int filled = 0;
    bool endKnown = false;
};

struct FrameHeader
{
    int length = 0;
    int sampleRate = 0;
    int numChannels = 0;
    int samplesPerFrame = 0;
    int layer = 0;
    bool mpeg1 = false;
    bool hasCrc = false;

    /** The fields that stay the same from frame to frame of one stream:
        version, layer, sample rate and whether it is mono. */
    juce::uint32 shape = 0;
};

std::optional<FrameHeader> parseHeader (const juce::uint8* b)
{
    if (b == nullptr || b[0] != 0xff || (b[1] & 0xe0) != 0xe0)
        return {};

    const int version = (b[1] >> 3) & 3;   // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
    const int layerBits = (b[1] >> 1) & 3; // 1: layer III, 2: layer II, 3: layer I
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    const int padding = (b[2] >> 1) & 1;
    const int mode = b[3] >> 6;
    const int emphasis = b[3] & 3;

    // Free-format streams (bitrate index 0) have no length in their headers
    // and are not read.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || emphasis == 2)
        return {};

    static constexpr int kbps[2][3][15] = { { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
                                              { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
                                              { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
                                            { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
                                              { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
                                              { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } } };

    static constexpr int mpeg1Rates[3] = { 44100, 48000, 32000 };

    FrameHeader h;
    h.mpeg1 = version == 3;
    h.layer = 4 - layerBits;
    h.hasCrc = (b[1] & 1) == 0;
    h.sampleRate = mpeg1Rates[rateIndex] >> (h.mpeg1 ? 0 : (version == 2 ? 1 : 2));
    h.numChannels = mode == 3 ? 1 : 2;
    h.samplesPerFrame = h.layer == 1 ? 384 : (h.layer == 2 || h.mpeg1 ? 1152 : 576);

    const int bitrate = kbps[h.mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex] * 1000;

    if (h.layer == 1)
        h.length = (12 * bitrate / h.sampleRate + padding) * 4;
    else if (h.layer == 2 || h.mpeg1)
        h.length = 144 * bitrate / h.sampleRate + padding;
    else
        h.length = 72 * bitrate / h.sampleRate + padding;

    h.shape = ((juce::uint32) (b[1] & 0x1e) << 16) | ((juce::uint32) rateIndex << 8) | (mode == 3 ? 1u : 0u);
    return h;
}

std::optional<FrameHeader> headerAt (ByteWindow& window, juce::int64 position, juce::uint32 shape)
{
    auto h = parseHeader (window.at (position, 4));

    if (h && shape != 0 && h->shape != shape)
        return {};

    return h;
}

/** True if a frame starts at the position and is followed by enough frames of
    the same shape to rule out a chance match in other data: four in a row, or
    at least two that end exactly where the stream ends. */
bool startsChain (ByteWindow& window, juce::int64 position, juce::uint32 shape)
{
    constexpr int framesToConfirm = 4;
    auto h = headerAt (window, position, shape);

    if (! h)
        return false;

    shape = h->shape;

    for (int count = 1;; ++count)
    {
        position += h->length;

        if (count == framesToConfirm)
            return true;

        if (window.endsAt (position))
            return count >= 2;

        h = headerAt (window, position, shape);

        if (! h)
            return false;
    }
}

/** The first position in [from, to) where a chain of frames starts. */
std::optional<juce::int64> findChain (ByteWindow& window, juce::int64 from, juce::int64 to, juce::uint32 shape)
{
    for (auto position = from; position < to; ++position)
    {
        const auto* b = window.at (position, 4);

        if (b == nullptr)
            return {};

        if (b[0] == 0xff && startsChain (window, position, shape))
            return position;
    }

    return {};
}

juce::int64 skipId3v2Tags (ByteWindow& window, juce::int64 position)
{
    while (const auto* b = window.at (position, 10))
    {
        const bool isTag = b[0] == 'I' && b[1] == 'D' && b[2] == '3' && b[3] != 0xff && b[4] != 0xff &&
                           ((b[6] | b[7] | b[8] | b[9]) & 0x80) == 0;

        if (! isTag)
            break;

        const juce::int64 size = ((juce::int64) b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
        position += 10 + size + ((b[5] & 0x10) != 0 ? 10 : 0);
    }

    return position;
}

juce::uint32 bigEndian32 (const juce::uint8* b)
{
    return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3];
}

/** The audio frames that a Xing/Info header in this frame announces, or -1. */
juce::int64 announcedFrameCount (ByteWindow& window, juce::int64 position, const FrameHeader& h)
{
    if (h.layer != 3)
        return -1;

    const int sideInfoSize = h.mpeg1 ? (h.numChannels == 1 ? 17 : 32) : (h.numChannels == 1 ? 9 : 17);
    const int offset = 4 + (h.hasCrc ? 2 : 0) + sideInfoSize;

    if (offset + 12 > h.length)
        return -1;

    const auto* tag = window.at (position + offset, 12);

    if (tag == nullptr)
        return -1;

    const bool isInfo = std::memcmp (tag, "Xing", 4) == 0 || std::memcmp (tag, "Info", 4) == 0;

    if (! isInfo || (bigEndian32 (tag + 4) & 1) == 0)
        return -1;

    return bigEndian32 (tag + 8);
}
} // namespace

std::optional<MpegStreamLayout> MpegStreamLayout::find (juce::InputStream& stream)
{
    ByteWindow window (stream);

    const auto afterTags = skipId3v2Tags (window, 0);
    const auto first = findChain (window, afterTags, afterTags + maxBytesBeforeFirstFrame, 0);

    if (! first)
        return {};

    const auto firstHeader = *headerAt (window, *first, 0);

    MpegStreamLayout layout;
    layout.begin = *first;
    layout.sampleRate = firstHeader.sampleRate;
    layout.numChannels = firstHeader.numChannels;
    layout.samplesPerFrame = firstHeader.samplesPerFrame;
    layout.announcedFrames = announcedFrameCount (window, *first, firstHeader);

    const auto lastFrame = layout.announcedFrames >= 0 ? layout.announcedFrames + 1 : std::numeric_limits<juce::int64>::max();
    auto position = *first;
    juce::int64 previous = position;

    while (layout.numFrames < lastFrame && ! window.endsAt (position))
    {
        const auto h = headerAt (window, position, firstHeader.shape);

        if (! h)
        {
            // Other data after the frames. Only if audio frames follow it is
            // the stream damaged, and then the frame before it, which the data
            // may have cut short, goes too; otherwise it is a trailing tag or
            // padding.
            if (const auto next = findChain (window, position, std::numeric_limits<juce::int64>::max(), firstHeader.shape))
            {
                layout.damage = Damage::dataInside;
                layout.damageStart = position;
                layout.resumesAt = *next;

                if (layout.numFrames > 1)
                {
                    position = previous;
                    --layout.numFrames;
                }
            }

            break;
        }

        if (window.at (position, h->length) == nullptr)
        {
            layout.damage = Damage::cutInsideFrame;
            layout.damageStart = position;
            break;
        }

        previous = position;
        position += h->length;
        ++layout.numFrames;
    }

    layout.end = position;

    if (layout.damage == Damage::none && layout.numFrames < lastFrame && layout.announcedFrames >= 0)
    {
        layout.damage = Damage::fewerFramesThanAnnounced;
        layout.damageStart = position;
    }

    return layout;
}

} // namespace vellicor
