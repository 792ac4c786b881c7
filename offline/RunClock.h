// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace vellicor
{

/** Wall-clock time of an offline run and the "faster than realtime" figure. */
class RunClock
{
public:
    /** Elapsed times below this count as this much: a run over a tiny file can
        finish within one tick of the clock. */
    static constexpr double shortestElapsedSeconds = 0.001;

    RunClock() noexcept : startMilliseconds (juce::Time::getMillisecondCounterHiRes()) {}

    double getElapsedSeconds() const noexcept
    {
        return juce::jmax (0.0, (juce::Time::getMillisecondCounterHiRes() - startMilliseconds) / 1000.0);
    }

    /** How many times faster than real time audioSeconds of audio took
        elapsedSeconds to process. Always finite and never negative. */
    static double speedFactor (double audioSeconds, double elapsedSeconds) noexcept
    {
        if (! std::isfinite (audioSeconds) || audioSeconds <= 0.0)
            return 0.0;

        if (! std::isfinite (elapsedSeconds) || elapsedSeconds < shortestElapsedSeconds)
            elapsedSeconds = shortestElapsedSeconds;

        return audioSeconds / elapsedSeconds;
    }

private:
    double startMilliseconds;
};

} // namespace vellicor
