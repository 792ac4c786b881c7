// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

class PartFile;

/** A buffered output stream on a new file in which every write, seek, flush,
    sync and the close are checked.

    juce::FileOutputStream takes a short write() for a success and drops the
    result of writing out its buffer in flush() and setPosition(), so a disk
    that fills up in the last few kilobytes goes unnoticed. This stream writes
    with the system calls itself, carries on after a short write until every
    byte is out or the system reports why not, and records the first failure
    with its reason ("No space left on device") in a status owned by whoever
    created it. An audio writer owns and deletes its stream and cannot report
    a failure while closing, so that status is checked once the writer is gone.

    Destroying the stream writes out the buffer, syncs the file to stable
    storage and closes it, all checked, unless the file was abandoned (a
    cancelled or failed run that deletes it anyway). After a failure, further
    data is discarded, but the position moves on and seeks still succeed, so
    that a writer finishing its header does not trip over them. */
class CheckedOutputStream : public juce::OutputStream
{
public:
    /** Writes to a new part file through a descriptor of its own (the part
        file keeps its lock after this stream is closed). A failure to open it
        is recorded in the status, which must outlive this stream. */
    CheckedOutputStream (const PartFile& partFile, juce::Result& statusToUpdate, size_t bufferSize = 16384);
    ~CheckedOutputStream() override;

    bool openedOk() const noexcept { return fileDescriptor >= 0; }

    /** Stops writing and syncing: whatever comes now is discarded and the
        file is closed without being synced. */
    void abandon() noexcept;

    /** Writes out the buffer (without syncing). */
    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeOut (const char* data, size_t numBytes);
    bool flushBuffer();
    void close();
    void noteFailure (const juce::String& operation, int error);

    juce::Result& status;
    juce::String path;
    juce::HeapBlock<char> buffer;
    size_t bufferSize;
    size_t bytesInBuffer = 0;
    juce::int64 position = 0; // of the next byte, the buffer included
    int fileDescriptor = -1;
    bool failed = false;
    bool abandoned = false;

    JUCE_DECLARE_NON_COPYABLE (CheckedOutputStream)
};

} // namespace vellicor
