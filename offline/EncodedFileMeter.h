// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vellicor
{

/** Measures a file as a player hears it: decoded by the program's own
    readers (an encoded file, then, as its decoder gives it), its 8x true
    peak as the loudness meter estimates it (TruePeakTracker). A file its
    reader finds damaged or short is not measured. */
class EncodedFileMeter
{
public:
    struct Reading
    {
        juce::String error; // why the file could not be measured; empty when it was
        double truePeakDb = -100.0;
        juce::int64 frames = 0;
    };

    /** Reads the whole file; stops early (with an error) when shouldStop says so. */
    static Reading measure (const juce::File& file, const std::function<bool()>& shouldStop = {});
};

} // namespace vellicor
