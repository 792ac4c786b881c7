// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vellicor
{

/** Where the audio of an MPEG audio (MP3) stream lies, found by walking its
    frame headers from the start of the stream to its end.

    The first frame is the first header within a short distance after any
    ID3v2 tags that is followed by a chain of consistent headers, so that a
    file of any other kind is told apart after reading a few kilobytes. From
    there every frame must start where the previous one ends and keep the
    stream's layer, sample rate and channel count. The walk ends at the end of
    the stream, at the frame count that a Xing/Info header announces, or at
    the first place where no such frame follows; whatever comes after that
    point is never handed to the decoder, so damaged data cannot reach the
    output as sound. */
class MpegStreamLayout
{
public:
    enum class Damage
    {
        none,
        /** Other data interrupts the frames and more audio frames follow it. */
        dataInside,
        /** The stream ends in the middle of a frame. */
        cutInsideFrame,
        /** Fewer frames than the Xing/Info header announces. */
        fewerFramesThanAnnounced
    };

    /** The layout of the MPEG audio stream that begins at the stream's
        current position, or nothing if it holds no such stream. Reads the
        whole stream and leaves its position anywhere. */
    static std::optional<MpegStreamLayout> find (juce::InputStream& stream);

    /** Byte range of the frames handed to the decoder, relative to the
        position the stream had when it was given to find(). It starts at the
        Xing/Info frame when there is one. */
    juce::int64 begin = 0;
    juce::int64 end = 0;

    /** Frames in that range, the Xing/Info frame included. */
    juce::int64 numFrames = 0;

    /** Audio frames that the Xing/Info header announces (itself not counted),
        or -1 without one. */
    juce::int64 announcedFrames = -1;

    int sampleRate = 0;
    int numChannels = 0;
    int samplesPerFrame = 0;

    Damage damage = Damage::none;

    /** Where the damage starts and, for Damage::dataInside, where the next
        audio frame begins. */
    juce::int64 damageStart = 0;
    juce::int64 resumesAt = 0;

    /** How far past the ID3v2 tags the first frame may start. */
    static constexpr int maxBytesBeforeFirstFrame = 64 * 1024;
};

} // namespace vellicor
