// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MeterState.h"
#include "FiniteSampleSource.h"
#include "TransportController.h"
#include "engine/MasteringChain.h"
#include "params/ParameterSet.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>

namespace vellicor
{

/** The playback half of the main screen without any of its controls: the
    format manager, the transport with resampling to the device rate and no
    read-ahead, the current track, the playback chain and the audio callback.

    Everything but getNextAudioBlock runs on the message thread. Preparing the
    chain and the callback never overlap: the callback only tries the chain
    lock and outputs silence for a block in which it is held. */
class PlaybackEngine : public juce::AudioSource
{
public:
    enum class LoadResult
    {
        unreadable,      // no reader accepts the file, or its rate is not one a track has; nothing changed
        tooManyChannels, // more than two channels; nothing changed
        loaded
    };

    /** The file rates a track can have; the analysis and export take the same. */
    static constexpr double minimumFileSampleRate = 1000.0;
    static constexpr double maximumFileSampleRate = 768000.0;

    PlaybackEngine();
    ~PlaybackEngine() override;

    /** The parameters a re-preparation uses when the device asks for longer
        blocks than the chain was prepared for. */
    std::function<ParameterSet()> currentParameters;

    //==========================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    //==========================================================================
    /** Opens the file and makes it the current track, stopped at 0, with the
        chain prepared for the device rate. */
    LoadResult loadTrack (const juce::File& file, const ParameterSet& parameters);

    /** Prepares the playback chain for the device rate and block size. */
    void prepareChain (const ParameterSet& parameters);

    /** Resets the level meters' followers with release and hold for the
        device rate, and clears the clip lamps. Kept apart from the callback
        by the chain lock, as a re-preparation is. */
    void updateMeterCoefficients();

    /** The output device's name and rate; 44100 Hz while no device is open. */
    void setDevice (const juce::String& name, double sampleRate);
    const juce::String& getDeviceName() const noexcept { return deviceName; }
    double getDeviceSampleRate() const noexcept { return deviceSampleRate; }
    int getDeviceBlockSize() const noexcept { return deviceBlockSize.load (std::memory_order_relaxed); }

    //==========================================================================
    void seekStart() noexcept { seekBarDragging = true; }
    void seekEnd (double seekBarValue);
    bool isSeekBarDragging() const noexcept { return seekBarDragging; }

    bool hasTrack() const noexcept { return trackLoaded.load (std::memory_order_relaxed); }
    const juce::String& getFilePath() const noexcept { return filePath; }
    double getFileSampleRate() const noexcept { return fileSampleRate; }
    int getFileChannels() const noexcept { return fileChannels; }
    double getTrackLength() const noexcept { return trackLength; }

    /** Position of the transport in seconds, 0 while its rate is not above 0. */
    double getPositionSeconds() const;
    double getTransportSampleRate() const noexcept { return transportSampleRate; }

    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::AudioTransportSource& getTransport() noexcept { return transport; }
    TransportController& getController() noexcept { return controller; }
    MasteringChain& getChain() noexcept { return chain; }
    MeterState& getMeters() noexcept { return meters; }
    const MeterState& getMeters() const noexcept { return meters; }

private:
    void processChain (const juce::AudioSourceChannelInfo& block) noexcept;

    template <typename Operation>
    void forEachChainSlice (const juce::AudioSourceChannelInfo& block, Operation&& operation) noexcept;

    juce::AudioFormatManager formatManager;
    juce::AudioTransportSource transport;
    TransportController controller { transport };
    std::unique_ptr<FiniteSampleSource> readerSource;
    std::atomic<bool> trackLoaded { false };

    MasteringChain chain { ChainOwner::playback };
    juce::CriticalSection chainLock;
    MeterState meters;

    juce::String filePath;
    double fileSampleRate = 44100.0;
    int fileChannels = 2;
    double trackLength = -1.0;

    juce::String deviceName;
    double deviceSampleRate = 44100.0;
    std::atomic<int> deviceBlockSize { 512 };
    double transportSampleRate = 44100.0; // the transport's own until a device prepares it

    bool seekBarDragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackEngine)
};

} // namespace vellicor
