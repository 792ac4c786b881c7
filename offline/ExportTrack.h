#pragma once

#include "offline/ExportRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Overlay that writes the processed track to a WAV, AIFF or FLAC file on a worker thread with its own chain. */
class ExportTrack : public juce::Component
{
public:
    ExportTrack();

    /** Asks a running export to stop and waits for its worker up to the given
        time. A cancelled export removes its temporary file and leaves the target as it was. */
    void stopWorker (int timeoutMilliseconds);

private:
    ExportRun exportRun;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTrack)
};

} // namespace vellicor
