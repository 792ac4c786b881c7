// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace vellicor
{

/** Where JUCE's assertion lines go in the programs users run.

    The JUCE library is built with JUCE_LOG_ASSERTIONS on in every build
    type, so that a test fails on any assertion. Some of JUCE's readers
    assert on damaged files that they then handle (the MP3 frame search on
    bytes that are not MP3, for one); a user of vellicor or vellicor-cli
    would see "JUCE Assertion failure in ..." for a file the program reports
    properly. In the programs, this logger drops those lines unless the
    environment sets VELLICOR_LOG_ASSERTIONS=1, as the tests that run the
    programs do; every other log line goes to stderr as JUCE's default does. */
class AssertionLog : public juce::Logger
{
public:
    /** Makes this the current logger for the rest of the process. */
    static void install();

    /** The variable that keeps assertion lines: "1" to print them. */
    static constexpr const char* environmentVariable = "VELLICOR_LOG_ASSERTIONS";

    /** Whether a line is one of JUCE's assertion lines. */
    static bool isAssertionLine (const juce::String& message);

    /** A logger writing to output (not owned), dropping assertion lines
        unless keepAssertions is true. */
    explicit AssertionLog (bool keepAssertions, std::FILE* output = stderr);
    ~AssertionLog() override;

protected:
    void logMessage (const juce::String& message) override;

private:
    const bool keepAssertions;
    std::FILE* const output;
};

} // namespace vellicor
