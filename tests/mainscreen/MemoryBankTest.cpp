// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "ScopedTmpfs.h"
#include "mainscreen/MemoryBank.h"
#include "mainscreen/ParameterFileDialogs.h"
#include "mainscreen/ValueField.h"
#include "params/ParameterFile.h"
#include "playback/PlaybackTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vellicor
{
namespace
{

using namespace screentest;
using Lines = std::vector<std::string>;

// A key press with no modifiers, whose key code and text character are both `character`.
juce::KeyPress typed (juce::juce_wchar character)
{
    return juce::KeyPress ((int) character, juce::ModifierKeys(), character);
}

/** Values a user enters through the controls: the three filter switches
    turned on, every value field's wheel moved up a few steps, one button of
    each mode group clicked and the ten knobs turned. */
struct Entry
{
    // fieldSteps is the number of 0.05 wheel steps applied to every value field; the four modes
    // are the values whose group buttons get clicked.
    int fieldSteps;
    int compressorMode, attackMode, releaseMode, limiterMode;
    std::array<double, 10> knobs; // Master Volume, Soft Threshold, Release, Hard Limit, Sub-Bass, Width, Low .. Air
};

// The two entries differ in every part, so controls set from one never compare equal to controls
// set from the other.
const Entry firstEntry { 3, compressorHigh, attackTight, releaseSlow, limiterDual,
                         { 3.5, -6.2, 12.0, -0.5, 4.4, -2.3, 1.1, -2.2, 3.3, -4.4 } };
const Entry secondEntry { 7, compressorLow, attackTransparent, releaseFast, limiterSoft,
                          { -7.1, -1.5, 3.0, -1.8, -3.3, 6.6, -5.5, 4.0, -0.7, 2.9 } };

// The order matches Entry::knobs, whose comment lists what each position stands for.
const std::array<const char*, 10> knobIds { "masterVolume", "softThreshold", "limiterRelease", "hardLimit", "subBass",
                                            "stereoWidth",  "bandGain0",     "bandGain1",      "bandGain2", "bandGain3" };

// memory0 to memory5 are memories 1 to 6; caption() and the tests subtract one when building these
// ids.
const std::array<const char*, 13> memoryRowIds { "loadMemory", "saveMemory", "bypass", "memory0", "memory1",
                                                 "memory2",    "memory3",    "memory4", "memory5", "copy",
                                                 "paste",      "reset",      "resetAll" };

/** The screen with the playback chain prepared as for a track at 44.1 kHz. */
class MemoryBankTest : public MainScreenTest
{
protected:
    // The base class builds the screen, and then the chain is prepared at 44.1 kHz with a default
    // ParameterSet. Only after messages are dispatched are the default controls, engine state and
    // memory row recorded, which later tests compare against.
    void SetUp() override
    {
        MainScreenTest::SetUp();
        dismissStartUpOverlays();
        chain().prepare (44100.0, 512, ParameterSet());
        settle();

        defaultControls = parameterControls();
        defaultEngine = engineState();
        startRow = memoryRow();
    }

    MemoryBank& bank() const { return screen->getMemoryBank(); }
    MasteringChain& chain() const { return screen->getPlayback().getChain(); }
    juce::TextButton& button (const juce::String& id) const { return dynamic_cast<juce::TextButton&> (child (id)); }
    // memory counts from 1, so caption (1) reads the button "memory0".
    juce::String caption (int memory) const { return button ("memory" + juce::String (memory - 1)).getButtonText(); }

    /** Lets the knobs' notifications and the buttons' clicks arrive. */
    static void settle() { test::dispatchPending(); }

    void press (juce::juce_wchar key) const
    {
        // The key goes straight to the screen's keyPressed(), without needing focus, and messages
        // are then dispatched so its effects arrive.
        screen->keyPressed (typed (key));
        settle();
    }

    void click (const juce::String& id) const
    {
        button (id).triggerClick();
        settle();
    }

    /** Enters the values on controls that show the defaults. */
    void enter (const Entry& entry) const
    {
        // Each click toggles a switch, so these clicks turn the filters on only when they start
        // off, as they do with the defaults.
        for (auto* id : { "highpassSwitch", "eqSwitch0", "eqSwitch1" })
            click (id);

        // Only value fields get wheel steps; knobs and buttons among the layout's controls are set
        // below.
        for (const auto& control : MainScreenLayout::controls())
            if (auto* field = dynamic_cast<ValueField*> (screen->findChildWithID (control.id)))
                for (int step = 0; step < entry.fieldSteps; ++step)
                    field->applyWheel (0.05);

        // indexed() names the group button for a mode value; a later test shows limiterDual
        // selecting limiterMode3 and limiter off selecting limiterMode0.
        click (MainScreenLayout::indexed ("compressorMode", entry.compressorMode));
        click (MainScreenLayout::indexed ("attackMode", entry.attackMode));
        click (MainScreenLayout::indexed ("releaseMode", entry.releaseMode));
        click (MainScreenLayout::indexed ("limiterMode", entry.limiterMode));

        for (size_t i = 0; i < knobIds.size(); ++i)
            dynamic_cast<juce::Slider&> (child (knobIds[i])).setValue (entry.knobs[i], juce::sendNotificationSync);

        settle();
    }

    /** What the parameter controls show: every field's text, knob's value,
        switch's and mode button's text and toggle state, and which of them
        are disabled. */
    Lines parameterControls() const
    {
        Lines lines;

        for (const auto& entry : MainScreenLayout::controls())
        {
            // Every layout control is expected to exist, since `control` is used without a null
            // check.
            auto* control = screen->findChildWithID (entry.id);
            const auto id = entry.id.toStdString();
            const std::string disabled = control->isEnabled() ? "" : " disabled";

            // One line per control kind; the seek bar is a slider but is skipped, as it follows
            // playback rather than parameters, and only the switch and mode buttons are listed
            // among the text buttons.
            if (auto* field = dynamic_cast<ValueField*> (control))
                lines.push_back (id + " " + field->getText().toStdString() + disabled);
            else if (auto* knob = dynamic_cast<juce::Slider*> (control); knob != nullptr && entry.id != "seekBar")
                lines.push_back (id + " " + juce::String (knob->getValue(), 6).toStdString() + disabled);
            else if (auto* modeOrSwitch = dynamic_cast<juce::TextButton*> (control);
                     modeOrSwitch != nullptr && isParameterButton (entry.id))
                lines.push_back (id + " " + modeOrSwitch->getButtonText().toStdString()
                                 + (modeOrSwitch->getToggleState() ? " on" : " off") + disabled);
        }

        return lines;
    }

    static bool isParameterButton (const juce::String& id)
    {
        // A prefix match, so the indexed ids such as eqSwitch0 and limiterMode3 count as parameter
        // buttons.
        for (auto* group : { "highpassSwitch", "eqSwitch", "compressorMode", "attackMode", "releaseMode", "limiterMode" })
            if (id.startsWith (group))
                return true;

        return false;
    }

    /** The memory row's captions, toggle and enabled states. */
    Lines memoryRow() const
    {
        Lines lines;

        for (auto* id : memoryRowIds)
        {
            const auto& rowButton = button (id);
            lines.push_back (std::string (id) + " " + rowButton.getButtonText().toStdString()
                             + (rowButton.getToggleState() ? " on" : " off") + (rowButton.isEnabled() ? "" : " disabled"));
        }

        return lines;
    }

    /** What the playback chain's modules were last told. Inactive filter
        sections keep old coefficients, which do not count. */
    Lines engineState() const
    {
        // Each value is printed to nine decimal places, so small changes in coefficients or gains
        // make the lines differ; flags and modes go through the same double overload as 1, 0 or
        // the mode's number.
        Lines lines;
        auto& c = chain();

        const auto number = [&lines] (const std::string& name, double value)
        { lines.push_back (name + " " + juce::String (value, 9).toStdString()); };

        const auto coefficients = [&] (const std::string& name, const FilterCoefficients& k)
        {
            const std::array<std::pair<const char*, double>, 5> parts {
                { { " b0", k.b0 }, { " b1", k.b1 }, { " b2", k.b2 }, { " a1", k.a1 }, { " a2", k.a2 } }
            };

            for (const auto& [part, value] : parts)
                number (name + part, value);
        };

        const auto section = [&] (const std::string& name, const FilterSection& filter)
        {
            // An inactive section is recorded only as inactive, so the coefficients left in it
            // from before cannot make two states differ.
            if (filter.isActive())
                coefficients (name, filter.getCoefficients());
            else
                lines.push_back (name + " inactive");
        };

        number ("processing", c.isProcessingEnabled());
        number ("master gain", c.limiter.getMasterGain());
        number ("soft stage", c.limiter.isSoftEnabled());
        number ("hard stage", c.limiter.isHardEnabled());
        number ("soft threshold", c.limiter.getSoftThresholdGain());
        number ("hard limit", c.limiter.getHardLimitGain());
        number ("limiter release", c.limiter.getReleaseCoefficient());
        number ("compressor mode", c.getCompressorMode());

        for (int band = 0; band < BandSplitter::numBands; ++band)
        {
            number ("band gain " + std::to_string (band), c.getBandGain (band));

            // Compressor thresholds and boosts count only while a compressor mode is on.
            if (c.getCompressorMode() != compressorOff)
            {
                number ("compressor threshold " + std::to_string (band), c.compressor.getThresholdDb (band));
                number ("compressor boost " + std::to_string (band), c.compressor.getBoostDb (band));
            }
        }

        // Three crossovers, each printed through its low-pass coefficients with the second index
        // fixed at 0, like the filter sections below.
        for (int crossover = 0; crossover < 3; ++crossover)
            coefficients ("crossover " + std::to_string (crossover), c.bandSplitter.getCrossoverLowPass (crossover, 0));

        section ("highpass", c.toneFilters.getHighpassSection (0));
        section ("eq A", c.toneFilters.getEqSection (0, 0));
        section ("eq B", c.toneFilters.getEqSection (1, 0));
        section ("sub-bass", c.toneFilters.getSubBassSection (0));
        number ("width", c.toneFilters.getWidthFactor());
        return lines;
    }

    /** Runs a loud two-channel tone through the playback chain and tells
        whether every output sample is a number within full scale. */
    ::testing::AssertionResult chainOutputIsSane() const
    {
        // 40 blocks of 512 samples, 20480 in all, of a sine at amplitude 0.95, at 0.07 radians per
        // sample on the first channel and twice that on the second. The phase continues across
        // blocks because the sample index includes block × 512.
        juce::AudioBuffer<float> buffer (2, 512);

        for (int block = 0; block < 40; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, 0.95f * (float) std::sin (0.07 * (block * 512 + i) * (channel + 1)));

            chain().process (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (const auto sample = buffer.getSample (channel, i); ! std::isfinite (sample) || std::abs (sample) > 1.0f)
                        return ::testing::AssertionFailure() << "sample " << sample << " in block " << block;
        }

        return ::testing::AssertionSuccess();
    }

    // The defaults and the starting memory row recorded in SetUp, and a temporary folder for the
    // test's parameter files.
    Lines defaultControls, defaultEngine, startRow;
    test::TemporaryFolder folder;
};

//==============================================================================
TEST_F (MemoryBankTest, PasteBeforeAnyCopyAppliesTheDefaultsButKeepsTheCaption)
{
    enter (firstEntry);
    ASSERT_NE (parameterControls(), defaultControls);
    // Saving a file names the active memory after the file.
    ASSERT_TRUE (bank().saveParameterFile (folder["take one.mem"]));
    ASSERT_EQ (caption (1), "take one");

    // 'v' pastes the copy buffer, which still holds the defaults because nothing was copied; the
    // paste keeps the caption that the save set.
    press ('v');

    EXPECT_EQ (parameterControls(), defaultControls);
    EXPECT_EQ (engineState(), defaultEngine);
    EXPECT_EQ (caption (1), "take one");
    EXPECT_EQ (screen->getActiveMemory(), 1);
}

TEST_F (MemoryBankTest, SwitchingAwayAndBackRestoresEveryValue)
{
    enter (firstEntry);
    const auto controlsOfA = parameterControls();
    const auto engineOfA = engineState();

    // '2' selects memory B; it has not been used yet, so it shows the defaults.
    press ('2');
    EXPECT_EQ (parameterControls(), defaultControls) << "B still holds the defaults";
    EXPECT_EQ (engineState(), defaultEngine);

    enter (secondEntry);
    const auto controlsOfB = parameterControls();
    const auto engineOfB = engineState();
    ASSERT_NE (controlsOfB, controlsOfA);

    // Going back to A brings back both what its controls showed and what the chain was told.
    press ('1');
    EXPECT_EQ (parameterControls(), controlsOfA);
    EXPECT_EQ (engineState(), engineOfA);
    EXPECT_EQ (screen->getActiveMemory(), 1);

    // Selecting the active memory again changes nothing.
    press ('1');
    EXPECT_EQ (parameterControls(), controlsOfA);

    // Clicking the memory1 button does the same as the '2' key, and only the selected memory's
    // button stays toggled on.
    click ("memory1");
    EXPECT_EQ (parameterControls(), controlsOfB);
    EXPECT_EQ (engineState(), engineOfB);
    EXPECT_EQ (screen->getActiveMemory(), 2);
    EXPECT_FALSE (button ("memory0").getToggleState());
    EXPECT_TRUE (button ("memory1").getToggleState());
}

TEST_F (MemoryBankTest, BypassTwiceReturnsToTheSameMemoryWithTheSameValues)
{
    press ('4');
    enter (secondEntry);
    const auto controls = parameterControls();
    const auto engine = engineState();
    const auto row = memoryRow();

    // 'b' enters bypass, where the active memory reads 0.
    press ('b');

    EXPECT_EQ (screen->getActiveMemory(), 0);
    EXPECT_TRUE (child ("bypassScreen").isVisible());
    EXPECT_TRUE (button ("bypass").getToggleState());

    // In bypass the memory buttons stay clickable, but none is toggled and every other row button
    // is disabled.
    for (auto* id : { "loadMemory", "saveMemory", "copy", "paste", "reset", "resetAll" })
        EXPECT_FALSE (button (id).isEnabled()) << id;

    for (int memory = 1; memory <= 6; ++memory)
    {
        EXPECT_FALSE (button ("memory" + juce::String (memory - 1)).getToggleState()) << memory;
        EXPECT_TRUE (button ("memory" + juce::String (memory - 1)).isEnabled()) << memory;
    }

    // The controls keep their values; the chain passes the signal unchanged.
    EXPECT_EQ (parameterControls(), controls);
    EXPECT_FALSE (chain().isProcessingEnabled());

    // 256 samples of a sine at amplitude 0.9, the same on both channels; memcmp then requires the
    // output to be bit-for-bit identical to a copy of the input.
    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < block.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            block.setSample (channel, i, 0.9f * (float) std::sin (0.05 * i));

    const juce::AudioBuffer<float> original (block);
    chain().process (juce::AudioSourceChannelInfo (&block, 0, block.getNumSamples()));

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (std::memcmp (block.getReadPointer (channel), original.getReadPointer (channel), sizeof (float) * 256), 0);

    // The Load and Save commands do nothing in bypass either.
    const auto file = folder["bypassed.mem"];
    // The save is refused and no file is created.
    EXPECT_FALSE (bank().saveParameterFile (file));
    EXPECT_FALSE (file.exists());

    // A second 'b' leaves bypass and returns to memory 4, with its controls, engine state and
    // memory row as they were before.
    press ('b');

    EXPECT_EQ (screen->getActiveMemory(), 4);
    EXPECT_FALSE (child ("bypassScreen").isVisible());
    EXPECT_EQ (parameterControls(), controls);
    EXPECT_EQ (engineState(), engine);
    EXPECT_EQ (memoryRow(), row);
}

TEST_F (MemoryBankTest, CopyAndPasteKeysActInBypass)
{
    press ('2');
    enter (firstEntry);
    const auto controlsOfB = parameterControls();
    const auto engineOfB = engineState();

    // "v" in bypass pastes the (default) copy buffer; leaving bypass recalls B.
    press ('b');
    // In bypass, 'v' pastes the copy buffer, here still the defaults, onto the controls while the
    // active memory stays 0.
    press ('v');
    EXPECT_EQ (parameterControls(), defaultControls);
    EXPECT_EQ (screen->getActiveMemory(), 0);

    // Leaving bypass recalls B's stored values, so the paste made in bypass did not reach B.
    press ('b');
    EXPECT_EQ (screen->getActiveMemory(), 2);
    EXPECT_EQ (parameterControls(), controlsOfB);
    EXPECT_EQ (engineState(), engineOfB);

    // "c" in bypass copies the bypassed memory's values.
    press ('b');
    // 'c' in bypass copies the values of memory B, the memory that was left for bypass; '3' then
    // leaves bypass for memory C, which still has the defaults.
    press ('c');
    press ('3');
    EXPECT_FALSE (child ("bypassScreen").isVisible());
    EXPECT_EQ (parameterControls(), defaultControls);

    // Pasting into C gives it B's values and leaves C as the active memory.
    click ("paste");
    EXPECT_EQ (parameterControls(), controlsOfB);
    EXPECT_EQ (engineState(), engineOfB);
    EXPECT_EQ (screen->getActiveMemory(), 3);
}

TEST_F (MemoryBankTest, ResetAllFromMemoryDEndsAtAWithDefaultsAndLetters)
{
    enter (firstEntry);
    ASSERT_TRUE (bank().saveParameterFile (folder["first.mem"]));
    // The copy buffer now holds firstEntry; the test later checks that reset all leaves it as it
    // is.
    click ("copy");
    const auto copied = bank().getSlot (MemoryBank::copyBuffer);

    press ('2');
    // Memory B gets the saved file, so its caption changes too; memory D then gets secondEntry.
    ASSERT_TRUE (bank().loadParameterFile (folder["first.mem"]));
    press ('4');
    enter (secondEntry);
    ASSERT_NE (memoryRow(), startRow);

    // Reset all starts from memory D and must end on memory A with the starting row of letters.
    click ("resetAll");

    EXPECT_EQ (screen->getActiveMemory(), 1);
    EXPECT_EQ (memoryRow(), startRow);
    EXPECT_EQ (parameterControls(), defaultControls);
    EXPECT_EQ (engineState(), defaultEngine);

    // Every one of the six slots holds a default ParameterSet.
    for (int memory = 1; memory <= 6; ++memory)
        EXPECT_EQ (bank().getSlot (memory), ParameterSet()) << memory;

    EXPECT_EQ (bank().getSlot (MemoryBank::copyBuffer), copied);

    // D's secondEntry is not written back when reset all leaves D.
    press ('4');
    EXPECT_EQ (parameterControls(), defaultControls);
}

TEST_F (MemoryBankTest, ResetRestoresTheLetterOfALoadedMemoryButSwitchingDoesNot)
{
    enter (firstEntry);
    const auto entered = parameterControls();
    ASSERT_TRUE (bank().saveParameterFile (folder["final mix.mem"]));
    // Reset clears the active memory to the defaults and gives its button back its letter in place
    // of the file name.
    click ("reset");
    EXPECT_EQ (caption (1), "A");
    EXPECT_EQ (parameterControls(), defaultControls);

    press ('3');
    ASSERT_TRUE (bank().loadParameterFile (folder["final mix.mem"]));
    // The caption is cut to eight characters, so "final mix" shows as "final mi".
    EXPECT_EQ (caption (3), "final mi");

    // Leaving C and coming back keeps the file name as its caption.
    press ('4');
    press ('3');
    EXPECT_EQ (caption (3), "final mi");
    EXPECT_EQ (parameterControls(), entered) << "the loaded values became C's when C was left";

    click ("reset");
    // Reset on C brings back its letter as well as the defaults.
    EXPECT_EQ (caption (3), "C");
    EXPECT_EQ (parameterControls(), defaultControls);
    EXPECT_EQ (engineState(), defaultEngine);

    // C's slot takes the defaults when it is left.
    press ('4');
    press ('3');
    EXPECT_EQ (parameterControls(), defaultControls);
}

TEST_F (MemoryBankTest, SaveThenLoadRoundTripsEveryValue)
{
    enter (secondEntry);
    const auto controls = parameterControls();
    const auto engine = engineState();
    const auto file = folder["mix 1.2.mem"];

    // Saving twice into one file replaces it.
    ASSERT_TRUE (bank().saveParameterFile (file));
    ASSERT_TRUE (bank().saveParameterFile (file));
    EXPECT_EQ (file.getSize(), 196);
    EXPECT_EQ (caption (1), "mix 1.2");

    click ("resetAll");
    ASSERT_EQ (parameterControls(), defaultControls);

    // Loading into memory 5 gives it the file's values and name, while memory 1 keeps its letter
    // after reset all.
    press ('5');
    ASSERT_TRUE (bank().loadParameterFile (file));
    settle();

    EXPECT_EQ (parameterControls(), controls);
    EXPECT_EQ (engineState(), engine);
    EXPECT_EQ (caption (5), "mix 1.2");
    EXPECT_EQ (caption (1), "A");
}

TEST_F (MemoryBankTest, SavingTheDefaultsWritesTheDefaultFile)
{
    const auto file = folder["defaults.mem"];
    // A save from untouched controls must match ParameterFile::encode of a default ParameterSet
    // byte for byte.
    ASSERT_TRUE (bank().saveParameterFile (file));

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    const auto expected = ParameterFile::encode (ParameterSet());
    ASSERT_EQ (written.getSize(), expected.size());
    EXPECT_EQ (std::memcmp (written.getData(), expected.data(), expected.size()), 0);
}

TEST (MemoryButtonCaption, IsTheFileNameWithoutExtensionInAtMostEightCharacters)
{
    // Everything after the last dot of the file name is dropped, but a name that is only a leading
    // dot and letters, ".mem", keeps them; "..mem" becomes "." and "a." becomes "a". A dot in a
    // folder name does not count, and the multibyte UTF-8 case keeps more than eight bytes, so the
    // limit counts characters, not bytes.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "/home/user/master.mem", "master" },
        { "/home/user/final mix.mem", "final mi" },
        { "/home/user/mix 1.2.mem", "mix 1.2" },
        { "/home/user/.mem", ".mem" },
        { "/home/user/..mem", "." },
        { "/home/user/a.", "a" },
        { "/home/user/abcdefgh.mem", "abcdefgh" },
        { "/home/user/abcdefghi.mem", "abcdefgh" },
        { "/home/my.folder/no extension", "no exten" },
        { juce::String (juce::CharPointer_UTF8 ("/home/\xc3\x9c" "berl\xc3\xa4" "nge.mem")),
          juce::String (juce::CharPointer_UTF8 ("\xc3\x9c" "berl\xc3\xa4" "ng")) },
    };

    for (const auto& [path, caption] : cases)
        EXPECT_EQ (MemoryBank::memoryButtonCaption (path), caption) << path;
}

//==============================================================================
/** Every value a damaged file can leave behind must lie in its control's range. */
void expectInRange (const ParameterSet& p, double sampleRate)
{
    struct Range
    {
        const char* name;
        double value, low, high;
    };

    // Each range is a control's range, except that the EQ frequency may go up to half the sample
    // rate.
    const Range ranges[] {
        { "highpassHz", p.highpassHz, 20.0, 125.0 },
        { "eqGainDb[0]", p.eqGainDb[0], -12.0, 12.0 },
        { "eqGainDb[1]", p.eqGainDb[1], -12.0, 12.0 },
        { "eqHz[0]", p.eqHz[0], 20.0, sampleRate / 2.0 },
        { "eqHz[1]", p.eqHz[1], 20.0, sampleRate / 2.0 },
        { "eqQ[0]", p.eqQ[0], 0.1, 3.0 },
        { "eqQ[1]", p.eqQ[1], 0.1, 3.0 },
        { "masterVolumeDb", p.masterVolumeDb, -18.0, 18.0 },
        { "softThresholdDb", p.softThresholdDb, -8.0, 0.0 },
        { "limiterReleaseIndex", p.limiterReleaseIndex, 1.0, 15.0 },
        { "hardLimitDb", p.hardLimitDb, -2.0, 0.0 },
        { "subBassGainDb", p.subBassGainDb, -9.0, 9.0 },
        { "stereoWidth", p.stereoWidth, -9.0, 9.0 },
        { "bandGainDb[0]", p.bandGainDb[0], -6.0, 6.0 },
        { "bandGainDb[1]", p.bandGainDb[1], -6.0, 6.0 },
        { "bandGainDb[2]", p.bandGainDb[2], -6.0, 6.0 },
        { "bandGainDb[3]", p.bandGainDb[3], -6.0, 6.0 },
        { "crossoverHz[0]", p.crossoverHz[0], 50.0, 500.0 },
        { "crossoverHz[1]", p.crossoverHz[1], 800.0, 3500.0 },
        { "crossoverHz[2]", p.crossoverHz[2], 6000.0, 16000.0 },
        { "subBassHz", p.subBassHz, 20.0, 100.0 },
    };

    for (const auto& range : ranges)
        EXPECT_TRUE (std::isfinite (range.value) && range.value >= range.low && range.value <= range.high)
            << range.name << " = " << range.value;

    // The release index must also be a whole number.
    EXPECT_EQ (p.limiterReleaseIndex, std::round (p.limiterReleaseIndex));

    // The switch flags read 1 for off and 0 for on; any other value is out of range.
    for (auto flag : { p.highpassOff, p.eqOff[0], p.eqOff[1] })
        EXPECT_TRUE (flag == 0 || flag == 1) << flag;

    EXPECT_TRUE (p.compressorMode >= compressorOff && p.compressorMode <= compressorHigh) << p.compressorMode;
    EXPECT_TRUE (p.attackMode >= attackTight && p.attackMode <= attackTransparent) << p.attackMode;
    EXPECT_TRUE (p.releaseMode >= releaseFast && p.releaseMode <= releaseSlow) << p.releaseMode;
    EXPECT_TRUE (p.limiterMode >= limiterOff && p.limiterMode <= limiterDual) << p.limiterMode;
}

// A ParameterSet with every double field set to `doubles` and every integer field set to `ints`,
// for building damaged files.
ParameterSet everyValue (double doubles, int32_t ints)
{
    ParameterSet p;

    for (auto* value : { &p.highpassHz, &p.eqGainDb[0], &p.eqGainDb[1], &p.eqHz[0], &p.eqHz[1], &p.eqQ[0], &p.eqQ[1],
                         &p.masterVolumeDb, &p.softThresholdDb, &p.limiterReleaseIndex, &p.hardLimitDb, &p.subBassGainDb,
                         &p.stereoWidth, &p.bandGainDb[0], &p.bandGainDb[1], &p.bandGainDb[2], &p.bandGainDb[3],
                         &p.crossoverHz[0], &p.crossoverHz[1], &p.crossoverHz[2], &p.subBassHz })
        *value = doubles;

    for (auto* value : { &p.highpassOff, &p.eqOff[0], &p.eqOff[1], &p.compressorMode, &p.attackMode, &p.releaseMode,
                         &p.limiterMode })
        *value = ints;

    return p;
}

// Encodes `p`, then cuts the bytes to `length` or fills everything past the encoding with `tail`;
// for example, length 4 keeps only the first field and 400 adds 0xff bytes after a whole encoding.
juce::MemoryBlock bytesOf (const ParameterSet& p, size_t length = ParameterFile::fileSize, uint8_t tail = 0xff)
{
    const auto encoded = ParameterFile::encode (p);
    juce::MemoryBlock block (length, true);
    block.fillWith (tail);
    block.copyFrom (encoded.data(), 0, juce::jmin (length, encoded.size()));
    return block;
}

TEST_F (MemoryBankTest, DamagedFilesLeaveEveryControlInRangeAndTheEngineSane)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    ParameterSet dual;
    dual.limiterMode = limiterDual;
    dual.compressorMode = compressorHigh;

    // "empty" is a default MemoryBlock of no bytes; the cut files are a default set with the dual
    // limiter and high compressor modes, so a cut visibly changes what they would load.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> files {
        { "empty", {} },
        { "cut inside the limiter mode", bytesOf (dual, 186) },
        { "cut after the first field", bytesOf (dual, 4) },
        { "all zero", juce::MemoryBlock (ParameterFile::fileSize, true) },
        { "not a number", bytesOf (everyValue (nan, 1)) },
        { "infinite", bytesOf (everyValue (infinity, 2)) },
        { "huge", bytesOf (everyValue (1.0e300, 1000)) },
        { "hugely negative", bytesOf (everyValue (-1.0e300, -5)) },
        { "longer than a parameter file", bytesOf (everyValue (1.0e6, 7), 400) },
    };

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        // Each file is loaded over entered values, so a field that a load skips would keep
        // firstEntry's value rather than a default.
        click ("resetAll");
        enter (firstEntry);

        // replaceWithData() would delete the file for no bytes.
        const auto file = folder[name];
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_TRUE (file.appendData (bytes.getData(), bytes.getSize()));
        ASSERT_EQ (file.getSize(), (juce::int64) bytes.getSize());
        // The load succeeds for every one of these readable files, whatever their contents.
        ASSERT_TRUE (bank().loadParameterFile (file));
        settle();

        // 'c' copies the active memory into the copy buffer, which is how the loaded values are
        // read back through getSlot.
        press ('c');
        expectInRange (bank().getSlot (MemoryBank::copyBuffer), 44100.0);
        EXPECT_TRUE (chainOutputIsSane());
        // These file names have no extension, so the caption is the name's first eight characters.
        EXPECT_EQ (caption (1), juce::String (name).substring (0, 8));
    }
}

TEST_F (MemoryBankTest, AFileTooShortForTheLimiterModeSwitchesTheLimiterOff)
{
    enter (firstEntry);
    // firstEntry selects the dual limiter mode, which the short file must switch off.
    ASSERT_TRUE (button ("limiterMode3").getToggleState());

    ParameterSet dual;
    dual.limiterMode = limiterDual;
    dual.masterVolumeDb = 30.0; // beyond the knob's range
    // 187 bytes stop before the limiter mode is complete, so the loaded limiter is off. The master
    // volume of 30 dB is then limited to the knob's top of 18 dB, both on the knob and in the
    // chain's master gain.
    const auto bytes = bytesOf (dual, 187);
    const auto file = folder["short.mem"];
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ASSERT_TRUE (bank().loadParameterFile (file));
    settle();

    EXPECT_TRUE (button ("limiterMode0").getToggleState());
    EXPECT_FALSE (button ("limiterMode3").getToggleState());
    EXPECT_FALSE (chain().limiter.isSoftEnabled());
    EXPECT_FALSE (chain().limiter.isHardEnabled());
    EXPECT_EQ (dynamic_cast<juce::Slider&> (child ("masterVolume")).getValue(), 18.0);
    EXPECT_FLOAT_EQ ((float) chain().limiter.getMasterGain(), juce::Decibels::decibelsToGain (18.0f));
}

TEST_F (MemoryBankTest, AFileThatCannotBeReadChangesNothing)
{
    enter (firstEntry);
    ASSERT_TRUE (bank().saveParameterFile (folder["kept.mem"]));
    const auto controls = parameterControls();
    const auto engine = engineState();

    // A missing file, a folder and a File with no path must each make the load fail and leave the
    // controls, the engine and the caption as they were.
    for (const auto& unreadable : { folder["missing.mem"], folder.folder, juce::File() })
    {
        SCOPED_TRACE (unreadable.getFullPathName());
        EXPECT_FALSE (bank().loadParameterFile (unreadable));
        settle();
        EXPECT_EQ (parameterControls(), controls);
        EXPECT_EQ (engineState(), engine);
        EXPECT_EQ (caption (1), "kept");
    }
}

TEST_F (MemoryBankTest, AFailedSaveKeepsTheCaption)
{
    enter (firstEntry);
    ASSERT_TRUE (bank().saveParameterFile (folder["kept.mem"]));

    const auto folderAsTarget = folder["a folder.mem"];
    ASSERT_TRUE (folderAsTarget.createDirectory().wasOk());

    // Saving onto an existing folder, or into a folder that does not exist, fails, keeps the
    // caption and creates no file.
    for (const auto& target : { folderAsTarget, folder["no such folder"].getChildFile ("new.mem") })
    {
        SCOPED_TRACE (target.getFullPathName());
        EXPECT_FALSE (bank().saveParameterFile (target));
        EXPECT_EQ (caption (1), "kept");
        EXPECT_FALSE (target.existsAsFile());
    }
}

TEST_F (MemoryBankTest, ASaveOntoAReadOnlyOrFullDiskKeepsTheCaptionAndTheOldFile)
{
    test::ScopedTmpfs disk (folder["disk"], 64);

    // The tmpfs cannot be mounted without root, so the test is skipped rather than failed there.
    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a file system needs root";

    const auto old = disk.getFolder().getChildFile ("old.mem");
    ASSERT_TRUE (bank().saveParameterFile (old));
    juce::MemoryBlock oldBytes;
    ASSERT_TRUE (old.loadFileAsData (oldBytes));

    enter (firstEntry);

    ASSERT_TRUE (disk.setReadOnly (true));

    // While the disk is read-only, overwriting the old file and creating a new one both fail.
    for (const auto& target : { old, disk.getFolder().getChildFile ("new.mem") })
    {
        SCOPED_TRACE ("read-only " + target.getFileName());
        EXPECT_FALSE (bank().saveParameterFile (target));
        EXPECT_EQ (caption (1), "old");
    }

    ASSERT_TRUE (disk.setReadOnly (false));
    // fill() uses up the disk's free space, so both saves fail again for lack of room.
    disk.fill();

    for (const auto& target : { old, disk.getFolder().getChildFile ("new.mem") })
    {
        SCOPED_TRACE ("full " + target.getFileName());
        EXPECT_FALSE (bank().saveParameterFile (target));
        EXPECT_EQ (caption (1), "old");
    }

    juce::MemoryBlock bytesNow;
    ASSERT_TRUE (old.loadFileAsData (bytesNow));
    // After all four failed saves, the old file still holds exactly the bytes it had.
    EXPECT_EQ (bytesNow, oldBytes);
}

TEST_F (MemoryBankTest, TheParameterFolderIsInTheDocumentsFolder)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto folderForFiles = ParameterFileDialogs::parameterFolder();

    // Being inside the suite's home shows that the HOME override also reaches the documents
    // folder.
    EXPECT_TRUE (folderForFiles.isAChildOf (*home)) << "the test's own home";
    EXPECT_EQ (folderForFiles.getRelativePathFrom (documents), "Orvanel/Vellicor/User");
    // The folder does not exist until ensureParameterFolder() creates it.
    ASSERT_FALSE (folderForFiles.exists());

    ParameterFileDialogs::ensureParameterFolder();
    EXPECT_TRUE (folderForFiles.isDirectory());

    // A file in the way is left alone.
    ASSERT_TRUE (folderForFiles.deleteRecursively());
    ASSERT_TRUE (folderForFiles.replaceWithText ("not a folder"));
    // With a plain file at the folder's path, ensureParameterFolder() leaves the file there
    // instead of replacing it with a folder.
    ParameterFileDialogs::ensureParameterFolder();
    EXPECT_TRUE (folderForFiles.existsAsFile());
    folderForFiles.deleteFile();
}

} // namespace
} // namespace vellicor
