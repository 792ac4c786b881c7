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
} // namespace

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
        const auto file = entry.getFile();
        int processId = 0;

        if (! parseName (file.getFileName(), processId) || processId == (int) ::getpid())
            continue;

        // ESRCH: no such process. A live process of another user answers EPERM
        // and keeps its file; so does a process that took over a dead one's id.
        if (::kill ((pid_t) processId, 0) == 0 || errno != ESRCH)
            continue;

        struct stat info;

        if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
            && ::unlink (file.getFullPathName().toRawUTF8()) == 0)
            ++removed;
    }

    return removed;
}

juce::Result PartFile::publish (const juce::File& part, const juce::File& target)
{
    // rename() replaces the target in one step: it is either the old file or
    // the complete new one, never missing or partial.
    if (std::rename (part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail (std::strerror (errno));

    const auto folder = target.getParentDirectory().getFullPathName();
    const int descriptor = ::open (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
        return juce::Result::fail ("cannot open the folder to sync it: " + juce::String (std::strerror (errno)));

    // Some file systems cannot sync a folder at all (EINVAL); there is nothing more to do there.
    const bool synced = ::fsync (descriptor) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int error = errno;
    ::close (descriptor);

    if (! synced)
        return juce::Result::fail ("cannot sync the folder to disk: " + juce::String (std::strerror (error)));

    return juce::Result::ok();
}

} // namespace vellicor
