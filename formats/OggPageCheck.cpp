// SPDX-License-Identifier: GPL-3.0-or-later
#include "OggPageCheck.h"

#include <ogg/ogg.h>

namespace vellicor
{

OggPageCheck::Outcome OggPageCheck::check (juce::InputStream& stream)
{
    Outcome outcome;
    ogg_sync_state sync;
    // The sync state owns a growing buffer, which is released at the single return below, so every
    // path through the loop ends there.
    ogg_sync_init (&sync);

    // Counts bytes from where check() began. A positive pageseek result adds a page's length and a
    // negative one adds the bytes skipped, so this is always the offset of the next unexamined
    // byte.
    juce::int64 consumed = 0; // bytes handed out as pages or skipped
    bool haveSerial = false, streamEnded = false, sawPage = false;
    int serial = 0;
    long expectedPage = 0;

    // Only the first damage found is kept; later calls change nothing. numBytes is meaningful only
    // for invalidBytes.
    auto noteDamage = [&outcome] (Damage damage, juce::int64 position, juce::int64 numBytes)
    {
        if (outcome.damage == Damage::none)
            outcome = { damage, position, numBytes };
    };

    // Stops after the first damage, or once a read returns nothing and the buffered bytes yield no
    // more pages.
    for (bool atEnd = false; ! atEnd && outcome.damage == Damage::none;)
    {
        constexpr int chunk = 65536;
        auto* buffer = ogg_sync_buffer (&sync, chunk);
        const auto bytesRead = stream.read (buffer, chunk);
        atEnd = bytesRead <= 0;
        // A failed read returns a negative count, so it is clamped to 0 before libogg sees it.
        ogg_sync_wrote (&sync, juce::jmax (0, bytesRead));

        for (;;)
        {
            ogg_page page;
            // 0 means more data is needed, a negative value is a count of bytes skipped (for
            // example -37 for 37 bytes that form no page with a valid checksum), and a positive
            // value is the length of a whole page.
            const auto result = ogg_sync_pageseek (&sync, &page);

            if (result == 0)
                break;

            if (result < 0)
            {
                noteDamage (Damage::invalidBytes, consumed, -result);
                consumed += -result;
                continue;
            }

            const auto position = consumed;
            consumed += result;
            sawPage = true;
            const auto pageSerial = ogg_page_serialno (&page);

            // After the followed stream ends, only a beginning-of-stream page starts a new link;
            // other pages fall through to be skipped.
            if (! haveSerial || (streamEnded && ogg_page_bos (&page)))
            {
                // The first page of the stream or of the next link: its stream is the one followed.
                haveSerial = true;
                streamEnded = false;
                serial = pageSerial;
                // The first page sets the expected number, so a stream need not start at page 0.
                expectedPage = ogg_page_pageno (&page);
            }

            if (pageSerial != serial || streamEnded)
                continue;

            // Any number other than the one expected counts as a gap, a repeated number included;
            // position is the start of the page after the gap.
            if (ogg_page_pageno (&page) != expectedPage)
                noteDamage (Damage::missingPage, position, 0);

            expectedPage = ogg_page_pageno (&page) + 1;
            streamEnded = ogg_page_eos (&page) != 0;
        }
    }

    // Whatever is left over began a page the stream does not finish.
    if (outcome.damage == Damage::none && (! sawPage || ! streamEnded || sync.fill > sync.returned))
        noteDamage (Damage::cutShort, consumed, 0);

    ogg_sync_clear (&sync);
    return outcome;
}

// The kind is inserted as given, so "Opus" yields "The Opus file is damaged: …".
juce::String OggPageCheck::describe (const Outcome& outcome, const juce::String& kind)
{
    const auto at = " at byte " + juce::String (outcome.position);

    switch (outcome.damage)
    {
        case Damage::invalidBytes:
            return "The " + kind + " file is damaged: " + juce::String (outcome.numBytes) + " bytes" + at +
                   " are not an intact Ogg page";

        case Damage::missingPage: return "The " + kind + " file is damaged: a page is missing before the one" + at;

        case Damage::cutShort: return "The " + kind + " file is cut short: it ends" + at + " before the end of its stream";

        case Damage::none: break;
    }

    return {};
}

} // namespace vellicor
