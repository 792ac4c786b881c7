// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** Decides whether a file may be replaced by a written file, before anything
    is written.

    Only regular files are replaced. A path that exists and is anything else
    (a folder, a device, a FIFO, a socket) is refused, as is a read-only file
    (its permission bits have no write bit, or this process may not write it;
    renaming over it would otherwise succeed even so). A symbolic link is
    followed: the file it points to is the one replaced, and the link stays. */
class OutputTarget
{
public:
    struct Check
    {
        juce::Result result = juce::Result::ok();
        juce::File fileToReplace; // the path with any symbolic links followed
        bool exists = false;      // whether fileToReplace exists now
        int permissions = 0644;   // for the new file: the old file's, else the default
    };

    static Check check (const juce::File& requested);

    /** Whether two paths reach one existing file (the same device and inode
        once every symbolic link is followed): a link, a path through a linked
        folder or a hard link to a file is that file. */
    static bool isSameFile (const juce::File& a, const juce::File& b);
};

} // namespace vellicor
