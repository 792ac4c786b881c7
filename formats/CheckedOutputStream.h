#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vellicor
{

/** A file output stream that remembers whether any write, seek or flush
    failed. An audio writer owns and deletes its stream and cannot report a
    failure while closing; this stream records the failure in a status owned
    by whoever created it, which is checked once the writer is gone.

    Flushing (also on destruction) syncs the file to disk, so a full disk or
    an I/O error shows up here rather than after the file was moved into
    place. */
class CheckedOutputStream : public juce::OutputStream
{
public:
    /** The status must outlive this stream. */
    CheckedOutputStream (std::unique_ptr<juce::FileOutputStream> streamToUse, juce::Result& statusToUpdate);
    ~CheckedOutputStream() override;

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;
    bool writeRepeatedByte (juce::uint8 byte, size_t numTimesToRepeat) override;

private:
    void noteFailure (const juce::String& operation);

    std::unique_ptr<juce::FileOutputStream> stream;
    juce::Result& status;

    JUCE_DECLARE_NON_COPYABLE (CheckedOutputStream)
};

} // namespace vellicor
