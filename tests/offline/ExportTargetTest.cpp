// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "ScopedTmpfs.h"
#include "formats/OutputTarget.h"
#include "formats/PartFile.h"
#include "offline/ExportRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellicor
{
namespace
{
using test::folderEntries;
using test::freshFolder;
using test::makeNoise;
using test::readAudioFile;
using test::ScopedTmpfs;
using test::writeAudioFile;

struct Outcome
{
    bool started;
    OfflineJob::State state;
    ExportResult result;
};

Outcome runExport (const ExportRequest& request)
{
    ExportRun run;
    const bool started = run.start (request);
    EXPECT_TRUE (run.waitUntilFinished (60000));
    return { started, run.getState(), run.getResult() };
}

ExportRequest requestFor (const juce::File& source, const juce::File& target, ExportFormat format = ExportFormat::wav, int bits = 16)
{
    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = target;
    request.format = format;
    request.exportSampleRate = 44100.0;
    request.bitDepth = bits;
    request.processingEnabled = false;
    return request;
}

/** A full disk in the last page of the file, for every format and depth:
    the run fails with the system's reason, the old target stays as it was
    and no part file is left. */
TEST (ExportTarget, ADiskThatFillsUpAtTheVeryEndFailsTheRun)
{
    const auto folder = freshFolder ("export-target", "disk-full");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 44100, 0.5f), 44100.0, 16));

    struct Case
    {
        ExportFormat format;
        int bits;
    };

    const Case cases[] = { { ExportFormat::wav, 16 },  { ExportFormat::wav, 24 },  { ExportFormat::wav, 32 },  { ExportFormat::aiff, 16 },
                           { ExportFormat::aiff, 24 }, { ExportFormat::aiff, 32 }, { ExportFormat::flac, 16 }, { ExportFormat::flac, 24 } };

    for (const auto& c : cases)
    {
        const auto name = "target" + ExportRun::getExtension (c.format);
        SCOPED_TRACE (name + " " + juce::String (c.bits) + " bit");

        // The size this export has when there is room.
        const auto roomy = folder.getChildFile (name);
        auto request = requestFor (source, roomy, c.format, c.bits);
        ASSERT_EQ (runExport (request).state, OfflineJob::State::complete);
        const auto size = roomy.getSize();
        ASSERT_GT (size, 4096);

        ScopedTmpfs tmpfs (folder.getSiblingFile ("disk-full-mount"), (int) (size / 1024) + 512);

        if (! tmpfs.isMounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";

        const auto target = tmpfs.getFolder().getChildFile (name);
        ASSERT_TRUE (target.replaceWithText ("keep me"));

        // Room for every page of the file but its last.
        ASSERT_TRUE (tmpfs.leaveFree ((size + 4095) / 4096 * 4096 - 4096));

        request.targetFile = target;
        const auto outcome = runExport (request);
        EXPECT_EQ (outcome.state, OfflineJob::State::failed);
        EXPECT_EQ (outcome.result.failure, ExportResult::Failure::output);
        EXPECT_TRUE (outcome.result.message.contains ("No space left on device")) << outcome.result.message;
        EXPECT_TRUE (outcome.result.message.contains (target.getFullPathName())) << outcome.result.message;
        EXPECT_EQ (target.loadFileAsString(), "keep me");
        EXPECT_EQ (folderEntries (tmpfs.getFolder()), (std::set<juce::String> { ".filler", name }));
    }
}

/** Only regular files are replaced: anything else at the target's path is
    refused before any work, and is still there, as it was, afterwards. */
TEST (ExportTarget, TargetsThatAreNotWritableRegularFilesAreRefused)
{
    // The special files of an earlier run are not all removed with their folder.
    for (const char* name : { "fifo.wav", "socket.wav", "device.wav" })
        ::unlink (juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("export-target/not-regular").getChildFile (name).getFullPathName().toRawUTF8());

    const auto folder = freshFolder ("export-target", "not-regular");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 4096, 0.3f), 44100.0, 16));

    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    const auto socketFile = folder.getChildFile ("socket.wav");
    const int socketHandle = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socketFile.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
    ASSERT_EQ (::bind (socketHandle, (const sockaddr*) &address, sizeof (address)), 0);

    const auto subfolder = folder.getChildFile ("folder.wav");
    ASSERT_TRUE (subfolder.createDirectory().wasOk());

    const auto readOnly = folder.getChildFile ("read-only.wav");
    ASSERT_TRUE (readOnly.replaceWithText ("keep me"));
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);

    // A device node of the test's own (the null device), never the system's.
    const auto device = folder.getChildFile ("device.wav");
    const bool haveDevice = ::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;

    const auto linkToFifo = folder.getChildFile ("link-to-fifo.wav");
    ASSERT_TRUE (fifo.createSymbolicLink (linkToFifo, true));

    struct Case
    {
        juce::File target;
        const char* reason;
    };

    std::vector<Case> cases { { fifo, "a FIFO" },         { socketFile, "a socket" },       { subfolder, "a folder" },
                              { readOnly, "read-only" }, { linkToFifo, "a FIFO" } };

    if (haveDevice)
        cases.push_back ({ device, "a device" });

    const auto before = folderEntries (folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.getFileName());
        struct stat old;
        ASSERT_EQ (::lstat (c.target.getFullPathName().toRawUTF8(), &old), 0);

        const auto outcome = runExport (requestFor (source, c.target));
        EXPECT_FALSE (outcome.started);
        EXPECT_EQ (outcome.state, OfflineJob::State::failed);
        EXPECT_EQ (outcome.result.failure, ExportResult::Failure::output);
        EXPECT_TRUE (outcome.result.message.contains (c.reason)) << outcome.result.message;
        EXPECT_TRUE (outcome.result.message.contains (c.target.getFullPathName())) << outcome.result.message;

        struct stat now;
        ASSERT_EQ (::lstat (c.target.getFullPathName().toRawUTF8(), &now), 0);
        EXPECT_EQ (now.st_mode, old.st_mode);
        EXPECT_EQ (now.st_ino, old.st_ino);
        EXPECT_EQ (folderEntries (folder), before);
    }

    EXPECT_EQ (readOnly.loadFileAsString(), "keep me");
    ::close (socketHandle);

    // The system's null device is only ever checked, never given to a run.
    const auto null = OutputTarget::check (juce::File ("/dev/null"));
    EXPECT_TRUE (null.result.failed());
    EXPECT_TRUE (null.result.getErrorMessage().contains ("a device")) << null.result.getErrorMessage();

    for (const auto& special : { fifo, socketFile, device })
        ::unlink (special.getFullPathName().toRawUTF8());
}

/** A symbolic link as the target is followed: the file it points to is
    replaced (or created), the link stays a link, and the part file is
    written beside the real file, on its file system. */
TEST (ExportTarget, SymbolicLinksAreFollowedAndKept)
{
    const auto folder = freshFolder ("export-target", "links");
    const auto elsewhere = freshFolder ("export-target", "links-elsewhere");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 5000, 0.3f), 44100.0, 16));

    const auto real = elsewhere.getChildFile ("real.wav");
    ASSERT_TRUE (real.replaceWithText ("old"));

    struct Case
    {
        const char* link;
        juce::File pointsTo;
    };

    const Case cases[] = { { "link.wav", real }, { "dangling.wav", elsewhere.getChildFile ("new.wav") } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        const auto link = folder.getChildFile (c.link);
        ASSERT_EQ (::symlink (("../links-elsewhere/" + c.pointsTo.getFileName()).toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

        const auto outcome = runExport (requestFor (source, link));
        ASSERT_EQ (outcome.state, OfflineJob::State::complete) << outcome.result.message;

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (link.getLinkedTarget(), c.pointsTo);
        EXPECT_EQ (readAudioFile (c.pointsTo).length, 5000);
    }

    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "source.wav", "link.wav", "dangling.wav" }));
    EXPECT_EQ (folderEntries (elsewhere), (std::set<juce::String> { "real.wav", "new.wav" }));
}

/** Names near the file system's limit of 255 bytes, in characters of two to
    four bytes: the part file's name is limited by bytes, not characters. */
TEST (ExportTarget, LongNonAsciiNamesExport)
{
    const auto folder = freshFolder ("export-target", "long-names");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (1, 3000, 0.3f), 44100.0, 16));

    const juce::String characters[] = { juce::String::charToString ((juce::juce_wchar) 0xe9),    // é, 2 bytes
                                        juce::String::charToString ((juce::juce_wchar) 0x97f3),  // 音, 3 bytes
                                        juce::String::charToString ((juce::juce_wchar) 0x1f3b5) }; // 🎵, 4 bytes

    for (const auto& character : characters)
    {
        juce::String name;

        while ((int) (name + character).getNumBytesAsUTF8() + 4 <= 255)
            name += character;

        name += ".wav";
        SCOPED_TRACE (name);
        ASSERT_LE ((int) name.getNumBytesAsUTF8(), 255);
        ASSERT_GE ((int) name.getNumBytesAsUTF8(), 251);

        const auto target = folder.getChildFile (name);
        const auto outcome = runExport (requestFor (source, target));
        ASSERT_EQ (outcome.state, OfflineJob::State::complete) << outcome.result.message;
        EXPECT_EQ (readAudioFile (target).length, 3000);
        ASSERT_TRUE (target.deleteFile());
        EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "source.wav" }));
    }
}

pid_t startSleeper()
{
    const char* argv[] = { "sleep", "60", nullptr };
    pid_t pid = -1;
    return posix_spawnp (&pid, "sleep", nullptr, nullptr, const_cast<char**> (argv), environ) == 0 ? pid : -1;
}

/** A part file left by a process that was killed is removed by the next
    export into its folder; one of a live process (or of this one, which may
    have other runs going) is never touched, nor is a file that only looks similar. */
TEST (ExportTarget, TheNextExportRemovesPartFilesOfDeadProcesses)
{
    const auto folder = freshFolder ("export-target", "stale");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 3000, 0.3f), 44100.0, 16));

    const auto dead = startSleeper();
    const auto live = startSleeper();
    ASSERT_GT (dead, 0);
    ASSERT_GT (live, 0);
    ASSERT_EQ (::kill (dead, SIGKILL), 0);
    ASSERT_EQ (::waitpid (dead, nullptr, 0), dead);

    const auto partOf = [] (const char* target, pid_t pid) { return "." + juce::String (target) + ".part-" + juce::String (pid) + "-1-0badf00d"; };

    const std::set<juce::String> kept { partOf ("live.wav", live), partOf ("mine.wav", ::getpid()), ".notes.part-12-x",
                                        ".song.wav.part-" + juce::String (dead) + "-1-zz", "source.wav" };
    const juce::String removed[] = { partOf ("song.wav", dead), partOf ("other.flac", dead) };

    for (auto& name : kept)
        if (name != "source.wav")
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("partial audio"));

    for (auto& name : removed)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("partial audio"));

    const auto outcome = runExport (requestFor (source, folder.getChildFile ("out.wav")));
    ASSERT_EQ (outcome.state, OfflineJob::State::complete) << outcome.result.message;

    auto expected = kept;
    expected.insert ("out.wav");
    EXPECT_EQ (folderEntries (folder), expected);

    ::kill (live, SIGKILL);
    ::waitpid (live, nullptr, 0);
}

TEST (PartFile, NamesAreHiddenUniqueAndParseable)
{
    const auto folder = freshFolder ("export-target", "part-names");
    const auto target = folder.getChildFile ("mix.wav");
    const auto first = PartFile::createNameFor (target);
    const auto second = PartFile::createNameFor (target);

    EXPECT_NE (first, second);
    EXPECT_EQ (first.getParentDirectory(), folder);
    EXPECT_TRUE (first.getFileName().startsWith (".mix.wav.part-"));

    int processId = 0;
    EXPECT_TRUE (PartFile::parseName (first.getFileName(), processId));
    EXPECT_EQ (processId, (int) ::getpid());
    EXPECT_FALSE (PartFile::parseName ("mix.wav.part-12-1-0badf00d", processId)); // not hidden
    EXPECT_FALSE (PartFile::parseName (".mix.wav.part-12-1", processId));
}

/** The output is the source itself, reached another way: refused before
    anything is written, the source intact. The export overlay and every
    command of the tool export through this check. */
TEST (ExportTarget, AnOutputThatIsTheSourceIsRefused)
{
    const auto folder = freshFolder ("export-target", "same-file");
    const auto real = folder.getChildFile ("real");
    ASSERT_TRUE (real.createDirectory().wasOk());
    const auto source = real.getChildFile ("in.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 3000, 0.3f), 44100.0, 16));
    ASSERT_EQ (::symlink ("real", folder.getChildFile ("alias").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("real/in.wav", folder.getChildFile ("link.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::link (source.getFullPathName().toRawUTF8(), folder.getChildFile ("hard.wav").getFullPathName().toRawUTF8()), 0);

    juce::MemoryBlock before;
    ASSERT_TRUE (source.loadFileAsData (before));
    const auto entries = folderEntries (folder);

    for (const char* target : { "real/in.wav", "alias/in.wav", "link.wav", "hard.wav", "alias/../real/./in.wav" })
    {
        SCOPED_TRACE (target);
        const auto outcome = runExport (requestFor (source, folder.getChildFile (target)));
        EXPECT_FALSE (outcome.started);
        EXPECT_EQ (outcome.state, OfflineJob::State::failed);
        EXPECT_EQ (outcome.result.failure, ExportResult::Failure::output);
        EXPECT_TRUE (outcome.result.message.contains ("would replace the input file")) << outcome.result.message;

        juce::MemoryBlock after;
        ASSERT_TRUE (source.loadFileAsData (after));
        EXPECT_TRUE (after == before);
        EXPECT_EQ (folderEntries (folder), entries);
        EXPECT_EQ (folderEntries (real), (std::set<juce::String> { "in.wav" }));
    }

    // A file of the same name and content elsewhere is another file.
    const auto copy = folder.getChildFile ("copy.wav");
    ASSERT_TRUE (source.copyFileTo (copy));
    EXPECT_EQ (runExport (requestFor (source, copy)).state, OfflineJob::State::complete);
}

pid_t deadProcessId()
{
    const auto pid = startSleeper();
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    return pid;
}

/** Holds an open file description lock on a file, as a writer elsewhere
    (another PID namespace, another machine) holds its part file's. */
struct HeldLock
{
    explicit HeldLock (const juce::File& file) : descriptor (::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        locked = descriptor >= 0 && ::fcntl (descriptor, F_OFD_SETLK, &lock) == 0;
    }

    ~HeldLock() { ::close (descriptor); }

    int descriptor;
    bool locked = false;
};

/** Whether a part file is abandoned is told by its lock, not by its process
    id: a locked file whose process does not exist here (one in a container,
    one on another machine) survives the next export; once its lock is let go
    the export after removes it. A part file holds its lock from its creation
    until it is deleted, however it is renamed meanwhile. */
TEST (PartFile, OnlyAFileWhoseLockCanBeTakenIsRemoved)
{
    const auto folder = freshFolder ("export-target", "part-locks");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 3000, 0.3f), 44100.0, 16));
    const auto dead = deadProcessId();

    const auto foreign = folder.getChildFile (".out.wav.part-" + juce::String (dead) + "-1-0badf00d");
    ASSERT_TRUE (foreign.replaceWithText ("partial audio of a live export elsewhere"));
    auto held = std::make_unique<HeldLock> (foreign);
    ASSERT_TRUE (held->locked);

    juce::String error;
    auto own = PartFile::create (folder.getChildFile ("mine.wav"), 0644, error);
    ASSERT_NE (own, nullptr) << error;
    const auto ownFile = own->getFile();

    // Renamed as if it came from a process gone here: its lock still tells.
    const auto renamed = folder.getChildFile (".mine.wav.part-" + juce::String (dead) + "-2-0badf00d");
    ASSERT_TRUE (ownFile.moveFileTo (renamed));

    ASSERT_EQ (runExport (requestFor (source, folder.getChildFile ("a.wav"))).state, OfflineJob::State::complete);
    EXPECT_EQ (PartFile::removeStale (folder), 0);
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "source.wav", "a.wav", foreign.getFileName(), renamed.getFileName() }));

    held.reset();
    own.reset(); // deletes only the file it created, under that name
    EXPECT_TRUE (renamed.existsAsFile());

    ASSERT_EQ (runExport (requestFor (source, folder.getChildFile ("b.wav"))).state, OfflineJob::State::complete);
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "source.wav", "a.wav", "b.wav" }));
}

/** A part file is new and this run's alone: a name in use is never opened,
    the lock is held from the start, and the file goes with its object. */
TEST (PartFile, IsCreatedExclusivelyAndDeletedUnlessPublished)
{
    const auto folder = freshFolder ("export-target", "part-create");
    const auto target = folder.getChildFile ("out.wav");
    juce::String error;

    auto first = PartFile::create (target, 0640, error);
    auto second = PartFile::create (target, 0640, error);
    ASSERT_TRUE (first != nullptr && second != nullptr) << error;
    EXPECT_NE (first->getFile(), second->getFile());
    EXPECT_FALSE (HeldLock (first->getFile()).locked);

    const auto umask = ::umask (0);
    ::umask (umask);
    struct stat info;
    ASSERT_EQ (::stat (first->getFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u & ~umask);
    EXPECT_EQ (info.st_size, 0);

    ASSERT_EQ (::write (second->getDescriptor(), "new", 3), 3);
    juce::String warning;
    ASSERT_TRUE (second->publish (target, warning).wasOk());
    EXPECT_TRUE (warning.isEmpty()) << warning;

    first.reset();
    second.reset();
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String> { "out.wav" }));
    EXPECT_EQ (target.loadFileAsString(), "new");

    // A folder that does not let a file be created says why.
    EXPECT_EQ (PartFile::create (folder.getChildFile ("missing/out.wav"), 0644, error), nullptr);
    EXPECT_TRUE (error.contains ("No such file")) << error;
}

} // namespace
} // namespace vellicor
