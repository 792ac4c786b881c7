// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** The position display and seek bar arithmetic. Below an hour the text is
    minutes, seconds and milliseconds; from an hour on, the hours lead and the
    minutes count within the hour. The seek bar spans the whole track. */
struct TrackPosition
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;

    /** From a transport's next read position and its sample rate (0 s when
        the rate is not above 0). */
    static TrackPosition fromSamples (juce::int64 nextReadPosition, double sampleRate);
    static TrackPosition fromSeconds (double positionSeconds);

    /** "%02d:%02d:%03d" of minutes, seconds and milliseconds below an hour,
        "%d:%02d:%02d:%03d" with the hours in front from an hour on. */
    juce::String toText() const;

    /** The seek bar value: whole seconds of the position over the track
        length, within 0 to 1; 0 for a track without length. */
    double seekBarValue (double trackLengthSeconds) const;

    /** The transport read position for seek bar value v, or -1 when the
        transport rate is not above 0 (no seek then). */
    static juce::int64 seekTarget (double seekBarValue, double trackLengthSeconds, double transportSampleRate);
};

} // namespace vellicor
