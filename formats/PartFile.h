#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The hidden file an export is written to before it is published under its
    final name: ".NAME.part-PID-RUN-XXXXXXXX" beside the target, so that the
    final move is a rename on one file system, and unique to the process
    (PID), the run within it (RUN) and a random tag.

    A process killed during an export leaves its part file behind; the next
    export into that folder removes it once its process is gone. */
class PartFile
{
public:
    /** A name for a new part file beside the target that does not exist yet.
        The target's name is shortened (at a character boundary) so that the
        whole name stays within the folder's limit on a name's length in bytes. */
    static juce::File createNameFor (const juce::File& target);

    /** Removes the part files in the folder whose process no longer exists.
        Files of this process and of any live process are left alone, as is
        anything that is not a regular file. Returns how many were removed. */
    static int removeStale (const juce::File& folder);

    /** Renames the finished (and synced) part file onto the target, then
        syncs the folder so the new name itself survives a power cut. On a
        failure of the rename the part file is left for the caller to delete. */
    static juce::Result publish (const juce::File& part, const juce::File& target);

    /** Whether a name has the form of a part file; its process id if so. */
    static bool parseName (const juce::String& name, int& processId);
};

} // namespace vellicor
