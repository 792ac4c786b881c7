// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputTarget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor
{

namespace
{
// Names the kind of a path that is not a regular file, for the refusal message. It never sees a
// symbolic link, because check() uses stat, which follows links.
juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";

    if (S_ISFIFO (mode))
        return "a FIFO";

    if (S_ISSOCK (mode))
        return "a socket";

    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";

    return "not a regular file";
}

/** Follows a chain of symbolic links that may end at a name that does not
    exist yet. False (with errno set) for a loop or an unreadable link. */
bool followLinks (juce::String& path)
{
    // A chain longer than 40 hops is treated as a loop and fails with ELOOP.
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info;

        // A name that does not exist, or is not a link, ends the chain successfully, which lets a
        // link point at a file not yet created.
        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return true;

        char target[PATH_MAX];
        // readlink does not terminate the text, so one byte is kept free for the terminator
        // written below.
        const auto length = ::readlink (path.toRawUTF8(), target, sizeof (target) - 1);

        if (length < 0)
            return false;

        target[length] = 0;
        // A relative target is resolved against the link's own folder, while an absolute target
        // replaces the whole path.
        path = juce::File (path).getParentDirectory().getChildFile (juce::CharPointer_UTF8 (target)).getFullPathName();
    }

    errno = ELOOP;
    return false;
}
} // namespace

OutputTarget::Check OutputTarget::check (const juce::File& requested)
{
    Check check;
    auto path = requested.getFullPathName();
    // Set before any failure can occur, so that even a failed check names a file.
    check.fileToReplace = requested;

    if (path.isEmpty())
    {
        check.result = juce::Result::fail ("No output file given");
        return check;
    }

    if (! followLinks (path))
    {
        check.result = juce::Result::fail ("Cannot follow the link " + requested.getFullPathName() + ": "
                                           + juce::String (std::strerror (errno)));
        return check;
    }

    check.fileToReplace = juce::File (path);
    struct stat info;

    // ENOENT means nothing exists there yet. The result stays ok, exists stays false, and
    // permissions keep the default.
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        if (errno != ENOENT)
            check.result = juce::Result::fail ("Cannot check the output " + requested.getFullPathName() + ": "
                                               + juce::String (std::strerror (errno)));

        return check;
    }

    check.exists = true;

    if (! S_ISREG (info.st_mode))
    {
        check.result = juce::Result::fail ("Output is " + kindOf (info.st_mode) + ", not a regular file: "
                                           + requested.getFullPathName());
        return check;
    }

    // The file is refused when no write bit is set for anyone, or when access() denies this
    // process, for instance because another user owns the file.
    if ((info.st_mode & 0222) == 0 || ::access (path.toRawUTF8(), W_OK) != 0)
    {
        check.result = juce::Result::fail ("Output file is read-only: " + requested.getFullPathName());
        return check;
    }

    // Only the permission bits are kept, so the setuid, setgid and sticky bits are not carried
    // over to the new file.
    check.permissions = (int) (info.st_mode & 0777);
    return check;
}

bool OutputTarget::isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first, second;
    // Both paths must exist, and a missing one gives false. stat follows links, so the device and
    // inode compared are those of the final files.
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace vellicor
