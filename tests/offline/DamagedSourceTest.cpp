// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "formats/SourceFile.h"
#include "offline/AnalysisRun.h"
#include "offline/ExportRun.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
constexpr double rate = 44100.0;

/** A file written whole, then cut by some bytes from its end. */
struct CutCase
{
    const char* name;
    int channels;
    int bits;
    juce::int64 frames;
    juce::int64 bytesCut;        // from the end; 0 = the file cut at 60 % of its size
    juce::int64 availableFrames; // what the file still holds; -1 = found by decoding (FLAC frames vary in size)
};

void PrintTo (const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

const CutCase cutCases[]{
    // A WAV whose header claims 60 s but which holds 0.57 s.
    { "claims a minute.wav", 2, 16, 60 * 44100, (60 * 44100 - 25137) * 4, 25137 },
    // A partial last frame counts as missing.
    { "mono mid-frame.wav", 1, 24, 5 * 44100, 2 * 44100 * 3 + 2, 3 * 44100 - 1 },
    { "cut short.aiff", 2, 24, 5 * 44100, 2 * 44100 * 6 + 3, 3 * 44100 - 1 },
    { "cut mid-frame.flac", 2, 16, 5 * 44100, 0, -1 },
    { "only the header.wav", 2, 16, 44100, 44100 * 4, 0 },
};

class DamagedSourceTest : public ::testing::TestWithParam<CutCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        // A folder per test: CTest runs the cases of one file in parallel.
        const auto* testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = test::freshFolder (
            "damaged",
            juce::File::createLegalFileName (juce::String (testName).upToFirstOccurrenceOf ("/", false, false) + " " + c.name));
        original = test::makeNoise (c.channels, (int) c.frames, 0.4f, 5);
        const auto intact = folder.getChildFile ("intact" + juce::String (c.name).fromLastOccurrenceOf (".", true, false));
        ASSERT_TRUE (test::writeAudioFile (intact, original, rate, c.bits));
        decodedOriginal = test::readAudioFile (intact).samples;

        source = folder.getChildFile (c.name);
        ASSERT_TRUE (intact.moveFileTo (source));

        ASSERT_TRUE (test::cutFile (source, c.bytesCut > 0 ? source.getSize() - c.bytesCut : source.getSize() * 6 / 10));
    }

    juce::File folder, source;
    juce::AudioBuffer<float> original, decodedOriginal;
};

/** Where the file's audio ends: exact for WAV and AIFF; for FLAC, every
    frame up to it decodes to the original samples and nothing after it
    decodes at all. */
TEST_P (DamagedSourceTest, OpeningForPlaybackEndsWhereTheAudioEnds)
{
    const auto& c = GetParam();
    juce::String error;
    const auto reader = SourceFile::openAvailable (source, error);
    ASSERT_NE (reader, nullptr) << error;

    const auto available = reader->lengthInSamples;
    ASSERT_LT (available, c.frames);

    if (c.availableFrames >= 0)
        EXPECT_EQ (available, c.availableFrames);
    else
        EXPECT_GT (available, c.frames / 2); // not some earlier frame

    juce::AudioBuffer<float> held (c.channels, (int) juce::jmax ((juce::int64) 1, available));
    ASSERT_TRUE (reader->read (&held, 0, (int) available, 0, true, c.channels > 1));

    for (int channel = 0; channel < c.channels; ++channel)
        for (int i = 0; i < (int) available; ++i)
            ASSERT_EQ (held.getSample (channel, i), decodedOriginal.getSample (channel, i)) << "frame " << i;

    // What follows the end is really gone: the format's own reader makes it
    // up as silence where the original had noise.
    {
        juce::AudioFormatManager formats;
        AudioFormatRegistry::registerFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> plain (formats.createReaderFor (source));
        ASSERT_NE (plain, nullptr);
        juce::AudioBuffer<float> after (c.channels, 64);
        plain->read (&after, 0, 64, available + 1, true, c.channels > 1);
        EXPECT_EQ (after.getMagnitude (0, 64), 0.0f);
        EXPECT_GT (original.getMagnitude ((int) available + 1, 64), 0.0f);
    }
}

TEST_P (DamagedSourceTest, TheAnalysisFailsSayingWhereTheAudioEnds)
{
    const auto& c = GetParam();
    AnalysisRun analysis;
    ASSERT_TRUE (analysis.start ({ source, ParameterSet(), true }));
    ASSERT_TRUE (analysis.waitUntilFinished (60000));

    const auto message = analysis.getResult().message;
    EXPECT_EQ (analysis.getState(), OfflineJob::State::failed);
    EXPECT_TRUE (message.startsWith ("Input is cut short: its audio ends at ")) << message;
    EXPECT_TRUE (message.contains ("but its header claims " + juce::String ((double) c.frames / rate, 3) + " s (" +
                                   juce::String (c.frames) + " frames)"))
        << message;
    EXPECT_TRUE (message.endsWith (source.getFullPathName())) << message;

    if (c.availableFrames >= 0)
        EXPECT_TRUE (message.contains ("(frame " + juce::String (c.availableFrames) + ")")) << message;
}

TEST_P (DamagedSourceTest, TheExportFailsOnTheInputAndWritesNothing)
{
    const auto& c = GetParam();
    const auto exportFolder = test::freshFolder ("damaged-export", juce::File::createLegalFileName (c.name));

    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = exportFolder.getChildFile ("out.wav");
    ExportRun exporter;
    ASSERT_TRUE (exporter.start (request));
    ASSERT_TRUE (exporter.waitUntilFinished (60000));

    const auto result = exporter.getResult();
    EXPECT_EQ (exporter.getState(), OfflineJob::State::failed);
    EXPECT_EQ (result.failure, ExportResult::Failure::input);
    EXPECT_TRUE (result.message.startsWith ("Input is cut short: ")) << result.message;
    EXPECT_EQ (result.framesWritten, 0);
    EXPECT_TRUE (test::folderEntries (exportFolder).empty());
}

INSTANTIATE_TEST_SUITE_P (
    CutFiles, DamagedSourceTest, ::testing::ValuesIn (cutCases),
    [] (const auto& info)
    {
        return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz").toStdString() + "_" +
               std::to_string (info.index);
    });

/** Whole files of every length around the block and frame sizes are never
    taken for damaged ones. */
TEST (CompleteSource, EveryFrameIsFoundWhereTheFileHoldsThemAll)
{
    const auto folder = test::freshFolder ("damaged", "complete");

    for (auto* extension : { ".wav", ".aiff", ".flac" })
    {
        for (const int frames : { 1, 1151, 4095, 4096, 4097, 3 * 44100 + 17 })
        {
            for (const int channels : { 1, 2 })
            {
                const auto file = folder.getChildFile (juce::String (frames) + "-" + juce::String (channels) + extension);
                SCOPED_TRACE (file.getFileName());
                ASSERT_TRUE (
                    test::writeAudioFile (file, test::makeNoise (channels, frames, 0.4f), rate, channels == 1 ? 16 : 24));

                juce::String error;
                const auto reader = SourceFile::open (file, error);
                ASSERT_NE (reader, nullptr) << error;
                EXPECT_EQ (SourceFile::describeMissingAudio (file, *reader), juce::String());
                EXPECT_EQ (SourceFile::openAvailable (file, error)->lengthInSamples, frames);
            }
        }
    }
}

} // namespace
} // namespace vellicor
