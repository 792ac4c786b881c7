#include "AudioFormatRegistry.h"
#include "Mpg123AudioFormat.h"

namespace vellicor
{

void AudioFormatRegistry::registerFormats (juce::AudioFormatManager& manager)
{
    // JUCE's basic formats, except that MP3 is read gap-free by libmpg123
    // instead of by JUCE's own reader, which keeps the encoder's delay and
    // padding. WAV comes first: it is the default format.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new Mpg123AudioFormat(), false);
}

} // namespace vellicor
