// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The texts of the value fields. Fixed notation rounds half-way cases as
    formatted stream output does, independent of the user's locale. */
class ValueFormat
{
public:
    /** Whole hertz: "20 Hz". */
    static juce::String formatHz (double hz);

    /** Below 1000 as formatHz; from 1000 in kilohertz with one decimal:
        "990 Hz", "1.0 kHz", "8.5 kHz". */
    static juce::String formatHzOrKhz (double hz);

    /** One decimal and " dB"; a minus sign for negative values only:
        "-2.5 dB", "0.0 dB", "2.5 dB". */
    static juce::String formatDb (double db);

    /** One decimal, no unit: "1.2". */
    static juce::String formatQ (double q);

    /** The value in fixed notation with the given number of decimals. */
    static juce::String fixed (double value, int decimals);
};

} // namespace vellicor
