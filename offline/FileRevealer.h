// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** Shows a file in the system's file manager without waiting for it.

    On Linux the file manager is asked over D-Bus (org.freedesktop.FileManager1,
    which opens the folder with the file selected) when a session bus exists,
    and otherwise, or when no file manager answers, the folder is opened with
    xdg-open. Both run in a background shell that gets the paths as arguments,
    never as part of its script, so no file name is ever read as a command.
    Where neither program exists nothing happens. Elsewhere the framework's
    own reveal is used. */
class FileRevealer
{
public:
    /** Starts the reveal and returns at once; false when it could not even be started. */
    static bool reveal (const juce::File& file);

    /** A file:// URI with every byte outside the unreserved set percent-encoded. */
    static juce::String fileUri (const juce::File& file);

private:
    FileRevealer() = delete;
};

} // namespace vellicor
