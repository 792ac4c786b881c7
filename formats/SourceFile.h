#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vellicor
{

/** Opens the track that an offline run reads, with the checks both runs
    share: the file exists, a registered format reads it without finding it
    damaged, it has one or two channels and a usable sample rate. */
class SourceFile
{
public:
    /** A reader for the file, or nullptr with errorMessage set. */
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String& errorMessage);
};

} // namespace vellicor
