// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "offline/AnalysisRun.h"
#include "offline/ExportRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellicor
{
namespace
{
constexpr double rate = 44100.0;
constexpr int length = 3 * 44100 + 77;

/** Every module on, so that each filter sees the bad samples. */
ParameterSet everythingOn()
{
    ParameterSet p;
    p.compressorMode = compressorMed;
    p.highpassOff = 0;
    p.eqOff = { 0, 0 };
    p.subBassGainDb = 3.0;
    p.stereoWidth = 2.0;
    p.limiterMode = limiterDual;
    return p;
}

/** A 32-bit float WAV of noise; in the second 1024-frame block NaN, +inf and
    -inf stand at a few frames (or 0 there, for the file to compare with). */
juce::File writeSource (const juce::File& folder, const juce::String& name, bool withNonFinite)
{
    auto signal = test::makeNoise (2, length, 0.3f, 11);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    int k = 0;

    for (const int frame : { 1024, 1030, 1500, 2047 })
        for (int c = 0; c < 2; ++c)
            signal.setSample (c, frame, withNonFinite ? bad[(size_t) (k++ % 3)] : 0.0f);

    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (test::writeAudioFile (file, signal, rate, 32));
    return file;
}
} // namespace

/** The analysis of a file holding NaN and infinities gives finite figures,
    those of the same file with silence at those frames. */
TEST (NonFiniteSource, AnalysisMeasuresTheBadFramesAsSilence)
{
    const auto folder = test::freshFolder ("nonfinite", "analysis");
    const auto bad = writeSource (folder, "bad.wav", true);
    const auto zeroed = writeSource (folder, "zeroed.wav", false);

    // The file really holds the bad values: the reader passes them through.
    const auto decoded = test::readAudioFile (bad);
    ASSERT_TRUE (decoded.ok);
    ASSERT_TRUE (std::isnan (decoded.samples.getSample (0, 1024)));

    for (const bool processed : { true, false })
    {
        SCOPED_TRACE (processed ? "processed" : "bypass");
        AnalysisResult results[2];

        for (int i = 0; i < 2; ++i)
        {
            AnalysisRun run;
            AnalysisRequest request;
            request.sourceFile = i == 0 ? bad : zeroed;
            request.parameters = everythingOn();
            request.processingEnabled = processed;
            ASSERT_TRUE (run.start (request));
            ASSERT_TRUE (run.waitUntilFinished (60000));
            ASSERT_EQ (run.getState(), OfflineJob::State::complete);
            results[i] = run.getResult();
        }

        for (const auto figure : { results[0].maxTruePeakDb, results[0].integratedLufs, results[0].maxMomentaryLufs,
                                   results[0].maxShortTermLufs })
            EXPECT_TRUE (std::isfinite (figure));

        EXPECT_EQ (results[0].maxTruePeakDb, results[1].maxTruePeakDb);
        EXPECT_EQ (results[0].integratedLufs, results[1].integratedLufs);
        EXPECT_EQ (results[0].maxMomentaryLufs, results[1].maxMomentaryLufs);
        EXPECT_EQ (results[0].maxShortTermLufs, results[1].maxShortTermLufs);
    }
}

/** The export of such a file writes only finite samples, the same as for the
    file with silence there, processed or in bypass, at the source's rate and
    resampled. */
TEST (NonFiniteSource, ExportWritesTheBadFramesAsSilence)
{
    const auto folder = test::freshFolder ("nonfinite", "export");
    const auto bad = writeSource (folder, "bad.wav", true);
    const auto zeroed = writeSource (folder, "zeroed.wav", false);

    struct Case { bool processed; double exportRate; };
    const Case cases[] = { { true, 44100.0 }, { false, 44100.0 }, { true, 96000.0 }, { false, 48000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.processed ? "processed at " : "bypass at ") + juce::String (c.exportRate));
        test::DecodedAudio written[2];

        for (int i = 0; i < 2; ++i)
        {
            ExportRequest request;
            request.sourceFile = i == 0 ? bad : zeroed;
            request.targetFile = folder.getChildFile (i == 0 ? "bad-out.wav" : "zeroed-out.wav");
            request.format = ExportFormat::wav;
            request.bitDepth = 32; // float: a NaN would survive into the file
            request.exportSampleRate = c.exportRate;
            request.parameters = everythingOn();
            request.processingEnabled = c.processed;

            ExportRun run;
            ASSERT_TRUE (run.start (request));
            ASSERT_TRUE (run.waitUntilFinished (60000));
            ASSERT_EQ (run.getState(), OfflineJob::State::complete) << run.getResult().message;
            written[i] = test::readAudioFile (request.targetFile);
            ASSERT_TRUE (written[i].ok);
        }

        ASSERT_EQ (written[0].length, written[1].length);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < (int) written[0].length; ++i)
            {
                ASSERT_TRUE (std::isfinite (written[0].samples.getSample (ch, i))) << "channel " << ch << " frame " << i;
                ASSERT_EQ (written[0].samples.getSample (ch, i), written[1].samples.getSample (ch, i)) << "channel " << ch << " frame " << i;
            }
    }
}

} // namespace vellicor
