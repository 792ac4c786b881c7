// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ParameterSet.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

namespace vellicor
{

/** Reads and writes a ParameterSet as a .mem parameter file: 196 bytes of
    little-endian fields in a fixed order, no header.

    The reader trusts nothing in the file. Every value goes through
    limitToRanges(), and fields the file is too short to hold keep their
    factory default (so a file cut before limiterMode leaves the limiter Off).
    Bytes after the first 196 are ignored. */
class ParameterFile
{
public:
    static constexpr size_t fileSize = 196;
    using Bytes = std::array<uint8_t, fileSize>;

    /** Playback rate assumed before an audio device is open; it bounds the EQ
        frequencies when no other rate is known. */
    static constexpr double defaultSampleRate = 44100.0;

    /** Highest rate the program works at; a bound for the EQ frequencies when
        a set is stored without a particular rate in mind. */
    static constexpr double highestSampleRate = ParameterTable::highestSampleRate;

    /** The 196 bytes of a parameter file holding these values, as given. */
    static Bytes encode (const ParameterSet& parameters) noexcept;

    /** Parses the first min (numBytes, 196) bytes and limits the result to the
        ranges at the given sample rate. */
    static ParameterSet decode (const void* data, size_t numBytes, double sampleRate = defaultSampleRate) noexcept;

    /** Makes a set safe for the engine:
        - NaN or infinite doubles become the field's default;
        - every double is clamped to its range in ParameterTable, and the
          knob-held values are rounded to their knob's step;
        - the EQ frequencies are at most half of sampleRate;
        - on/off flags other than 1 mean on and become 0;
        - mode numbers outside their list become the default mode. */
    static ParameterSet limitToRanges (const ParameterSet& parameters, double sampleRate = defaultSampleRate) noexcept;

    /** Replaces the file with the 196 bytes of these values. The bytes are
        written to a temporary file beside the target and moved over it, so a
        failure leaves an existing file untouched. */
    static juce::Result write (const juce::File& file, const ParameterSet& parameters);

    /** Reads a parameter file. Fails only when the file is missing, is a
        folder or cannot be opened; any content, even empty, gives a safe set. */
    static std::optional<ParameterSet> read (const juce::File& file, double sampleRate = defaultSampleRate,
                                             juce::String* errorMessage = nullptr);
};

} // namespace vellicor
