// SPDX-License-Identifier: GPL-3.0-or-later
// MP3, Ogg Vorbis and Opus exports of a hot master through the whole chain:
// ffmpeg decodes each to the export's length at lag 0, close to the chain's
// output, with its true peak under the hard limit; the program's own readers
// agree with ffmpeg. The encoder check: what overshoots without it stays
// under with it, by the trim it reports. Requests the formats cannot take are
// refused before anything is written.

#include "formats/Mp3TestSupport.h"
#include "formats/SourceFile.h"
#include "offline/ExportRun.h"
#include "offline/StreamResampler.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{
using namespace test;

// The limiter setting for every export here, and the bar that ffmpeg's true peak readings are held
// to; those readings get 0.1 dB of slack above it.
constexpr double hardLimitDb = -1.0;

/** A loud master: +12 dB into the hard limiter at -1 dBTP. */
ParameterSet hotMaster()
{
    // All other parameters keep their ParameterSet defaults, so +12 dB of master volume drives the
    // hard limiter.
    ParameterSet p;
    p.masterVolumeDb = 12.0;
    p.limiterMode = limiterHard;
    p.hardLimitDb = hardLimitDb;
    return p;
}

// The state and result read back once an export run has ended, so each test can check both without
// keeping the run alive.
struct Exported
{
    OfflineJob::State state = OfflineJob::State::idle;
    ExportResult result;
};

// Starts the run and waits for it with 120000 passed as the timeout. If the wait fails, the
// failure is only recorded and whatever state the run holds is still returned, so callers must
// check for complete themselves.
Exported exportWith (const ExportRequest& request)
{
    ExportRun run;
    run.start (request);
    EXPECT_TRUE (run.waitUntilFinished (120000));
    return { run.getState(), run.getResult() };
}

// Reads through the program's own SourceFile reader, and is also used on the MP3, Ogg and Opus
// outputs. If the file can't be opened it returns an empty Decoded, so the frame-count assertions
// that follow fail instead of reading through a null reader.
Decoded decodedWav (const juce::File& wav)
{
    juce::String error;
    auto reader = SourceFile::open (wav, error);
    EXPECT_NE (reader, nullptr) << error;
    return reader != nullptr ? readAll (*reader) : Decoded{};
}

/** ffmpeg's 8x true peak of a file (its ebur128 filter), in dBTP. */
double ffmpegTruePeak (const juce::File& file)
{
    // Runs ffmpeg with a null output so that only its ebur128 summary is produced. The text after
    // the last "True peak:" is cut again after "Peak:", and that number is parsed. When no summary
    // is found, the expectation logs the whole report.
    juce::ChildProcess ffmpeg;
    ffmpeg.start (juce::StringArray{ "ffmpeg", "-nostats", "-hide_banner", "-i", file.getFullPathName(), "-filter_complex",
                                     "ebur128=peak=true", "-f", "null", "-" });
    const auto report = ffmpeg.readAllProcessOutput();
    const auto summary = report.fromLastOccurrenceOf ("True peak:", false, false);
    EXPECT_TRUE (summary.isNotEmpty()) << report;
    return summary.fromFirstOccurrenceOf ("Peak:", false, false).trim().getDoubleValue();
}

/** The level of test against reference, from their energies, in dB. */
double levelBetweenDb (const Decoded& reference, const Decoded& test)
{
    // Compares total energy over every sample of each signal, whatever their lengths. For example,
    // a copy at half amplitude has a quarter of the energy and gives about -6.02 dB.
    double referenceEnergy = 0.0, testEnergy = 0.0;

    for (auto v : reference.samples)
        referenceEnergy += (double) v * v;

    for (auto v : test.samples)
        testEnergy += (double) v * v;

    return 10.0 * std::log10 (testEnergy / referenceEnergy);
}

/** The error of test against g * reference, in dB below the signal. */
double snrDb (const Decoded& reference, const Decoded& test, double gain)
{
    // Only the frames the two signals share are compared. For example, an error energy of 1% of
    // the signal energy gives 20 dB. The 1e-30 floor keeps identical signals from dividing by
    // zero.
    double signal = 0.0, error = 0.0;

    for (size_t i = 0; i < juce::jmin (reference.samples.size(), test.samples.size()); ++i)
    {
        const double r = gain * reference.samples[i];
        signal += r * r;
        error += (test.samples[i] - r) * (test.samples[i] - r);
    }

    return 10.0 * std::log10 (signal / juce::jmax (error, 1.0e-30));
}

Decoded resampled (const Decoded& audio, double fromRate, double toRate)
{
    // Equal rates skip the resampler and return the audio unchanged.
    if (fromRate == toRate)
        return audio;

    // The resampler is given the total length and a block of 1024 frames. For mono, both input
    // pointers name the one planar buffer.
    StreamResampler resampler (audio.numChannels, fromRate, toRate, audio.frames(), 1024);
    Decoded out;
    out.numChannels = audio.numChannels;
    std::vector<std::vector<float>> planar ((size_t) audio.numChannels, std::vector<float> (1024));
    const float* pointers[2] = { planar[0].data(), planar.back().data() };

    // Interleaves each block the resampler delivers into out. Returning true tells the resampler
    // to continue.
    auto sink = [&out] (const float* const* channels, int n)
    {
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < out.numChannels; ++c)
                out.samples.push_back (channels[c][i]);

        return true;
    };

    // Feeds blocks of 1024 frames, with a shorter block at the end. For example, 44100 * 3 + 311 =
    // 132611 frames is 129 full blocks and one block of 515.
    for (juce::int64 start = 0; start < audio.frames(); start += 1024)
    {
        const auto n = (int) juce::jmin ((juce::int64) 1024, audio.frames() - start);

        for (int c = 0; c < audio.numChannels; ++c)
            for (int i = 0; i < n; ++i)
                planar[(size_t) c][(size_t) i] = audio.at (start + i, c);

        resampler.process (pointers, n, sink);
    }

    // Flushes the output the resampler still holds, through the same sink.
    resampler.finish (sink);
    return out;
}

// One parameterised export. A bitrate of 0 or an empty quality leaves that setting to the format.
// expectedRate is the rate the export must report. minSnrDb is the floor on SNR against the
// chain's output. readerAgreement is the largest allowed difference per sample between our reader
// and ffmpeg.
struct LossyExportCase
{
    const char* name;
    ExportFormat format;
    double sourceRate;
    int numChannels;
    double exportRate; // 0: the format's default for the source
    int bitrateKbps;
    std::optional<double> quality;
    double expectedRate;
    double minSnrDb;
    float readerAgreement;
};

// The cases include defaults that change the rate (MP3 from 96 kHz gives 48000, Opus from 44.1 kHz
// gives 48000). Opus gets a looser bound on reader agreement.
const LossyExportCase lossyExportCases[] = {
    { "mp3_cbr320_44", ExportFormat::mp3, 44100.0, 2, 0.0, 0, {}, 44100.0, 15.0, 1.0e-4f },
    { "mp3_v2_from96", ExportFormat::mp3, 96000.0, 2, 0.0, 0, 2.0, 48000.0, 12.0, 1.0e-4f },
    { "mp3_cbr128_32_mono", ExportFormat::mp3, 44100.0, 1, 32000.0, 128, {}, 32000.0, 10.0, 1.0e-4f },
    { "ogg_q6_44", ExportFormat::ogg, 44100.0, 2, 0.0, 0, {}, 44100.0, 15.0, 1.0e-4f },
    { "ogg_qm1_96", ExportFormat::ogg, 96000.0, 1, 0.0, 0, -1.0, 96000.0, 5.0, 1.0e-4f },
    { "opus_160_from44", ExportFormat::opus, 44100.0, 2, 0.0, 0, {}, 48000.0, 12.0, 1.0e-2f },
    { "opus_64_mono", ExportFormat::opus, 48000.0, 1, 0.0, 64, {}, 48000.0, 8.0, 1.0e-2f },
};

class LossyExport : public ::testing::TestWithParam<LossyExportCase>
{
};

TEST_P (LossyExport, DecodesToTheExportsLengthAtLagZeroUnderTheHardLimit)
{
    const auto& c = GetParam();
    const auto folder = freshMp3Folder ("lossy-export");
    const auto source = folder.getChildFile ("source.wav");
    // Three seconds plus 311 frames, so the length is not a whole number of blocks. At 96000 Hz
    // this is 288311 frames.
    const auto frames = (int) c.sourceRate * 3 + 311;
    ASSERT_TRUE (writeAudioFile (source, makeMusicLikeSignal (c.numChannels, frames, c.sourceRate), c.sourceRate, 24));

    ExportRequest request;
    request.sourceFile = source;
    request.parameters = hotMaster();
    request.format = c.format;
    request.exportSampleRate = c.exportRate;
    request.bitrateKbps = c.bitrateKbps;
    request.quality = c.quality;
    request.targetFile = folder.getChildFile (juce::String ("out") + ExportRun::getExtension (c.format));
    const auto lossy = exportWith (request);
    // A failed export stops this case here, and the run's message is printed.
    ASSERT_EQ (lossy.state, OfflineJob::State::complete) << lossy.result.message;

    // The chain's output before the encoder, brought to the export's rate
    // as the export does it.
    auto wavRequest = request;
    // The reference is the same chain written as 32-bit WAV at the source rate, with bitrate and
    // quality cleared because WAV refuses them. It is then brought to the lossy file's rate by
    // resampled().
    wavRequest.format = ExportFormat::wav;
    wavRequest.bitDepth = 32;
    wavRequest.bitrateKbps = 0;
    wavRequest.quality.reset();
    wavRequest.exportSampleRate = c.sourceRate;
    wavRequest.targetFile = folder.getChildFile ("reference.wav");
    ASSERT_EQ (exportWith (wavRequest).state, OfflineJob::State::complete);
    const auto reference = resampled (decodedWav (wavRequest.targetFile), c.sourceRate, c.expectedRate);

    // The frame count the resampler gives at the export's rate; the lossy file must decode to
    // exactly this.
    const auto expectedFrames = StreamResampler::outputLengthFor (frames, c.sourceRate, c.expectedRate);
    EXPECT_EQ (lossy.result.exportSampleRate, c.expectedRate);
    EXPECT_EQ (lossy.result.framesWritten, expectedFrames);
    EXPECT_TRUE (lossy.result.encoderChecked);

    const auto ffmpeg = decodeWithFfmpeg (request.targetFile, c.numChannels);
    ASSERT_EQ (ffmpeg.frames(), expectedFrames);
    // A lag of 0 means the decoded file starts on the reference's first frame, with no leading or
    // trailing padding left in.
    EXPECT_EQ (lagBetween (reference, ffmpeg), 0);
    // The encoder check lowers the output by encoderTrimDb, so the reference is lowered to match.
    // For example, a 0.5 dB trim gives a gain of about 0.944.
    const auto trimGain = std::pow (10.0, -lossy.result.encoderTrimDb / 20.0);
    EXPECT_GE (snrDb (reference, ffmpeg, trimGain), c.minSnrDb);

    const auto truePeak = ffmpegTruePeak (request.targetFile);
    EXPECT_LE (truePeak, hardLimitDb + 0.1);
    // The export's own true-peak figure must land within 0.2 dB of ffmpeg's.
    EXPECT_NEAR (lossy.result.truePeakDb, truePeak, 0.2);

    const auto ours = decodedWav (request.targetFile);
    ASSERT_EQ (ours.frames(), expectedFrames);
    // Only the first expectedFrames frames are compared between our reader's decode and ffmpeg's.
    EXPECT_LT (maxDifference (ours, ffmpeg, expectedFrames), c.readerAgreement);

    std::cout << c.name << ": encoded true peak " << truePeak << " dBTP after " << lossy.result.encoderTrimDb << " dB trim, "
              << lossy.result.encodings << " encodings\n";
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P (Formats, LossyExport, ::testing::ValuesIn (lossyExportCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (LossyExportCheck, WhatOvershootsWithoutTheCheckStaysUnderWithItByTheTrimItReports)
{
    const auto folder = freshMp3Folder ("encoder-check");
    const auto source = folder.getChildFile ("source.wav");
    // Four seconds of stereo at 44100 Hz and 24 bits, which both formats take at their default
    // rate.
    ASSERT_TRUE (writeAudioFile (source, makeMusicLikeSignal (2, 44100 * 4, 44100.0), 44100.0, 24));

    for (const auto& [format, bitrate] : { std::pair{ ExportFormat::mp3, 128 }, std::pair{ ExportFormat::opus, 64 } })
    {
        SCOPED_TRACE (ExportRun::getFormatName (format));
        ExportRequest request;
        request.sourceFile = source;
        request.parameters = hotMaster();
        request.format = format;
        request.bitrateKbps = bitrate;
        // With the check off there must be exactly one encoding and a peak above the limit plus
        // slack; this proves the fixture actually exercises the check.
        request.encoderCheck = false;
        request.targetFile = folder.getChildFile ("unchecked" + ExportRun::getExtension (format));
        const auto unchecked = exportWith (request);
        ASSERT_EQ (unchecked.state, OfflineJob::State::complete) << unchecked.result.message;
        EXPECT_FALSE (unchecked.result.encoderChecked);
        EXPECT_EQ (unchecked.result.encodings, 1);
        EXPECT_GT (ffmpegTruePeak (request.targetFile), hardLimitDb + 0.1) << "the fixture no longer overshoots";
        EXPECT_NEAR (unchecked.result.truePeakDb, ffmpegTruePeak (request.targetFile), 0.2);

        // The same request with the check on, written to a new name so that the unchecked file is
        // kept for the level comparison.
        request.encoderCheck = true;
        request.targetFile = folder.getChildFile ("checked" + ExportRun::getExtension (format));
        const auto checked = exportWith (request);
        ASSERT_EQ (checked.state, OfflineJob::State::complete) << checked.result.message;
        EXPECT_TRUE (checked.result.encoderChecked);
        // Two or more encodings: the check encoded again after trimming.
        EXPECT_GE (checked.result.encodings, 2);
        EXPECT_GT (checked.result.encoderTrimDb, 0.0);
        // The reported peak gets no slack; only ffmpeg's reading gets 0.1 dB.
        EXPECT_LE (checked.result.truePeakDb, hardLimitDb);
        EXPECT_LE (ffmpegTruePeak (request.targetFile), hardLimitDb + 0.1);

        // The checked file is the unchecked one, lower by the trim reported.
        const auto numChannels = 2;
        const auto before = decodeWithFfmpeg (folder.getChildFile ("unchecked" + ExportRun::getExtension (format)), numChannels);
        const auto after = decodeWithFfmpeg (request.targetFile, numChannels);
        // Both files are decoded by ffmpeg. Their energy ratio must match the negative trim to
        // within 0.04 dB.
        EXPECT_NEAR (levelBetweenDb (before, after), -checked.result.encoderTrimDb, 0.04);
        std::cout << ExportRun::getFormatName (format) << " " << bitrate << " kbit/s: trim " << checked.result.encoderTrimDb
                  << " dB, " << checked.result.encodings << " encodings, true peak " << checked.result.truePeakDb
                  << " dBTP\n";
    }
}

TEST (LossyExportCheck, RequestsTheFormatsCannotTakeAreRefusedWithNothingWritten)
{
    const auto folder = freshMp3Folder ("lossy-refusals");
    const auto source = folder.getChildFile ("source.wav");
    // One second of 16-bit stereo; a refusal never reads it.
    ASSERT_TRUE (writeAudioFile (source, makeMusicLikeSignal (2, 44100, 44100.0), 44100.0, 16));

    // One request that must be refused. mention is text the refusal message must contain.
    struct Refusal
    {
        const char* name;
        ExportFormat format;
        double rate;
        int bitrateKbps;
        std::optional<double> quality;
        const char* mention;
    };

    const Refusal refusals[] = {
        { "MP3 at 96 kHz", ExportFormat::mp3, 96000.0, 0, {}, "32000, 44100 or 48000 Hz" },
        { "MP3 at 100 kbit/s", ExportFormat::mp3, 0.0, 100, {}, "128, 160, 192, 224, 256 or 320" },
        { "MP3 at V10", ExportFormat::mp3, 0.0, 0, 10.0, "V0 to V9" },
        { "MP3 with bitrate and quality", ExportFormat::mp3, 0.0, 320, 2.0, "not both" },
        { "Opus at 44.1 kHz", ExportFormat::opus, 44100.0, 0, {}, "always 48000 Hz" },
        { "Opus at 300 kbit/s", ExportFormat::opus, 0.0, 300, {}, "64 to 256" },
        { "Opus with a quality", ExportFormat::opus, 0.0, 0, 5.0, "not a quality" },
        { "Ogg Vorbis with a bitrate", ExportFormat::ogg, 0.0, 128, {}, "not a bitrate" },
        { "Ogg Vorbis at quality 11", ExportFormat::ogg, 0.0, 0, 11.0, "-1 to 10" },
        { "Ogg Vorbis at 22.05 kHz", ExportFormat::ogg, 22050.0, 0, {}, "Unsupported export sample rate" },
        { "WAV with a bitrate", ExportFormat::wav, 0.0, 320, {}, "no bitrate or quality" },
    };

    // Each request uses default parameters, because only the format settings are under test.
    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.name);
        ExportRequest request;
        request.sourceFile = source;
        request.targetFile = folder.getChildFile ("out" + ExportRun::getExtension (r.format));
        request.format = r.format;
        request.exportSampleRate = r.rate;
        request.bitrateKbps = r.bitrateKbps;
        request.quality = r.quality;

        ExportRun run;
        // start itself returns false and the run is left failed, without the work ever starting.
        EXPECT_FALSE (run.start (request));
        EXPECT_EQ (run.getState(), OfflineJob::State::failed);
        EXPECT_TRUE (run.getResult().message.contains (r.mention)) << run.getResult().message;
        // The folder still holds only the source, so the refusal wrote no output.
        EXPECT_EQ (folderEntries (folder), (std::set<juce::String>{ "source.wav" }));
    }
}
} // namespace
} // namespace vellicor
