#include "TrackPosition.h"

#include <cmath>

namespace vellicor
{

TrackPosition TrackPosition::fromSamples (juce::int64 nextReadPosition, double sampleRate)
{
    return fromSeconds (sampleRate > 0.0 ? (double) nextReadPosition / sampleRate : 0.0);
}

TrackPosition TrackPosition::fromSeconds (double p)
{
    TrackPosition position;
    position.minutes = (int) ((juce::int64) (p / 60.0) % 60);
    position.seconds = (int) ((juce::int64) p % 60);
    position.milliseconds = (int) ((juce::int64) (p * 1000.0) % 1000);
    return position;
}

juce::String TrackPosition::toText() const
{
    return juce::String::formatted ("%02d:%02d:%03d", minutes, seconds, milliseconds);
}

double TrackPosition::seekBarValue (double trackLengthSeconds) const
{
    if (! (trackLengthSeconds > 0.0) || ! std::isfinite (trackLengthSeconds))
        return 0.0;

    return juce::jlimit (0.0, 1.0, (minutes * 60 + seconds) / trackLengthSeconds);
}

juce::int64 TrackPosition::seekTarget (double seekBarValue, double trackLengthSeconds, double transportSampleRate)
{
    if (! (transportSampleRate > 0.0))
        return -1;

    return (juce::int64) (seekBarValue * trackLengthSeconds * transportSampleRate);
}

} // namespace vellicor
