// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** Walks the pages of an Ogg stream, checksums included, without decoding
    them, and says whether the logical stream that the first page opens is
    whole: every page of it present and intact, and its last page marked as
    the end of the stream. A chained stream (one logical stream after
    another) is followed through its links. Pages of streams multiplexed
    beside the first are skipped. */
class OggPageCheck
{
public:
    enum class Damage
    {
        none,
        invalidBytes, // bytes that are no intact page (a checksum that fails, or other data)
        missingPage,  // a page number skipped
        cutShort      // the stream ends inside a page or without its end-of-stream page
    };

    struct Outcome
    {
        Damage damage = Damage::none;
        juce::int64 position = 0; // the byte where the damage begins (relative to the stream's start)
        juce::int64 numBytes = 0; // invalidBytes: how many
    };

    /** Reads the stream from its current position to its end. */
    static Outcome check (juce::InputStream& stream);

    /** One line saying what is wrong, for a file of the given kind ("Opus"); empty when nothing is. */
    static juce::String describe (const Outcome& outcome, const juce::String& kind);
};

} // namespace vellicor
