// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleOutput.h"

#include <cstdio>

namespace vellicor
{

namespace
{
// Shared by report, warn and note, so every stderr message has the same "Prefix: text" shape and
// is flushed at once.
void writeLine (const char* prefix, const juce::String& message)
{
    // Each carriage return and each line feed becomes one space, so a multi-line message still
    // prints as one line; for example "a\r\nb" becomes "a  b".
    std::fprintf (stderr, "%s: %s\n", prefix, message.replaceCharacters ("\r\n", "  ").toRawUTF8());
    std::fflush (stderr);
}
} // namespace

void ConsoleOutput::printOut (const juce::String& text)
{
    std::fputs (text.toRawUTF8(), stdout);
    // Flushed at once so a result is not held in the buffer when stdout is a pipe or a file.
    std::fflush (stdout);
}

int ConsoleOutput::report (int code, const juce::String& message)
{
    writeLine ("Error", message);
    return code;
}

void ConsoleOutput::warn (const juce::String& message)
{
    writeLine ("Warning", message);
}

void ConsoleOutput::note (const juce::String& message)
{
    writeLine ("Note", message);
}

} // namespace vellicor
