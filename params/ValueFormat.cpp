// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueFormat.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace vellicor
{

juce::String ValueFormat::fixed (double value, int decimals)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    // Adding zero turns a negative zero into a positive one, so that a zero
    // reads "0.0" and never "-0.0".
    stream << std::fixed << std::setprecision (decimals) << (value + 0.0);
    return juce::String (stream.str());
}

juce::String ValueFormat::formatHz (double hz)
{
    return fixed (hz, 0) + " Hz";
}

juce::String ValueFormat::formatHzOrKhz (double hz)
{
    if (hz < 1000.0)
        return formatHz (hz);

    return fixed (hz / 1000.0, 1) + " kHz";
}

juce::String ValueFormat::formatDb (double db)
{
    return fixed (db, 1) + " dB";
}

juce::String ValueFormat::formatQ (double q)
{
    return fixed (q, 1);
}

} // namespace vellicor
