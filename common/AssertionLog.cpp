// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssertionLog.h"

namespace vellicor
{

AssertionLog::AssertionLog (bool keep, std::FILE* out)
    : keepAssertions (keep),
      output (out)
{
}

AssertionLog::~AssertionLog()
{
    // The logger is cleared only if it is still the current one, so destroying it never removes a
    // logger that replaced it.
    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger (nullptr);
}

void AssertionLog::install()
{
    // Lives until the static objects go, after every leak report of JUCE's.
    static AssertionLog log (juce::SystemStats::getEnvironmentVariable (environmentVariable, {}) == "1");
    juce::Logger::setCurrentLogger (&log);
}

bool AssertionLog::isAssertionLine (const juce::String& message)
{
    return message.startsWith ("JUCE Assertion failure");
}

void AssertionLog::logMessage (const juce::String& message)
{
    // Only assertion lines are filtered out; every other message is written whether or not
    // assertions are kept.
    if (isAssertionLine (message) && ! keepAssertions)
        return;

    std::fprintf (output, "%s\n", message.toRawUTF8());
    // Each line is flushed at once, so it appears in order with the program's own stderr output.
    std::fflush (output);
}

} // namespace vellicor
