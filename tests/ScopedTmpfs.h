// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFolder.h"
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vellicor::test
{

/** A small tmpfs mounted on a fresh folder for the life of the object, to
    give a test a file system that fills up or refuses writes. Mounting needs
    root; isMounted() tells whether it worked (tests skip otherwise). */
class ScopedTmpfs
{
public:
    ScopedTmpfs (const juce::File& mountPoint, int sizeKiB) : folder (mountPoint)
    {
        folder.deleteRecursively();
        vellicor::test::createFolder (folder);
        const auto options = "size=" + juce::String (sizeKiB) + "k";
        mounted = ::geteuid() == 0
                  && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
    }

    ~ScopedTmpfs()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);

        folder.deleteRecursively();
    }

    bool isMounted() const noexcept { return mounted; }
    const juce::File& getFolder() const noexcept { return folder; }

    /** Makes the whole file system read-only (or writable again) in place. */
    bool setReadOnly (bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0UL);
        return mounted && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", flags, nullptr) == 0;
    }

    /** Fills the file system up to its last byte with a hidden file. */
    void fill()
    {
        const auto path = folder.getChildFile (".filler").getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (fd < 0)
            return;

        char chunk[4096] = {};

        for (size_t size = sizeof (chunk); size > 0; size /= 2)
            while (::write (fd, chunk, size) == (ssize_t) size)
                ;

        ::close (fd);
    }

    /** Fills the file system with a hidden file until only the given number
        of bytes (whole pages) is free. */
    bool leaveFree (juce::int64 bytes)
    {
        struct statvfs info;

        if (! mounted || ::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        const auto page = (juce::int64) info.f_bsize;
        const auto available = (juce::int64) info.f_bavail * page;
        const auto fillerSize = available - (bytes / page) * page;

        if (fillerSize < 0)
            return false;

        juce::MemoryBlock zeros ((size_t) fillerSize, true);
        return folder.getChildFile (".filler").replaceWithData (zeros.getData(), zeros.getSize())
               && ::statvfs (folder.getFullPathName().toRawUTF8(), &info) == 0
               && (juce::int64) info.f_bavail * page == (bytes / page) * page;
    }

private:
    juce::File folder;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTmpfs)
};

} // namespace vellicor::test
