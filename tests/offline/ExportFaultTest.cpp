// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "ScopedTmpfs.h"
#include "offline/ExportRun.h"

#include <gtest/gtest.h>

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

ExportRequest requestFor (const juce::File& source, const juce::File& target)
{
    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = target;
    request.exportSampleRate = 96000.0;
    request.bitDepth = 24;
    request.parameters.limiterMode = limiterDual;
    return request;
}

/** Exports that cannot be written where they should go: a file system that
    fills up during the run, and one that takes no writes at all. Either way
    the failure is reported with the target's name, the earlier target stays
    as it was and no temporary file is left behind. */
TEST (ExportFault, FullOrReadOnlyFileSystemsFailCleanly)
{
    const auto folder = freshFolder ("export-faults", "sources");
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 5 * 44100, 0.3f), 44100.0, 16));

    for (const bool readOnly : { false, true })
    {
        SCOPED_TRACE (readOnly ? "read-only" : "full");
        ScopedTmpfs tmpfs (folder.getSiblingFile ("export-faults-mount"), 256);

        if (! tmpfs.isMounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";

        const auto target = tmpfs.getFolder().getChildFile ("target.wav");
        ASSERT_TRUE (target.replaceWithText ("keep me"));

        if (readOnly)
            ASSERT_TRUE (tmpfs.setReadOnly (true));

        ExportRun run;
        run.start (requestFor (source, target));
        ASSERT_TRUE (run.waitUntilFinished (60000));

        EXPECT_EQ (run.getState(), OfflineJob::State::failed);
        EXPECT_EQ (run.getResult().failure, ExportResult::Failure::output);
        EXPECT_TRUE (run.getResult().message.contains (tmpfs.getFolder().getFullPathName())) << run.getResult().message;
        EXPECT_EQ (target.loadFileAsString(), "keep me");
        EXPECT_EQ (folderEntries (tmpfs.getFolder()), (std::set<juce::String> { "target.wav" }));

        // Once there is room again the same export goes through.
        tmpfs.setReadOnly (false);
        ASSERT_TRUE (target.deleteFile());
        ExportRun smaller;
        auto request = requestFor (source, target);
        request.exportSampleRate = 44100.0;
        request.bitDepth = 16;
        ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 44100, 0.3f), 44100.0, 16));
        smaller.start (request);
        ASSERT_TRUE (smaller.waitUntilFinished (60000));
        EXPECT_EQ (smaller.getState(), OfflineJob::State::complete) << smaller.getResult().message;
        EXPECT_EQ (readAudioFile (target).length, 44100);
        ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 5 * 44100, 0.3f), 44100.0, 16));
    }
}

/** A source deleted while it is being exported is still read to its end
    through the open file, so the export is whole. */
TEST (ExportFault, SourceDeletedDuringTheRunIsExportedWhole)
{
    const auto folder = freshFolder ("export-faults", "deleted-source");
    const auto source = folder.getChildFile ("long.wav");
    const int length = 30 * 44100;
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, length, 0.3f), 44100.0, 16));
    auto request = requestFor (source, folder.getChildFile ("out.wav"));
    request.exportSampleRate = 192000.0;

    ExportRun run;
    ASSERT_TRUE (run.start (request));

    for (int i = 0; i < 10000 && run.getProgress() <= 0.0 && run.isRunning(); ++i)
        juce::Thread::sleep (1);

    ASSERT_TRUE (run.isRunning()) << "the export finished before the source could be deleted";
    ASSERT_TRUE (source.deleteFile());
    ASSERT_TRUE (run.waitUntilFinished (120000));

    EXPECT_EQ (run.getState(), OfflineJob::State::complete) << run.getResult().message;
    EXPECT_EQ (run.getResult().sourceLength, length);
    EXPECT_EQ (readAudioFile (request.targetFile).length, (juce::int64) length * 192000 / 44100);
}

} // namespace
} // namespace vellicor
