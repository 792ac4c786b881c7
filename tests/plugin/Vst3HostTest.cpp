// SPDX-License-Identifier: GPL-3.0-or-later
// The VST3 bundle in JUCE's own VST3 hosting: loaded from the built bundle,
// prepared at 44.1 and 96 kHz, run with fixed and changing block lengths,
// automated from a second thread, and compared with the chain.

#include "AllocationCounter.h"
#include "PluginTestSupport.h"
#include "engine/MasteringChain.h"
#include "params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <link.h>
#include <thread>

namespace vellicor
{
namespace
{
/** Watches the allocations of the plugin's module, which holds the plugin
    and its own copy of JUCE's VST3 wrapper (JUCE's host side allocates as it
    pleases). */
void watchPluginCode()
{
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void*)
    {
        if (juce::String (info->dlpi_name).endsWith ("/Vellicor.so"))
        {
            std::uintptr_t begin = UINTPTR_MAX, end = 0;

            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& segment = info->dlpi_phdr[i];

                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
                {
                    begin = std::min (begin, (std::uintptr_t) (info->dlpi_addr + segment.p_vaddr));
                    end = std::max (end, (std::uintptr_t) (info->dlpi_addr + segment.p_vaddr + segment.p_memsz));
                }
            }

            test::AllocationCounter::watchCallers (begin, end);
            return 1;
        }

        return 0;
    }, nullptr);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int maxBlockLength, juce::String& error)
{
    // The bundle: Vellicor.vst3/Contents/x86_64-linux/Vellicor.so.
    const auto bundle = juce::File (VELLICOR_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "no plugin in " + bundle.getFullPathName();
        return {};
    }

    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, maxBlockLength, error);
    watchPluginCode();
    return instance;
}

/** The plugin's state as JUCE's VST3 hosting keeps it: the component's
    state (the plugin's own bytes) in an XML envelope. */
juce::MemoryBlock hostStateFor (const ParameterSet& parameters)
{
    const auto bytes = ParameterFile::encode (parameters);
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

juce::MemoryBlock pluginBytesOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    juce::MemoryBlock bytes;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());

    return bytes;
}

void setParameters (juce::AudioPluginInstance& plugin, const ParameterSet& parameters)
{
    const auto state = hostStateFor (parameters);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}

/** JUCE's VST3 wrapper on Linux runs its own message thread in the plugin
    unless the host's run loop is attached (which JUCE's host does only for an
    open editor). A latency change therefore reaches the host's
    restartComponent from that thread, and JUCE's host asserts there while,
    as its comment says, it copes. That one assertion is counted here; every
    other log line goes to the output as before. */
class HostLog : public juce::Logger
{
public:
    HostLog() { juce::Logger::setCurrentLogger (this); }
    ~HostLog() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        if (message.contains ("juce_VST3PluginFormat.cpp") && message.contains ("Assertion") && message.endsWith (":3635"))
            ++restartsFromPluginThread;
        else
            std::cerr << message << std::endl;
    }

    std::atomic<int> restartsFromPluginThread { 0 };
};

/** Prepares the plugin and lets the host's message loop take the latency the
    plugin announces (asynchronously when it changed). */
void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int maxBlockLength, int expectedLatency)
{
    plugin.prepareToPlay (sampleRate, maxBlockLength);

    for (int i = 0; i < 200 && plugin.getLatencySamples() != expectedLatency; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** Runs `input` through the plugin in blocks of the given lengths, taken in
    turn; returns the output and how many allocations the plugin made in
    its processing. */
struct Processed
{
    juce::AudioBuffer<float> output;
    std::size_t allocations = 0;
    std::size_t calls = 0;
    bool allFinite = true;

    /** JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping (a
        std::vector) in every process call; nothing else in the plugin's
        module may allocate while it processes. */
    bool allocatesOnlyInJucesWrapper() const noexcept { return allocations == calls; }
};

Processed process (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, const std::vector<int>& blockLengths,
                   int maxBlockLength)
{
    Processed result;
    const int numChannels = input.getNumChannels();
    result.output.setSize (numChannels, input.getNumSamples());
    juce::AudioBuffer<float> block (juce::jmax (numChannels, plugin.getTotalNumOutputChannels()), maxBlockLength);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    size_t next = 0;

    for (int done = 0; done < input.getNumSamples();)
    {
        const int length = juce::jmin (input.getNumSamples() - done, blockLengths[next++ % blockLengths.size()]);
        block.setSize (block.getNumChannels(), length, false, false, true);

        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, input, c, done, length);

        const auto before = test::AllocationCounter::watchedAllocationsOnThisThread();
        plugin.processBlock (block, midi);
        result.allocations += test::AllocationCounter::watchedAllocationsOnThisThread() - before;
        ++result.calls;

        for (int c = 0; c < numChannels; ++c)
        {
            result.output.copyFrom (c, done, block, c, 0, length);

            for (int i = 0; i < length; ++i)
                result.allFinite = result.allFinite && std::isfinite (block.getSample (c, i));
        }

        done += length;
    }

    return result;
}

/** The chain itself, as a plugin owns it, over the same input in blocks of 1024. */
juce::AudioBuffer<float> processWithChain (const juce::AudioBuffer<float>& input, const ParameterSet& parameters, double sampleRate)
{
    MasteringChain chain (ChainOwner::plugin);
    chain.prepare (sampleRate, 1024, parameters);
    chain.setCompressorMode (parameters.compressorMode);

    auto output = input;

    for (int start = 0; start < output.getNumSamples(); start += 1024)
    {
        const int length = juce::jmin (1024, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getNumChannels(), length);

        for (int c = 0; c < output.getNumChannels(); ++c)
            block.copyFrom (c, 0, output, c, start, length);

        chain.process (juce::AudioSourceChannelInfo (&block, 0, length));

        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, length);
    }

    return output;
}

int lookaheadAt (double sampleRate)
{
    TruePeakLimiter limiter;
    limiter.prepare (0.0, limiterOff, 8.0, -4.0, -1.0, sampleRate, 64);
    return limiter.getLookaheadSamples();
}

//==============================================================================
struct HostCase
{
    double sampleRate;
    const char* blocks;
    std::vector<int> blockLengths;
    int numChannels;
};

std::vector<HostCase> hostCases()
{
    std::vector<HostCase> cases;

    for (double rate : { 44100.0, 96000.0 })
    {
        cases.push_back ({ rate, "1", { 1 }, 2 });
        cases.push_back ({ rate, "17", { 17 }, 2 });
        cases.push_back ({ rate, "512", { 512 }, 2 });
        cases.push_back ({ rate, "4096", { 4096 }, 2 });
        cases.push_back ({ rate, "changing", { 1, 17, 4096, 333, 64, 2, 1024, 4095 }, 2 });
    }

    cases.push_back ({ 48000.0, "mono512", { 512 }, 1 });
    cases.push_back ({ 48000.0, "monoChanging", { 7, 1000, 1 }, 1 });
    return cases;
}

class Vst3Host : public ::testing::TestWithParam<HostCase>
{
protected:
    HostLog log;
};

TEST_P (Vst3Host, MatchesTheChainAndStaysFiniteAndAllocationFreeUnderAutomation)
{
    const auto& hostCase = GetParam();
    const auto rate = hostCase.sampleRate;
    constexpr int maxBlock = 4096;

    juce::String error;
    auto plugin = loadPlugin (rate, maxBlock, error);
    ASSERT_NE (plugin, nullptr) << error;

    if (hostCase.numChannels == 1)
    {
        const auto mono = juce::AudioChannelSet::mono();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mono);
        layout.outputBuses.add (mono);
        ASSERT_TRUE (plugin->setBusesLayout (layout));
    }

    // 1. With a set of parameters given as a state, the output equals the
    //    chain's, which a plugin always delays by the limiter's look-ahead.
    for (const auto& parameterCase : test::pluginCases())
    {
        SCOPED_TRACE (parameterCase.name);
        setParameters (*plugin, parameterCase.parameters);
        prepare (*plugin, rate, maxBlock, lookaheadAt (rate));
        EXPECT_EQ (plugin->getLatencySamples(), lookaheadAt (rate));

        const auto input = test::makeProgramme (hostCase.numChannels, (int) (0.4 * rate), rate);
        const auto processed = process (*plugin, input, hostCase.blockLengths, maxBlock);
        const auto expected = processWithChain (input, parameterCase.parameters, rate);

        // As in the LV2 comparison: a block of one sample at the very start
        // may differ a little more while the filter states grow from zero.
        constexpr int startUp = 1024;
        const auto startUpTolerance = hostCase.blockLengths.front() < 16 ? 1.0e-4f : 1.0e-5f;
        const auto first = test::largestDifference (processed.output, expected, 0, startUp);
        EXPECT_LE (first.largest, startUpTolerance) << "channel " << first.channel << ", sample " << first.sample;
        const auto rest = test::largestDifference (processed.output, expected, startUp, input.getNumSamples());
        EXPECT_LE (rest.largest, 1.0e-5f) << "channel " << rest.channel << ", sample " << rest.sample;
        EXPECT_GT (test::largestDifference (processed.output, input, 0, input.getNumSamples()).largest, 0.05f);
        EXPECT_TRUE (processed.allocatesOnlyInJucesWrapper()) << processed.allocations << " allocations in " << processed.calls << " calls";
        plugin->releaseResources();
    }

    // 2. Every parameter, the host's bypass included, moved at random from a
    //    second thread while the audio runs.
    prepare (*plugin, rate, maxBlock, lookaheadAt (rate));
    std::atomic<bool> running { true };
    std::atomic<int> rounds { 0 };

    std::thread automation ([&]
    {
        juce::Random random (7);
        auto& parameters = plugin->getParameters();

        while (running.load())
        {
            for (auto* parameter : parameters)
                parameter->setValue (random.nextFloat());

            ++rounds;
            std::this_thread::yield();
        }
    });

    // Loud, and with non-finite samples now and then, as a broken source would give.
    auto input = test::makeProgramme (hostCase.numChannels, (int) (0.5 * rate), rate);
    input.applyGain (4.0f);
    input.setSample (0, input.getNumSamples() / 3, std::numeric_limits<float>::quiet_NaN());
    input.setSample (0, input.getNumSamples() / 2, std::numeric_limits<float>::infinity());

    // Processing starts once the automation runs, and goes on (over the input
    // again) until it has seen a few rounds of it.
    while (rounds.load() == 0)
        std::this_thread::yield();

    const int firstRound = rounds.load();
    Processed processed;

    // Passes go on until the automation has made three more rounds, however
    // long the machine keeps its thread waiting (within reason).
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + 30000.0;

    for (int pass = 0; pass == 0 || (rounds.load() < firstRound + 3 && juce::Time::getMillisecondCounterHiRes() < giveUpAt);
         ++pass)
    {
        const auto more = process (*plugin, input, hostCase.blockLengths, maxBlock);
        processed.allFinite = processed.allFinite && more.allFinite;
        processed.allocations += more.allocations;
        processed.calls += more.calls;
    }

    running = false;
    automation.join();

    EXPECT_GE (rounds.load(), firstRound + 3);
    EXPECT_TRUE (processed.allFinite);
    EXPECT_TRUE (processed.allocatesOnlyInJucesWrapper()) << processed.allocations << " allocations in " << processed.calls << " calls";
    EXPECT_EQ (plugin->getLatencySamples(), lookaheadAt (rate));
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, Vst3Host, ::testing::ValuesIn (hostCases()),
                          [] (const auto& info) { return std::to_string ((int) info.param.sampleRate) + "_" + info.param.blocks; });

//==============================================================================
/** The plugin's part of its VST3 state: JUCE's wrapper appends data of its
    own (the bypass and the program) after the plugin's bytes. */
juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t size)
{
    return juce::MemoryBlock (block.getData(), juce::jmin (size, block.getSize()));
}

TEST (Vst3HostState, RoundTripsAsTheParameterFileBytes)
{
    HostLog log;
    juce::String error;
    auto plugin = loadPlugin (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    // A fresh instance holds the defaults.
    const auto defaults = ParameterFile::encode (ParameterSet());
    EXPECT_EQ (firstBytes (pluginBytesOf (*plugin), defaults.size()), juce::MemoryBlock (defaults.data(), defaults.size()));

    for (const auto& parameterCase : test::pluginCases())
    {
        SCOPED_TRACE (parameterCase.name);
        setParameters (*plugin, parameterCase.parameters);
        const auto bytes = ParameterFile::encode (parameterCase.parameters);
        EXPECT_EQ (firstBytes (pluginBytesOf (*plugin), bytes.size()), juce::MemoryBlock (bytes.data(), bytes.size()));
    }

    // A damaged state reads as a damaged file does: out-of-range values are
    // clamped, and fields past its end keep their defaults.
    auto damaged = test::everythingOn();
    damaged.masterVolumeDb = 40.0;
    damaged.eqQ[1] = -3.0;
    const auto damagedBytes = ParameterFile::encode (damaged);
    const auto cut = damagedBytes.size() - 4;
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (damagedBytes.data(), cut).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    plugin->setStateInformation (block.getData(), (int) block.getSize());

    const auto expected = ParameterFile::encode (ParameterFile::decode (damagedBytes.data(), cut, ParameterFile::highestSampleRate));
    EXPECT_EQ (firstBytes (pluginBytesOf (*plugin), expected.size()), juce::MemoryBlock (expected.data(), expected.size()));
}

TEST (Vst3HostLatency, TheDelayIsTheReportedOneInEveryLimiterModeAndInBypass)
{
    HostLog log;
    constexpr double rate = 48000.0;
    juce::String error;
    auto plugin = loadPlugin (rate, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto latency = lookaheadAt (rate);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    juce::AudioBuffer<float> impulse (2, 2048);
    impulse.clear();
    impulse.setSample (0, 300, 0.5f);
    impulse.setSample (1, 300, 0.5f);

    const auto peakOf = [] (const juce::AudioBuffer<float>& buffer)
    {
        const auto* left = buffer.getReadPointer (0);
        return (int) (std::max_element (left, left + buffer.getNumSamples(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - left);
    };

    // The crossovers' all-pass phase moves the peak of an impulse by the same
    // few samples in every mode; only the hard stage's own delay would differ.
    std::vector<int> peaks;

    for (int mode = limiterOff; mode <= limiterDual; ++mode)
    {
        ParameterSet parameters;
        parameters.limiterMode = mode;
        setParameters (*plugin, parameters);
        prepare (*plugin, rate, 256, latency);
        EXPECT_EQ (plugin->getLatencySamples(), latency) << "limiter mode " << mode;
        peaks.push_back (peakOf (process (*plugin, impulse, { 256 }, 256).output));
        plugin->releaseResources();
    }

    EXPECT_EQ (std::set<int> (peaks.begin(), peaks.end()).size(), 1u);
    EXPECT_GE (peaks.front(), 300 + latency);
    EXPECT_LE (peaks.front(), 300 + latency + 4);

    // Bypassed, the plugin is exactly that delay.
    bypass->setValue (1.0f);
    prepare (*plugin, rate, 256, latency);
    EXPECT_EQ (plugin->getLatencySamples(), latency);
    const auto bypassed = process (*plugin, impulse, { 256 }, 256).output;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < bypassed.getNumSamples(); ++i)
            ASSERT_EQ (bypassed.getSample (c, i), i >= latency ? impulse.getSample (c, i - latency) : 0.0f) << c << ", " << i;
}

} // namespace
} // namespace vellicor
