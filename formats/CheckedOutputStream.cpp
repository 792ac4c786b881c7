#include "CheckedOutputStream.h"

namespace vellicor
{

CheckedOutputStream::CheckedOutputStream (std::unique_ptr<juce::FileOutputStream> streamToUse, juce::Result& statusToUpdate)
    : stream (std::move (streamToUse)), status (statusToUpdate)
{
    jassert (stream != nullptr);

    if (stream->failedToOpen())
        noteFailure ("open");
}

CheckedOutputStream::~CheckedOutputStream()
{
    flush();
}

void CheckedOutputStream::noteFailure (const juce::String& operation)
{
    if (status.wasOk())
    {
        auto reason = stream->getStatus().getErrorMessage();
        status = juce::Result::fail (operation + " failed" + (reason.isNotEmpty() ? ": " + reason : juce::String()));
    }
}

void CheckedOutputStream::flush()
{
    stream->flush();

    if (stream->getStatus().failed())
        noteFailure ("flush");
}

bool CheckedOutputStream::setPosition (juce::int64 newPosition)
{
    if (stream->setPosition (newPosition) && stream->getStatus().wasOk())
        return true;

    noteFailure ("seek");
    return false;
}

juce::int64 CheckedOutputStream::getPosition()
{
    return stream->getPosition();
}

bool CheckedOutputStream::write (const void* data, size_t numBytes)
{
    if (stream->write (data, numBytes) && stream->getStatus().wasOk())
        return true;

    noteFailure ("write");
    return false;
}

bool CheckedOutputStream::writeRepeatedByte (juce::uint8 byte, size_t numTimesToRepeat)
{
    if (stream->writeRepeatedByte (byte, numTimesToRepeat) && stream->getStatus().wasOk())
        return true;

    noteFailure ("write");
    return false;
}

} // namespace vellicor
