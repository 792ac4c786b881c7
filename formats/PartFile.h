// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vellicor
{

/** The hidden file an export (or a search's intermediate render) is written
    to before it is published under its final name:
    ".NAME.part-PID-RUN-XXXXXXXX" beside the target, so that the final move
    is a rename on one file system, and unique to the process (PID), the run
    within it (RUN) and a random tag.

    It is created exclusively (O_EXCL: a name taken by anyone else is never
    opened) and carries an advisory lock (an open file description lock,
    which other processes, containers and, on a network folder, other
    machines see) for as long as the object lives. A process killed during
    an export leaves its part file behind; the next export into that folder
    removes it, once nobody holds its lock any more. */
class PartFile
{
public:
    /** Creates and locks a new part file beside the target, with the given
        permission bits (less the umask). Null, with the reason in error, when
        the folder does not let it be created. */
    static std::unique_ptr<PartFile> create (const juce::File& target, int permissions, juce::String& error);

    /** Deletes the file unless it was published, then lets its lock go. */
    ~PartFile();

    const juce::File& getFile() const noexcept { return file; }

    /** The descriptor the lock is held on, open for writing. Stays open until
        the object is destroyed. */
    int getDescriptor() const noexcept { return descriptor; }

    /** Renames the finished (and synced) file onto the target, then syncs the
        folder so that the new name itself survives a power cut. A failure of
        the rename fails the result, and the target is as it was. A failure to
        sync the folder comes after the target has been replaced: the result
        is then ok, and folderSyncError says why the folder could not be synced. */
    juce::Result publish (const juce::File& target, juce::String& folderSyncError);

    /** A name for a new part file beside the target that does not exist yet.
        The target's name is shortened (at a character boundary) so that the
        whole name stays within the folder's limit on a name's length in bytes. */
    static juce::File createNameFor (const juce::File& target);

    /** Removes the part files in the folder that are provably abandoned: no
        one holds their lock. The process id in the name is a hint only: a file
        of this process or of a live process here is not even looked at, while
        one whose process is gone here may belong to another PID namespace or
        another machine, and is removed only if its lock can be taken. Anything
        that is not a regular file is left alone. Returns how many were removed. */
    static int removeStale (const juce::File& folder);

    /** Whether a name has the form of a part file; its process id if so. */
    static bool parseName (const juce::String& name, int& processId);

private:
    PartFile (const juce::File& file, int descriptor) noexcept;

    juce::File file;
    int descriptor = -1;
    bool published = false;

    JUCE_DECLARE_NON_COPYABLE (PartFile)
};

} // namespace vellicor
