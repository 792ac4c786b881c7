// SPDX-License-Identifier: GPL-3.0-or-later
#include "offline/TargetExport.h"

#include "BenchmarkParameters.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace vellicor;

namespace
{
/** A minute of music-like 44.1 kHz stereo audio as a 16-bit WAV in a folder of its own. */
juce::File programmeFile()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vellicor-target-export-bench");
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }();

    const auto file = folder.getChildFile ("programme.wav");

    if (file.existsAsFile())
        return file;

    constexpr double rate = 44100.0;
    constexpr int numSamples = 44100 * 60;
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (float) (0.2 * std::sin (0.05 * i * (c + 1)) * (0.6 + 0.4 * std::sin (i * 3.0e-5))
                                             + 0.1 * (random.nextDouble() - 0.5)));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}

/** One export of the minute as the export overlay runs it: without a target,
    or to -14 LUFS (the master volume's search first). Wall-clock time of the
    whole run, the worker threads included. */
void overlayExport (benchmark::State& state, bool withTarget)
{
    const auto source = programmeFile();
    ExportRequest request;
    request.sourceFile = source;
    request.targetFile = source.getSiblingFile ("exported.wav");
    request.bitDepth = 24;
    request.parameters = bench::everyStageOn();

    ExportRun run;
    TargetExport exporter (run);

    for (auto _ : state)
    {
        if (! exporter.start (request, withTarget ? std::optional<double> (-14.0) : std::nullopt))
            state.SkipWithError ("the export did not start");

        while (exporter.update() == TargetExport::Phase::searching || exporter.getPhase() == TargetExport::Phase::exporting)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        if (exporter.getPhase() != TargetExport::Phase::complete)
            state.SkipWithError (exporter.getMessage().toRawUTF8());
    }

    state.counters["sourceSeconds"] = 60.0;
}

BENCHMARK_CAPTURE (overlayExport, plain, false)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (overlayExport, target_minus14, true)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
