// SPDX-License-Identifier: GPL-3.0-or-later
// Plays tracks on the default audio device (a JACK dummy server in the soak
// script) while a second thread drives every control at random through the
// same entry points a user reaches: knob values with synchronous
// notification, button clicks, wheel movements over value fields, memory and
// transport keys, seek-bar drags and track loads. The audio callback is
// watched for allocations and non-finite samples; the device's xrun count is
// reported at the end.
//
// Usage: vellicor_soak SECONDS TRACK...
// The device line shown at the end is printed, so that a run whose device
// was taken away can check what the screen says.
// Exit code 0 when no allocation and no non-finite sample were seen in the
// callback and the program neither crashed nor hung.

#include "mainscreen/MainContentComponent.h"
#include "mainscreen/ValueField.h"
#include "settings/SettingsFile.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool insideCallback = false;
std::atomic<std::size_t> callbackAllocations { 0 };

void noteAllocation() noexcept
{
    if (insideCallback)
        callbackAllocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

void* operator new (std::size_t size)
{
    noteAllocation();

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace vellicor
{
namespace
{

/** What the watched callback counts. A base of the screen, so that it is
    built before the screen opens the device and the first callback runs. */
struct CallbackFigures
{
    std::atomic<juce::int64> callbacks { 0 }, lateCallbacks { 0 }, nonFiniteBlocks { 0 };
    std::atomic<double> sampleRate { 44100.0 };
};

/** The main screen with its audio callback watched. */
class WatchedScreen : public CallbackFigures,
                      public MainContentComponent
{
public:
    WatchedScreen() : MainContentComponent (AudioOutput::openDefaultDevice) {}

    ~WatchedScreen() override { shutdownAudio(); }

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override
    {
        insideCallback = true;
        const auto started = juce::Time::getHighResolutionTicks();
        MainContentComponent::getNextAudioBlock (block);
        const auto ticks = juce::Time::getHighResolutionTicks() - started;
        insideCallback = false;

        callbacks.fetch_add (1, std::memory_order_relaxed);
        const auto seconds = juce::Time::highResolutionTicksToSeconds (ticks);
        const auto blockSeconds = block.numSamples / juce::jmax (1.0, sampleRate.load (std::memory_order_relaxed));

        if (seconds > blockSeconds)
            lateCallbacks.fetch_add (1, std::memory_order_relaxed);

        for (int channel = 0; channel < block.buffer->getNumChannels(); ++channel)
        {
            const auto* samples = block.buffer->getReadPointer (channel, block.startSample);

            for (int i = 0; i < block.numSamples; ++i)
                if (! std::isfinite (samples[i]))
                {
                    nonFiniteBlocks.fetch_add (1, std::memory_order_relaxed);
                    return;
                }
        }
    }

    void prepareToPlay (int samplesPerBlock, double rate) override
    {
        sampleRate.store (rate, std::memory_order_relaxed);
        MainContentComponent::prepareToPlay (samplesPerBlock, rate);
    }

    int xruns() const
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        return device != nullptr ? device->getXRunCount() : -1;
    }

    juce::String deviceDescription() const
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        return device == nullptr ? juce::String ("none")
                                 : device->getTypeName() + " / " + device->getName() + " at "
                                       + juce::String (device->getCurrentSampleRate()) + " Hz, "
                                       + juce::String (device->getCurrentBufferSizeSamples()) + " samples";
    }
};

/** The user's actions, each run on the message thread. */
class RandomUser
{
public:
    RandomUser (WatchedScreen& screenToDrive, juce::Array<juce::File> tracksToLoad, juce::int64 seed)
        : screen (screenToDrive), tracks (std::move (tracksToLoad)), random (seed)
    {
    }

    void act()
    {
        switch (random.nextInt (9))
        {
            case 0: case 1: case 2: turnKnob(); break;
            case 3: case 4: clickButton(); break;
            case 5: wheelField(); break;
            case 6: pressKey(); break;
            case 7: dragSeekBar(); break;
            default: if (random.nextInt (40) == 0) loadTrack(); else transport(); break;
        }

        ++actions;
    }

    int actions = 0;
    int loads = 0;

private:
    template <typename Type>
    Type* find (const juce::String& id) const
    {
        return dynamic_cast<Type*> (screen.findChildWithID (id));
    }

    juce::String pick (std::initializer_list<const char*> ids)
    {
        return *(ids.begin() + random.nextInt ((int) ids.size()));
    }

    void turnKnob()
    {
        const auto id = pick ({ "masterVolume", "softThreshold", "limiterRelease", "hardLimit", "subBass",
                                "stereoWidth", "bandGain0", "bandGain1", "bandGain2", "bandGain3" });

        if (auto* knob = find<juce::Slider> (id); knob != nullptr && knob->isEnabled())
            knob->setValue (knob->getMinimum() + random.nextDouble() * (knob->getMaximum() - knob->getMinimum()),
                            juce::sendNotificationSync);
    }

    void clickButton()
    {
        const auto id = pick ({ "compressorMode0", "compressorMode1", "compressorMode2", "compressorMode3",
                                "attackMode0", "attackMode1", "attackMode2", "releaseMode0", "releaseMode1",
                                "releaseMode2", "limiterMode0", "limiterMode1", "limiterMode2", "limiterMode3",
                                "highpassSwitch", "eqSwitch0", "eqSwitch1", "reset", "resetAll" });

        if (auto* button = find<juce::Button> (id); button != nullptr && button->isEnabled())
            button->triggerClick();
    }

    void wheelField()
    {
        const auto id = pick ({ "highpassHz", "eqGain0", "eqGain1", "eqHz0", "eqHz1", "eqQ0", "eqQ1",
                                "crossoverHz0", "crossoverHz1", "crossoverHz2", "subBassHz" });

        if (auto* field = find<ValueField> (id))
            field->applyWheel ((random.nextBool() ? 1.0 : -1.0) * (0.05 + random.nextDouble()));
    }

    void pressKey()
    {
        static constexpr char keys[] = "123456bcv";
        screen.keyPressed (juce::KeyPress (keys[random.nextInt ((int) sizeof (keys) - 1)]));
    }

    void transport()
    {
        if (random.nextInt (4) == 0)
            screen.keyPressed (juce::KeyPress ('s'));
        else if (auto* play = find<juce::Button> ("play"); play != nullptr && play->isEnabled())
            play->triggerClick();
    }

    /** Press, move and release on the seek bar, as a mouse does. */
    void dragSeekBar()
    {
        auto* bar = find<juce::Slider> ("seekBar");

        if (bar == nullptr || ! bar->isEnabled())
            return;

        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto y = (float) bar->getHeight() / 2.0f;
        const auto down = juce::Point<float> ((float) bar->getWidth() * random.nextFloat(), y);
        const auto up = juce::Point<float> ((float) bar->getWidth() * random.nextFloat(), y);
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&] (juce::Point<float> where, bool dragged)
        {
            return juce::MouseEvent (source, where, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, bar, bar, now, down, now, 1, dragged);
        };

        bar->mouseDown (event (down, false));
        bar->mouseDrag (event (up, true));
        bar->mouseUp (event (up, true));
    }

    void loadTrack()
    {
        screen.loadTrack (tracks[random.nextInt (tracks.size())]);
        ++loads;
    }

    WatchedScreen& screen;
    juce::Array<juce::File> tracks;
    juce::Random random;
};

int run (double seconds, const juce::Array<juce::File>& tracks)
{
    // A fresh home with the agreement accepted, so no overlay holds the keys.
    SettingsFile::ensureSettingsFile();
    SettingsFile::writeAgreementAccepted();

    auto screen = std::make_unique<WatchedScreen>();

    for (const auto* id : { "launchScreen", "newVersionMenu" })
        if (auto* overlay = screen->findChildWithID (id))
            overlay->setVisible (false);

    std::printf ("device: %s\n", screen->deviceDescription().toRawUTF8());
    screen->loadTrack (tracks.getFirst());

    RandomUser user (*screen, tracks, 20261213);
    std::atomic<bool> finished { false };
    std::atomic<int> pending { 0 };

    // The second thread: it only decides when to act; every action runs on
    // the message thread, where the controls live.
    std::thread driver ([&]
    {
        while (! finished.load())
        {
            if (pending.load() < 4)
            {
                ++pending;
                juce::MessageManager::callAsync ([&] { user.act(); --pending; });
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    finished = true;
    driver.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    const auto xruns = screen->xruns();

    if (auto* label = dynamic_cast<juce::Label*> (screen->findChildWithID ("deviceLabel")))
        std::printf ("device line at the end: %s\n", label->getText().toRawUTF8());

    std::printf ("seconds: %.0f\nactions: %d\ntrack loads: %d\ncallbacks: %lld\ncallbacks slower than their block: %lld\n"
                 "allocations in the callback: %zu\nblocks with non-finite samples: %lld\nxruns reported by the device: %d\n",
                 seconds, user.actions, user.loads, (long long) screen->callbacks.load(),
                 (long long) screen->lateCallbacks.load(), callbackAllocations.load(),
                 (long long) screen->nonFiniteBlocks.load(), xruns);

    const bool ok = screen->callbacks.load() > 0 && callbackAllocations.load() == 0 && screen->nonFiniteBlocks.load() == 0;
    screen.reset();
    return ok ? 0 : 1;
}

} // namespace
} // namespace vellicor

int main (int argc, char* argv[])
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: vellicor_soak SECONDS TRACK...\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::Array<juce::File> tracks;

    for (int i = 2; i < argc; ++i)
        tracks.add (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

    return vellicor::run (std::atof (argv[1]), tracks);
}
