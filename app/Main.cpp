// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"
#include "StartupArguments.h"

#include <cstdio>

// The declaration gives the factory a prototype; the framework calls it through createInstance,
// once main hands control over.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new vellicor::Application();
}

// Help, version and a refused command line are answered before the framework
// starts, so they need no display and open no window.
int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    // Index 0 is the program name, so parse sees only the real arguments, just as
    // getCommandLineParameterArray gives them later.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    using vellicor::StartupArguments;
    // The application parses the same arguments again in initialise, so both places reach the same
    // outcome.
    const auto startup = StartupArguments::parse (arguments, juce::File::getCurrentWorkingDirectory());

    if (startup.action == StartupArguments::Action::printHelp)
    {
        std::fputs (StartupArguments::getHelpText().toRawUTF8(), stdout);
        return 0;
    }

    if (startup.action == StartupArguments::Action::printVersion)
    {
        std::fputs (StartupArguments::getVersionText().toRawUTF8(), stdout);
        return 0;
    }

    if (startup.action == StartupArguments::Action::refuse)
    {
        std::fprintf (stderr, "vellicor: %s\n", startup.error.toRawUTF8());
        return StartupArguments::refusedExitCode;
    }

    // Only a command line that opens a window gets here; the factory is installed by hand because
    // this main, not the framework's, is the entry point.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
