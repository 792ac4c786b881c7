// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrackPosition.h"

#include <cmath>

namespace vellicor
{

// Divides the read position by the rate; a rate that is 0, negative or NaN gives 0 s. For example,
// 132300 samples at 44100 Hz give 3.0 s.
TrackPosition TrackPosition::fromSamples (juce::int64 nextReadPosition, double sampleRate)
{
    return fromSeconds (sampleRate > 0.0 ? (double) nextReadPosition / sampleRate : 0.0);
}

TrackPosition TrackPosition::fromSeconds (double p)
{
    // The cast truncates, so 3725.5 s gives 3725 whole seconds, which split into 1 hour, 2 minutes
    // and 5 seconds.
    const auto wholeSeconds = (juce::int64) p;

    TrackPosition position;
    position.hours = (int) (wholeSeconds / 3600);
    position.minutes = (int) (wholeSeconds / 60 % 60);
    position.seconds = (int) (wholeSeconds % 60);
    // The milliseconds come from the full value times 1000, truncated, modulo 1000: 3725.5 s gives
    // 3725500 and then 500.
    position.milliseconds = (int) ((juce::int64) (p * 1000.0) % 1000);
    return position;
}

juce::String TrackPosition::toText() const
{
    if (hours > 0)
        return juce::String::formatted ("%d:%02d:%02d:%03d", hours, minutes, seconds, milliseconds);

    return juce::String::formatted ("%02d:%02d:%03d", minutes, seconds, milliseconds);
}

double TrackPosition::seekBarValue (double trackLengthSeconds) const
{
    if (! (trackLengthSeconds > 0.0) || ! std::isfinite (trackLengthSeconds))
        return 0.0;

    // Only whole seconds count, so the bar moves in one-second steps and ignores the milliseconds.
    // For example, 90 s of a 180 s track gives 0.5.
    return juce::jlimit (0.0, 1.0, ((double) hours * 3600.0 + minutes * 60 + seconds) / trackLengthSeconds);
}

juce::int64 TrackPosition::seekTarget (double seekBarValue, double trackLengthSeconds, double transportSampleRate)
{
    if (! (transportSampleRate > 0.0))
        return -1;

    // Truncates toward zero: 0.5 of 180 s at 44100 Hz gives 3969000.
    return (juce::int64) (seekBarValue * trackLengthSeconds * transportSampleRate);
}

} // namespace vellicor
