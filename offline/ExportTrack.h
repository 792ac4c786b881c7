#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Overlay that writes the processed track to a WAV, AIFF or FLAC file on a worker thread with its own chain. */
class ExportTrack : public juce::Component
{
public:
    ExportTrack();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTrack)
};

} // namespace vellicor
