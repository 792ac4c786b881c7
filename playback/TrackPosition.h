#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The position display and seek bar arithmetic. Minutes are taken modulo
    60, so both the text and the seek bar wrap every hour. */
struct TrackPosition
{
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;

    /** From a transport's next read position and its sample rate (0 s when
        the rate is not above 0). */
    static TrackPosition fromSamples (juce::int64 nextReadPosition, double sampleRate);
    static TrackPosition fromSeconds (double positionSeconds);

    /** "%02d:%02d:%03d" of minutes, seconds and milliseconds. */
    juce::String toText() const;

    /** The seek bar value: whole seconds of the (wrapped) position over the
        track length, within 0 to 1; 0 for a track without length. */
    double seekBarValue (double trackLengthSeconds) const;

    /** The transport read position for seek bar value v, or -1 when the
        transport rate is not above 0 (no seek then). */
    static juce::int64 seekTarget (double seekBarValue, double trackLengthSeconds, double transportSampleRate);
};

} // namespace vellicor
