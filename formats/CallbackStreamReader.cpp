// SPDX-License-Identifier: GPL-3.0-or-later
#include "CallbackStreamReader.h"

#include <cstdio>

namespace vellicor
{

// Remembers where the stream stood when it was handed over; reads, seeks and tell() all count from
// there, so a decoder sees that point as offset 0.
CallbackStreamReader::CallbackStreamReader (juce::InputStream* source, const juce::String& formatName)
    : juce::AudioFormatReader (source, formatName),
      origin (source->getPosition())
{
}

juce::AudioFormatReader* CallbackStreamReader::keepIfOpened (std::unique_ptr<CallbackStreamReader> reader, bool opened,
                                                             bool deleteStreamIfOpeningFails)
{
    if (opened)
        return reader.release();

    // When the caller keeps the stream, it goes back to where it was and input is set to null, so
    // juce::AudioFormatReader's destructor does not delete it when the unique_ptr destroys the
    // reader.
    if (! deleteStreamIfOpeningFails)
    {
        reader->rewind();
        reader->input = nullptr;
    }

    return nullptr;
}

int CallbackStreamReader::readBytes (void* buffer, juce::int64 numBytes)
{
    // The count is clamped to 0..2^30 before the cast to int, so a huge request cannot overflow; a
    // negative read result is reported as 0.
    return juce::jmax (0, input->read (buffer, (int) juce::jlimit ((juce::int64) 0, (juce::int64) 1 << 30, numBytes)));
}

int CallbackStreamReader::seekTo (juce::int64 offset, int whence)
{
    auto target = offset;

    if (whence == SEEK_CUR)
        target += tell();
    else if (whence == SEEK_END)
        target += input->getTotalLength() - origin;

    // Positions before the origin are refused.
    if (target < 0)
        return -1;

    return input->setPosition (origin + target) ? 0 : -1;
}

juce::int64 CallbackStreamReader::tell()
{
    return input->getPosition() - origin;
}

void CallbackStreamReader::rewind()
{
    input->setPosition (origin);
}

void CallbackStreamReader::clear (int* const* destChannels, int numDestChannels, int offset, int numSamples)
{
    // Null channels are skipped; the int pointers really hold floats.
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            std::fill_n (reinterpret_cast<float*> (destChannels[c]) + offset, numSamples, 0.0f);
}

} // namespace vellicor
