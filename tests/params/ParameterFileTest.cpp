// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ParameterFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace vellicor
{
namespace
{
using Bytes = std::vector<uint8_t>;

juce::File freshFolder (const juce::String& name)
{
    // The folder is deleted and recreated so that files from an earlier run cannot affect the
    // checks, such as the child-file counts below.
    auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("params").getChildFile (name);
    folder.deleteRecursively();
    vellicor::test::createFolder (folder);
    return folder;
}

Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Little-endian: byte i holds bits 8i to 8i+7, least significant first. The cast to uint32_t makes
// the shift work on the bit pattern, so -1 gives FF FF FF FF.
void putInt (Bytes& bytes, size_t offset, int32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = (uint8_t) ((uint32_t) value >> (8 * i));
}

void putDouble (Bytes& bytes, size_t offset, double value)
{
    // memcpy copies the double's bit pattern, which is then stored least significant byte first,
    // as putInt does.
    uint64_t bits = 0;
    std::memcpy (&bits, &value, 8);

    for (size_t i = 0; i < 8; ++i)
        bytes[offset + i] = (uint8_t) (bits >> (8 * i));
}

/** Every field at its offset, with a value unlike any other field's and in range. */
struct FieldAt
{
    const char* name;
    size_t offset;
    // isInt selects a 4-byte int32 field; otherwise the field is an 8-byte double.
    bool isInt;
    double value;
    // get reads the field back out of a decoded set as a double, so ints and doubles compare the
    // same way.
    std::function<double (const ParameterSet&)> get;
};

// Each offset is the previous offset plus the previous field's size (4 for ints, 8 for doubles).
// The fields cover bytes 0 to 196 with no gap or overlap; subBassHz at 188 ends the file.
// limiterReleaseIndex is stored as a double. The table is built once and shared by every test.
const std::vector<FieldAt>& layout()
{
    static const std::vector<FieldAt> fields {
        { "highpassOff", 0, true, 0, [] (const ParameterSet& p) { return (double) p.highpassOff; } },
        { "highpassHz", 4, false, 33, [] (const ParameterSet& p) { return p.highpassHz; } },
        { "eqOff[0]", 12, true, 0, [] (const ParameterSet& p) { return (double) p.eqOff[0]; } },
        { "eqGainDb[0]", 16, false, -7.25, [] (const ParameterSet& p) { return p.eqGainDb[0]; } },
        { "eqHz[0]", 24, false, 410, [] (const ParameterSet& p) { return p.eqHz[0]; } },
        { "eqQ[0]", 32, false, 2.2, [] (const ParameterSet& p) { return p.eqQ[0]; } },
        { "eqOff[1]", 40, true, 1, [] (const ParameterSet& p) { return (double) p.eqOff[1]; } },
        { "eqGainDb[1]", 44, false, 5.5, [] (const ParameterSet& p) { return p.eqGainDb[1]; } },
        { "eqHz[1]", 52, false, 12000, [] (const ParameterSet& p) { return p.eqHz[1]; } },
        { "eqQ[1]", 60, false, 0.7, [] (const ParameterSet& p) { return p.eqQ[1]; } },
        { "compressorMode", 68, true, 2, [] (const ParameterSet& p) { return (double) p.compressorMode; } },
        { "attackMode", 72, true, 0, [] (const ParameterSet& p) { return (double) p.attackMode; } },
        { "releaseMode", 76, true, 2, [] (const ParameterSet& p) { return (double) p.releaseMode; } },
        { "masterVolumeDb", 80, false, 3.4, [] (const ParameterSet& p) { return p.masterVolumeDb; } },
        { "softThresholdDb", 88, false, -6.1, [] (const ParameterSet& p) { return p.softThresholdDb; } },
        { "limiterReleaseIndex", 96, false, 12, [] (const ParameterSet& p) { return p.limiterReleaseIndex; } },
        { "hardLimitDb", 104, false, -0.3, [] (const ParameterSet& p) { return p.hardLimitDb; } },
        { "subBassGainDb", 112, false, 4.4, [] (const ParameterSet& p) { return p.subBassGainDb; } },
        { "stereoWidth", 120, false, -2.7, [] (const ParameterSet& p) { return p.stereoWidth; } },
        { "bandGainDb[0]", 128, false, 1.1, [] (const ParameterSet& p) { return p.bandGainDb[0]; } },
        { "bandGainDb[1]", 136, false, -1.2, [] (const ParameterSet& p) { return p.bandGainDb[1]; } },
        { "bandGainDb[2]", 144, false, 2.3, [] (const ParameterSet& p) { return p.bandGainDb[2]; } },
        { "bandGainDb[3]", 152, false, -3.6, [] (const ParameterSet& p) { return p.bandGainDb[3]; } },
        { "crossoverHz[0]", 160, false, 240, [] (const ParameterSet& p) { return p.crossoverHz[0]; } },
        { "crossoverHz[1]", 168, false, 1800, [] (const ParameterSet& p) { return p.crossoverHz[1]; } },
        { "crossoverHz[2]", 176, false, 11000, [] (const ParameterSet& p) { return p.crossoverHz[2]; } },
        { "limiterMode", 184, true, 3, [] (const ParameterSet& p) { return (double) p.limiterMode; } },
        { "subBassHz", 188, false, 71, [] (const ParameterSet& p) { return p.subBassHz; } },
    };

    return fields;
}

/** The 196 bytes that hold every layout() value at its offset. */
Bytes distinctFileBytes()
{
    // The zero fill is overwritten everywhere, because the layout covers every byte of the file.
    Bytes bytes (ParameterFile::fileSize, 0);

    for (auto& field : layout())
    {
        if (field.isInt)
            putInt (bytes, field.offset, (int32_t) field.value);
        else
            putDouble (bytes, field.offset, field.value);
    }

    return bytes;
}

ParameterSet decodeBytes (const Bytes& bytes)
{
    return ParameterFile::decode (bytes.data(), bytes.size());
}

// The defaults must write exactly these bytes. The size is asserted first so that a length
// mismatch is reported on its own, not as an unreadable byte diff.
TEST (ParameterFile, DefaultsSaveAsTheDocumentedBytes)
{
    const Bytes expected {
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x40, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x40,
        0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0xF3, 0x3F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x04, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9A, 0xC0, 0x40, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0xE0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0xC0,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5E, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88, 0xA3, 0x40,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x9A, 0xC0, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x49, 0x40,
    };
    ASSERT_EQ (expected.size(), ParameterFile::fileSize);

    const auto file = freshFolder ("defaults").getChildFile ("defaults.mem");
    ASSERT_TRUE (ParameterFile::write (file, ParameterSet()).wasOk());
    EXPECT_EQ (readBytes (file), expected);

    // The defaults are inside every range: loading them changes nothing.
    const auto loaded = ParameterFile::read (file);
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (*loaded, ParameterSet());
}

TEST (ParameterFile, EveryFieldSitsAtItsOffset)
{
    // Every field has its own value, so a field read from or written to the wrong offset shows up
    // as a wrong value. Re-encoding the decoded set must give back the same bytes.
    const auto bytes = distinctFileBytes();
    const auto decoded = decodeBytes (bytes);

    for (auto& field : layout())
        EXPECT_DOUBLE_EQ (field.get (decoded), field.value) << field.name;

    const auto encoded = ParameterFile::encode (decoded);
    EXPECT_EQ (Bytes (encoded.begin(), encoded.end()), bytes);
}

TEST (ParameterFile, WritingTwiceReplacesTheFile)
{
    const auto folder = freshFolder ("twice");
    const auto file = folder.getChildFile ("set.mem");
    const auto second = decodeBytes (distinctFileBytes());

    // The defaults are written first, so the second write has to replace an existing file of the
    // same size.
    ASSERT_TRUE (ParameterFile::write (file, ParameterSet()).wasOk());
    ASSERT_TRUE (ParameterFile::write (file, second).wasOk());

    EXPECT_EQ (file.getSize(), (juce::int64) ParameterFile::fileSize);
    EXPECT_EQ (*ParameterFile::read (file), second);
    // The second count includes hidden files, so a hidden temporary file left beside set.mem would
    // raise it above 1.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}

TEST (ParameterFile, WriteFailsCleanlyWhenTheFolderIsMissing)
{
    // The parent folder "no such folder" is never created. The write must fail with a message and
    // must not create the folder itself.
    const auto file = freshFolder ("missing").getChildFile ("no such folder").getChildFile ("set.mem");
    const auto written = ParameterFile::write (file, ParameterSet());

    EXPECT_TRUE (written.failed());
    EXPECT_FALSE (written.getErrorMessage().isEmpty());
    EXPECT_FALSE (file.getParentDirectory().exists());
}

TEST (ParameterFile, ReadRefusesMissingFilesAndFolders)
{
    const auto folder = freshFolder ("refuse");

    // Both a missing file and a path that is a folder must give no value and must fill the error
    // text.
    for (const auto& path : { folder.getChildFile ("absent.mem"), folder })
    {
        juce::String error;
        EXPECT_FALSE (ParameterFile::read (path, ParameterFile::defaultSampleRate, &error).has_value()) << path.getFullPathName();
        EXPECT_TRUE (error.isNotEmpty());
    }
}

/** Damaged and foreign files: the bytes on disk and what loading them must give. */
struct DamagedFileCase
{
    const char* name;
    std::function<Bytes()> bytes;
    // expect starts from a default ParameterSet and changes it into the set that loading the bytes
    // must give.
    std::function<void (ParameterSet&)> expect; // applied to the defaults
};

TEST (ParameterFile, DamagedFilesLoadAsSafeValues)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    // Truncates the distinct file. Every use here is shorter than 196, so the file is never
    // padded.
    auto distinctUpTo = [] (size_t length)
    {
        auto bytes = distinctFileBytes();
        bytes.resize (length);
        return bytes;
    };

    // The fields wholly inside the first `length` bytes keep their file values.
    auto distinctFieldsUpTo = [] (size_t length)
    {
        return [length] (ParameterSet& expected)
        {
            const auto full = decodeBytes (distinctFileBytes());
            auto expectedBytes = ParameterFile::encode (expected);
            const auto fullBytes = ParameterFile::encode (full);

            for (auto& field : layout())
            {
                const size_t size = field.isInt ? 4 : 8;

                // Only a field that fits wholly within length takes its file value; a cut field
                // keeps its default. For example, with length 4 only highpassOff (bytes 0–3) fits,
                // and highpassHz needs bytes 4–11. With length 186, limiterMode at 184 would need
                // up to 188, so it stays at the default.
                if (field.offset + size <= length)
                    std::copy (fullBytes.begin() + (long) field.offset, fullBytes.begin() + (long) (field.offset + size),
                               expectedBytes.begin() + (long) field.offset);
            }

            // The expected set is decoded from the patched bytes, so its doubles hold exactly the
            // values a read of those bytes gives.
            expected = ParameterFile::decode (expectedBytes.data(), expectedBytes.size());
        };
    };

    // Every double field takes the given value, and the int fields keep their default encoding.
    auto everyDouble = [] (double value)
    {
        return [value]
        {
            auto bytes = ParameterFile::encode (ParameterSet());
            Bytes result (bytes.begin(), bytes.end());

            for (auto& field : layout())
                if (! field.isInt)
                    putDouble (result, field.offset, value);

            return result;
        };
    };

    // Every int field (flags and modes) takes the given value, and the double fields keep their
    // defaults.
    auto everyInt = [] (int32_t value)
    {
        return [value]
        {
            auto bytes = ParameterFile::encode (ParameterSet());
            Bytes result (bytes.begin(), bytes.end());

            for (auto& field : layout())
                if (field.isInt)
                    putInt (result, field.offset, value);

            return result;
        };
    };

    auto defaultsOnly = [] (ParameterSet&) {};

    auto allMaxima = [] (ParameterSet& p)
    {
        p.highpassHz = 125;
        p.eqGainDb = { 12, 12 };
        // The EQ frequency top of 22050 is half of the 44100 sample rate passed to read below.
        p.eqHz = { 22050, 22050 };
        p.eqQ = { 3, 3 };
        p.masterVolumeDb = 18;
        p.softThresholdDb = 0;
        p.limiterReleaseIndex = 15;
        p.hardLimitDb = 0;
        p.subBassGainDb = 9;
        p.stereoWidth = 9;
        p.bandGainDb = { 6, 6, 6, 6 };
        p.crossoverHz = { 500, 3500, 16000 };
        p.subBassHz = 100;
    };

    auto allMinima = [] (ParameterSet& p)
    {
        p.highpassHz = 20;
        p.eqGainDb = { -12, -12 };
        p.eqHz = { 20, 20 };
        p.eqQ = { 0.1, 0.1 };
        p.masterVolumeDb = -18;
        p.softThresholdDb = -8;
        p.limiterReleaseIndex = 1;
        p.hardLimitDb = -2;
        p.subBassGainDb = -9;
        p.stereoWidth = -9;
        p.bandGainDb = { -6, -6, -6, -6 };
        p.crossoverHz = { 50, 800, 6000 };
        p.subBassHz = 20;
    };

    // A flag other than 1 means on; a mode outside its list is the default mode.
    auto switchesOnModesDefault = [] (ParameterSet& p)
    {
        p.highpassOff = 0;
        p.eqOff = { 0, 0 };
    };

    // In "1 MB" the bytes past offset 196 are filled with 0xff and ignored, so all fields keep
    // their file values. In "zeros", a zero below a range is raised to its minimum (highpassHz 20,
    // Q 0.1, release index 1), and the unlisted fields keep their defaults.
    const std::vector<DamagedFileCase> cases {
        { "empty file", [] { return Bytes(); }, defaultsOnly },
        { "4 bytes", [=] { return distinctUpTo (4); }, distinctFieldsUpTo (4) },
        { "100 bytes", [=] { return distinctUpTo (100); }, distinctFieldsUpTo (100) },
        { "cut inside limiterMode", [=] { return distinctUpTo (186); },
          [=] (ParameterSet& p) { distinctFieldsUpTo (186) (p); EXPECT_EQ (p.limiterMode, limiterOff); } },
        { "cut before subBassHz", [=] { return distinctUpTo (188); }, distinctFieldsUpTo (188) },
        { "one byte short", [=] { return distinctUpTo (195); }, distinctFieldsUpTo (195) },
        { "1 MB", [] { auto b = distinctFileBytes(); b.resize (1 << 20, 0xff); return b; }, distinctFieldsUpTo (196) },
        { "NaN everywhere", everyDouble (nan), defaultsOnly },
        { "+infinity everywhere", everyDouble (inf), defaultsOnly },
        { "-infinity everywhere", everyDouble (-inf), defaultsOnly },
        { "huge values", everyDouble (1.0e300), allMaxima },
        { "huge negative values", everyDouble (-1.0e300), allMinima },
        { "zeros (a foreign file)", everyDouble (0.0),
          [] (ParameterSet& p)
          {
              p.highpassHz = 20;
              p.eqGainDb = { 0, 0 };
              p.eqHz = { 20, 20 };
              p.eqQ = { 0.1, 0.1 };
              p.masterVolumeDb = 0;
              p.softThresholdDb = 0;
              p.limiterReleaseIndex = 1;
              p.hardLimitDb = 0;
              p.crossoverHz = { 50, 800, 6000 };
              p.subBassHz = 20;
          } },
        { "negative modes", everyInt (-1), switchesOnModesDefault },
        { "most negative int", everyInt (std::numeric_limits<int32_t>::min()), switchesOnModesDefault },
        { "modes past their lists", everyInt (4), switchesOnModesDefault },
    };

    const auto folder = freshFolder ("damaged");

    for (auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        const auto file = folder.getChildFile ("case.mem");
        const auto bytes = testCase.bytes();
        // The file is deleted first because a juce::FileOutputStream opened on an existing file
        // appends to it.
        file.deleteFile();

        {
            // The inner scope closes the stream so that the bytes are on disk before the size is
            // checked.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());

            // The empty case writes nothing and leaves a zero-length file.
            if (! bytes.empty())
                ASSERT_TRUE (out.write (bytes.data(), bytes.size()));
        }

        ASSERT_EQ (file.getSize(), (juce::int64) bytes.size());

        ParameterSet expected;
        testCase.expect (expected);

        // The 44100 rate sets the EQ frequency bound used by the expectations (22050).
        const auto loaded = ParameterFile::read (file, 44100.0);
        ASSERT_TRUE (loaded.has_value());
        EXPECT_EQ (*loaded, expected);
    }
}

/** What the loader does to single values: the knobs' steps and ranges, the
    fields' ranges, and the EQ bound of half the sample rate. */
TEST (ParameterFile, ValuesSnapLikeTheirControls)
{
    struct Case
    {
        const char* name;
        std::function<void (ParameterSet&)> set;
        std::function<double (const ParameterSet&)> get;
        double sampleRate;
        double expected;
    };

    // Worked cases: 1.26 snaps to 1.3, and 7.6 rounds to 8 whole steps. 0.2 is raised to the
    // table's lowest index of 1, and -2.349 snaps to -2.3. EQ gain has no step, so 1.234 stays. An
    // eqHz of 30000 is cut to 22050 at 44.1 kHz but kept at 96 kHz. A NaN eqHz takes its default,
    // which is then cut to 8000, half of 16000.
    const std::vector<Case> cases {
        { "master volume of 30 dB", [] (ParameterSet& p) { p.masterVolumeDb = 30; }, [] (const ParameterSet& p) { return p.masterVolumeDb; }, 44100, 18 },
        { "master volume to 0.1 dB", [] (ParameterSet& p) { p.masterVolumeDb = 1.26; }, [] (const ParameterSet& p) { return p.masterVolumeDb; }, 44100, 1.3 },
        { "release to whole steps", [] (ParameterSet& p) { p.limiterReleaseIndex = 7.6; }, [] (const ParameterSet& p) { return p.limiterReleaseIndex; }, 44100, 8 },
        { "release below the table", [] (ParameterSet& p) { p.limiterReleaseIndex = 0.2; }, [] (const ParameterSet& p) { return p.limiterReleaseIndex; }, 44100, 1 },
        { "band gain to 0.1 dB", [] (ParameterSet& p) { p.bandGainDb[2] = -2.349; }, [] (const ParameterSet& p) { return p.bandGainDb[2]; }, 44100, -2.3 },
        { "width to 0.1", [] (ParameterSet& p) { p.stereoWidth = 0.05; }, [] (const ParameterSet& p) { return p.stereoWidth; }, 44100, 0.1 },
        { "EQ gain is a field: no step", [] (ParameterSet& p) { p.eqGainDb[0] = 1.234; }, [] (const ParameterSet& p) { return p.eqGainDb[0]; }, 44100, 1.234 },
        { "crossover of 0 Hz", [] (ParameterSet& p) { p.crossoverHz[0] = 0; }, [] (const ParameterSet& p) { return p.crossoverHz[0]; }, 44100, 50 },
        { "Q of 0", [] (ParameterSet& p) { p.eqQ[1] = 0; }, [] (const ParameterSet& p) { return p.eqQ[1]; }, 44100, 0.1 },
        { "EQ above half of 44.1 kHz", [] (ParameterSet& p) { p.eqHz[1] = 30000; }, [] (const ParameterSet& p) { return p.eqHz[1]; }, 44100, 22050 },
        { "EQ below half of 96 kHz", [] (ParameterSet& p) { p.eqHz[1] = 30000; }, [] (const ParameterSet& p) { return p.eqHz[1]; }, 96000, 30000 },
        { "NaN default above half the rate", [] (ParameterSet& p) { p.eqHz[1] = std::nan (""); }, [] (const ParameterSet& p) { return p.eqHz[1]; }, 16000, 8000 },
    };

    for (auto& c : cases)
    {
        ParameterSet p;
        c.set (p);
        EXPECT_DOUBLE_EQ (c.get (ParameterFile::limitToRanges (p, c.sampleRate)), c.expected) << c.name;
    }
}

TEST (ParameterFile, SnappedZeroIsStoredAsPositiveZero)
{
    ParameterSet p;
    // -0.04 snaps to zero on the 0.1 step, and -0.0 is already zero. Both must be stored with the
    // sign bit clear.
    p.hardLimitDb = -0.04;
    p.masterVolumeDb = -0.0;

    const auto bytes = ParameterFile::encode (ParameterFile::limitToRanges (p));
    const auto defaults = ParameterFile::encode (ParameterSet());

    // The bytes of masterVolumeDb must match the defaults'. A stored -0.0 would differ from them
    // in its sign bit, the top byte.
    EXPECT_TRUE (std::equal (bytes.begin() + 80, bytes.begin() + 88, defaults.begin() + 80)) << "masterVolumeDb";
    // Positive zero is the only double whose eight bytes are all zero.
    EXPECT_TRUE (std::all_of (bytes.begin() + 104, bytes.begin() + 112, [] (uint8_t b) { return b == 0; })) << "hardLimitDb";
}

} // namespace
} // namespace vellicor
