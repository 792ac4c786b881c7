// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocationCounter.h"
#include "PlaybackTestSupport.h"
#include "offline/AudioFixtures.h"
#include "playback/DeviceStatusText.h"
#include "playback/TrackPosition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

namespace vellicor
{
namespace
{

using Result = PlaybackEngine::LoadResult;

class PlaybackEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.prepareToPlay (512, 48000.0);
        engine.setDevice ("test", 48000.0);
    }

    /** Pulls one block on the calling thread, as the device would. */
    juce::AudioBuffer<float>& pull (int numSamples = 512)
    {
        block.setSize (2, numSamples, false, false, true);
        block.applyGain (0.0f);
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, numSamples));
        return block;
    }

    test::TemporaryFolder folder;
    PlaybackEngine engine;
    juce::AudioBuffer<float> block { 2, 512 };
};

TEST_F (PlaybackEngineTest, SilentUntilATrackIsLoaded)
{
    block.clear();
    block.setSample (0, 3, 0.7f);
    engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (engine.getController().getState(), TransportState::NoTrack);
    EXPECT_FALSE (engine.hasTrack());
}

TEST_F (PlaybackEngineTest, RefusedFilesChangeNothing)
{
    test::writeToneFile (folder["first.wav"], 48000.0, 2, 5.0);
    folder["text.wav"].replaceWithText ("not audio at all");
    test::writeToneFile (folder["three.wav"], 48000.0, 3, 1.0);
    test::writeToneFile (folder["megahertz.wav"], 50.0e6, 2, 0.01);
    test::writeToneFile (folder["slow.wav"], 500.0, 2, 1.0);

    ASSERT_EQ (engine.loadTrack (folder["first.wav"], {}), Result::loaded);
    test::BlockPump pump (engine);
    engine.getController().play();
    ASSERT_TRUE (test::dispatchUntil ([&] { return engine.getController().getState() == TransportState::Playing; }));

    struct Case { const char* file; Result result; };
    for (const auto& c : { Case { "text.wav", Result::unreadable }, Case { "missing.wav", Result::unreadable },
                           Case { "three.wav", Result::tooManyChannels }, Case { "megahertz.wav", Result::unreadable },
                           Case { "slow.wav", Result::unreadable } })
    {
        SCOPED_TRACE (c.file);
        const auto before = engine.getPositionSeconds();
        EXPECT_EQ (engine.loadTrack (folder[c.file], {}), c.result);
        EXPECT_EQ (engine.getFilePath(), folder["first.wav"].getFullPathName());
        EXPECT_EQ (engine.getFileChannels(), 2);
        EXPECT_DOUBLE_EQ (engine.getTrackLength(), 5.0);
        EXPECT_EQ (engine.getController().getState(), TransportState::Playing);
        EXPECT_TRUE (test::dispatchUntil ([&] { return engine.getPositionSeconds() > before + 0.05; }));
    }
}

TEST_F (PlaybackEngineTest, LoadingWhilePlayingStopsAtZeroWithTheNewTrack)
{
    test::writeToneFile (folder["first.wav"], 48000.0, 2, 5.0);
    test::writeToneFile (folder["second.wav"], 44100.0, 1, 3.0);

    ASSERT_EQ (engine.loadTrack (folder["first.wav"], {}), Result::loaded);
    test::BlockPump pump (engine);
    engine.getController().play();
    ASSERT_TRUE (test::dispatchUntil ([&] { return engine.getPositionSeconds() > 0.2; }));

    ASSERT_EQ (engine.loadTrack (folder["second.wav"], {}), Result::loaded);
    EXPECT_EQ (engine.getController().getState(), TransportState::Stopped);
    EXPECT_EQ (engine.getController().getButtons(), (TransportController::Buttons { true, false, false }));
    EXPECT_FALSE (engine.getTransport().isPlaying());
    EXPECT_EQ (engine.getPositionSeconds(), 0.0);
    EXPECT_EQ (engine.getFilePath(), folder["second.wav"].getFullPathName());
    EXPECT_EQ (engine.getFileChannels(), 1);
    EXPECT_EQ (engine.getFileSampleRate(), 44100.0);
    EXPECT_NEAR (engine.getTrackLength(), 3.0, 1.0e-3);
    EXPECT_EQ (engine.getChain().getSampleRate(), 48000.0);
    test::dispatchPending();
    EXPECT_EQ (engine.getController().getState(), TransportState::Stopped);
}

/** Ends the process as a failure when the test makes no progress for the
    given time: a thread stuck inside the engine holding its lock cannot be
    stopped, so a hang must not outlive the test. A test that goes step by
    step calls beat() after each; a slow machine only makes the steps slow. */
class HangGuard
{
public:
    HangGuard (const char* whatHangs, int seconds)
        : watcher ([this, whatHangs, seconds]
                   {
                       std::unique_lock<std::mutex> lock (mutex);
                       auto seen = beats.load();

                       while (! finished.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
                       {
                           const auto now = beats.load();

                           if (now == seen)
                           {
                               std::fprintf (stderr, "FAILED: %s made no progress for %d s\n", whatHangs, seconds);
                               std::fflush (stderr);
                               std::_Exit (1);
                           }

                           seen = now;
                       }
                   })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        finished.notify_all();
        watcher.join();
    }

    void beat() noexcept { beats.fetch_add (1); }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<juce::uint64> beats { 0 };
    std::thread watcher;
};

/** A device that already calls a fresh engine while its first track loads.
    Until the chain has been prepared once its block size is 0; a callback
    that found the track before that would never leave the chain. One device
    thread serves engine after engine, each loaded once. */
TEST (PlaybackEngineFirstLoad, CallbacksWhileTheFirstTrackLoadsKeepRunning)
{
    test::TemporaryFolder folder;
    const auto file = test::writeToneFile (folder["short.wav"], 48000.0, 2, 0.05);
    HangGuard guard ("loading under running callbacks", 30);

    std::atomic<PlaybackEngine*> target { nullptr };
    std::atomic<PlaybackEngine*> served { nullptr };
    std::atomic<bool> stop { false };

    std::thread device ([&]
                        {
                            juce::AudioBuffer<float> buffer (2, 512);

                            while (! stop.load())
                            {
                                auto* engine = target.load();

                                if (engine != nullptr)
                                    engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));

                                served.store (engine);
                            }
                        });

    const auto waitFor = [] (auto condition)
    {
        while (! condition())
            std::this_thread::yield();
    };

    for (int round = 0; round < 2000 && ! ::testing::Test::HasFailure(); ++round)
    {
        PlaybackEngine engine;
        engine.prepareToPlay (512, 48000.0);
        engine.setDevice ("test", 48000.0);

        target = &engine;
        waitFor ([&] { return served.load() == &engine; });

        EXPECT_EQ (engine.loadTrack (file, {}), Result::loaded) << "round " << round;
        EXPECT_EQ (engine.getChain().getMaxBlockSize(), 512) << "round " << round;

        // The device leaves the engine only from a callback that came back.
        target = nullptr;
        waitFor ([&] { return served.load() == nullptr; });
        guard.beat();
    }

    stop = true;
    device.join();
}

/** A device that announces blocks of 0 samples leaves the chain prepared for
    no length at all: its blocks come out silent, and each callback returns. */
TEST_F (PlaybackEngineTest, ADeviceAnnouncingEmptyBlocksGetsSilence)
{
    const HangGuard guard ("a callback on a chain prepared for 0 samples", 60);
    test::writeToneFile (folder["tone.wav"], 48000.0, 2, 1.0);
    engine.prepareToPlay (0, 48000.0);
    ASSERT_EQ (engine.loadTrack (folder["tone.wav"], {}), Result::loaded);
    ASSERT_EQ (engine.getChain().getMaxBlockSize(), 0);
    engine.getController().play();

    for (int i = 0; i < 4; ++i)
    {
        block.setSize (2, 512, false, false, true);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 512);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.5f, 512);
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));
        EXPECT_EQ (block.getMagnitude (0, 512), 0.0f) << "block " << i;
    }
}

/** A file cut short plays what it holds and ends there, not at the length
    its header claims. */
TEST_F (PlaybackEngineTest, AFileCutShortEndsWhereItsAudioEnds)
{
    const auto file = test::writeToneFile (folder["cut.wav"], 48000.0, 2, 5.0);
    ASSERT_TRUE (test::cutFile (file, file.getSize() - 3 * 48000 * 4));

    ASSERT_EQ (engine.loadTrack (file, {}), Result::loaded);
    EXPECT_DOUBLE_EQ (engine.getTrackLength(), 2.0);
    EXPECT_EQ (engine.getTransport().getTotalLength(), 2 * 48000);

    // Playing runs into the end and stops there, within the block that
    // reached it. (No messages are dispatched, so the stop does not rewind yet.)
    engine.getController().play();

    for (int blocks = 0; blocks < 2000 && engine.getTransport().isPlaying(); ++blocks)
        pull();

    EXPECT_FALSE (engine.getTransport().isPlaying());
    EXPECT_NEAR (engine.getPositionSeconds(), 2.0, 512.0 / 48000.0);
}

TEST_F (PlaybackEngineTest, MonoPlaysOnBothChannels)
{
    test::writeToneFile (folder["mono.wav"], 48000.0, 1, 2.0);
    ASSERT_EQ (engine.loadTrack (folder["mono.wav"], {}), Result::loaded);
    engine.getController().play();

    for (int i = 0; i < 20; ++i)
    {
        auto& out = pull();
        ASSERT_GT (out.getMagnitude (0, 0, 512), 0.1f);

        for (int s = 0; s < 512; ++s)
            ASSERT_EQ (out.getSample (0, s), out.getSample (1, s));
    }
}

TEST_F (PlaybackEngineTest, SeekAndPositionPastAnHour)
{
    // An hour and a bit at a low rate keeps the file small; the transport
    // resamples it to the device rate like any other.
    test::writeToneFile (folder["long.wav"], 1000.0, 1, 3725.25, 50.0, 8);
    ASSERT_EQ (engine.loadTrack (folder["long.wav"], {}), Result::loaded);
    ASSERT_NEAR (engine.getTrackLength(), 3725.25, 1.0e-3);

    engine.seekStart();
    EXPECT_TRUE (engine.isSeekBarDragging());
    engine.seekEnd (3661.5 / 3725.25);
    EXPECT_FALSE (engine.isSeekBarDragging());
    EXPECT_NEAR (engine.getPositionSeconds(), 3661.5, 1.0e-3);

    const auto position = TrackPosition::fromSeconds (engine.getPositionSeconds());
    EXPECT_EQ (position.toText(), "1:01:01:500");
    EXPECT_DOUBLE_EQ (position.seekBarValue (engine.getTrackLength()), 3661.0 / 3725.25);

    // Stopping returns to the top.
    engine.getController().stopKey();
    engine.getController().changeState (TransportState::Stopped);
    EXPECT_EQ (engine.getPositionSeconds(), 0.0);
}

TEST (TrackPositionText, CountsHoursPastTheHourAndTheSeekBarSpansTheTrack)
{
    // Below an hour the text is minutes, seconds and milliseconds; from an
    // hour on the hours lead. The seek bar moves in whole seconds over the
    // whole track.
    struct Case { double seconds; const char* text; int wholeSeconds; };
    const Case cases[] {
        { 0.0, "00:00:000", 0 },
        { 0.9999, "00:00:999", 0 },
        { 61.5, "01:01:500", 61 },
        { 3599.999, "59:59:999", 3599 },
        { 3600.0, "1:00:00:000", 3600 },
        { 3725.25, "1:02:05:250", 3725 },
        { 3907.25, "1:05:07:250", 3907 },
        { 7384.042, "2:03:04:042", 7384 },
        { 39600.5, "11:00:00:500", 39600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        const auto position = TrackPosition::fromSeconds (c.seconds);
        EXPECT_EQ (position.toText(), c.text);
        EXPECT_DOUBLE_EQ (position.seekBarValue (40000.0), c.wholeSeconds / 40000.0);
    }

    EXPECT_EQ (TrackPosition::fromSamples (96000, 48000.0).toText(), "00:02:000");
    EXPECT_EQ (TrackPosition::fromSamples (96000, 0.0).toText(), "00:00:000");
}

TEST (TrackPositionText, SeekBarStaysValid)
{
    const auto position = TrackPosition::fromSeconds (12.5);

    for (double length : { 0.0, -1.0, std::nan (""), 10.0 })
    {
        const auto value = position.seekBarValue (length);
        EXPECT_TRUE (value >= 0.0 && value <= 1.0) << length;
    }

    EXPECT_EQ (TrackPosition::fromSeconds (0.0).seekBarValue (0.0), 0.0);
    EXPECT_EQ (TrackPosition::seekTarget (0.5, 4000.0, 48000.0), 96000000);
    EXPECT_EQ (TrackPosition::seekTarget (0.5, 4000.0, 0.0), -1);
}

TEST (DeviceStatusLine, RatesInKilohertz)
{
    struct Case { double rate; const char* text; };
    for (const auto& c : { Case { 44100.0, "Audio Device: system, 44.1 kHz" }, Case { 48000.0, "Audio Device: system, 48 kHz" },
                           Case { 88200.0, "Audio Device: system, 88.2 kHz" }, Case { 96000.0, "Audio Device: system, 96 kHz" },
                           Case { 22050.0, "Audio Device: system, 22.05 kHz" } })
        EXPECT_EQ (DeviceStatusText::describe ("system", c.rate), c.text);
}

TEST_F (PlaybackEngineTest, ZeroLengthTrackGivesAValidSeekBar)
{
    test::writeToneFile (folder["empty.wav"], 48000.0, 2, 0.0);
    ASSERT_EQ (engine.loadTrack (folder["empty.wav"], {}), Result::loaded);
    EXPECT_EQ (engine.getTrackLength(), 0.0);
    EXPECT_EQ (TrackPosition::fromSeconds (engine.getPositionSeconds()).seekBarValue (engine.getTrackLength()), 0.0);
    engine.seekEnd (0.7);
    EXPECT_EQ (engine.getPositionSeconds(), 0.0);
}

ParameterSet everythingOn()
{
    ParameterSet p;
    p.compressorMode = compressorHigh;
    p.highpassOff = 0;
    p.eqOff = { 0, 0 };
    p.limiterMode = limiterDual;
    p.masterVolumeDb = 6.0;
    p.subBassGainDb = 4.0;
    p.stereoWidth = 30.0;
    p.bandGainDb = { 2.0, -1.0, 1.5, 3.0 };
    return p;
}

TEST_F (PlaybackEngineTest, CallbackWithEverythingOnAllocatesNothing)
{
    test::writeToneFile (folder["tone.wav"], 44100.0, 2, 30.0); // resampled to 48 kHz
    const auto parameters = everythingOn();
    ASSERT_EQ (engine.loadTrack (folder["tone.wav"], parameters), Result::loaded);
    engine.getChain().setCompressorMode (parameters.compressorMode);
    engine.getController().play();

    for (int i = 0; i < 20; ++i)
        pull();

    constexpr int blocks = 1500; // 16 s of audio
    test::AllocationCounter allocations;
    const auto start = juce::Time::getHighResolutionTicks();

    for (int i = 0; i < blocks; ++i)
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 512));

    const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_GT (block.getMagnitude (0, 512), 0.1f);

    const auto share = seconds / blocks / (512.0 / 48000.0);
    std::cout << "callback with everything on, 48 kHz / 512: " << seconds / blocks * 1.0e6
              << " us per block, " << share * 100.0 << " % of the block's duration" << std::endl;
    RecordProperty ("callbackSharePercent", juce::String (share * 100.0, 2).toStdString());
}

TEST_F (PlaybackEngineTest, LongerBlocksThanAnnouncedStillRunTheWholeChain)
{
    test::writeToneFile (folder["tone.wav"], 48000.0, 2, 5.0);
    const auto parameters = everythingOn();
    ASSERT_EQ (engine.loadTrack (folder["tone.wav"], parameters), Result::loaded);
    engine.getController().play();

    // The device announces 512 but delivers 2048: the chain runs over the
    // whole block (the limiter clamps everything to its ceiling).
    auto& out = pull (2048);
    EXPECT_GT (out.getMagnitude (0, 1536, 512), 0.1f);
    EXPECT_LE (out.getMagnitude (0, 2048), 1.0f);

    // A device restarted with longer blocks gets a chain sized for them.
    engine.currentParameters = [&] { return parameters; };
    engine.prepareToPlay (4096, 48000.0);
    EXPECT_EQ (engine.getChain().getMaxBlockSize(), 4096);
}

/** A file whose rate is above the device's goes through the transport's
    downsampling filter. A NaN or an infinity in it must not stay in that
    filter's state: the tone after it plays on, finite. */
TEST_F (PlaybackEngineTest, NonFiniteSamplesInTheFileDoNotSilenceWhatFollows)
{
    const auto file = folder["damaged96k.wav"];
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 96000.0, 2, 32, {}, 0));
        juce::AudioBuffer<float> tone (2, 96000);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 96000.0));

        tone.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        tone.setSample (1, 200, std::numeric_limits<float>::infinity());
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    ASSERT_EQ (engine.loadTrack (file, {}), Result::loaded);
    {
        test::BlockPump pump (engine);
        engine.getController().play();
        ASSERT_TRUE (test::dispatchUntil ([&] { return engine.getController().getState() == TransportState::Playing; }));
    }

    engine.getTransport().setPosition (0.0);

    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE (i);
        const auto& out = pull();

        for (int c = 0; c < 2; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (c), out.getNumSamples());
            ASSERT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd()));

            if (i >= 4)
                EXPECT_GT (out.getMagnitude (c, 0, out.getNumSamples()), 0.2f);
        }
    }
}

} // namespace
} // namespace vellicor
