// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** What the main screen does with files dragged over it: it dims itself only
    for exactly one audio file of a known type, and on a drop either loads the
    file or says in the file label why it will not. Extensions are compared
    without regard to case. */
class FileDropRules
{
public:
    /** Whether a drag of these files dims the window. */
    static bool acceptsDrag (const juce::StringArray& files);

    struct Outcome
    {
        juce::String fileToLoad;  // empty when refused
        juce::String errorText;   // for the file label; empty when loading
    };

    static Outcome onDrop (const juce::StringArray& files);

    static bool hasAudioExtension (const juce::String& path);

    static constexpr const char* tooManyFilesText = "Error: only one audio file may be selected at a time";
    static constexpr const char* wrongTypeText = "Error: supported input files types are *.wav, *.aiff, *.flac, *.mp3, *.ogg";
};

} // namespace vellicor
