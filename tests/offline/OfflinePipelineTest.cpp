// SPDX-License-Identifier: GPL-3.0-or-later
#include "offline/OfflinePipeline.h"
#include "AudioFixtures.h"
#include "offline/AnalysisRun.h"
#include "offline/BlockQueue.h"
#include "offline/ExportRun.h"
#include "offline/StreamBlocks.h"

#include <gtest/gtest.h>

#include <thread>

namespace vellicor
{
namespace
{
using test::freshFolder;
using test::writeAudioFile;

TEST (BlockQueue, KeepsOrderAndCapacity)
{
    // Capacity 4 is tested with a pool of 5 blocks, so the fifth push has a block of its own to be
    // refused.
    std::vector<PipelineBlock> pool (5);
    BlockQueue queue (4);
    EXPECT_EQ (queue.pop(), nullptr);

    for (int round = 0; round < 3; ++round) // the ring wraps around
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (queue.push (&pool[(size_t) i]));

        // A full queue refuses the push rather than overwriting a slot: the drain below still
        // yields exactly the first four blocks in push order.
        EXPECT_FALSE (queue.push (&pool[4]));

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (queue.pop(), &pool[(size_t) i]);

        EXPECT_EQ (queue.pop(), nullptr);
    }
}

/** One thread pushes a long sequence through a small queue while another
    pops it: nothing is lost, doubled or reordered. */
TEST (BlockQueue, HandsASequenceFromOneThreadToAnother)
{
    constexpr int count = 20000;
    // Thirteen blocks are handed out in turn, so item i is pool[i % 13]. Item 26, for example, is
    // pool[0] again, and the consumer checks each pointer it receives against that rule.
    std::vector<PipelineBlock> pool (13);
    BlockQueue queue (3);
    std::atomic<bool> abandon { false };

    // The producer yields while the three-slot queue is full, so over 20000 items it must wait
    // many times and meet the consumer at every point of the ring.
    std::thread producer ([&]
    {
        for (int i = 0; i < count; ++i)
            while (! queue.push (&pool[(size_t) (i % 13)]))
                std::this_thread::yield();
    });

    int received = 0;

    for (; received < count; ++received)
    {
        // abandon is never set here, so each call is expected to return a block. A null or wrong
        // pointer ends the loop early, and the count check below then reports it.
        auto* block = queue.popWaiting (abandon);

        if (block != &pool[(size_t) (received % 13)])
            break;
    }

    // Joining first means every push has happened, so an empty queue afterwards shows that nothing
    // was doubled or left behind.
    producer.join();
    EXPECT_EQ (received, count);
    EXPECT_EQ (queue.pop(), nullptr);
}

/** A stream of numbered blocks through two stateful stages. */
struct NumberedStream
{
    static constexpr int blockSize = 64;

    // 100 whole blocks plus 17 frames, 6417 frames in all, so the stream ends on a short block.
    juce::int64 length = 100 * blockSize + 17;
    juce::int64 failAt = -1; // the source fails on the block that starts here
    juce::int64 sinkFailsAt = -1;
    juce::int64 stopAt = -1; // the stop check says yes once the sink has taken this many frames

    // Per-run state: where the source goes on, the two stages' running values and what the sink
    // has taken. Each run gets a fresh NumberedStream, so none of it carries over.
    juce::int64 nextPosition = 0;
    float echo = 0.0f;
    float sum = 0.0f;
    juce::int64 taken = 0;
    std::vector<float> output;

    OfflinePipeline::Outcome run (OfflinePipeline& pipeline)
    {
        auto source = [this] (PipelineBlock& block)
        {
            // Once the whole length has been handed out, the block is only marked as the end and
            // carries no frames.
            if (nextPosition >= length)
            {
                block.kind = PipelineBlock::Kind::endOfInput;
                return;
            }

            block.position = nextPosition;
            // A full block or whatever is left: at position 6400 of 6417 that is 17 frames.
            block.numFrames = (int) juce::jmin ((juce::int64) blockSize, length - nextPosition);
            nextPosition += block.numFrames;

            // A failing block is still filled and still advances nextPosition. Only its kind tells
            // the pipeline to stop there.
            if (block.position == failAt)
                block.kind = PipelineBlock::Kind::failed;

            for (int i = 0; i < block.numFrames; ++i)
                block.audio.setSample (0, i, (float) ((block.position + i) % 101) - 50.0f);
        };

        // Each stage carries state from block to block, so any reordering,
        // loss or doubling changes everything after it.
        const std::vector<OfflinePipeline::Stage> stages {
            [this] (PipelineBlock& block)
            {
                for (int i = 0; i < block.numFrames; ++i)
                {
                    echo = 0.5f * echo + block.audio.getSample (0, i);
                    block.audio.setSample (0, i, echo);
                }
            },
            [this] (PipelineBlock& block)
            {
                for (int i = 0; i < block.numFrames; ++i)
                {
                    sum = 0.9f * sum + block.audio.getSample (0, i);
                    block.audio.setSample (0, i, sum);
                }
            }
        };

        auto sink = [this] (PipelineBlock& block)
        {
            // The sink refuses the block before recording it, so the frames from sinkFailsAt
            // onward never count in taken.
            if (block.position == sinkFailsAt)
                return false;

            output.insert (output.end(), block.audio.getReadPointer (0), block.audio.getReadPointer (0) + block.numFrames);
            taken += block.numFrames;
            return true;
        };

        // The stop check reads only taken, which only the sink changes, so stopping is tied to
        // what has reached the sink, not to how far the source has run.
        return pipeline.run (source, stages, sink, [this] { return stopAt >= 0 && taken >= stopAt; });
    }
};

TEST (OfflinePipeline, ThreadedRunsEqualOneThreadAndEndAsTold)
{
    using Outcome = OfflinePipeline::Outcome;
    constexpr int b = NumberedStream::blockSize;

    struct Case
    {
        const char* name;
        juce::int64 failAt, sinkFailsAt, stopAt;
        Outcome outcome;
        juce::int64 framesTaken;
    };

    // Frames taken: a source failure at block 37 keeps the 37 blocks before it, 2368 frames. A
    // sink refusal at 12 * 64 keeps 768. A stop at 20 * 64 keeps exactly 1280, so no block reaches
    // the sink after the check first says yes.
    const Case cases[] = {
        { "whole stream", -1, -1, -1, Outcome::complete, 100 * b + 17 },
        { "source fails", 37 * b, -1, -1, Outcome::sourceFailed, 37 * b },
        { "source fails on the first block", 0, -1, -1, Outcome::sourceFailed, 0 },
        { "sink fails", -1, 12 * b, -1, Outcome::sinkStopped, 12 * b },
        { "stopped", -1, -1, 20 * b, Outcome::stopped, 20 * b },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both repeats write here, so the final comparison uses the second run of each mode. The
        // first run is checked only for its outcome and counts.
        std::vector<float> outputs[2];

        for (const bool threaded : { false, true })
        {
            OfflinePipeline pipeline (1, b, 2, 4);
            pipeline.setThreaded (threaded);

            // The same pipeline runs twice: nothing of a run stays for the next.
            for (int repeat = 0; repeat < 2; ++repeat)
            {
                NumberedStream stream;
                stream.failAt = c.failAt;
                stream.sinkFailsAt = c.sinkFailsAt;
                stream.stopAt = c.stopAt;

                EXPECT_EQ (stream.run (pipeline), c.outcome) << threaded;
                EXPECT_EQ (stream.taken, c.framesTaken) << threaded;

                // A source failure must also report its position: the start of the block the
                // source marked as failed.
                if (c.outcome == Outcome::sourceFailed)
                    EXPECT_EQ (pipeline.getFailedPosition(), c.failAt);

                // The source never runs further ahead than the blocks allow.
                EXPECT_LE (stream.nextPosition, c.framesTaken + 6 * b) << threaded;
                outputs[threaded ? 1 : 0] = stream.output;
            }
        }

        // The threaded output must equal the one-thread output float for float, with no tolerance.
        EXPECT_EQ (outputs[0], outputs[1]);
    }
}

/** Music-like material: a chord with vibrato and a little noise, swelling in level. */
juce::AudioBuffer<float> musicLike (int numChannels, int numSamples, double rate)
{
    // Ten partials weighted 1 / (1 + k), each with phase offset k and a shared 5.5 Hz vibrato of
    // 0.4 radians. Channel c is detuned by 0.3 % per index, so the channels differ.
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A fixed seed makes the noise the same on every run of the test.
    juce::Random random (11);
    const double tones[] = { 55.0, 110.0, 164.8, 220.0, 277.2, 329.6, 440.0, 1318.5, 3520.0, 7040.0 };

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / rate;
            double x = 0.0;

            for (size_t k = 0; k < std::size (tones); ++k)
                x += std::sin (juce::MathConstants<double>::twoPi * tones[k] * (1.0 + 0.003 * c) * t
                               + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t) + (double) k)
                     / (1.0 + (double) k);

            // The swell moves between 0.15 and 0.5 at 0.4 Hz. The noise adds at most ±0.05 on top
            // of it.
            const double swell = 0.15 + 0.35 * (0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 0.4 * t));
            buffer.setSample (c, i, (float) (swell * x + 0.05 * (2.0 * random.nextDouble() - 1.0)));
        }
    }

    return buffer;
}

ParameterSet everythingOn()
{
    // Both runs of every comparison get this same set, so any difference between them can come
    // only from the threading.
    ParameterSet p;
    p.compressorMode = compressorHigh;
    p.highpassOff = 0;
    p.eqOff = { 0, 0 };
    p.masterVolumeDb = 5.0;
    p.subBassGainDb = 3.0;
    p.stereoWidth = 3.0;
    p.bandGainDb = { 1.0, -1.0, 2.0, 0.5 };
    p.limiterMode = limiterDual;
    return p;
}

TEST (OfflinePipeline, AnalysisFiguresEqualTheOneThreadRun)
{
    const auto folder = freshFolder ("pipeline", "analysis");
    const double rate = 44100.0;
    const auto source = folder.getChildFile ("music.wav");
    // Nine seconds plus 333 frames of stereo at 24 bits, a length that is not a round number of
    // frames.
    ASSERT_TRUE (writeAudioFile (source, musicLike (2, 9 * 44100 + 333, rate), rate, 24));

    // The processed and the bypass path are each compared, with their own pair of runs.
    for (const bool processed : { true, false })
    {
        SCOPED_TRACE (processed ? "processed" : "bypass");
        AnalysisResult results[2];

        for (const bool threaded : { false, true })
        {
            AnalysisRun run;
            run.setUsesStageThreads (threaded);
            AnalysisRequest request;
            request.sourceFile = source;
            request.parameters = everythingOn();
            request.processingEnabled = processed;
            ASSERT_TRUE (run.start (request));
            ASSERT_TRUE (run.waitUntilFinished (120000));
            ASSERT_EQ (run.getState(), OfflineJob::State::complete) << run.getResult().message;
            results[threaded ? 1 : 0] = run.getResult();
        }

        // Exact equality, not a tolerance: the threaded analysis must produce the very same
        // doubles.
        EXPECT_EQ (results[0].maxTruePeakDb, results[1].maxTruePeakDb);
        EXPECT_EQ (results[0].integratedLufs, results[1].integratedLufs);
        EXPECT_EQ (results[0].maxMomentaryLufs, results[1].maxMomentaryLufs);
        EXPECT_EQ (results[0].maxShortTermLufs, results[1].maxShortTermLufs);
        EXPECT_EQ (results[0].sourceLength, results[1].sourceLength);
    }
}

TEST (OfflinePipeline, ExportsEqualTheOneThreadRunByteForByte)
{
    const auto folder = freshFolder ("pipeline", "export");
    const auto source = folder.getChildFile ("music.wav");
    ASSERT_TRUE (writeAudioFile (source, musicLike (2, 7 * 44100 + 555, 44100.0), 44100.0, 24));
    const auto mono = folder.getChildFile ("mono.flac");
    // A mono 48 kHz 16-bit FLAC source covers the one-channel path and resampling to a lower rate.
    ASSERT_TRUE (writeAudioFile (mono, musicLike (1, 5 * 48000 + 99, 48000.0), 48000.0, 16));

    struct Case
    {
        const char* name;
        juce::File source;
        ExportFormat format;
        double rate;
        int bits;
        bool processed;
    };

    const Case cases[] = {
        { "same rate, WAV 24", source, ExportFormat::wav, 44100.0, 24, true },
        { "resampled to 48 kHz, FLAC 16", source, ExportFormat::flac, 48000.0, 16, true },
        { "resampled to 96 kHz, WAV 32", source, ExportFormat::wav, 96000.0, 32, true },
        { "bypass, resampled, AIFF 24", source, ExportFormat::aiff, 48000.0, 24, false },
        { "mono, resampled to 44.1 kHz, WAV 16", mono, ExportFormat::wav, 44100.0, 16, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock files[2];

        for (const bool threaded : { false, true })
        {
            // Each mode writes its own file, named with the format's extension, so the threaded
            // run cannot overwrite the one-thread file before they are compared.
            const auto target = folder.getChildFile (juce::String (threaded ? "threaded" : "single") + ExportRun::getExtension (c.format));
            ExportRun run;
            run.setUsesStageThreads (threaded);
            ExportRequest request;
            request.sourceFile = c.source;
            request.targetFile = target;
            request.format = c.format;
            request.exportSampleRate = c.rate;
            request.bitDepth = c.bits;
            request.parameters = everythingOn();
            request.processingEnabled = c.processed;
            ASSERT_TRUE (run.start (request)) << run.getResult().message;
            ASSERT_TRUE (run.waitUntilFinished (120000));
            ASSERT_EQ (run.getState(), OfflineJob::State::complete) << run.getResult().message;
            ASSERT_TRUE (target.loadFileAsData (files[threaded ? 1 : 0]));
        }

        // The size floor keeps two empty or truncated files from passing as equal.
        EXPECT_GT (files[0].getSize(), (size_t) 10000);
        EXPECT_TRUE (files[0] == files[1]);
    }
}

} // namespace
/** A stream's blocks: whole ones up to the source's end, a short one there,
    and what follows the source in blocks of its own. */
TEST (StreamBlocks, TheSourceEndsABlockAndWhatFollowsStartsOne)
{
    struct Case
    {
        juce::int64 sourceFrames, streamFrames;
        std::vector<std::pair<juce::int64, int>> blocks; // position, length
    };

    // 2500 frames in 1024-frame blocks give 1024, 1024 and 452. Ten more frames in the stream do
    // not top up the 452-frame block but start their own at 2500. A source of exactly 2048 ends on
    // a boundary, so 1052 following frames make 1024 and 28. No source and 29 frames give one
    // block, and an empty stream gives none.
    const Case cases[] = {
        { 2500, 2500, { { 0, 1024 }, { 1024, 1024 }, { 2048, 452 } } },
        { 2500, 2510, { { 0, 1024 }, { 1024, 1024 }, { 2048, 452 }, { 2500, 10 } } },
        { 2048, 3100, { { 0, 1024 }, { 1024, 1024 }, { 2048, 1024 }, { 3072, 28 } } },
        { 0, 29, { { 0, 29 } } },
        { 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        StreamBlocks blocks (c.sourceFrames, c.streamFrames, 1024);
        PipelineBlock block;
        std::vector<std::pair<juce::int64, int>> handedOut;

        while (blocks.next (block))
            handedOut.emplace_back (block.position, block.numFrames);

        EXPECT_EQ (handedOut, c.blocks) << c.sourceFrames << " + " << c.streamFrames - c.sourceFrames;
        // After next returns false, the block is left marked as end of input.
        EXPECT_EQ (block.kind, PipelineBlock::Kind::endOfInput);
    }
}

} // namespace vellicor
