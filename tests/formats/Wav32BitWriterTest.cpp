// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Wav32BitWriter.h"
#include "offline/AudioFixtures.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{

/** 32-bit integer WAV, as a plain RIFF file and as RF64 (forced here at a
    small size; a real file turns RF64 past 4 GiB): every code comes back, the
    header says integer PCM, and sox reads it as such. */
TEST (Wav32BitWriter, WritesIntegerPcmThatJuceAndSoxRead)
{
    const auto folder = test::freshFolder ("formats", "wav32");

    for (const bool rf64 : { false, true })
    {
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rf64 ? "RF64, " : "RIFF, ") + juce::String (channels) + " channels");
            const int length = 5000;
            auto codes = test::makeMusicCodes (channels, length, 24);

            for (auto& channel : codes)
                for (auto& code : channel)
                    code = code * 256 + (code & 0xff); // every bit of the 32 used

            const auto file = folder.getChildFile ("out.wav");
            file.deleteFile();

            {
                auto stream = std::make_unique<juce::FileOutputStream> (file);
                ASSERT_TRUE (stream->openedOk());
                Wav32BitWriter writer (stream.release(), 48000.0, (unsigned int) channels, rf64 ? 1000 : 0xffffffffull);
                std::vector<const int*> pointers;

                for (auto& channel : codes)
                    pointers.push_back (channel.data());

                pointers.push_back (nullptr);
                ASSERT_TRUE (writer.write (pointers.data(), 1000));
                ASSERT_TRUE (writer.write (pointers.data(), 0));

                for (auto& p : pointers)
                    p = p != nullptr ? p + 1000 : nullptr;

                ASSERT_TRUE (writer.write (pointers.data(), length - 1000));
            }

            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), rf64 ? "RF64" : "RIFF");
            EXPECT_EQ (bytes.getSize(), (size_t) (104 + length * channels * 4));

            EXPECT_TRUE (test::readCodes (file) == codes);

            juce::ChildProcess soxi;
            ASSERT_TRUE (soxi.start (juce::StringArray { "soxi", file.getFullPathName() }));
            const auto info = soxi.readAllProcessOutput();
            EXPECT_TRUE (info.contains ("32-bit Signed Integer PCM")) << info;
            EXPECT_TRUE (info.contains (juce::String (length) + " samples")) << info;
            EXPECT_TRUE (info.contains ("48000")) << info;
        }
    }
}

} // namespace
} // namespace vellicor
