// SPDX-License-Identifier: GPL-3.0-or-later
#include "PartFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellicor
{

namespace
{
const juce::String marker (".part-");
std::atomic<int> runCounter { 0 };

int nameLimitOf (const juce::File& folder)
{
    const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    return limit > 0 ? (int) juce::jmin (limit, 4096L) : 255;
}

/** The longest start of the text that takes at most maxBytes in UTF-8. */
juce::String firstBytesOf (const juce::String& text, int maxBytes)
{
    int bytes = 0;
    int characters = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (*p);

        if (bytes > maxBytes)
            break;

        ++characters;
    }

    return text.substring (0, characters);
}

bool isDigits (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

/** Takes a lock of the given type (F_RDLCK, F_WRLCK) on the whole file
    without waiting. An open file description lock belongs to the descriptor,
    not to the process: closing another descriptor of the file does not let
    it go, and a second descriptor in this process is refused it too. */
bool lockWholeFile (int descriptor, short type) noexcept
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl (descriptor, F_OFD_SETLK, &lock) == 0;
}

/** Whether the path still names the file open on the descriptor. */
bool namesFile (const juce::String& path, int descriptor) noexcept
{
    struct stat named, open;
    return ::lstat (path.toRawUTF8(), &named) == 0 && ::fstat (descriptor, &open) == 0 && named.st_dev == open.st_dev
           && named.st_ino == open.st_ino;
}
} // namespace

PartFile::PartFile (const juce::File& f, int d) noexcept : file (f), descriptor (d)
{
}

PartFile::~PartFile()
{
    // Deleted while still locked, so that no one else can take it for abandoned in between.
    if (! published && namesFile (file.getFullPathName(), descriptor))
        ::unlink (file.getFullPathName().toRawUTF8());

    ::close (descriptor);
}

std::unique_ptr<PartFile> PartFile::create (const juce::File& target, int permissions, juce::String& error)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = createNameFor (target);
        const auto path = candidate.getFullPathName();
        int descriptor = -1;

        do
            descriptor = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, (mode_t) permissions);
        while (descriptor < 0 && errno == EINTR);

        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;

            error = std::strerror (errno);
            return {};
        }

        // Refused: a clean-up elsewhere that took the new file for abandoned
        // holds it and removes it. A file system without locks (ENOLCK)
        // still gets its part file, which no other export then removes.
        const bool locked = lockWholeFile (descriptor, F_WRLCK);
        const bool refused = ! locked && (errno == EAGAIN || errno == EACCES);

        // A clean-up may also have removed it just before the lock was taken.
        if (refused || ! namesFile (path, descriptor))
        {
            ::close (descriptor);
            continue;
        }

        return std::unique_ptr<PartFile> (new PartFile (candidate, descriptor));
    }

    error = "no free name for a part file";
    return {};
}

juce::File PartFile::createNameFor (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto limit = nameLimitOf (folder);

    for (;;)
    {
        const auto tag = juce::String::toHexString ((juce::uint32) juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);
        const auto suffix = marker + juce::String ((int) ::getpid()) + "-" + juce::String (++runCounter) + "-" + tag;
        const auto room = limit - 1 - (int) suffix.getNumBytesAsUTF8();
        const auto candidate = folder.getChildFile ("." + firstBytesOf (target.getFileName(), room) + suffix);

        if (! candidate.exists())
            return candidate;
    }
}

bool PartFile::parseName (const juce::String& name, int& processId)
{
    if (! name.startsWithChar ('.') || ! name.contains (marker))
        return false;

    const auto fields = juce::StringArray::fromTokens (name.fromLastOccurrenceOf (marker, false, false), "-", {});

    if (fields.size() != 3 || ! isDigits (fields[0]) || ! isDigits (fields[1]) || fields[2].length() != 8
        || ! fields[2].containsOnly ("0123456789abcdef") || fields[0].length() > 9)
        return false;

    processId = fields[0].getIntValue();
    return processId > 0;
}

int PartFile::removeStale (const juce::File& folder)
{
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
    {
        const auto path = entry.getFile().getFullPathName();
        int processId = 0;

        if (! parseName (entry.getFile().getFileName(), processId) || processId == (int) ::getpid())
            continue;

        // A live process here keeps its file without a look at the lock (a
        // live process of another user answers EPERM). ESRCH says only that
        // no process of that id runs in this PID namespace.
        if (::kill ((pid_t) processId, 0) == 0 || errno != ESRCH)
            continue;

        // No link is followed, and opening a FIFO does not wait for a writer.
        const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (descriptor < 0)
            continue;

        struct stat info;

        // Whoever writes the file holds its lock until it is published or
        // deleted: a lock that can be taken proves the writer gone.
        if (::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && lockWholeFile (descriptor, F_RDLCK)
            && namesFile (path, descriptor) && ::unlink (path.toRawUTF8()) == 0)
            ++removed;

        ::close (descriptor);
    }

    return removed;
}

juce::Result PartFile::publish (const juce::File& target, juce::String& folderSyncError)
{
    // rename() replaces the target in one step: it is either the old file or
    // the complete new one, never missing or partial.
    if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail (std::strerror (errno));

    published = true;

    // From here the target is the new file, whatever else happens.
    const auto folder = target.getParentDirectory().getFullPathName();
    const int folderDescriptor = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto error = errno;

    if (folderDescriptor >= 0)
    {
        // Some file systems cannot sync a folder at all (EINVAL); there is nothing more to do there.
        const bool synced = ::fsync (folderDescriptor) == 0 || errno == EINVAL || errno == ENOTSUP;
        error = synced ? 0 : errno;
        ::close (folderDescriptor);
    }

    if (error != 0)
        folderSyncError = std::strerror (error);

    return juce::Result::ok();
}

} // namespace vellicor
