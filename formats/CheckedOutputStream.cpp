// SPDX-License-Identifier: GPL-3.0-or-later
#include "CheckedOutputStream.h"
#include "PartFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vellicor
{

CheckedOutputStream::CheckedOutputStream (const PartFile& partFile, juce::Result& statusToUpdate, size_t size)
    : status (statusToUpdate),
      path (partFile.getFile().getFullPathName()),
      bufferSize (juce::jmax ((size_t) 1, size))
{
    buffer.malloc (bufferSize);
    fileDescriptor = ::fcntl (partFile.getDescriptor(), F_DUPFD_CLOEXEC, 0);

    if (fileDescriptor < 0)
        noteFailure ("open", errno);
}

CheckedOutputStream::~CheckedOutputStream()
{
    close();
}

void CheckedOutputStream::noteFailure (const juce::String& operation, int error)
{
    failed = true;

    if (status.wasOk())
    {
        const auto reason = juce::String (std::strerror (error));
        status = juce::Result::fail (operation == "write" ? reason : "cannot " + operation + ": " + reason);
    }
}

void CheckedOutputStream::abandon() noexcept
{
    abandoned = true;
    bytesInBuffer = 0;
}

bool CheckedOutputStream::writeOut (const char* data, size_t numBytes)
{
    if (failed || abandoned)
        return false;

    // write() may take fewer bytes than offered (a disk that has just filled
    // up, a signal): carry on with the rest until the system says why it stops.
    while (numBytes > 0)
    {
        const auto written = ::write (fileDescriptor, data, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            noteFailure ("write", errno);
            return false;
        }

        if (written == 0)
        {
            noteFailure ("write", ENOSPC);
            return false;
        }

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool CheckedOutputStream::flushBuffer()
{
    const auto count = bytesInBuffer;
    bytesInBuffer = 0;
    return count == 0 || writeOut (buffer.get(), count);
}

void CheckedOutputStream::flush()
{
    flushBuffer();
}

bool CheckedOutputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return true;

    flushBuffer();

    if (fileDescriptor < 0)
        return false;

    if (::lseek (fileDescriptor, (off_t) newPosition, SEEK_SET) < 0)
    {
        noteFailure ("seek", errno);
        return false;
    }

    position = newPosition;
    return true;
}

juce::int64 CheckedOutputStream::getPosition()
{
    return position;
}

bool CheckedOutputStream::write (const void* data, size_t numBytes)
{
    // The position moves on even when the data is discarded, so a writer that
    // checks where its header ended finds it where it expects it.
    position += (juce::int64) numBytes;

    if (failed || abandoned || fileDescriptor < 0)
        return false;

    if (bytesInBuffer + numBytes > bufferSize)
    {
        if (! flushBuffer())
            return false;

        if (numBytes >= bufferSize)
            return writeOut (static_cast<const char*> (data), numBytes);
    }

    std::memcpy (buffer.get() + bytesInBuffer, data, numBytes);
    bytesInBuffer += numBytes;
    return true;
}

void CheckedOutputStream::close()
{
    if (fileDescriptor < 0)
        return;

    if (! abandoned)
    {
        flushBuffer();

        // The data must be on stable storage before the file is published
        // under its final name, or a power cut could leave a short file there.
        if (! failed && ::fsync (fileDescriptor) != 0)
            noteFailure ("sync the file to disk", errno);
    }

    // close() can report a delayed write error (on network file systems).
    if (::close (fileDescriptor) != 0 && errno != EINTR && ! abandoned)
        noteFailure ("close", errno);

    fileDescriptor = -1;
}

} // namespace vellicor
