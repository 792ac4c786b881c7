// SPDX-License-Identifier: GPL-3.0-or-later
// Playback reads MP3 through the program's own format: a track made from N
// samples plays N samples, none of the encoder's delay or padding, and a
// damaged one plays up to the damage.

#include "PlaybackTestSupport.h"
#include "formats/Mp3TestSupport.h"

#include <gtest/gtest.h>

namespace vellicor
{

TEST (Mp3Playback, ATrackLastsWhatItWasMadeFromAndADamagedOneUpToTheDamage)
{
    test::TemporaryFolder folder;
    const auto source = folder["source.wav"];
    ASSERT_TRUE (test::writeAudioFile (source, test::makeMusicLikeSignal (2, 88200, 44100.0), 44100.0, 16));
    ASSERT_TRUE (test::encodeWithLame (source, folder["track.mp3"], { "-V", "2" }));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder["track.mp3"].loadFileAsData (bytes));
    folder["cut.mp3"].replaceWithData (bytes.getData(), bytes.getSize() * 3 / 5);
    auto cut = test::openMp3 (folder["cut.mp3"]);
    ASSERT_NE (cut, nullptr);

    PlaybackEngine engine;
    engine.prepareToPlay (512, 44100.0);

    ASSERT_EQ (engine.loadTrack (folder["track.mp3"], {}), PlaybackEngine::LoadResult::loaded);
    EXPECT_EQ (engine.getTransport().getTotalLength(), 88200);
    EXPECT_DOUBLE_EQ (engine.getTrackLength(), 2.0);

    ASSERT_EQ (engine.loadTrack (folder["cut.mp3"], {}), PlaybackEngine::LoadResult::loaded);
    EXPECT_EQ (engine.getTransport().getTotalLength(), cut->lengthInSamples);
    EXPECT_LT (cut->lengthInSamples, 88200 * 3 / 5 + 2048);
}

} // namespace vellicor
