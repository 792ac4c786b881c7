// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>

namespace vellicor::testing
{

/** An output device without hardware: it opens at one of its rates (or
    refuses to open at all) and never calls back. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    // Keeps the offered rates, whether opening succeeds at all, and the one rate that opening
    // refuses.
    FakeAudioDevice (const juce::String& name, juce::Array<double> ratesToOffer, bool opens, double rateThatFails)
        : juce::AudioIODevice (name, "Fake"), rates (std::move (ratesToOffer)), canOpen (opens), refusedRate (rateThatFails)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return rates; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double sampleRate, int) override
    {
        // The refusal is checked before the fallback, so a refused rate fails even when it is
        // listed.
        if (! canOpen || sampleRate == refusedRate)
            return "the device is busy";

        // An unlisted rate falls back to the first listed one: with rates {44100, 48000}, asking
        // for 96000 opens at 44100.
        if (! rates.contains (sampleRate))
            sampleRate = rates.getFirst();

        currentRate = sampleRate;
        activeOutputs = outputs;
        isOpenNow = true;
        return {};
    }

    void close() override { isOpenNow = false; }
    bool isOpen() override { return isOpenNow; }
    // The callback is ignored and only the flag changes, so no audio is ever rendered.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    // Zero until a successful open; forceRate can change it afterwards.
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Lets the rate change under the program, as another program might. */
    void forceRate (double rate) { currentRate = rate; }

private:
    juce::Array<double> rates;
    bool canOpen;
    double refusedRate;
    double currentRate = 0.0;
    juce::BigInteger activeOutputs;
    bool isOpenNow = false;
    bool playing = false;
};

/** A device type whose devices the test plugs in and out. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    // Describes one device for the test to plug in; createDevice copies its fields into each
    // device it builds.
    struct Device
    {
        juce::String name;
        juce::Array<double> rates;
        bool opens = true;
        double refusedRate = 0.0; // listed, but opening at it fails
    };

    FakeAudioDeviceType() : juce::AudioIODeviceType ("Fake") {}

    // Tests edit this list directly, and changes show up in the next getDeviceNames call without a
    // scan.
    juce::Array<Device> devices;
    // Counts scanForDevices calls so tests can see when a rescan happened; a scan changes nothing
    // else.
    int scans = 0;
    // The most recently created device; this class never deletes it, so it dangles once whoever
    // received it from createDevice deletes it.
    FakeAudioDevice* lastCreated = nullptr;

    void scanForDevices() override { ++scans; }

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        juce::StringArray names;

        // Only output names are listed; asking for inputs gives an empty list.
        if (! wantInputNames)
            for (const auto& device : devices)
                names.add (device.name);

        return names;
    }

    // Always index 0, the first listed device, for inputs and outputs alike, even when the list is
    // empty.
    int getDefaultDeviceIndex (bool) const override { return 0; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // Null devices and input queries give -1; otherwise the device's name is looked up among
        // the output names.
        return device == nullptr || asInput ? -1 : getDeviceNames (false).indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String&) override
    {
        // The first entry with a matching name wins, the input name is ignored, and an unknown
        // name gives nullptr.
        for (const auto& device : devices)
            if (device.name == outputDeviceName)
                return lastCreated = new FakeAudioDevice (device.name, device.rates, device.opens, device.refusedRate);

        return nullptr;
    }
};

} // namespace vellicor::testing
