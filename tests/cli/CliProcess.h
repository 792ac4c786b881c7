// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestFolder.h"
#include "common/AssertionLog.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vellicor::clitest
{

/** What waitForExit() gives for a run that did not end in time (it is killed). */
constexpr int hung = -2;

/** Generous for a loaded machine: the cases take well under a second each,
    so only a run that never ends comes near it. */
constexpr int defaultTimeoutMs = 120000;

struct CliRun
{
    int exitCode = -1;
    juce::String out, err;
};

/** Starts vellicor-cli in a folder with stdin from /dev/null and stdout and
    stderr sent to files, keeping JUCE's assertion lines on so that any one
    shows in stderr. Returns the child's pid. */
inline pid_t spawnCli (const juce::File& workingFolder, const juce::StringArray& arguments, const juce::File& outFile,
                       const juce::File& errFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());

    std::vector<std::string> storage{ VELLICOR_CLI_PATH };

    for (auto& a : arguments)
        storage.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& s : storage)
        argv.push_back (s.data());

    argv.push_back (nullptr);

    std::string keepAssertions = std::string (AssertionLog::environmentVariable) + "=1";
    std::vector<char*> environment{ keepAssertions.data() };

    for (auto** variable = environ; *variable != nullptr; ++variable)
        environment.push_back (*variable);

    environment.push_back (nullptr);

    // The child starts with the default signal actions, whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);

    for (auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        sigaddset (&defaults, signalNumber);

    posix_spawnattr_setsigdefault (&attributes, &defaults);
    sigset_t none;
    sigemptyset (&none);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int failed = posix_spawn (&pid, VELLICOR_CLI_PATH, &actions, &attributes, argv.data(), environment.data());
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return failed == 0 ? pid : -1;
}

/** The exit code, 128 + the signal for a run a signal ended, or hung (after
    killing it) for a run that had not ended within the timeout. */
inline int waitForExit (pid_t pid, int timeoutMs = defaultTimeoutMs)
{
    if (pid <= 0)
        return -1;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    int status = 0;

    for (;;)
    {
        const auto ended = waitpid (pid, &status, WNOHANG);

        if (ended == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        if (ended < 0)
            return -1;

        if (juce::Time::getMillisecondCounter() > deadline)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            return hung;
        }

        juce::Thread::sleep (2);
    }
}

/** Waits until the process has installed its handler for the signal (its
    /proc status lists the signal as caught), so that a signal sent next
    reaches the program and not the default action of a process still
    starting. False if the process ended or the time ran out. */
inline bool waitUntilCatching (pid_t pid, int signalNumber, int timeoutMs = defaultTimeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    const auto status = juce::File ("/proc/" + juce::String ((int) pid) + "/status");

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        for (auto& line : juce::StringArray::fromLines (status.loadFileAsString()))
            if (line.startsWith ("SigCgt:"))
                if ((line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64() >> (signalNumber - 1)) & 1)
                    return true;

        if (! status.exists())
            return false;

        juce::Thread::sleep (2);
    }

    return false;
}

/** Runs the tool to the end. Its captured output lives outside the working
    folder, so the folder shows only what the tool wrote. */
inline CliRun runCli (const juce::File& workingFolder, const juce::StringArray& arguments, int timeoutMs = defaultTimeoutMs)
{
    // One log folder per test process: CTest runs the cases in parallel.
    const auto logs =
        juce::File (VELLICOR_TEST_OUTPUT_DIR).getChildFile ("cli-logs").getChildFile (juce::String ((int) getpid()));
    vellicor::test::createFolder (logs);
    const auto outFile = logs.getChildFile ("stdout.txt");
    const auto errFile = logs.getChildFile ("stderr.txt");

    CliRun run;
    run.exitCode = waitForExit (spawnCli (workingFolder, arguments, outFile, errFile), timeoutMs);
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    return run;
}

inline juce::StringArray args (const juce::String& line)
{
    return juce::StringArray::fromTokens (line, " ", "\"");
}

/** The lines of an output, empty ones left out. */
inline juce::StringArray linesOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text.trimEnd());
    lines.removeEmptyStrings();
    return lines;
}

/** One line on stderr, starting "Error: ". */
inline bool isOneErrorLine (const juce::String& err)
{
    return err.startsWith ("Error: ") && err.endsWithChar ('\n') && err.trimEnd().indexOfChar ('\n') < 0;
}

} // namespace vellicor::clitest
