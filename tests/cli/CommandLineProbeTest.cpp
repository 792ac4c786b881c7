// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliProcess.h"
#include "offline/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace vellicor
{
namespace
{
using namespace clitest;
using test::folderEntries;
using test::freshFolder;
using test::makeNoise;
using test::readAudioFile;
using test::writeAudioFile;

//==============================================================================
/** A WAV file written byte by byte, so that its header can say anything. */
juce::MemoryBlock wavBytes (int formatTag, int channels, juce::uint32 sampleRate, int bits, juce::uint32 claimedDataBytes,
                            const juce::MemoryBlock& data)
{
    // Writes a canonical 44-byte header (a RIFF chunk, a 16-byte fmt chunk and a data chunk),
    // taking every field as given with no check, then the data bytes. A frame is channels * bits /
    // 8 bytes cut to 16 bits, so 65535 channels of 16 bits give 131070 mod 65536 = 65534.
    juce::MemoryOutputStream out;
    const auto frameBytes = (juce::uint16) (channels * bits / 8);
    out.write ("RIFF", 4);
    // The RIFF size is the 36 header bytes after it plus the claimed data, capped at 0xffffffff. A
    // claim of 0xfffffff0 would give 4294967316 and is written as 0xffffffff.
    out.writeInt ((int) juce::jmin ((juce::uint64) 0xffffffff, 36 + (juce::uint64) claimedDataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // In WAV, format tag 1 is integer PCM and 3 is IEEE float; the cases use both.
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * frameBytes));
    out.writeShort ((short) frameBytes);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    // The claimed data size is written as passed, whatever the real size of data. This is how a
    // header can claim 60 s over one second of bytes.
    out.writeInt ((int) claimedDataBytes);
    out << data;
    return out.getMemoryBlock();
}

// Bytes come from a seeded juce::Random, so a case gets the same bytes on every run.
juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);
    random.fillBitsRandomly (block.getData(), size);
    return block;
}

// Repeats the pattern the given number of times, each value written by writeFloat as 4 bytes. For
// example, two values repeated 8000 times give 16000 floats, or 64000 bytes.
juce::MemoryBlock floats (std::initializer_list<float> pattern, int repeats)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < repeats; ++i)
        for (auto value : pattern)
            out.writeFloat (value);

    return out.getMemoryBlock();
}

/** Writes a file from bytes; the folder is the case's own. */
std::function<void (const juce::File&)> fileWith (const juce::String& name, juce::MemoryBlock bytes)
{
    // (replaceWithData deletes the file when there are no bytes.)
    return [name, bytes] (const juce::File& folder)
    {
        const auto file = folder.getChildFile (name);
        // An empty block still leaves an empty file behind, which the zero-byte cases need.
        bytes.isEmpty() ? (void) file.create() : (void) file.replaceWithData (bytes.getData(), bytes.getSize());
    };
}

/** Copies one of the valid sources, cut to a fraction of its size. */
std::function<void (const juce::File&)> cutSource (const juce::File& source, const juce::String& name, double fraction)
{
    // Reads the source when the case is prepared, not when the case list is made, and keeps the
    // first fraction of its bytes.
    return [source, name, fraction] (const juce::File& folder)
    {
        juce::MemoryBlock bytes;
        source.loadFileAsData (bytes);
        // The cast to size_t rounds down, e.g. 0.5 of 1001 bytes keeps 500.
        bytes.setSize ((size_t) ((double) bytes.getSize() * fraction));
        folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    };
}

std::function<void (const juce::File&)> copyOf (const juce::File& source, const juce::String& name)
{
    // Copies the file unchanged under a new name, so its content and its extension can disagree.
    return [source, name] (const juce::File& folder) { source.copyFileTo (folder.getChildFile (name)); };
}

/** Valid sources in every format the program reads, made once: WAV, AIFF
    and FLAC by JUCE, MP3, Ogg Vorbis and Opus by ffmpeg. */
class ProbeSources
{
public:
    // Writes three seconds of 16-bit stereo noise at 44100 Hz as WAV, AIFF and FLAC, then converts
    // good.wav to MP3, Ogg and Opus with ffmpeg, which picks the codec from the output extension.
    // A failed conversion is not reported here, so the test checks every source's size before any
    // case.
    ProbeSources()
    {
        const auto good = folder.getChildFile ("good.wav");
        writeAudioFile (good, makeNoise (2, 3 * 44100, 0.3f), 44100.0, 16);
        writeAudioFile (folder.getChildFile ("good.aiff"), makeNoise (2, 3 * 44100, 0.3f), 44100.0, 16);
        writeAudioFile (folder.getChildFile ("good.flac"), makeNoise (2, 3 * 44100, 0.3f), 44100.0, 16);

        for (auto* extension : { "mp3", "ogg", "opus" })
        {
            juce::ChildProcess ffmpeg;
            // -nostdin keeps ffmpeg from reading standard input, and -y lets it replace an earlier
            // file of the same name.
            ffmpeg.start (juce::StringArray{ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", good.getFullPathName(),
                                             folder.getChildFile ("good." + juce::String (extension)).getFullPathName() });
            // Waits at most a minute per conversion.
            ffmpeg.waitForProcessToFinish (60000);
        }
    }

    // Returns the path for an extension, whether or not that file was made.
    juce::File operator[] (const char* extension) const { return folder.getChildFile ("good." + juce::String (extension)); }

    // A default member initializer runs before the constructor body, so the folder is already set
    // when the body writes into it.
    const juce::File folder = freshFolder ("cli-probe", "sources");
};

//==============================================================================
struct ProbeCase
{
    juce::String name;
    juce::StringArray arguments;
    // Builds the case's files in its folder. It may be empty, for cases whose input is a device
    // path or a missing file.
    std::function<void (const juce::File&)> prepare;
    int exitCode;
    // Matched ignoring case against the first stderr line only. Empty accepts any line, and on
    // success empty demands a silent run.
    juce::String mention;           // in the one line on stderr (error, or the warning of a run that succeeds)
    // The first name is the file the export wrote and is read back as audio. Empty means the case
    // writes to out.wav or writes nothing.
    juce::StringArray created = {}; // files a successful run adds to the folder
};

/** What the folder of a case holds besides its inputs: a target a failing
    export must leave alone. */
constexpr const char* keptTarget = "out.wav";
// The text put into out.wav before each case. A failing run must leave it in place, as must any
// run that is not an export.
constexpr const char* keptText = "keep me";

// Each prepare writes into the folder it is given only when the test runs it, so the list can be
// built before any case folder exists.
std::vector<ProbeCase> probeCases (const ProbeSources& sources)
{
    // 176400 bytes: one second of 16-bit stereo at 44100 Hz, 4 bytes a frame, used as the data of
    // the header cases.
    const auto noise = randomBytes (44100 * 4, 7);
    // One prepare for the many cases that need a valid in.wav, also called inside other cases'
    // lambdas.
    const auto wav = copyOf (sources["wav"], "in.wav");

    std::vector<ProbeCase> cases;

    // For each extension and for none, a zero-byte file and a file of random bytes must both be
    // refused as unreadable with exit code 2.
    for (auto* extension : { "wav", "wave", "aif", "aiff", "flac", "mp3", "ogg", "opus", "mem", "" })
    {
        // "wav" gives in.wav; the empty extension gives plain "in", with no dot.
        const auto name = juce::String ("in") + (*extension != 0 ? "." : "") + extension;
        cases.push_back ({ "zero-byte ." + juce::String (extension),
                           { "export", name, "out.wav" },
                           fileWith (name, {}),
                           2,
                           "Not a readable audio file" });
        cases.push_back ({ "random bytes ." + juce::String (extension),
                           { "export", name, "out.wav" },
                           fileWith (name, randomBytes (65536, 3)),
                           2,
                           "Not a readable audio file" });
    }

    // Cut to half: the uncompressed and FLAC files know their claimed length
    // and are refused; Ogg's length comes from its last whole page, so a cut
    // Ogg file is a shorter track with nothing made up.
    for (auto* extension : { "wav", "aiff", "flac" })
    {
        const auto name = juce::String ("cut.") + extension;
        cases.push_back ({ "truncated ." + juce::String (extension),
                           { "export", name, "out.wav" },
                           cutSource (sources[extension], name, 0.5),
                           2,
                           "cut short" });
    }

    // The same cut WAV bytes under an extension that is not audio must meet the same "cut short"
    // refusal as the .wav cut.
    cases.push_back ({ "truncated .wav named .take",
                       { "export", "cut.take", "out.wav" },
                       cutSource (sources["wav"], "cut.take", 0.5),
                       2,
                       "cut short" });
    cases.push_back (
        { "truncated .mp3", { "export", "cut.mp3", "out.wav" }, cutSource (sources["mp3"], "cut.mp3", 0.5), 2, "cut short" });
    // The cut Ogg file is expected to succeed and is written to new.wav, so the kept out.wav still
    // catches a stray write.
    cases.push_back ({ "truncated .ogg",
                       { "export", "cut.ogg", "new.wav" },
                       cutSource (sources["ogg"], "cut.ogg", 0.5),
                       0,
                       {},
                       { "new.wav" } });
    cases.push_back (
        { "truncated .opus", { "export", "cut.opus", "out.wav" }, cutSource (sources["opus"], "cut.opus", 0.5), 2, "cut short" });
    cases.push_back ({ "Opus in .opus",
                       { "export", "in.opus", "new.wav" },
                       copyOf (sources["opus"], "in.opus"),
                       0,
                       {},
                       { "new.wav" } });
    // Opus data in a file named .ogg must also export.
    cases.push_back ({ "Opus named .ogg",
                       { "export", "in.ogg", "new.wav" },
                       copyOf (sources["opus"], "in.ogg"),
                       0,
                       {},
                       { "new.wav" } });

    // Headers that say what no file can be.
    cases.push_back ({ "WAV of 0 channels",
                       { "export", "h.wav", "out.wav" },
                       fileWith ("h.wav", wavBytes (1, 0, 44100, 16, (juce::uint32) noise.getSize(), noise)),
                       2,
                       {} });
    // The first stderr line must name the count, "65535 channels".
    cases.push_back ({ "WAV of 65535 channels",
                       { "export", "h.wav", "out.wav" },
                       fileWith ("h.wav", wavBytes (1, 65535, 44100, 16, (juce::uint32) noise.getSize(), noise)),
                       2,
                       "65535 channels" });
    // With an empty mention, only the exit code and the single error line are checked for the 0
    // Hz, 4 GHz and 0-channel headers.
    cases.push_back ({ "WAV at 0 Hz",
                       { "export", "h.wav", "out.wav" },
                       fileWith ("h.wav", wavBytes (1, 2, 0, 16, (juce::uint32) noise.getSize(), noise)),
                       2,
                       {} });
    cases.push_back ({ "WAV at 4 GHz",
                       { "export", "h.wav", "out.wav" },
                       fileWith ("h.wav", wavBytes (1, 2, 4000000000u, 16, (juce::uint32) noise.getSize(), noise)),
                       2,
                       {} });
    // The header claims 60 * 44100 * 4 = 10584000 bytes, 60 s of 16-bit stereo, over 176400 real
    // bytes. The message must state the 60 s claim.
    cases.push_back ({ "WAV data size past the end",
                       { "export", "h.wav", "out.wav" },
                       fileWith ("h.wav", wavBytes (1, 2, 44100, 16, 60 * 44100 * 4, noise)),
                       2,
                       "its header claims 60.000 s" });
    // A claim just under 4 GB, 0xfffffff0 bytes, run through analyze rather than export, must be
    // called cut short.
    cases.push_back ({ "WAV data size 4 GB",
                       { "analyze", "h.wav" },
                       fileWith ("h.wav", wavBytes (1, 2, 44100, 16, 0xfffffff0u, noise)),
                       2,
                       "cut short" });
    // 16000 floats of NaN, +Inf, -Inf and 0.5 exported with --bypass must succeed with no warning.
    // The check after the run requires every written sample to be finite and within ±1.
    cases.push_back ({ "float WAV of NaN and Inf",
                       { "export", "f.wav", "out.wav", "--bypass" },
                       fileWith ("f.wav", wavBytes (3, 1, 44100, 32, 4 * 4 * 4000,
                                                    floats ({ std::nanf (""), INFINITY, -INFINITY, 0.5f }, 4000))),
                       0,
                       {} });
    // 16000 values of ±1e30 must export, with a warning that all 16000 samples were clipped.
    cases.push_back ({ "float WAV of 1e30",
                       { "export", "f.wav", "out.wav" },
                       fileWith ("f.wav", wavBytes (3, 1, 44100, 32, 2 * 4 * 8000, floats ({ 1.0e30f, -1.0e30f }, 8000))),
                       0,
                       "16000 of 16000 samples clipped at full scale" });

    // Not files.
    cases.push_back ({ "a folder",
                       { "export", "dir.wav", "out.wav" },
                       [] (const juce::File& f) { f.getChildFile ("dir.wav").createDirectory(); },
                       2,
                       "folder" });
    // A FIFO opened for reading waits for a writer that never comes, so a run that blocked on it
    // would end as hung. The expected result is a refusal that names the FIFO.
    cases.push_back ({ "a FIFO",
                       { "export", "fifo.wav", "out.wav" },
                       [] (const juce::File& f) { mkfifo (f.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0644); },
                       2,
                       "FIFO" });
    cases.push_back ({ "a FIFO to analyze",
                       { "analyze", "fifo.flac" },
                       [] (const juce::File& f) { mkfifo (f.getChildFile ("fifo.flac").getFullPathName().toRawUTF8(), 0644); },
                       2,
                       "FIFO" });
    // Binding a Unix socket leaves a socket node at sock.wav after the socket is closed, an entry
    // that is not a regular file.
    cases.push_back ({ "a socket",
                       { "export", "sock.wav", "out.wav" },
                       [] (const juce::File& f)
                       {
                           sockaddr_un address{};
                           address.sun_family = AF_UNIX;
                           f.getChildFile ("sock.wav").getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
                           const int s = socket (AF_UNIX, SOCK_STREAM, 0);
                           bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address));
                           close (s);
                       },
                       2,
                       "socket" });
    // An absolute device path with no prepare; the working folder holds only out.wav.
    cases.push_back ({ "a device", { "export", "/dev/zero", "out.wav" }, {}, 2, "device" });
    // A link to itself: following it never reaches a file, and opening it fails with too many
    // levels of symbolic links.
    cases.push_back ({ "a symlink loop",
                       { "export", "loop.wav", "out.wav" },
                       [] (const juce::File& f)
                       { EXPECT_EQ (symlink ("loop.wav", f.getChildFile ("loop.wav").getFullPathName().toRawUTF8()), 0); },
                       2,
                       "symbolic links" });
    cases.push_back ({ "a missing file", { "export", "none.wav", "out.wav" }, {}, 2, "not found" });

    // Names a shell or a terminal could trip over.
    for (auto* utf8 : { "with space.wav", "quote\"and'.wav", "$(touch pwned).wav", "new\nline.wav",
                        "n\xc3\xa4me \xe9\x9f\xb3.wav", "-dash.wav" })
    {
        // Each name is copied from the valid WAV and exported to "x " + the name.
        const auto name = juce::String::fromUTF8 (utf8);
        const auto target = "x " + name;
        // "--" ends the options, so "-dash.wav" is taken as a file name. The newline in a case
        // name is shown as a backslash and n, so each printed row stays one line.
        cases.push_back ({ "name " + name.replace ("\n", "\\n"),
                           { "export", "--", name, target },
                           copyOf (sources["wav"], name),
                           0,
                           {},
                           { target } });
    }

    // Targets that may not be replaced (a full disk is AFullDiskIsAnOutputError's).
    cases.push_back ({ "a FIFO as target",
                       { "export", "in.wav", "fifo.wav" },
                       [wav] (const juce::File& f)
                       {
                           // Writing into a FIFO would wait for a reader. The export must refuse
                           // it with exit code 3, an output error, after the shared prepare has
                           // copied in.wav.
                           wav (f);
                           mkfifo (f.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0644);
                       },
                       3,
                       "FIFO" });
    cases.push_back ({ "a folder as target",
                       { "export", "in.wav", "dir.wav" },
                       [wav] (const juce::File& f)
                       {
                           wav (f);
                           f.getChildFile ("dir.wav").createDirectory();
                       },
                       3,
                       "folder" });
    // /dev/null as the target must be refused as a device, though writing into it would succeed.
    cases.push_back ({ "a device as target", { "export", "in.wav", "/dev/null" }, wav, 3, "device" });
    // The read-only file holds the kept text with mode 0444. Its export must fail with exit code 3
    // and name it read-only.
    cases.push_back ({ "a read-only target",
                       { "export", "in.wav", "ro.wav" },
                       [wav] (const juce::File& f)
                       {
                           wav (f);
                           f.getChildFile ("ro.wav").replaceWithText (keptText);
                           chmod (f.getChildFile ("ro.wav").getFullPathName().toRawUTF8(), 0444);
                       },
                       3,
                       "read-only" });
    // A missing folder in the target path is an output error, exit code 3.
    cases.push_back ({ "a target in a missing folder", { "export", "in.wav", "nowhere/out.wav" }, wav, 3, "does not exist" });
    // An empty target is a usage error, exit code 1. It reaches the tool as an empty argument
    // because clitest::runCli passes the list as it stands.
    cases.push_back ({ "an empty target name", { "export", "in.wav", "" }, wav, 1, "empty" });

    // Parameter files of any size are read (with a warning); what is not a file is refused.
    cases.push_back ({ ".mem of 196 bytes",
                       { "analyze", "in.wav", "--params", "p.mem" },
                       [wav] (const juce::File& f)
                       {
                           // A parameter file of exactly 196 bytes gives no warning: the mention
                           // is empty, so stderr must be empty.
                           wav (f);
                           auto b = randomBytes (196, 5);
                           f.getChildFile ("p.mem").replaceWithData (b.getData(), b.getSize());
                       },
                       0,
                       {} });
    // Empty, 10-byte and 1 MB parameter files still succeed, each with one warning naming its size
    // or the ignored tail.
    cases.push_back ({ ".mem of 0 bytes",
                       { "analyze", "in.wav", "--params", "p.mem" },
                       [wav] (const juce::File& f)
                       {
                           wav (f);
                           fileWith ("p.mem", {}) (f);
                       },
                       0,
                       "is 0 bytes, not the 196" });
    cases.push_back ({ ".mem of 10 bytes", { "params", "p.mem" }, fileWith ("p.mem", randomBytes (10, 5)), 0, "is 10 bytes" });
    cases.push_back ({ ".mem of 1 MB random",
                       { "analyze", "in.wav", "--params", "p.mem" },
                       [wav] (const juce::File& f)
                       {
                           wav (f);
                           auto b = randomBytes (1 << 20, 5);
                           f.getChildFile ("p.mem").replaceWithData (b.getData(), b.getSize());
                       },
                       0,
                       "bytes after the first 196 are ignored" });
    // The input WAV itself, given as the parameter file, earns a size warning, and the export
    // still writes new.wav.
    cases.push_back (
        { "a WAV file as .mem", { "export", "in.wav", "new.wav", "--params", "in.wav" }, wav, 0, "not the 196", { "new.wav" } });
    // A folder, a FIFO or a missing path as the parameter file is refused with exit code 2,
    // leaving the folder unchanged.
    cases.push_back ({ "a folder as .mem",
                       { "export", "in.wav", "out.wav", "--params", "p.mem" },
                       [wav] (const juce::File& f)
                       {
                           wav (f);
                           f.getChildFile ("p.mem").createDirectory();
                       },
                       2,
                       "folder" });
    cases.push_back ({ "a FIFO as .mem",
                       { "export", "in.wav", "out.wav", "--params", "p.mem" },
                       [wav] (const juce::File& f)
                       {
                           wav (f);
                           mkfifo (f.getChildFile ("p.mem").getFullPathName().toRawUTF8(), 0644);
                       },
                       2,
                       "not a regular file" });
    // The params command gets the same refusal for a FIFO.
    cases.push_back ({ "a FIFO to params",
                       { "params", "p.mem" },
                       [] (const juce::File& f) { mkfifo (f.getChildFile ("p.mem").getFullPathName().toRawUTF8(), 0644); },
                       2,
                       "not a regular file" });
    cases.push_back ({ "a missing .mem", { "analyze", "in.wav", "--params", "p.mem" }, wav, 2, "does not exist" });

    return cases;
}

/** Every case ends in time with its exit code and one line on stderr; a
    failing run leaves the folder and the target as they were, a successful
    one adds only its output, which holds finite audio. Each case's row is
    printed, for the record. */
TEST (CommandLineProbe, HostileInputsEndWithTheirExitCodeAndOneLine)
{
    // Made once and shared; each case copies or cuts from these files.
    const ProbeSources sources;

    // A missing or empty source means ffmpeg or a writer failed, so the test stops before cases
    // that would fail for that reason.
    for (auto* extension : { "wav", "aiff", "flac", "mp3", "ogg", "opus" })
        ASSERT_TRUE (sources[extension].getSize() > 0) << extension;

    // Numbers the case folders "0", "1" and so on.
    int index = 0;

    for (const auto& c : probeCases (sources))
    {
        SCOPED_TRACE (c.name);
        const auto folder = freshFolder ("cli-probe", juce::String (index++));
        // Every case folder starts with out.wav holding the kept text, the target that many cases
        // name.
        ASSERT_TRUE (folder.getChildFile (keptTarget).replaceWithText (keptText));

        // Cases without a prepare, the device and missing-file ones, leave only out.wav.
        if (c.prepare)
            c.prepare (folder);

        // Snapshot taken after prepare, so a failing run must leave exactly the prepared entries.
        const auto before = folderEntries (folder);
        const auto run = runCli (folder, c.arguments);
        // Only the first stderr line is matched and printed; a second line fails separately below.
        const auto line = run.err.upToFirstOccurrenceOf ("\n", false, false);
        // Printed as probe | name | exit code | first line, one row per case.
        std::cout << "probe | " << c.name << " | " << run.exitCode << " | " << line << "\n";

        // ASSERT, because a run killed on timeout says nothing about the rest, so the test stops
        // here.
        ASSERT_NE (run.exitCode, hung) << "no end within the timeout";
        EXPECT_EQ (run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE (c.mention.isEmpty() || line.containsIgnoreCase (c.mention)) << run.err;
        // Empty or one line: after the end is trimmed, no newline may remain.
        EXPECT_TRUE (run.err.isEmpty() || run.err.trimEnd().indexOfChar ('\n') < 0) << "more than one line: " << run.err;
        // spawnCli keeps JUCE's assertion lines on, so a failed assertion inside the tool shows
        // here.
        EXPECT_FALSE (run.err.contains ("Assertion")) << run.err;

        // A failing run must give exactly one "Error: " line ending in a newline and nothing on
        // stdout, and must leave the folder and the kept text untouched.
        if (c.exitCode != 0)
        {
            EXPECT_TRUE (isOneErrorLine (run.err)) << run.err;
            EXPECT_TRUE (run.out.isEmpty()) << run.out;
            EXPECT_EQ (folderEntries (folder), before);
            EXPECT_EQ (folder.getChildFile (keptTarget).loadFileAsString(), keptText);
            continue;
        }

        // A successful run is silent or gives one "Warning: " line, and gives it exactly when the
        // case names a mention.
        EXPECT_TRUE (run.err.isEmpty() || run.err.startsWith ("Warning: ")) << run.err;
        EXPECT_EQ (c.mention.isEmpty(), run.err.isEmpty()) << run.err;

        // The folder may gain only the case's created files.
        auto expected = before;

        for (auto& name : c.created)
            expected.insert (name);

        EXPECT_EQ (folderEntries (folder), expected);

        // For analyze and params, the kept out.wav must be unchanged. For an export, the target is
        // created[0] or, with no created files, out.wav itself, replaced by the export.
        const bool exported = c.arguments[0] == "export";
        const auto target = folder.getChildFile (c.created.isEmpty() ? juce::String (keptTarget) : c.created[0]);

        if (! exported)
        {
            EXPECT_EQ (target.loadFileAsString(), keptText);
            continue;
        }

        // The written file must be readable and non-empty, with every sample of every channel
        // finite and within ±1, as for the NaN and 1e30 inputs.
        const auto written = readAudioFile (target);
        ASSERT_TRUE (written.ok) << target.getFullPathName();
        EXPECT_GT (written.length, 0);

        for (int channel = 0; channel < written.numChannels; ++channel)
            for (int i = 0; i < written.samples.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (written.samples.getSample (channel, i)) &&
                             std::abs (written.samples.getSample (channel, i)) <= 1.0f);
    }
}

/** A run killed outright leaves the target as it was; the next export into
    that folder completes and removes the killed run's part file. */
TEST (CommandLineProbe, AnExportAfterOneKilledOutrightCompletes)
{
    // Exports a minute of stereo noise to 192000 Hz, so the run is still writing when it is
    // killed.
    const auto folder = freshFolder ("cli-probe", "killed");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("long.wav"), makeNoise (2, 60 * 44100, 0.3f), 44100.0, 16));
    ASSERT_TRUE (folder.getChildFile ("out.wav").replaceWithText (keptText));
    const auto logs = freshFolder ("cli-probe", "killed-logs");

    const auto pid =
        spawnCli (folder, args ("export long.wav out.wav --rate 192000"), logs.getChildFile ("out"), logs.getChildFile ("err"));
    ASSERT_GT (pid, 0);

    bool writing = false;

    // Writing counts as begun once the folder holds a third entry beside long.wav and out.wav: the
    // run's part file.
    for (int i = 0; i < 10000 && ! writing; ++i)
    {
        writing = folderEntries (folder).size() > 2;
        juce::Thread::sleep (1);
    }

    ASSERT_TRUE (writing);
    // SIGKILL cannot be caught, so the program gets no chance to clean up, and waitForExit reports
    // 128 + 9.
    ASSERT_EQ (kill (pid, SIGKILL), 0);
    EXPECT_EQ (waitForExit (pid), 128 + SIGKILL);
    // The killed run must not have touched the target.
    EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), keptText);

    // The second run has no --rate, so its output has the input's 60 * 44100 = 2646000 frames.
    const auto second = runCli (folder, args ("export long.wav out.wav"));
    ASSERT_EQ (second.exitCode, 0) << second.err;
    EXPECT_TRUE (second.err.isEmpty()) << second.err;
    EXPECT_EQ (readAudioFile (folder.getChildFile ("out.wav")).length, 60 * 44100);
    // Only the input and the target remain: the second run also removed the killed run's part
    // file.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String>{ "long.wav", "out.wav" }))
        << "the killed run's part file is removed";
}

/** Two runs exporting to one target at once both succeed, and the target is
    one whole export, byte for byte what a run alone writes. */
TEST (CommandLineProbe, TwoExportsToOneTargetAtOnce)
{
    const auto folder = freshFolder ("cli-probe", "one-target");
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), makeNoise (2, 10 * 44100, 0.3f), 44100.0, 16));

    // One argument list for all three runs, so the outputs can be compared byte for byte.
    const auto line = args ("export in.wav out.wav --rate 96000");
    // A run alone comes first, and its output is moved aside as alone.wav for the comparison.
    ASSERT_EQ (runCli (folder, line).exitCode, 0);
    ASSERT_TRUE (folder.getChildFile ("out.wav").moveFileTo (folder.getChildFile ("alone.wav")));

    const auto logs = freshFolder ("cli-probe", "one-target-logs");
    // Both runs start before either is waited on, so they write to out.wav at the same time.
    const auto first = spawnCli (folder, line, logs.getChildFile ("1.out"), logs.getChildFile ("1.err"));
    const auto second = spawnCli (folder, line, logs.getChildFile ("2.out"), logs.getChildFile ("2.err"));

    EXPECT_EQ (waitForExit (first), 0) << logs.getChildFile ("1.err").loadFileAsString();
    EXPECT_EQ (waitForExit (second), 0) << logs.getChildFile ("2.err").loadFileAsString();

    juce::MemoryBlock written, alone;
    ASSERT_TRUE (folder.getChildFile ("out.wav").loadFileAsData (written) &&
                 folder.getChildFile ("alone.wav").loadFileAsData (alone));
    // out.wav must be one whole export, equal to alone.wav and not a mix of the two runs.
    EXPECT_TRUE (written == alone);
    // No part file of either run remains.
    EXPECT_EQ (folderEntries (folder), (std::set<juce::String>{ "in.wav", "out.wav", "alone.wav" }));
}

} // namespace
} // namespace vellicor
