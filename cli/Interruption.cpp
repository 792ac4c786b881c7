// SPDX-License-Identifier: GPL-3.0-or-later
#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace vellicor
{

namespace
{
volatile std::sig_atomic_t receivedSignal = 0;
std::atomic<int> deferrals { 0 };

static_assert (std::atomic<int>::is_always_lock_free, "the handler reads the count");

const int handledSignals[] { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

const char* nameOf (int signalNumber) noexcept
{
    switch (signalNumber)
    {
        case SIGINT:  return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP:  return "SIGHUP";
        case SIGPIPE: return "SIGPIPE";
        default:      return "";
    }
}

/** The line printed when a signal ends the process at once. Only
    async-signal-safe calls: fixed texts and write(). */
const char* lineFor (int signalNumber) noexcept
{
    switch (signalNumber)
    {
        case SIGINT:  return "Error: Interrupted (SIGINT)\n";
        case SIGTERM: return "Error: Terminated (SIGTERM)\n";
        case SIGHUP:  return "Error: Hung up (SIGHUP)\n";
        case SIGPIPE: return "Error: Output closed (SIGPIPE)\n";
        default:      return "Error: Stopped by a signal\n";
    }
}

extern "C" void onSignal (int signalNumber)
{
    const bool first = receivedSignal == 0;

    if (first)
        receivedSignal = signalNumber;

    // A clean-up in progress is not cut short by a first signal, nor by a
    // SIGPIPE its own error line may raise on a closed stderr.
    if (deferrals.load() > 0 && (first || signalNumber == SIGPIPE))
        return;

    const char* line = lineFor (signalNumber);
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line, std::strlen (line));
    ::_exit (128 + signalNumber);
}
} // namespace

void Interruption::install()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (auto signalNumber : handledSignals)
        sigaddset (&action.sa_mask, signalNumber);

    for (auto signalNumber : handledSignals)
        sigaction (signalNumber, &action, nullptr);

   #ifdef SIGXFSZ
    std::signal (SIGXFSZ, SIG_IGN);
   #endif
}

bool Interruption::isRequested() noexcept
{
    return receivedSignal != 0;
}

int Interruption::getExitCode() noexcept
{
    return receivedSignal != 0 ? 128 + receivedSignal : 0;
}

const char* Interruption::getSignalName() noexcept
{
    return nameOf (receivedSignal);
}

Interruption::Deferral::Deferral() noexcept
{
    ++deferrals;
}

Interruption::Deferral::~Deferral()
{
    --deferrals;
}

} // namespace vellicor
