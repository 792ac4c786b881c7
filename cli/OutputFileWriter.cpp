// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFileWriter.h"

namespace vellicor
{

juce::Result OutputFileWriter::checkTarget (const juce::File& file)
{
    // A folder is reported first. Otherwise the parent must already exist, since nothing here
    // creates folders.
    if (file.isDirectory())
        return juce::Result::fail ("Output is a folder: " + file.getFullPathName());

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("Output folder does not exist: " + file.getParentDirectory().getFullPathName());

    return juce::Result::ok();
}

juce::Result OutputFileWriter::replace (const juce::File& file, const void* data, size_t numBytes)
{
    // Checked again because callers may call replace without checkTarget.
    if (const auto checked = checkTarget (file); checked.failed())
        return checked;

    // The temporary file is named beside the target. Returning early lets its destructor delete
    // it, leaving the target as it was.
    juce::TemporaryFile temporary (file);

    {
        // Scoped so the stream is flushed and closed before the temporary file is moved over the
        // target.
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen())
            return juce::Result::fail ("Cannot create " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage());

        const bool written = out.write (data, numBytes);
        out.flush();

        // A short write or a stream error after the flush both fail before the target is replaced.
        if (! written || out.getStatus().failed())
            return juce::Result::fail ("Writing " + file.getFullPathName() + " failed: " + out.getStatus().getErrorMessage());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot replace " + file.getFullPathName());

    return juce::Result::ok();
}

} // namespace vellicor
