// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "offline/TargetExport.h"

#include <gtest/gtest.h>

#include <thread>

namespace vellicor
{
namespace
{

// The sign character the expected level texts use for negative values, built from UTF-8 bytes.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

TEST (TargetExportText, LevelsAreWrittenWithATypographicMinusAndNoNegativeZero)
{
    // -1.04 at one decimal becomes 1.0 with the sign. -0.04 rounds to zero, which is written
    // "+0.0" when a plus sign is asked for and "0.0" otherwise, never with a minus. 0.26 rounds up
    // to 0.3.
    const struct
    {
        double value;
        int decimals;
        bool plusSign;
        juce::String text;
    } cases[] = {
        { -14.0, 0, false, minus + "14" }, { -14.0, 1, false, minus + "14.0" }, { -1.04, 1, false, minus + "1.0" },
        { 4.3, 1, true, "+4.3" },          { -4.3, 1, true, minus + "4.3" },    { 0.0, 1, true, "+0.0" },
        { -0.04, 1, true, "+0.0" },        { -0.04, 1, false, "0.0" },          { 0.26, 1, false, "0.3" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TargetExport::signedText (c.value, c.decimals, c.plusSign), c.text) << c.value;

    TargetExport::Reached reached;
    // -14.02 comes out as 14.0 with the sign. describe returns three parts that callers join with
    // commas.
    reached.lufs = -14.02;
    reached.truePeakDb = -1.0;
    reached.masterVolumeDb = 4.3;
    const auto parts = TargetExport::describe (reached);
    EXPECT_EQ (parts[0] + ", " + parts[1] + ", " + parts[2],
               minus + "14.0 LUFS, true peak " + minus + "1.0 dBTP, master volume +4.3 dB");
    // A positive true peak gets a plus sign.
    reached.truePeakDb = 0.6;
    EXPECT_EQ (TargetExport::describe (reached)[1], "true peak +0.6 dBTP");
    // The search headline shows the target with no decimals.
    EXPECT_EQ (TargetExport::searchHeadline (-23.0), "Finding the volume for " + minus + "23 LUFS");
}

/** Bypass writes the untouched source: a target asked for is dropped, the
    export runs at once and the file is the source's samples. */
TEST (TargetExport, InBypassATargetIsIgnored)
{
    const auto folder = test::freshFolder ("target-export", "bypass");
    const auto source = folder.getChildFile ("in.wav");
    ASSERT_TRUE (test::writeAudioFile (source, test::makeNoise (2, 44100, 0.1f), 44100.0, 16));

    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = folder.getChildFile ("out.wav");
    request.bitDepth = 16;
    request.processingEnabled = false;

    ExportRun run;
    TargetExport exporter (run);
    // Even with -14 asked for, the start goes straight to exporting, holds no target and, once
    // done, has no reached figures.
    ASSERT_TRUE (exporter.start (request, -14.0));
    EXPECT_EQ (exporter.getPhase(), TargetExport::Phase::exporting);
    EXPECT_EQ (exporter.getTarget(), std::nullopt);
    ASSERT_TRUE (exporter.waitUntilFinished (20000));
    EXPECT_EQ (exporter.update(), TargetExport::Phase::complete);
    EXPECT_EQ (exporter.getReached(), std::nullopt);
    // The output's sample codes equal the source's, so nothing in the chain changed them.
    EXPECT_EQ (test::readCodes (request.targetFile), test::readCodes (source));
    // Only the source and the output are left in the folder: the export leaves no other files
    // behind.
    EXPECT_EQ (test::folderEntries (folder), (std::set<juce::String> { "in.wav", "out.wav" }));
}

} // namespace
} // namespace vellicor
