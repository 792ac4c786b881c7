// SPDX-License-Identifier: GPL-3.0-or-later
#include "FiniteSampleSource.h"

#include "engine/MasteringChain.h"

namespace vellicor
{

FiniteSampleSource::FiniteSampleSource (std::unique_ptr<juce::PositionableAudioSource> sourceToClean)
    : source (std::move (sourceToClean))
{
    jassert (source != nullptr);
}

void FiniteSampleSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    source->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void FiniteSampleSource::releaseResources()
{
    source->releaseResources();
}

void FiniteSampleSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& block)
{
    // Exchange takes the requested seek and clears it in one step, so a seek requested during this
    // block is kept for the next one.
    const auto requested = pendingPosition.exchange (noPosition, std::memory_order_acq_rel);

    if (requested != noPosition)
        source->setNextReadPosition (requested);

    source->getNextAudioBlock (block);

    // A position set meanwhile stays the one reported until its block.
    if (pendingPosition.load (std::memory_order_acquire) == noPosition)
        position.store (source->getNextReadPosition(), std::memory_order_release);

    // Cleaning runs after the read, on every channel of the block from startSample over
    // numSamples.
    for (int channel = 0; channel < block.buffer->getNumChannels(); ++channel)
        MasteringChain::limitToFinite (block.buffer->getWritePointer (channel, block.startSample), block.numSamples);
}

void FiniteSampleSource::setNextReadPosition (juce::int64 newPosition)
{
    // Negative positions become 0, so a request can never equal noPosition (-1) and be mistaken
    // for no seek.
    newPosition = juce::jmax ((juce::int64) 0, newPosition);
    // The position is stored before the audio thread applies it, so getNextReadPosition reports
    // the seek at once.
    position.store (newPosition, std::memory_order_release);
    pendingPosition.store (newPosition, std::memory_order_release);
}

juce::int64 FiniteSampleSource::getNextReadPosition() const
{
    // Reads the recorded position, never the reader, which only the audio thread touches.
    return position.load (std::memory_order_acquire);
}

juce::int64 FiniteSampleSource::getTotalLength() const
{
    return source->getTotalLength();
}

bool FiniteSampleSource::isLooping() const
{
    return source->isLooping();
}

void FiniteSampleSource::setLooping (bool shouldLoop)
{
    source->setLooping (shouldLoop);
}

} // namespace vellicor
