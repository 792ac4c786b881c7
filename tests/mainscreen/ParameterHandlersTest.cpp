// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainScreenTestSupport.h"

#include "lookandfeel/Palette.h"
#include "mainscreen/ParameterHandlers.h"

#include <cmath>
#include <functional>
#include <vector>

namespace vellicor
{
namespace
{

using namespace screentest;

/** Which filter section of a channel a case looks at. */
using SectionOf = std::function<const FilterSection& (const ToneFilters&, int)>;

// Palette entries are ARGB hex strings, and juce::Colour::fromString parses them.
juce::Colour colourOf (const juce::String& argb)
{
    return juce::Colour::fromString (argb);
}

/** 10^(dB/20), as the engine's gains are meant to be. */
double gainOf (double decibels)
{
    // For example, -6 dB gives about 0.501 and +2 dB gives about 1.259.
    return std::pow (10.0, decibels / 20.0);
}

::testing::AssertionResult sameCoefficients (const FilterCoefficients& actual, const FilterCoefficients& expected)
{
    // All five coefficients must match exactly, because the reference is designed from the same
    // inputs as the engine. The failure message prints only b0 and a1.
    if (actual.b0 == expected.b0 && actual.b1 == expected.b1 && actual.b2 == expected.b2 && actual.a1 == expected.a1
        && actual.a2 == expected.a2)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "b0 " << actual.b0 << " (expected " << expected.b0 << "), a1 " << actual.a1
                                         << " (expected " << expected.a1 << ")";
}

/** Both channels' sections are active with the coefficients the reference
    filters got. */
::testing::AssertionResult filtering (const SectionOf& section, const ToneFilters& actual, const ToneFilters& reference)
{
    // This stops at the first channel that is inactive or whose coefficients differ, and the
    // message names that channel.
    for (int channel = 0; channel < 2; ++channel)
    {
        if (! section (actual, channel).isActive())
            return ::testing::AssertionFailure() << "channel " << channel << " is not filtering";

        // The failing result keeps its message, and the channel number is appended to it.
        auto same = sameCoefficients (section (actual, channel).getCoefficients(),
                                      section (reference, channel).getCoefficients());
        if (! same)
            return same << " on channel " << channel;
    }

    return ::testing::AssertionSuccess();
}

// The off state needs both channels to stop, so this is true if either one still filters.
bool eitherChannelActive (const SectionOf& section, const ToneFilters& filters)
{
    return section (filters, 0).isActive() || section (filters, 1).isActive();
}

::testing::AssertionResult hasColours (const juce::Button& button, const ControlSetup::ButtonColours& expected)
{
    // These are the four TextButton colour ids that ButtonColours holds. A mismatch reports the id
    // in hex and the colour the button actually has.
    const std::pair<int, juce::Colour> ids[] = { { juce::TextButton::buttonColourId, expected.button },
                                                 { juce::TextButton::buttonOnColourId, expected.buttonOn },
                                                 { juce::TextButton::textColourOffId, expected.textOff },
                                                 { juce::TextButton::textColourOnId, expected.textOn } };
    for (const auto& [id, colour] : ids)
        if (button.findColour (id) != colour)
            return ::testing::AssertionFailure() << button.getButtonText() << ": colour " << juce::String::toHexString (id)
                                                 << " is " << button.findColour (id).toDisplayString (true);

    return ::testing::AssertionSuccess();
}

/** Commits a typed entry the way the label does when its editor closes with a
    changed text (the editor itself needs a window with the keyboard focus). */
struct TypedEntry : ValueField
{
    using ValueField::textWasEdited;

    // The text is set without a notification, and textWasEdited is then called directly. The
    // member's address is taken through TypedEntry, where the using declaration makes it public,
    // so it can be called on any ValueField passed in.
    static void type (ValueField& field, const juce::String& text)
    {
        field.setText (text, juce::dontSendNotification);
        (field.*(&TypedEntry::textWasEdited)) ();
    }
};

/** The screen with its playback chain at hand. The loudness meter is
    prepared and has consumed its start-up reset, so that a pending reset
    means a parameter change asked for one. */
class ParameterHandlersTest : public MainScreenTest
{
protected:
    // The meter is prepared for 64-sample blocks at 44.1 kHz, and one block is run so that the
    // start-up reset is consumed before any test step.
    void SetUp() override
    {
        MainScreenTest::SetUp();
        chain().loudnessMeter.prepare (64, 44100.0);
        runMeter();
    }

    MasteringChain& chain() const { return screen->getPlayback().getChain(); }
    ParameterHandlers& handlers() const { return screen->getParameterHandlers(); }
    double rate() const { return screen->getPlayback().getDeviceSampleRate(); }

    // Two channels of 64 silent samples make one prepared block. Processing it is expected to
    // clear a pending reset, and the assertion checks that it did.
    void runMeter() const
    {
        juce::AudioBuffer<float> silence (2, 64);
        silence.clear();
        chain().loudnessMeter.process (juce::AudioSourceChannelInfo (silence));
        ASSERT_FALSE (chain().loudnessMeter.isResetPending());
    }

    /** Whether the loudness meter was asked to restart since the last call. */
    bool meterWasReset() const
    {
        // The flag is read before the meter runs, because running it clears the flag. Each call
        // therefore reports the resets asked for since the last call.
        const bool pending = chain().loudnessMeter.isResetPending();
        runMeter();
        return pending;
    }

    template <typename Control>
    Control& get (const juce::String& id) const
    {
        // A wrong type or id shows up as a test failure that names the id.
        auto* control = dynamic_cast<Control*> (&child (id));
        EXPECT_NE (control, nullptr) << id;
        return *control;
    }

    juce::TextButton& button (const juce::String& id) const { return get<juce::TextButton> (id); }
    juce::Slider& knob (const juce::String& id) const { return get<juce::Slider> (id); }
    ValueField& field (const juce::String& id) const { return get<ValueField> (id); }

    // onClick is called directly instead of simulating a mouse press. The assertion catches a
    // button the screen never wired.
    void click (const juce::String& id) const
    {
        auto& target = button (id);
        ASSERT_NE (target.onClick, nullptr) << id << " does nothing";
        target.onClick();
    }

    /** The user turns a knob: its listener and its own callback run. */
    void turn (const juce::String& id, double value) const { knob (id).setValue (value, juce::sendNotificationSync); }

    /** Exactly the chosen button of the group is on. */
    ::testing::AssertionResult onlyOn (const char* group, int count, int chosen) const
    {
        // The group's buttons are looked up through MainScreenLayout::indexed. The check fails if
        // any button other than the chosen one is on, or if the chosen one is off.
        for (int i = 0; i < count; ++i)
            if (button (MainScreenLayout::indexed (group, i)).getToggleState() != (i == chosen))
                return ::testing::AssertionFailure() << group << i << " toggle state is wrong";

        return ::testing::AssertionSuccess();
    }
};

//==============================================================================
struct SwitchCase
{
    // The switch button is the one clicked, and every id in fieldIds must follow its state.
    const char* switchId;
    std::vector<juce::String> fieldIds;
    SectionOf section;
    // This sets the reference filters to the values the switch's fields hold, at a given rate.
    std::function<void (ToneFilters&, double)> switchOnReference;
    // This reads whether the stored flag says off, which is 1 in the parameter set.
    std::function<bool (const ParameterSet&)> isOff;
};

TEST_F (ParameterHandlersTest, FilterSwitchesTurnTheirSectionOnAndOffWithTheirFields)
{
    // The playback rate, not 44.1 kHz, designs the filters.
    screen->getPlayback().setDevice ("Test device", 48000.0);

    // The reference values are the ones the fields start with: a 20 Hz highpass, EQ A at -2.5 dB,
    // 160 Hz and Q 1.2, and EQ B at +2.5 dB, 8.5 kHz and Q 0.5.
    const SwitchCase cases[] = {
        { "highpassSwitch", { "highpassHz" },
          [] (const ToneFilters& f, int c) -> const FilterSection& { return f.getHighpassSection (c); },
          [] (ToneFilters& f, double sr) { f.setHighpass (20.0, sr); },
          [] (const ParameterSet& p) { return p.highpassOff == 1; } },
        { "eqSwitch0", { "eqGain0", "eqHz0", "eqQ0" },
          [] (const ToneFilters& f, int c) -> const FilterSection& { return f.getEqSection (0, c); },
          [] (ToneFilters& f, double sr) { f.setEqBand (0, -2.5, 160.0, 1.2, sr); },
          [] (const ParameterSet& p) { return p.eqOff[0] == 1; } },
        { "eqSwitch1", { "eqGain1", "eqHz1", "eqQ1" },
          [] (const ToneFilters& f, int c) -> const FilterSection& { return f.getEqSection (1, c); },
          [] (ToneFilters& f, double sr) { f.setEqBand (1, 2.5, 8500.0, 0.5, sr); },
          [] (const ParameterSet& p) { return p.eqOff[1] == 1; } },
    };

    // Each switch starts off, so the first click turns it on and the second turns it off again.
    // Both clicks must update the text, the toggle, the fields, the stored flag and the engine,
    // and both must reset the meter.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.switchId);
        // This is true only when every field of the switch has the given enabled state.
        const auto fieldsEnabled = [&] (bool enabled)
        {
            for (const auto& id : c.fieldIds)
                if (field (id).isEnabled() != enabled)
                    return false;

            return true;
        };

        ToneFilters reference;
        // The reference is designed at 48 kHz to match the device set above.
        c.switchOnReference (reference, 48000.0);

        click (c.switchId);
        EXPECT_EQ (button (c.switchId).getButtonText(), "On");
        EXPECT_TRUE (button (c.switchId).getToggleState());
        EXPECT_TRUE (fieldsEnabled (true));
        EXPECT_FALSE (c.isOff (handlers().readCurrent()));
        EXPECT_TRUE (filtering (c.section, chain().toneFilters, reference));
        EXPECT_TRUE (meterWasReset());

        click (c.switchId);
        EXPECT_EQ (button (c.switchId).getButtonText(), "Off");
        EXPECT_FALSE (button (c.switchId).getToggleState());
        EXPECT_TRUE (fieldsEnabled (false));
        EXPECT_TRUE (c.isOff (handlers().readCurrent()));
        EXPECT_FALSE (eitherChannelActive (c.section, chain().toneFilters));
        EXPECT_TRUE (meterWasReset());
    }
}

TEST_F (ParameterHandlersTest, CompressorModesSwitchTheCompressorAndItsAttackAndReleaseButtons)
{
    // Active buttons take their colours from the compressor palette colour. With the compressor
    // off, the buttons use the idle colours.
    const auto active = DynamicsPanel::activeModeColours (colourOf (palette::compressorColour));
    const auto idle = DynamicsPanel::idleModeColours();

    // High first, so that Off shows it leaves the tables alone.
    for (int mode : { 3, 0, 1, 2, 3 })
    {
        SCOPED_TRACE (mode);
        click (MainScreenLayout::indexed ("compressorMode", mode));

        EXPECT_TRUE (onlyOn ("compressorMode", 4, mode));
        EXPECT_EQ (handlers().readCurrent().compressorMode, mode);
        EXPECT_EQ (chain().getCompressorMode(), mode);

        MultibandCompressor reference;
        // Mode 0 is compared against mode 3's tables, because the click just before it chose mode
        // 3.
        reference.setMode (mode == 0 ? 3 : mode);

        // Each band's threshold and boost must equal the reference exactly.
        for (int band = 0; band < MultibandCompressor::numBands; ++band)
        {
            EXPECT_EQ (chain().compressor.getThresholdDb (band), reference.getThresholdDb (band)) << "band " << band;
            EXPECT_EQ (chain().compressor.getBoostDb (band), reference.getBoostDb (band)) << "band " << band;
        }

        // Both groups of three timing buttons are enabled and coloured as active only when the
        // compressor is not off.
        for (auto* group : { "attackMode", "releaseMode" })
        {
            for (int i = 0; i < 3; ++i)
            {
                const auto& modeButton = button (MainScreenLayout::indexed (group, i));
                EXPECT_EQ (modeButton.isEnabled(), mode != 0) << group << i;
                EXPECT_TRUE (hasColours (modeButton, mode != 0 ? active : idle)) << group << i;
            }
        }

        EXPECT_TRUE (meterWasReset());
    }
}

struct TimingCase
{
    const char* group;
    int mode;
    // This reads the attack or release coefficient that the case checks.
    std::function<double (const MultibandCompressor&)> coefficient;
    // This sets the same timing on a fresh compressor at a given rate, as the expected value.
    std::function<void (MultibandCompressor&, int, double)> reference;
    // This reads the stored mode index back from the parameter set.
    std::function<int (const ParameterSet&)> stored;
};

TEST_F (ParameterHandlersTest, AttackAndReleaseButtonsSetTheCompressorTimes)
{
    // A 96 kHz device checks that the coefficients use the playback rate. Mode 2 enables the
    // timing buttons, and the call after the click clears the meter reset that the click asked
    // for.
    screen->getPlayback().setDevice ("Test device", 96000.0);
    click ("compressorMode2");
    meterWasReset();

    const auto attack = [] (const MultibandCompressor& m) { return m.getAttackCoefficient(); };
    const auto release = [] (const MultibandCompressor& m) { return m.getReleaseCoefficient(); };
    const auto setAttack = [] (MultibandCompressor& m, int mode, double sr) { m.setAttack (mode, sr); };
    const auto setRelease = [] (MultibandCompressor& m, int mode, double sr) { m.setRelease (mode, sr); };
    const auto attackMode = [] (const ParameterSet& p) { return (int) p.attackMode; };
    const auto releaseMode = [] (const ParameterSet& p) { return (int) p.releaseMode; };

    const TimingCase cases[] = {
        { "attackMode", 0, attack, setAttack, attackMode },   { "attackMode", 2, attack, setAttack, attackMode },
        { "attackMode", 1, attack, setAttack, attackMode },   { "releaseMode", 0, release, setRelease, releaseMode },
        { "releaseMode", 2, release, setRelease, releaseMode }, { "releaseMode", 1, release, setRelease, releaseMode },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.group) + juce::String (c.mode));
        click (MainScreenLayout::indexed (c.group, c.mode));

        MultibandCompressor reference;
        c.reference (reference, c.mode, 96000.0);

        EXPECT_TRUE (onlyOn (c.group, 3, c.mode));
        EXPECT_EQ (c.stored (handlers().readCurrent()), c.mode);
        // The coefficients are compared exactly with a compressor set the same way at 96 kHz.
        EXPECT_EQ (c.coefficient (chain().compressor), c.coefficient (reference));
        EXPECT_TRUE (meterWasReset());
    }
}

TEST_F (ParameterHandlersTest, WithTheCompressorOffAppliedTimesStillReachIt)
{
    // The buttons cannot be clicked, but a memory or a file applies its modes.
    ASSERT_EQ (chain().getCompressorMode(), 0);
    // The checks below show that attackTight lights button 0 and releaseSlow lights button 2 of
    // their groups.
    handlers().applyAttackMode (attackTight);
    handlers().applyReleaseMode (releaseSlow);

    MultibandCompressor reference;
    // rate() is the playback device rate, so the reference matches whatever rate the screen runs
    // at.
    reference.setAttack (attackTight, rate());
    reference.setRelease (releaseSlow, rate());

    EXPECT_EQ (chain().compressor.getAttackCoefficient(), reference.getAttackCoefficient());
    EXPECT_EQ (chain().compressor.getReleaseCoefficient(), reference.getReleaseCoefficient());
    EXPECT_TRUE (onlyOn ("attackMode", 3, 0));
    EXPECT_TRUE (onlyOn ("releaseMode", 3, 2));
    // With the compressor still off, the buttons stay disabled and keep the idle colours even
    // though their modes changed.
    EXPECT_FALSE (button ("attackMode0").isEnabled());
    EXPECT_TRUE (hasColours (button ("releaseMode2"), DynamicsPanel::idleModeColours()));
    EXPECT_EQ (chain().getCompressorMode(), 0);
    EXPECT_TRUE (meterWasReset());
}

TEST_F (ParameterHandlersTest, LimiterModesEnableTheirKnobsAndSendTheKnobThresholds)
{
    // The knobs are turned before any mode is chosen, and the meter reset is cleared, so each case
    // below checks only the reset from its own click.
    turn ("softThreshold", -6.0);
    turn ("hardLimit", -0.5);
    meterWasReset();

    struct Case
    {
        int mode;
        bool soft, release, hard;
    };

    // The soft threshold knob follows modes 1 and 3, the hard limit knob follows modes 2 and 3,
    // and the release knob is enabled in every mode but 0.
    const Case cases[] = {
        { 1, true, true, false },
        { 2, false, true, true },
        { 3, true, true, true },
        { 0, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        click (MainScreenLayout::indexed ("limiterMode", c.mode));

        EXPECT_TRUE (onlyOn ("limiterMode", 4, c.mode));
        EXPECT_EQ (handlers().readCurrent().limiterMode, c.mode);
        EXPECT_EQ (knob ("softThreshold").isEnabled(), c.soft);
        EXPECT_EQ (knob ("limiterRelease").isEnabled(), c.release);
        EXPECT_EQ (knob ("hardLimit").isEnabled(), c.hard);
        EXPECT_EQ (chain().limiter.isSoftEnabled(), c.mode == 1 || c.mode == 3);
        EXPECT_EQ (chain().limiter.isHardEnabled(), c.mode == 2 || c.mode == 3);
        // The knob thresholds are sent with every mode, 0 included, so they stay at -6 dB and -0.5
        // dB whichever stages are on.
        EXPECT_NEAR (chain().limiter.getSoftThresholdGain(), gainOf (-6.0), 1e-6);
        EXPECT_NEAR (chain().limiter.getHardLimitGain(), gainOf (-0.5), 1e-6);
        EXPECT_TRUE (meterWasReset());
    }
}

//==============================================================================
struct KnobCase
{
    const char* id;
    // The knob is turned to value and then back to defaultValue, so each case starts from the
    // screen's defaults.
    double value, defaultValue;
    // This checks the engine after the turn. It is given the rate the test set, so rate-dependent
    // references can be built.
    std::function<::testing::AssertionResult (const MasteringChain&, double sampleRate)> reached;
};

::testing::AssertionResult near (double actual, double expected, double tolerance = 1e-6)
{
    // The tolerance is absolute, 1e-6 by default, which is enough for gains computed through the
    // same formula.
    if (std::abs (actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual << " instead of " << expected;
}

TEST_F (ParameterHandlersTest, EveryKnobReachesItsEngineValueAndRestartsTheMeter)
{
    // An 88.2 kHz device checks that the rate-dependent settings follow the playback rate.
    screen->getPlayback().setDevice ("Test device", 88200.0);

    // This builds a check that the chosen band has the gain of db and the other three stay at
    // unity. That holds only because each case turns its knob back to 0 dB.
    const auto bandGain = [] (int band, double db)
    {
        return [band, db] (const MasteringChain& chain, double)
        {
            for (int other = 0; other < 4; ++other)
                if (auto same = near (chain.getBandGain (other), other == band ? gainOf (db) : 1.0); ! same)
                    return same << " in band " << other;

            return ::testing::AssertionSuccess();
        };
    };

    const KnobCase cases[] = {
        { "masterVolume", 6.3, 0.0,
          [] (const MasteringChain& chain, double) { return near (chain.limiter.getMasterGain(), gainOf (6.3)); } },
        { "limiterRelease", 3.0, 8.0,
          [] (const MasteringChain& chain, double sr)
          {
              TruePeakLimiter reference;
              reference.setRelease (3.0, sr);
              // A tolerance of 0 asks for the exact coefficient of a limiter set to 3.0 at the
              // same rate.
              return near (chain.limiter.getReleaseCoefficient(), reference.getReleaseCoefficient(), 0.0);
          } },
        // The limiter is Off: the thresholds still change, with mode 0.
        { "softThreshold", -7.2, -4.0,
          [] (const MasteringChain& chain, double)
          {
              if (chain.limiter.isSoftEnabled() || chain.limiter.isHardEnabled())
                  return ::testing::AssertionFailure() << "a limiter stage was switched on";

              return near (chain.limiter.getSoftThresholdGain(), gainOf (-7.2));
          } },
        { "hardLimit", -1.8, -1.0,
          [] (const MasteringChain& chain, double) { return near (chain.limiter.getHardLimitGain(), gainOf (-1.8)); } },
        { "subBass", 4.5, 0.0,
          [] (const MasteringChain& chain, double sr)
          {
              ToneFilters reference;
              reference.setSubBass (4.5, 50.0, sr);
              return filtering ([] (const ToneFilters& f, int c) -> const FilterSection& { return f.getSubBassSection (c); },
                                chain.toneFilters, reference);
          } },
        { "stereoWidth", 4.5, 0.0,
          [] (const MasteringChain& chain, double)
          { return near (chain.toneFilters.getWidthFactor(), 0.5 * gainOf (2.0)); } },
        { "bandGain0", -3.5, 0.0, bandGain (0, -3.5) },
        { "bandGain1", 2.0, 0.0, bandGain (1, 2.0) },
        { "bandGain2", -6.0, 0.0, bandGain (2, -6.0) },
        { "bandGain3", 5.9, 0.0, bandGain (3, 5.9) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // turn sends a synchronous notification, so the engine and the meter have changed before
        // the checks run.
        turn (c.id, c.value);
        EXPECT_TRUE (c.reached (chain(), 88200.0));
        EXPECT_TRUE (meterWasReset());

        // Back to the default so that the band cases see one band at a time.
        turn (c.id, c.defaultValue);
        meterWasReset();
    }
}

TEST_F (ParameterHandlersTest, OnlyTheUsersSeekBarMovesRestartTheMeter)
{
    auto& seekBar = get<juce::Slider> ("seekBar");

    // Let the start-up notifications of the knobs arrive first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    meterWasReset();

    // The program's own updates: the timer puts the bar back to the position
    // (0 without a track).
    seekBar.setValue (0.5, juce::dontSendNotification);

    for (int i = 0; i < 100 && seekBar.getValue() != 0.0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ASSERT_EQ (seekBar.getValue(), 0.0) << "the timer did not update the seek bar";
    EXPECT_FALSE (meterWasReset());

    // A value change with a synchronous notification is treated as the user's move.
    seekBar.setValue (0.25, juce::sendNotificationSync);
    EXPECT_TRUE (meterWasReset());
}

TEST_F (ParameterHandlersTest, ClickingAModeThatIsAlreadyOnRepeatsItsCall)
{
    struct Case
    {
        const char* id;
        std::function<void (MasteringChain&)> spoil;
        std::function<bool (const MasteringChain&)> restored;
    };

    // Band 0's threshold and band 3's boost are compared with a compressor set to mode 3, which is
    // enough to tell mode 3 apart from mode 1.
    const auto highTables = [] (const MasteringChain& chain)
    {
        MultibandCompressor reference;
        reference.setMode (3);
        return chain.compressor.getThresholdDb (0) == reference.getThresholdDb (0)
            && chain.compressor.getBoostDb (3) == reference.getBoostDb (3);
    };

    // Each spoil changes the engine directly, behind the screen's back, to a state that differs
    // from what the button shows.
    const Case cases[] = {
        { "compressorMode3", [] (MasteringChain& chain) { chain.compressor.setMode (1); }, highTables },
        { "attackMode0", [] (MasteringChain& chain) { chain.compressor.setAttack (2, 44100.0); },
          [] (const MasteringChain& chain)
          {
              MultibandCompressor reference;
              reference.setAttack (0, 44100.0);
              return chain.compressor.getAttackCoefficient() == reference.getAttackCoefficient();
          } },
        { "limiterMode1", [] (MasteringChain& chain) { chain.limiter.setMode (0, -4.0, -1.0); },
          [] (const MasteringChain& chain) { return chain.limiter.isSoftEnabled() && ! chain.limiter.isHardEnabled(); } },
        { "limiterMode0", [] (MasteringChain& chain) { chain.limiter.setMode (3, -4.0, -1.0); },
          [] (const MasteringChain& chain) { return ! chain.limiter.isSoftEnabled() && ! chain.limiter.isHardEnabled(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The first click selects the mode, so the second click below hits a button that is
        // already on.
        click (c.id);
        meterWasReset();

        // The engine drifts from what the button shows; the second click
        // brings it back.
        c.spoil (chain());
        // This assertion makes sure the spoil really changed the engine; otherwise the repeat
        // click would prove nothing.
        ASSERT_FALSE (c.restored (chain()));
        click (c.id);
        EXPECT_TRUE (c.restored (chain()));
        EXPECT_TRUE (meterWasReset());
    }
}

TEST_F (ParameterHandlersTest, ModesOutsideTheirListsDoNothing)
{
    const auto before = handlers().readCurrent();
    // There are four compressor modes (0 to 3), three attack and release modes (0 to 2), four
    // limiter modes, two EQ bands and three crossovers (0 to 2), so every call here is one step
    // outside its range.
    const std::function<void (ParameterHandlers&)> calls[] = {
        [] (ParameterHandlers& h) { h.applyCompressorMode (4); }, [] (ParameterHandlers& h) { h.applyCompressorMode (-1); },
        [] (ParameterHandlers& h) { h.applyAttackMode (3); },     [] (ParameterHandlers& h) { h.applyReleaseMode (-1); },
        [] (ParameterHandlers& h) { h.applyLimiterMode (4); },    [] (ParameterHandlers& h) { h.switchEqBandOn (2); },
        [] (ParameterHandlers& h) { h.setCrossover (3, 1000.0); },
    };

    for (const auto& call : calls)
        call (handlers());

    // The stored values, the chosen buttons, the limiter and the meter must all be exactly as they
    // were.
    EXPECT_TRUE (handlers().readCurrent() == before);
    EXPECT_TRUE (onlyOn ("compressorMode", 4, 0));
    EXPECT_TRUE (onlyOn ("limiterMode", 4, 0));
    EXPECT_FALSE (chain().limiter.isSoftEnabled());
    EXPECT_FALSE (meterWasReset());
}

//==============================================================================
struct FieldCase
{
    const char* name;
    std::function<void()> action;
    const char* fieldId;
    const char* text;
    // This checks the engine after the action. The displayed text is compared separately with the
    // text field.
    std::function<::testing::AssertionResult (const MasteringChain&)> reached;
};

TEST_F (ParameterHandlersTest, ValueFieldEntriesReachTheEngine)
{
    // Every filter on; the sub-bass knob raised so that its field sends the
    // knob's gain with the new frequency.
    for (auto* id : { "highpassSwitch", "eqSwitch0", "eqSwitch1" })
        click (id);

    // The sub-bass gain of 3 dB is what the later sub-bass frequency case sends along with its new
    // frequency.
    turn ("subBass", 3.0);
    meterWasReset();

    const auto highpass = [] (const ToneFilters& f, int c) -> const FilterSection& { return f.getHighpassSection (c); };
    const auto eqA = [] (const ToneFilters& f, int c) -> const FilterSection& { return f.getEqSection (0, c); };
    const auto eqB = [] (const ToneFilters& f, int c) -> const FilterSection& { return f.getEqSection (1, c); };
    const auto subBass = [] (const ToneFilters& f, int c) -> const FilterSection& { return f.getSubBassSection (c); };

    // This wraps a reference set-up into a check that the given section matches it on both
    // channels.
    const auto tone = [] (SectionOf section, std::function<void (ToneFilters&)> reference)
    {
        return [section, reference] (const MasteringChain& chain)
        {
            ToneFilters expected;
            reference (expected);
            return filtering (section, chain.toneFilters, expected);
        };
    };

    // Both channels' low-pass for the crossover must equal a fresh design at 44.1 kHz, the rate
    // this fixture runs at without a device.
    const auto crossover = [] (int index, double hz)
    {
        return [index, hz] (const MasteringChain& chain)
        {
            for (int channel = 0; channel < 2; ++channel)
                if (auto same = sameCoefficients (chain.bandSplitter.getCrossoverLowPass (index, channel),
                                                  FilterCoefficients::makeLowPass (44100.0, hz));
                    ! same)
                    return same;

            return ::testing::AssertionSuccess();
        };
    };

    // The actions are deferred so that the cases run in table order, each starting from the state
    // the previous one left.
    const auto typed = [this] (const char* id, const char* text)
    { return [this, id, text] { TypedEntry::type (field (id), text); }; };
    const auto wheel = [this] (const char* id, double deltaY)
    { return [this, id, deltaY] { field (id).applyWheel (deltaY); }; };

    // The cases build on one another. "+3.25" is shown and sent as 3.3 dB, and the EQ A Q case
    // then keeps that 3.3 gain. "1.2k" is read as 1200 Hz. A wheel step from 990 Hz lands on 1010
    // Hz, which is shown as 1.0 kHz, and the next step lands on 1200 Hz.
    const FieldCase cases[] = {
        { "typed highpass", typed ("highpassHz", "80 Hz"), "highpassHz", "80 Hz",
          tone (highpass, [] (ToneFilters& f) { f.setHighpass (80.0, 44100.0); }) },
        { "highpass at its top", typed ("highpassHz", "125"), "highpassHz", "125 Hz",
          tone (highpass, [] (ToneFilters& f) { f.setHighpass (125.0, 44100.0); }) },
        // Stays at 125 Hz, but it is a change all the same.
        { "wheel over the top", wheel ("highpassHz", 0.234375), "highpassHz", "125 Hz",
          tone (highpass, [] (ToneFilters& f) { f.setHighpass (125.0, 44100.0); }) },
        { "typed EQ A gain", typed ("eqGain0", "+3.25"), "eqGain0", "3.3 dB",
          tone (eqA, [] (ToneFilters& f) { f.setEqBand (0, 3.3, 160.0, 1.2, 44100.0); }) },
        { "typed EQ A Q", typed ("eqQ0", "2"), "eqQ0", "2.0",
          tone (eqA, [] (ToneFilters& f) { f.setEqBand (0, 3.3, 160.0, 2.0, 44100.0); }) },
        { "typed EQ B frequency", typed ("eqHz1", "990"), "eqHz1", "990 Hz",
          tone (eqB, [] (ToneFilters& f) { f.setEqBand (1, 2.5, 990.0, 0.5, 44100.0); }) },
        // The grid comes from the value before the step.
        { "wheel from 990 Hz", wheel ("eqHz1", 0.234375), "eqHz1", "1.0 kHz",
          tone (eqB, [] (ToneFilters& f) { f.setEqBand (1, 2.5, 1010.0, 0.5, 44100.0); }) },
        { "wheel from 1010 Hz", wheel ("eqHz1", 0.234375), "eqHz1", "1.2 kHz",
          tone (eqB, [] (ToneFilters& f) { f.setEqBand (1, 2.5, 1200.0, 0.5, 44100.0); }) },
        { "typed crossover", typed ("crossoverHz1", "1.2k"), "crossoverHz1", "1.2 kHz", crossover (1, 1200.0) },
        { "wheel crossover", wheel ("crossoverHz0", -1.0), "crossoverHz0", "50 Hz", crossover (0, 50.0) },
        { "wheel sub-bass", wheel ("subBassHz", 1.0), "subBassHz", "60 Hz",
          tone (subBass, [] (ToneFilters& f) { f.setSubBass (3.0, 60.0, 44100.0); }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.action();
        // Each case is checked three ways: the text shown, the engine, and a meter reset.
        EXPECT_EQ (field (c.fieldId).getText(), c.text);
        EXPECT_TRUE (c.reached (chain()));
        EXPECT_TRUE (meterWasReset());
    }
}

TEST_F (ParameterHandlersTest, RefusedOrDisabledFieldEntriesChangeNothing)
{
    // EQ B is off: its fields take no wheel, and the engine stays off.
    field ("eqGain1").applyWheel (1.0);
    // The disabled field keeps its starting 2.5 dB text, and the EQ section stays inactive.
    EXPECT_EQ (field ("eqGain1").getText(), "2.5 dB");
    EXPECT_FALSE (chain().toneFilters.getEqSection (1, 0).isActive());
    EXPECT_FALSE (meterWasReset());

    // A refused entry leaves the stored crossover at 8500 Hz and its text unchanged, and it asks
    // for no meter reset.
    TypedEntry::type (field ("crossoverHz2"), "--3");
    EXPECT_EQ (field ("crossoverHz2").getText(), "8.5 kHz");
    EXPECT_EQ (handlers().readCurrent().crossoverHz[2], 8500.0);
    EXPECT_FALSE (meterWasReset());
}

TEST_F (ParameterHandlersTest, LowerPlaybackRateLowersTheEqFrequencies)
{
    screen->getPlayback().setDevice ("Test device", 48000.0);
    click ("eqSwitch0");
    TypedEntry::type (field ("eqHz0"), "16k");
    ASSERT_EQ (handlers().readCurrent().eqHz[0], 16000.0);

    // At 22.05 kHz, the 16 kHz band is lowered to 11025 Hz, half the new rate. EQ B's 8.5 kHz is
    // already below that, so it stays.
    handlers().playbackRateChanged (22050.0);

    const auto values = handlers().readCurrent();
    EXPECT_EQ (values.eqHz[0], 11025.0);
    EXPECT_EQ (field ("eqHz0").getText(), "11.0 kHz");
    EXPECT_EQ (values.eqHz[1], 8500.0);
    EXPECT_EQ (field ("eqHz1").getText(), "8.5 kHz");
}

//==============================================================================
/** The handlers on panels of their own, with the current values and the
    playback rate in the test's hands: what the memories and the parameter
    file use. */
class ParameterHandlersRig : public ::testing::Test
{
protected:
    // The handlers are connected here, after every member that the handlers refer to has been
    // constructed.
    void SetUp() override { handlers.connect(); }

    juce::Component screen;
    MainScreenSkins skins;
    ParameterSet current;
    // The same component is passed twice, so every control of the panels lands on the one screen
    // component.
    ControlSetup setup { screen, screen };
    FilterPanel filterPanel { setup, skins, current };
    DynamicsPanel dynamicsPanel { setup, skins, current };
    TonePanels tonePanels { setup, skins, current };
    MasteringChain chain;
    // The handlers read the rate through the lambda below, so a test can change this value and the
    // next design uses it.
    double sampleRate = 48000.0;
    // Declared last, so the parameter set, the panels, the chain and the rate it refers to already
    // exist when it is constructed.
    ParameterHandlers handlers { current, filterPanel, dynamicsPanel, tonePanels, chain, [this] { return sampleRate; } };
};

TEST_F (ParameterHandlersRig, ApplyingTheFiltersFollowsTheStoredFlagsAndValues)
{
    // A stored flag other than 1 means on and becomes 0.
    current.highpassOff = 7;
    // A highpass flag of 7 comes out as 0 and the switch shows On.
    current.highpassHz = 100.0;
    current.eqOff = { 1, 0 };
    current.eqGainDb = { 4.0, -6.5 };
    // The 40 kHz band is brought down to 24 kHz, half the 48 kHz rate, both in the stored set and
    // on screen.
    current.eqHz = { 300.0, 40000.0 }; // from a set made at 96 kHz
    current.eqQ = { 2.5, 0.7 };

    // EQ A is stored as off, so its fields show the values but are disabled and its engine section
    // stays inactive.
    handlers.applyHighpassAndEq();

    EXPECT_EQ (current.highpassOff, 0);
    EXPECT_EQ (filterPanel.highpassSwitch.getButtonText(), "On");
    EXPECT_TRUE (filterPanel.highpassHzField.isEnabled());
    EXPECT_EQ (filterPanel.highpassHzField.getText(), "100 Hz");

    EXPECT_EQ (filterPanel.eqSwitches[0].getButtonText(), "Off");
    EXPECT_FALSE (filterPanel.eqSwitches[0].getToggleState());
    EXPECT_FALSE (filterPanel.eqHzFields[0].isEnabled());
    EXPECT_EQ (filterPanel.eqGainFields[0].getText(), "4.0 dB");
    EXPECT_EQ (filterPanel.eqHzFields[0].getText(), "300 Hz");
    EXPECT_EQ (filterPanel.eqQFields[0].getText(), "2.5");
    EXPECT_FALSE (chain.toneFilters.getEqSection (0, 0).isActive());

    EXPECT_EQ (current.eqHz[1], 24000.0);
    EXPECT_EQ (filterPanel.eqSwitches[1].getButtonText(), "On");
    EXPECT_TRUE (filterPanel.eqQFields[1].isEnabled());
    EXPECT_EQ (filterPanel.eqGainFields[1].getText(), "-6.5 dB");
    EXPECT_EQ (filterPanel.eqHzFields[1].getText(), "24.0 kHz");
    EXPECT_EQ (filterPanel.eqQFields[1].getText(), "0.7");

    ToneFilters reference;
    reference.setHighpass (100.0, 48000.0);
    reference.setEqBand (1, -6.5, 24000.0, 0.7, 48000.0);
    EXPECT_TRUE (filtering ([] (const ToneFilters& f, int c) -> const FilterSection& { return f.getHighpassSection (c); },
                            chain.toneFilters, reference));
    EXPECT_TRUE (filtering ([] (const ToneFilters& f, int c) -> const FilterSection& { return f.getEqSection (1, c); },
                            chain.toneFilters, reference));
}

TEST_F (ParameterHandlersRig, CrossoverAndSubBassSettersStoreSendAndShow)
{
    struct Case
    {
        int index;
        double hz, stored;
        const char* text;
    };

    // A 90 kHz request for crossover 2 is stored as 16 kHz. The NaN case then finds that 16 kHz
    // left by the previous case and leaves it unchanged.
    const Case cases[] = {
        { 0, 470.0, 470.0, "470 Hz" },
        { 1, 3100.0, 3100.0, "3.1 kHz" },
        { 2, 90000.0, 16000.0, "16.0 kHz" }, // kept within its range
        { 2, std::nan (""), 16000.0, "16.0 kHz" }, // not a frequency: ignored
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        handlers.setCrossover (c.index, c.hz);
        EXPECT_EQ (current.crossoverHz[(size_t) c.index], c.stored);
        EXPECT_EQ (tonePanels.crossoverHzFields[(size_t) c.index].getText(), c.text);
        // Channel 1's low-pass is compared with a fresh design at the rig's 48 kHz rate.
        EXPECT_TRUE (sameCoefficients (chain.bandSplitter.getCrossoverLowPass (c.index, 1),
                                       FilterCoefficients::makeLowPass (48000.0, c.stored)));
    }

    // The knob is set without a notification, so only setSubBassHz sends the filter. The filter
    // takes the knob's -4 dB gain along with the 35 Hz frequency.
    tonePanels.subBassKnob.setValue (-4.0, juce::dontSendNotification);
    handlers.setSubBassHz (35.0);
    EXPECT_EQ (current.subBassHz, 35.0);
    EXPECT_EQ (tonePanels.subBassHzField.getText(), "35 Hz");

    ToneFilters reference;
    reference.setSubBass (-4.0, 35.0, 48000.0);
    EXPECT_TRUE (filtering ([] (const ToneFilters& f, int c) -> const FilterSection& { return f.getSubBassSection (c); },
                            chain.toneFilters, reference));
}

TEST_F (ParameterHandlersRig, KnobsInRecallOrderCarryTheirOwnValues)
{
    ParameterSet values;
    values.masterVolumeDb = 1.5;
    values.softThresholdDb = -2.5;
    // limiterReleaseIndex is set to 12.0, a value the release knob takes as it is, and that value
    // is read back below.
    values.limiterReleaseIndex = 12.0;
    values.hardLimitDb = -0.3;
    values.subBassGainDb = -8.0;
    values.stereoWidth = 3.3;
    values.bandGainDb = { -1.0, 2.0, -3.0, 4.0 };

    const auto knobs = handlers.knobsInRecallOrder();

    for (int i = 0; i < (int) knobs.size(); ++i)
        knobs[(size_t) i]->setValue (ParameterHandlers::knobValueOf (values, i), juce::dontSendNotification);

    // The knobs snap to their steps, a hair away from the decimal values.
    const auto read = handlers.readCurrent();

    // The values read back must be within 1e-9 of the values set, because the knobs snap them to
    // their steps.
    for (int i = 0; i < (int) knobs.size(); ++i)
        EXPECT_NEAR (ParameterHandlers::knobValueOf (read, i), ParameterHandlers::knobValueOf (values, i), 1e-9) << i;

    // The recall order is master volume, soft threshold, limiter release, hard limit, sub-bass,
    // stereo width and the four band gains, ten knobs in all.
    const std::array<juce::Slider*, 10> recallOrder {
        &dynamicsPanel.masterVolumeKnob, &dynamicsPanel.softThresholdKnob, &dynamicsPanel.limiterReleaseKnob,
        &dynamicsPanel.hardLimitKnob, &tonePanels.subBassKnob, &tonePanels.stereoWidthKnob,
        &tonePanels.bandGainKnobs[0], &tonePanels.bandGainKnobs[1], &tonePanels.bandGainKnobs[2],
        &tonePanels.bandGainKnobs[3]
    };
    EXPECT_EQ (knobs, recallOrder);
}

TEST_F (ParameterHandlersRig, MarkingAChangeRestartsTheMeterThenTellsTheScreen)
{
    chain.loudnessMeter.prepare (64, sampleRate);
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    // One silent block consumes the meter's start-up reset, so a pending reset afterwards can only
    // come from markParametersChanged.
    chain.loudnessMeter.process (juce::AudioSourceChannelInfo (silence));

    bool pendingWhenTold = false;
    // The callback records whether the reset was already pending when it ran. That proves the
    // meter is reset before the screen is told.
    handlers.onParametersChanged = [this, &pendingWhenTold] { pendingWhenTold = chain.loudnessMeter.isResetPending(); };
    handlers.markParametersChanged();

    EXPECT_TRUE (pendingWhenTold);
}

} // namespace
} // namespace vellicor
