// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileDropRules.h"

namespace vellicor
{

bool FileDropRules::hasAudioExtension (const juce::String& path)
{
    // Only the name is parsed, so the file need not exist; the extension keeps its dot, e.g.
    // "song.WAV" gives ".WAV", which matches ".wav".
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension();

    for (auto* known : { ".wav", ".aiff", ".flac", ".mp3", ".ogg", ".opus" })
        if (extension.equalsIgnoreCase (known))
            return true;

    return false;
}

bool FileDropRules::acceptsDrag (const juce::StringArray& files)
{
    // Two or more files, or one file of another type, leave the window undimmed.
    return files.size() == 1 && hasAudioExtension (files[0]);
}

FileDropRules::Outcome FileDropRules::onDrop (const juce::StringArray& files)
{
    // Too many files is reported before any type is checked, even when every file is audio.
    if (files.size() >= 2)
        return { {}, tooManyFilesText };

    if (files.size() == 1 && hasAudioExtension (files[0]))
        return { files[0], {} };

    // Also reached for an empty list.
    return { {}, wrongTypeText };
}

} // namespace vellicor
