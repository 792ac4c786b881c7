// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vellicor
{

/** The audio formats the program reads and writes. Every format manager of
    the program (playback, the offline runs, vellicor-cli, the tests) is
    filled here, so that a file opens the same way everywhere. */
class AudioFormatRegistry
{
public:
    static void registerFormats (juce::AudioFormatManager& manager);
};

} // namespace vellicor
