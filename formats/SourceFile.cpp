#include "SourceFile.h"
#include "AudioFormatRegistry.h"
#include "Mpg123AudioFormat.h"

namespace vellicor
{

std::unique_ptr<juce::AudioFormatReader> SourceFile::open (const juce::File& file, juce::String& errorMessage)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
    {
        errorMessage = "Input is a folder, not an audio file: " + path;
        return nullptr;
    }

    if (! file.existsAsFile())
    {
        errorMessage = "Input file not found: " + path;
        return nullptr;
    }

    juce::AudioFormatManager formats;
    AudioFormatRegistry::registerFormats (formats);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // The name may not say what the file is: let every format look at the content.
    if (reader == nullptr)
        reader.reset (formats.createReaderFor (file.createInputStream()));

    if (reader == nullptr)
    {
        errorMessage = (file.createInputStream() == nullptr ? "Cannot open input file: " : "Not a readable audio file: ") + path;
        return nullptr;
    }

    // A damaged file is played up to the damage, but an offline run would
    // quietly render a shorter track: it refuses the file instead.
    const auto damage = reader->metadataValues.getValue (Mpg123AudioFormat::damageMetadataKey, {});

    if (damage.isNotEmpty())
    {
        errorMessage = damage + ": " + path;
        return nullptr;
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        errorMessage = "Input has " + juce::String (reader->numChannels)
                       + " channels; only mono and stereo files are supported: " + path;
        return nullptr;
    }

    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
    {
        errorMessage = "Input has an unsupported sample rate (" + juce::String (reader->sampleRate) + " Hz): " + path;
        return nullptr;
    }

    if (reader->lengthInSamples < 0)
    {
        errorMessage = "Input has no valid length: " + path;
        return nullptr;
    }

    return reader;
}

} // namespace vellicor
