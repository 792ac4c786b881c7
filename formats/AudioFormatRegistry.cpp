#include "AudioFormatRegistry.h"

namespace vellicor
{

void AudioFormatRegistry::registerFormats (juce::AudioFormatManager& manager)
{
    manager.registerBasicFormats();
}

} // namespace vellicor
