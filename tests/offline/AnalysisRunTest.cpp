// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFixtures.h"
#include "engine/LoudnessMeter.h"
#include "offline/AnalysisRun.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
using test::freshFolder;
using test::makeNoise;
using test::writeAudioFile;

// Pairs a run's final state with its result, so both can be checked after the AnalysisRun that
// made them is gone.
struct Outcome
{
    OfflineJob::State state;
    AnalysisResult result;
};

// Runs one analysis on a fresh AnalysisRun and waits up to 60 s for it. The state and result are
// copied out before the run is destroyed. A timeout is recorded as a failure, but whatever state
// was reached is still returned.
Outcome analyse (const juce::File& source, const ParameterSet& parameters, bool processingEnabled)
{
    AnalysisRun run;
    AnalysisRequest request;
    request.sourceFile = source;
    request.parameters = parameters;
    request.processingEnabled = processingEnabled;
    run.start (request);
    // EXPECT, not ASSERT: gtest's ASSERT macros only work in functions returning void.
    EXPECT_TRUE (run.waitUntilFinished (60000));
    return { run.getState(), run.getResult() };
}

/** Noise whose level changes every half second, so that every figure differs. */
juce::AudioBuffer<float> varyingNoise (int numChannels, int numSamples, double sampleRate)
{
    auto signal = makeNoise (numChannels, numSamples, 1.0f, 7);
    // Half a second in samples, e.g. 44100 / 2 = 22050.
    const int step = (int) (sampleRate / 2);

    // Gain steps through seven levels, -28 dB plus 3 dB per segment. Segment k = 0 gets -28 dB, k
    // = 6 gets -10 dB, and k = 7 wraps back to -28 dB. jmin shortens the last segment to the
    // samples that remain.
    for (int start = 0, k = 0; start < numSamples; start += step, ++k)
        signal.applyGain (start, juce::jmin (step, numSamples - start), juce::Decibels::decibelsToGain (-28.0f + 3.0f * (float) (k % 7)));

    return signal;
}

// Every stage is engaged: the off flags are zero, gains are non-zero, the width is 2 and the
// limiter is dual. Processed figures therefore differ from bypass in every stage.
ParameterSet everythingOn()
{
    ParameterSet p;
    p.compressorMode = compressorMed;
    p.highpassOff = 0;
    p.eqOff = { 0, 0 };
    p.masterVolumeDb = 6.0;
    p.subBassGainDb = 3.0;
    p.stereoWidth = 2.0;
    p.bandGainDb = { 1.0, -1.0, 2.0, 0.5 };
    p.limiterMode = limiterDual;
    return p;
}

/** The analysis reports what a loudness meter fed with the same blocks, the
    last partial one included, reports: unprocessed in bypass, or after the
    chain. */
TEST (AnalysisRun, FiguresEqualFeedingTheMeterDirectly)
{
    const auto folder = freshFolder ("analysis", "direct");
    const double rate = 44100.0;
    // The extra 321 samples make the length not a whole number of seconds. Unless the block size
    // divides it, the loop below ends on a short block.
    const int length = 5 * 44100 + 321;
    const auto source = folder.getChildFile ("track.wav");
    ASSERT_TRUE (writeAudioFile (source, varyingNoise (2, length, rate), rate, 24));
    // The reference is fed the decoded 24-bit file, not the float buffer, so it sees the same
    // samples the run reads.
    const auto decoded = test::readAudioFile (source);

    for (const bool processed : { false, true })
    {
        SCOPED_TRACE (processed ? "processed" : "bypass");
        const auto parameters = everythingOn();

        // The results are compared exactly, so the chain and meter are prepared with the run's own
        // block size and see the same block boundaries.
        MasteringChain chain (ChainOwner::exporter); // its own meter is never fed
        chain.prepare (rate, AnalysisRun::blockSize, parameters);
        LoudnessMeter meter;
        meter.prepare (AnalysisRun::blockSize, rate);

        juce::AudioBuffer<float> block (2, AnalysisRun::blockSize);

        for (int start = 0; start < length; start += AnalysisRun::blockSize)
        {
            // n equals blockSize on every block except a shorter tail, where it is length - start.
            const int n = juce::jmin (AnalysisRun::blockSize, length - start);

            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, decoded.samples, c, start, n);

            // The info spans only n samples, so leftovers from the previous, longer block past n
            // are neither processed nor measured.
            const juce::AudioSourceChannelInfo info (&block, 0, n);

            // In bypass the meter gets the decoded samples untouched.
            if (processed)
                chain.process (info);

            meter.process (info);
        }

        // The run gets the same parameters and processing flag as the reference, so in bypass the
        // parameters must have no effect.
        const auto outcome = analyse (source, parameters, processed);
        ASSERT_EQ (outcome.state, OfflineJob::State::complete) << outcome.result.message;
        EXPECT_EQ (outcome.result.maxTruePeakDb, meter.getMaxTruePeakDb());
        EXPECT_EQ (outcome.result.integratedLufs, meter.getIntegratedLufs());
        EXPECT_EQ (outcome.result.maxMomentaryLufs, meter.getMaxMomentaryLufs());
        EXPECT_EQ (outcome.result.maxShortTermLufs, meter.getMaxShortTermLufs());
        EXPECT_EQ (outcome.result.sourceLength, length);
        EXPECT_GT (outcome.result.speedFactor, 0.0);
    }
}

/** A peak in the last, partial block is measured. */
TEST (AnalysisRun, TheLastPartialBlockIsMeasured)
{
    const auto folder = freshFolder ("analysis", "tail");
    // 200 × 1024 frames plus a 500-frame tail.
    const int length = 200 * 1024 + 500;
    auto signal = makeNoise (2, length, 0.01f);

    // A 0.9-amplitude burst over 100 frames inside the last 500, far above the 0.01 noise. The
    // true peak only exceeds -2 dB if these frames are measured.
    for (int i = length - 400; i < length - 300; ++i)
        signal.setSample (0, i, 0.9f * std::sin ((float) i));

    const auto source = folder.getChildFile ("tail.wav");
    ASSERT_TRUE (writeAudioFile (source, signal, 48000.0, 24));

    // Default parameters in bypass: only the file itself is measured.
    const auto outcome = analyse (source, {}, false);
    ASSERT_EQ (outcome.state, OfflineJob::State::complete);
    EXPECT_GT (outcome.result.maxTruePeakDb, -2.0);
}

TEST (AnalysisRun, MonoIsMeasuredAsTwoIdenticalChannels)
{
    const auto folder = freshFolder ("analysis", "mono");
    const auto mono = varyingNoise (1, 3 * 48000 + 77, 48000.0);
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    // The analysis must duplicate the single channel into two to match stereo.wav, which holds the
    // same samples in both channels.
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("mono.wav"), mono, 48000.0, 24));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("stereo.wav"), stereo, 48000.0, 24));

    for (const bool processed : { false, true })
    {
        const auto a = analyse (folder.getChildFile ("mono.wav"), everythingOn(), processed).result;
        const auto b = analyse (folder.getChildFile ("stereo.wav"), everythingOn(), processed).result;
        // Exact equality: duplicating the mono channel must give bit-identical figures.
        EXPECT_EQ (a.maxTruePeakDb, b.maxTruePeakDb) << processed;
        EXPECT_EQ (a.integratedLufs, b.integratedLufs) << processed;
        EXPECT_EQ (a.maxMomentaryLufs, b.maxMomentaryLufs) << processed;
        EXPECT_EQ (a.maxShortTermLufs, b.maxShortTermLufs) << processed;
    }
}

/** Bypass measures the file as it is; the chain changes what is measured. */
TEST (AnalysisRun, BypassMeasuresTheUnprocessedFile)
{
    const auto folder = freshFolder ("analysis", "bypass");
    const auto source = folder.getChildFile ("track.wav");
    ASSERT_TRUE (writeAudioFile (source, varyingNoise (2, 4 * 44100, 44100.0), 44100.0, 24));

    // Only the master volume differs from the defaults.
    ParameterSet louder;
    louder.masterVolumeDb = 6.0;

    const auto plain = analyse (source, {}, false).result;
    const auto bypassed = analyse (source, louder, false).result;
    const auto processed = analyse (source, louder, true).result;

    // Bypass ignores the parameters, so the figures match exactly.
    EXPECT_EQ (bypassed.integratedLufs, plain.integratedLufs);
    // The +6 dB volume shows as about +6 LU of integrated loudness. The 0.5 tolerance allows for
    // the other default stages.
    EXPECT_NEAR (processed.integratedLufs - plain.integratedLufs, 6.0, 0.5);
}

TEST (AnalysisRun, CancelStopsAndASecondStartBeginsAgain)
{
    const auto folder = freshFolder ("analysis", "cancel");
    const auto source = folder.getChildFile ("long.wav");
    // 120 s of noise keeps the run busy long enough to be cancelled partway.
    ASSERT_TRUE (writeAudioFile (source, makeNoise (2, 120 * 44100, 0.3f), 44100.0, 16));

    AnalysisRun run;
    AnalysisRequest request;
    request.sourceFile = source;
    request.parameters = everythingOn();
    ASSERT_TRUE (run.start (request));
    EXPECT_EQ (run.getThreadName(), "Offline Analyzer Thread");

    // Waits up to about 10 s for the first progress, so the cancel lands mid-run rather than
    // before it starts.
    for (int i = 0; i < 10000 && run.getProgress() <= 0.0; ++i)
        juce::Thread::sleep (1);

    ASSERT_TRUE (run.isRunning());
    run.cancel();
    ASSERT_TRUE (run.waitUntilFinished (10000));
    EXPECT_EQ (run.getState(), OfflineJob::State::cancelled);
    // Progress below 100 shows the run stopped before the end.
    EXPECT_LT (run.getProgress(), 100.0);

    // The same object is started again with a different request: a cancelled run can be reused.
    request.parameters = {};
    request.processingEnabled = false;
    ASSERT_TRUE (run.start (request));
    ASSERT_TRUE (run.waitUntilFinished (60000));
    EXPECT_EQ (run.getState(), OfflineJob::State::complete);
    EXPECT_EQ (run.getProgress(), 100.0);
    // 120 × 44100 = 5,292,000 frames, the whole file.
    EXPECT_EQ (run.getResult().sourceLength, 120 * 44100);
}

TEST (AnalysisRun, UnusableSourcesFailWithAReason)
{
    const auto folder = freshFolder ("analysis", "unusable");
    // Three sources that cannot be used: one that does not exist, one that is not audio, and one
    // with three channels.
    ASSERT_TRUE (folder.getChildFile ("text.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("three.wav"), makeNoise (3, 1000, 0.1f), 44100.0, 16));

    for (const auto* name : { "missing.wav", "text.wav", "three.wav" })
    {
        AnalysisRun run;
        AnalysisRequest request;
        request.sourceFile = folder.getChildFile (name);
        // start fails at once, with no waiting, sets the failed state and names the file in its
        // message.
        EXPECT_FALSE (run.start (request)) << name;
        EXPECT_EQ (run.getState(), OfflineJob::State::failed) << name;
        EXPECT_TRUE (run.getResult().message.contains (name)) << run.getResult().message;
    }
}

TEST (AnalysisRun, TinyFilesGiveFiniteSpeed)
{
    const auto folder = freshFolder ("analysis", "tiny");

    // The same file is overwritten each pass. Zero frames checks that an empty source still yields
    // finite speed and peak figures.
    for (const int length : { 0, 10, 1000 })
    {
        const auto source = folder.getChildFile ("tiny.wav");
        ASSERT_TRUE (writeAudioFile (source, makeNoise (2, length, 0.5f), 44100.0, 16));
        const auto outcome = analyse (source, {}, true);
        ASSERT_EQ (outcome.state, OfflineJob::State::complete) << length;
        EXPECT_TRUE (std::isfinite (outcome.result.speedFactor)) << length;
        EXPECT_TRUE (std::isfinite (outcome.result.maxTruePeakDb)) << length;
    }
}

} // namespace
} // namespace vellicor
