// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineTool.h"
#include "Interruption.h"
#include "common/AssertionLog.h"

int main (int argc, char* argv[])
{
    // Both are installed before any argument is parsed, so they cover the whole run.
    vellicor::AssertionLog::install();
    vellicor::Interruption::install();

    juce::StringArray arguments;

    // argv[0], the program's own path, is skipped, and each argument is decoded as UTF-8.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    return vellicor::CommandLineTool().run (arguments);
}
