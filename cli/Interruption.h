// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vellicor
{

/** SIGINT (Ctrl-C), SIGTERM, SIGHUP and SIGPIPE end any command promptly.

    Outside a Deferral the process ends at once with one error line and the
    exit code 128 + the signal's number (130 for Ctrl-C): there is nothing to
    undo, and a command blocked anywhere still ends. Inside one (an export
    writing its temporary file) the signal is only recorded; the command
    cancels, removes what it started and then exits with the same code. A
    second signal during that clean-up ends the process at once. */
class Interruption
{
public:
    /** Installs the handlers. Also ignores SIGXFSZ, so writing past a file
        size limit fails as a write error the tool reports instead of killing it. */
    static void install();

    static bool isRequested() noexcept;

    /** 128 + the first signal received, 0 when none came. */
    static int getExitCode() noexcept;

    /** The signal's name (SIGINT, ...), empty when none came. */
    static const char* getSignalName() noexcept;

    /** While one exists, a first signal is recorded instead of ending the process. */
    class Deferral
    {
    public:
        Deferral() noexcept;
        ~Deferral();

        Deferral (const Deferral&) = delete;
        Deferral& operator= (const Deferral&) = delete;
    };
};

} // namespace vellicor
