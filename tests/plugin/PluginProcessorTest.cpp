// SPDX-License-Identifier: GPL-3.0-or-later
// The processor and its editor in this process, without a host: the real-time
// rules of processBlock under automation, and the editor's look and life.

#include "AllocationCounter.h"
#include "PluginTestSupport.h"
#include "TestSignals.h"
#include "TestFolder.h"
#include "lookandfeel/Palette.h"
#include "mainscreen/MainScreenLayout.h"
#include "params/ParameterTable.h"
#include "plugin/ParameterApplier.h"
#include "plugin/VellicorEditor.h"
#include "plugin/VellicorProcessor.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vellicor
{
namespace
{
void savePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("plugin");
    vellicor::test::createFolder (folder);
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST (PluginProcessor, ProcessesWithoutAllocatingWhileEveryParameterAndTheBypassMove)
{
    VellicorProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    std::atomic<bool> running { true };
    std::atomic<int> rounds { 0 };

    std::thread automation ([&]
    {
        juce::Random random (3);

        while (running.load())
        {
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            ++rounds;
            std::this_thread::yield();
        }
    });

    while (rounds.load() == 0)
        std::this_thread::yield();

    // Longer blocks than prepared, too: the chain runs over slices.
    const std::array<int, 6> lengths { 1, 512, 17, 1500, 64, 333 };
    auto input = test::makeProgramme (2, 2000, 48000.0);
    juce::AudioBuffer<float> block (2, 2000);
    juce::MidiBuffer midi;
    bool allFinite = true;
    const int firstRound = rounds.load();

    test::AllocationCounter::watchCallers (0, UINTPTR_MAX);
    const auto before = test::AllocationCounter::watchedAllocationsOnThisThread();

    for (int i = 0; i < 3000 || rounds.load() < firstRound + 3; ++i)
    {
        const int length = lengths[(size_t) i % lengths.size()];
        block.setSize (2, length, false, false, true);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, 0, length);

        block.applyGain (i % 7 == 0 ? 8.0f : 1.0f);

        if (i % 5 == 0)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < length; ++s)
                allFinite = allFinite && std::isfinite (block.getSample (c, s));
    }

    const auto allocations = test::AllocationCounter::watchedAllocationsOnThisThread() - before;
    running = false;
    automation.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (allFinite);
    EXPECT_EQ (processor.getLatencySamples(), processor.getChain().getLatencySamples());
}

juce::AudioBuffer<float> runChain (MasteringChain& chain, const juce::AudioBuffer<float>& input)
{
    auto output = input;

    for (int start = 0; start < output.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), 2, start, 512);
        chain.process (juce::AudioSourceChannelInfo (&slice, 0, 512));
    }

    return output;
}

/** A host automating in one-sample blocks: the filter sections take new
    coefficients at most once per dwell, and then the newest value wanted;
    everything else changes at once. Without the dwell, filters retuned every
    sample run away (see the chain's own test of that). */
TEST (ParameterApplier, FiltersKeepTheirCoefficientsForTheDwell)
{
    MasteringChain chain (ChainOwner::plugin);
    ParameterApplier applier (chain);
    auto wanted = test::everythingOn();
    applier.prepare (96000.0, 1, wanted);

    auto eqB0 = [&chain] { return chain.toneFilters.getEqSection (0, 0).getCoefficients().b0; };
    int filterChanges = 0;
    double lastB0 = eqB0();
    constexpr int samples = 10 * ParameterApplier::filterDwellSamples;

    for (int i = 0; i < samples; ++i)
    {
        wanted.eqGainDb[0] = -6.0 + 12.0 * i / samples; // a new value every sample
        wanted.masterVolumeDb = 0.01 * i;
        applier.apply (wanted, 1);

        EXPECT_EQ (applier.getApplied().masterVolumeDb, wanted.masterVolumeDb) << i;
        EXPECT_EQ (chain.limiter.getMasterGain(), juce::Decibels::decibelsToGain ((float) wanted.masterVolumeDb)) << i;

        if (eqB0() != lastB0)
        {
            EXPECT_EQ (i % ParameterApplier::filterDwellSamples, 0) << i;
            EXPECT_EQ (applier.getApplied().eqGainDb[0], wanted.eqGainDb[0]) << "the newest value, at " << i;
            ++filterChanges;
            lastB0 = eqB0();
        }
    }

    EXPECT_EQ (filterChanges, samples / ParameterApplier::filterDwellSamples);

    // The last value wanted arrives once the dwell is up, with nothing new to apply.
    for (int i = 0; i < ParameterApplier::filterDwellSamples; ++i)
        applier.apply (wanted, 1);

    EXPECT_EQ (applier.getApplied(), wanted);
}

TEST (ParameterApplier, EachChangeReachesTheChainAsAPreparationWithItWould)
{
    // Every stage on; then one field at a time changes to another value.
    const auto start = test::everythingOn();
    const auto input = test::makeProgramme (2, 4096, 48000.0);

    for (const auto& row : ParameterTable::getRows())
    {
        SCOPED_TRACE (row.id);
        auto changed = start;

        for (const auto& other : { ParameterSet(), test::softLimiterOnly() })
            if (row.getValue (changed) == row.getValue (start))
                row.setValue (changed, row.getValue (other));

        if (row.getValue (changed) == row.getValue (start))
            row.setValue (changed, row.getValue (start) == row.minimum ? row.maximum : row.minimum);

        MasteringChain live (ChainOwner::plugin), withChange (ChainOwner::plugin), withoutChange (ChainOwner::plugin);
        ParameterApplier applier (live);
        applier.prepare (48000.0, 512, start);
        EXPECT_TRUE (applier.apply (changed, 512));
        EXPECT_FALSE (applier.apply (changed, 512));
        ParameterApplier (withChange).prepare (48000.0, 512, changed);
        ParameterApplier (withoutChange).prepare (48000.0, 512, start);

        const auto expected = runChain (withChange, input);
        EXPECT_LE (test::largestDifference (runChain (live, input), expected, 0, 4096).largest, 1.0e-6f);

        // The change is one the output shows.
        EXPECT_GT (test::largestDifference (runChain (withoutChange, input), expected, 0, 4096).largest, 1.0e-5f);
    }
}

TEST (PluginProcessor, StateIsTheParameterFile)
{
    VellicorProcessor processor;
    const auto values = test::everythingOn();
    const auto bytes = ParameterFile::encode (values);
    processor.setStateInformation (bytes.data(), (int) bytes.size());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (state, juce::MemoryBlock (bytes.data(), bytes.size()));
    EXPECT_EQ (processor.getHostParameters().read(), values);

    // The host sees the screen's texts.
    EXPECT_EQ (processor.getHostParameters().get (ParameterTable::eqHz1).getCurrentValueAsText(), "3.2 kHz");
    EXPECT_EQ (processor.getHostParameters().get (ParameterTable::masterVolumeDb).getCurrentValueAsText(), "6.0");
    EXPECT_EQ (processor.getHostParameters().get (ParameterTable::limiterMode).getCurrentValueAsText(), "Dual");
    EXPECT_EQ (processor.getHostParameters().get (ParameterTable::highpassOff).getCurrentValueAsText(), "On");
}

/** A host's bypass switched on and back off on a steady sine, in blocks of
    1, 64 and 4096 samples: the output never drops out (no run of silent
    samples, as the latency's worth of zeros a restarted delay line gives)
    and never passes the sine's amplitude (as a chain restarted on stale
    filter state does), nor jumps between the two signals (a click); in the
    bypass it is the input delayed by the latency, sample for sample. */
TEST (PluginProcessor, BypassIsSeamlessBothWays)
{
    constexpr double rate = 48000.0;
    constexpr float amplitude = 0.25f;
    constexpr int length = 48000;
    const auto input = test::makeSine (2, 3 * length, 997.0, rate, amplitude);

    for (const int blockSize : { 1, 64, 4096 })
    {
        SCOPED_TRACE (blockSize);
        VellicorProcessor processor;
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        const int latency = processor.getLatencySamples();

        // Processed, bypassed, processed again: a second each.
        auto output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);

            if (start >= length && start < 2 * length)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
        }

        for (int c = 0; c < 2; ++c)
        {
            const auto* out = output.getReadPointer (c);
            float peak = 0.0f, largestStep = 0.0f;
            int silentRun = 0, longestSilentRun = 0;

            // From half a second in, once the chain's own start from silence has passed.
            for (int i = length / 2; i < output.getNumSamples(); ++i)
            {
                peak = juce::jmax (peak, std::abs (out[i]));
                largestStep = juce::jmax (largestStep, std::abs (out[i] - out[i - 1]));
                silentRun = std::abs (out[i]) < 1.0e-3f ? silentRun + 1 : 0;
                longestSilentRun = juce::jmax (longestSilentRun, silentRun);
            }

            EXPECT_LE (peak, amplitude * 1.0001f);

            EXPECT_LE (longestSilentRun, 1);

            // No click: from one sample to the next the output moves hardly
            // more than the sine itself does at its steepest.
            EXPECT_LE (largestStep, 1.1f * 2.0f * amplitude * std::sin (juce::MathConstants<float>::pi * 997.0f / (float) rate));

            // Well inside the bypass: the input, delayed.
            for (int i = length + length / 4; i < 2 * length - blockSize; ++i)
                ASSERT_EQ (out[i], input.getSample (c, i - latency)) << i;
        }
    }
}

/** Some hosts process before they prepare: silence, at once. The processor
    runs in a child process, so that one that never returns can be stopped. */
TEST (PluginProcessor, ProcessingBeforePreparingGivesSilence)
{
    VellicorProcessor processor;
    juce::MidiBuffer midi;
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        bool silent = true;

        for (const bool bypassed : { false, true })
        {
            auto block = test::makeProgramme (2, 512, 48000.0);

            if (bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);

            silent = silent && block.getMagnitude (0, 512) == 0.0f;
        }

        ::_exit (silent ? 0 : 1);
    }

    int status = 0;

    for (int waited = 0; waited < 20000 && ::waitpid (child, &status, WNOHANG) == 0; waited += 5)
        juce::Thread::sleep (5);

    if (::waitpid (child, &status, WNOHANG) == 0)
    {
        ::kill (child, SIGKILL);
        ::waitpid (child, &status, 0);
        FAIL() << "processBlock never returned";
    }

    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the output was not silent";
}

/** A host loads states while the audio thread runs: every block runs with
    one whole set, the old or the new, never some fields of each. */
TEST (PluginProcessor, ALoadedStateReachesTheAudioThreadAsOneSet)
{
    VellicorProcessor processor;
    processor.setPlayConfigDetails (2, 2, 96000.0, 64);
    processor.prepareToPlay (96000.0, 64);

    // Two sets that differ in every field they can.
    const auto first = test::everythingOn();
    auto second = test::softLimiterOnly();

    for (const auto& row : ParameterTable::getRows())
        if (row.getValue (second) == row.getValue (first))
            row.setValue (second, row.getValue (first) == row.defaultValue ? row.maximum : row.defaultValue);

    const auto firstState = ParameterFile::encode (first);
    const auto secondState = ParameterFile::encode (second);
    processor.setStateInformation (firstState.data(), (int) firstState.size());

    std::atomic<bool> running { true };
    std::atomic<int> loads { 0 };

    std::thread host ([&]
    {
        while (running.load())
        {
            const auto& state = loads.load() % 2 == 0 ? secondState : firstState;
            processor.setStateInformation (state.data(), (int) state.size());
            ++loads;
        }
    });

    // Blocks of 64 samples, longer than the filters' dwell: each block
    // applies everything it reads.
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    int mixed = 0, blocks = 0;

    while (blocks < 20000 || loads.load() < 2000)
    {
        block.clear();
        processor.processBlock (block, midi);
        const auto& applied = processor.getAppliedParameters();
        mixed += applied == first || applied == second ? 0 : 1;
        ++blocks;
    }

    running = false;
    host.join();
    EXPECT_EQ (mixed, 0) << "of " << blocks << " blocks, during " << loads.load() << " loads";
}

//==============================================================================
TEST (PluginEditor, ShowsThePanelsAndFollowsTheParameters)
{
    VellicorProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* vellicorEditor = dynamic_cast<VellicorEditor*> (editor.get());
    ASSERT_NE (vellicorEditor, nullptr);
    auto& screen = vellicorEditor->getScreen();

    EXPECT_EQ (editor->getWidth(), PluginScreen::shownArea().getWidth());
    EXPECT_EQ (editor->getHeight(), PluginScreen::shownArea().getHeight());

    // A host change reaches the controls.
    auto& parameters = processor.getHostParameters();
    parameters.setValue (ParameterTable::masterVolumeDb, 4.5);
    parameters.setValue (ParameterTable::limiterMode, limiterHard);
    parameters.setValue (ParameterTable::eqOff0, 0.0);
    parameters.setValue (ParameterTable::compressorMode, compressorLow);
    screen.showParameters();

    auto& dynamics = screen.getDynamicsPanel();
    EXPECT_EQ (dynamics.masterVolumeKnob.getValue(), 4.5);
    EXPECT_TRUE (dynamics.limiterModeButtons[2].getToggleState());
    EXPECT_TRUE (dynamics.hardLimitKnob.isEnabled());
    EXPECT_FALSE (dynamics.softThresholdKnob.isEnabled());
    EXPECT_TRUE (dynamics.attackModeButtons[0].isEnabled());
    EXPECT_EQ (screen.getFilterPanel().eqSwitches[0].getButtonText(), "On");
    EXPECT_TRUE (screen.getFilterPanel().eqGainFields[0].isEnabled());

    // The user's change reaches the host parameter.
    screen.getTonePanels().stereoWidthKnob.setValue (-3.2, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (parameters.getValue (ParameterTable::stereoWidth), -3.2);
    screen.getFilterPanel().highpassSwitch.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (parameters.getValue (ParameterTable::highpassOff), 0.0);

    // Load and Save of parameter files.
    const auto folder = juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("plugin");
    vellicor::test::createFolder (folder);
    const auto file = folder.getChildFile ("editor.mem");
    ASSERT_TRUE (ParameterFile::write (file, test::softLimiterOnly()).wasOk());
    ASSERT_TRUE (screen.loadParameterFile (file));
    EXPECT_EQ (parameters.read(), test::softLimiterOnly());
    EXPECT_EQ (screen.getShownValues(), test::softLimiterOnly());

    const auto saved = folder.getChildFile ("saved.mem");
    ASSERT_TRUE (screen.saveParameterFile (saved));
    EXPECT_EQ (ParameterFile::read (saved), test::softLimiterOnly());

    // Rendered at its size and at twice it.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    savePng (image, "editor");
    editor->setSize (editor->getWidth() * 2, editor->getHeight() * 2);
    savePng (editor->createComponentSnapshot (editor->getLocalBounds()), "editor-x2");

    // The dynamics panel in the panel colour, the gap above it in the screen's.
    const auto shown = PluginScreen::shownArea();
    const auto panel = MainScreenLayout::panels()[1].getCentre() - shown.getPosition();
    EXPECT_NE (image.getPixelAt (panel.x + 150, panel.y + 90), image.getPixelAt (4, 1));

    processor.editorBeingDeleted (editor.get());
}

TEST (PluginEditor, OpensAndClosesRepeatedlyWithSeveralInstances)
{
    VellicorProcessor first, second;

    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> a (first.createEditorIfNeeded());
        std::unique_ptr<juce::AudioProcessorEditor> b (second.createEditorIfNeeded());
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        a->setSize (700, 360);
        (void) a->createComponentSnapshot (a->getLocalBounds());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        // As a host's wrapper does before it deletes an editor.
        first.editorBeingDeleted (a.get());
        second.editorBeingDeleted (b.get());
    }

    // Leaked JUCE objects are reported when the test program ends.
    EXPECT_EQ (first.getActiveEditor(), nullptr);
}

} // namespace
} // namespace vellicor
