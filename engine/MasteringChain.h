// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BandSplitter.h"
#include "LoudnessMeter.h"
#include "MultibandCompressor.h"
#include "ToneFilters.h"
#include "TruePeakLimiter.h"
#include "params/ParameterSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vellicor
{

/** Who runs a chain. The owner decides when the loudness meter is prepared
    and whether it is fed. */
enum class ChainOwner
{
    playback, // audio device callback, device rate, meter fed
    analysis, // analyzer worker, file rate, blocks of 1024, meter fed
    exporter, // export worker, file rate, blocks of 1024, meter never fed
    plugin    // a plugin host's audio thread, meter fed; the output always
              // carries the limiter's look-ahead delay, whatever the mode
};

/** One complete set of engine modules in their fixed processing order:
    split, upward compression, band gains, sum, highpass and EQ, sub-bass,
    width, limiter. Playback, analysis and export each own one. */
class MasteringChain
{
public:
    explicit MasteringChain (ChainOwner ownerToUse = ChainOwner::playback);

    /** Configures every module from the parameter set and clears all filter
        and follower state. Must never overlap process(). Allocates. */
    void prepare (double sampleRate, int maxBlockSize, const ParameterSet& parameters);

    /** Runs the chain over one block in place. The block starts at sample 0,
        has one or two channels and at most the prepared maximum length.
        Playback and analysis chains then feed the loudness meter, also in
        bypass, so that it measures the unprocessed signal there.

        First, also in bypass, the block is made safe to process: a NaN or
        infinite sample becomes 0 and a sample beyond +-largestInputSample is
        clipped to it. One such sample in a float file would otherwise stay in
        every recursive filter's state and make everything after it NaN. */
    void process (const juce::AudioSourceChannelInfo& block);

    /** +96 dBFS: far above anything a file holds for real, and low enough that
        the largest gains of the chain keep every filter state finite. */
    static constexpr float largestInputSample = 65536.0f;

    /** No block leaves the stages before the limiter louder than this (+180
        dBFS) unless a recursive filter has run away: given new coefficients
        every few samples (a host automating fast in tiny blocks), a filter
        can grow without bound however stable each of its settings is. Such a
        block is silenced, every stage with past samples in it starts again
        from silence, and the limiter does too before its next block, so that
        neither the runaway nor the limiter's reaction to it reach the output. */
    static constexpr float runawayLevel = 1.0e9f;

    /** Silences non-finite samples and clips the rest to +-largestInputSample,
        in place; finite samples within that range are left as they are. */
    static void limitToFinite (float* samples, int numSamples) noexcept;

    /** process() in its two halves, for an owner that looks at the block in
        between (the playback owner measures its level meters there): first
        the modules, skipped in bypass (the input is made finite also then),
        then the loudness meter. */
    void processModules (const juce::AudioSourceChannelInfo& block);
    void processLoudnessMeter (const juce::AudioSourceChannelInfo& block);

    /** processModules() in two parts, for an offline owner that runs the
        limiter on a thread of its own: everything up to the limiter (the
        input is made finite also in bypass), then the limiter. Called in this
        order on every block, they give exactly what processModules() gives,
        as long as Bypass is not switched in between (offline runs never do). */
    void processModulesBeforeLimiter (const juce::AudioSourceChannelInfo& block);
    void processLimiter (const juce::AudioSourceChannelInfo& block);

    /** Band gain as a live setter: 10^(dB/20) in single precision, 0 at -100 dB or below. */
    void setBandGain (int index, double gainDb) noexcept;
    double getBandGain (int index) const noexcept { return bandGains[(size_t) index].load (std::memory_order_relaxed); }

    /** False while the active memory is Bypass: the block leaves the chain
        unchanged (the loudness meter still measures it). */
    void setProcessingEnabled (bool shouldProcess) noexcept { processingEnabled.store (shouldProcess, std::memory_order_relaxed); }
    bool isProcessingEnabled() const noexcept { return processingEnabled.load (std::memory_order_relaxed); }

    /** 0 Off skips the compressor; 1 Low, 2 Med, 3 High run it. */
    void setCompressorMode (int mode) noexcept { compressorMode.store (mode, std::memory_order_relaxed); }
    int getCompressorMode() const noexcept { return compressorMode.load (std::memory_order_relaxed); }

    /** The delay of the chain's output at the prepared rate: the limiter's
        look-ahead while its hard stage runs (for a plugin chain, always). */
    int getLatencySamples() const noexcept { return limiter.getLatencySamples(); }

    ChainOwner getOwner() const noexcept { return owner; }
    double getSampleRate() const noexcept { return currentSampleRate; }
    int getMaxBlockSize() const noexcept { return currentMaxBlockSize; }

    BandSplitter bandSplitter;
    MultibandCompressor compressor;
    std::array<std::atomic<double>, BandSplitter::numBands> bandGains;
    ToneFilters toneFilters;
    TruePeakLimiter limiter;
    LoudnessMeter loudnessMeter;

private:
    void makeFinite (const juce::AudioSourceChannelInfo& block) noexcept;
    void runModulesBeforeLimiter (const juce::AudioSourceChannelInfo& block);
    void runLimiter (const juce::AudioSourceChannelInfo& block);

    /** True if a sample of the block is non-finite or beyond runawayLevel. */
    static bool hasRunaway (const juce::AudioSourceChannelInfo& block) noexcept;

    const ChainOwner owner;
    std::atomic<bool> processingEnabled { true };
    std::atomic<bool> limiterRestartRequested{ false }; // set where the runaway is found, taken by the limiter's thread
    std::atomic<int> compressorMode { 0 };
    double currentSampleRate = 44100.0;
    int currentMaxBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasteringChain)
};

} // namespace vellicor
