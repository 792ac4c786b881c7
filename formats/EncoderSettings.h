// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** What a lossy writer is asked to make, besides the rate and channels. */
struct EncoderSettings
{
    int bitrateKbps = 0;  // above 0: MP3 constant bitrate, Opus target bitrate
    double quality = 0.0; // with no bitrate: MP3 VBR level (0 best .. 9), Vorbis quality (-1 .. 10)
    juce::String title;   // the title tag; none when empty
};

} // namespace vellicor
