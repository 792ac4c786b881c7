// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** Writes one of the command line's own output files (a plot, a timeline):
    refused for a folder or a missing folder, written beside the target under
    a temporary name and put in its place only once complete, so a failed
    write leaves an existing file as it was. */
class OutputFileWriter
{
public:
    /** Fails for a folder or a file in a folder that does not exist. */
    static juce::Result checkTarget (const juce::File& file);

    static juce::Result replace (const juce::File& file, const void* data, size_t numBytes);
};

} // namespace vellicor
