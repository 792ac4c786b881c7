// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AssertionLog.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vellicor
{
namespace
{
/** What JUCE's assertion path (logAssertion, as jassert calls it with
    JUCE_LOG_ASSERTIONS on) and an ordinary log line leave in the output of
    the programs' logger. */
juce::String logThrough (bool keepAssertions)
{
    std::FILE* output = std::tmpfile();
    AssertionLog log (keepAssertions, output);
    juce::Logger::setCurrentLogger (&log);

    juce::logAssertion ("/somewhere/juce_Example.cpp", 529);
    juce::Logger::writeToLog ("an ordinary line");

    juce::Logger::setCurrentLogger (nullptr);
    std::rewind (output);
    char text[512]{};
    const auto length = std::fread (text, 1, sizeof (text) - 1, output);
    std::fclose (output);
    return juce::String::fromUTF8 (text, (int) length);
}

TEST (AssertionLog, TheProgramsDropAssertionLinesUnlessToldToKeepThem)
{
    EXPECT_EQ (logThrough (false), "an ordinary line\n");
    EXPECT_EQ (logThrough (true), "JUCE Assertion failure in juce_Example.cpp:529\nan ordinary line\n");
}

} // namespace
} // namespace vellicor
