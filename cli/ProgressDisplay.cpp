// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressDisplay.h"

#include <cstdio>

#if JUCE_WINDOWS
 #include <io.h>
 #define VELLICOR_ISATTY(fd) _isatty (fd)
#else
 #include <unistd.h>
 #define VELLICOR_ISATTY(fd) isatty (fd)
#endif

namespace vellicor
{

// File descriptor 2 is stderr. Whether it is a terminal is decided once, here, and never checked
// again.
ProgressDisplay::ProgressDisplay() : enabled (VELLICOR_ISATTY (2) != 0)
{
}

void ProgressDisplay::update (double percent, double speedFactor, const juce::String& label)
{
    if (! enabled)
        return;

    constexpr int width = 30;
    const double clamped = juce::jlimit (0.0, 100.0, percent);
    // The bar is 30 cells and the count is truncated, so 50 % fills 15 cells and 99.9 % fills 29.
    const int filled = (int) (clamped / 100.0 * width);

    juce::String line ("[");
    line << juce::String::repeatedString ("#", filled) << juce::String::repeatedString ("-", width - filled) << "] "
         << juce::String ((int) clamped).paddedLeft (' ', 3) << " %";

    if (label.isNotEmpty())
        line << "  " << label;

    if (speedFactor > 0.0)
        line << "  " << juce::String (speedFactor, 1) << "x realtime";

    // A line identical to the last one drawn is skipped, so fractional progress that changes no
    // character causes no write.
    if (line == lastLine)
        return;

    lastLine = line;
    // "\r" returns to the start of the line and "\033[K" erases what is left of a longer earlier
    // line.
    std::fprintf (stderr, "\r%s\033[K", line.toRawUTF8());
    std::fflush (stderr);
    drawn = true;
}

void ProgressDisplay::finish()
{
    // Nothing is erased unless a line was actually drawn. Clearing lastLine makes the next update
    // draw again, even with the same text.
    if (! enabled || ! drawn)
        return;

    std::fprintf (stderr, "\r\033[K");
    std::fflush (stderr);
    drawn = false;
    lastLine.clear();
}

} // namespace vellicor
