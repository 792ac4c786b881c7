// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vellicor
{

/** Passes a positionable source through with every sample made finite: NaN
    and infinities become silence and huge values are clipped, as at the
    chain's input. It sits between the file reader and the transport, so
    that a damaged sample never reaches the transport's resampler, whose
    filter would otherwise keep a NaN in its state and stay silent until the
    next seek.

    It also hands positions between the threads: the transport sets the
    position on the message thread (seek, rewind) while the audio thread
    reads. A new position is only recorded here and taken over by the next
    block on the audio thread, and the position the message thread reads is
    the one recorded, so the reader itself is only ever used by one thread
    at a time. */
class FiniteSampleSource : public juce::PositionableAudioSource
{
public:
    explicit FiniteSampleSource (std::unique_ptr<juce::PositionableAudioSource> sourceToClean);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override;

    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

private:
    static constexpr juce::int64 noPosition = -1;

    std::unique_ptr<juce::PositionableAudioSource> source;
    std::atomic<juce::int64> pendingPosition { noPosition };
    std::atomic<juce::int64> position { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteSampleSource)
};

} // namespace vellicor
