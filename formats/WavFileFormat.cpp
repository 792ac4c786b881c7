// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavFileFormat.h"
#include "WavLayout.h"
#include "WavStreamReader.h"

namespace vellicor
{

juce::AudioFormatReader* WavFileFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    // The header is read and then rewound, so whichever reader is chosen starts from the header
    // itself.
    const auto origin = sourceStream->getPosition();
    const auto layout = WavLayout::read (*sourceStream);
    sourceStream->setPosition (origin);

    // A definite size in a coding JUCE reads goes to JUCE. A streamed or unclosed size, or 64-bit
    // data, goes to WavStreamReader.
    if (layout && (layout->dataSize != WavLayout::DataSize::definite || layout->bitsPerSample == 64))
    {
        auto* reader = new WavStreamReader (sourceStream, origin, *layout);

        if (layout->dataSize == WavLayout::DataSize::unclosed)
            reader->metadataValues.set (unclosedMetadataKey, "yes");

        return reader;
    }

    // This also takes any stream WavLayout could not parse, leaving the verdict to JUCE.
    return juce::WavAudioFormat::createReaderFor (sourceStream, deleteStreamIfOpeningFails);
}

} // namespace vellicor
