#pragma once

#include "offline/AnalysisRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Overlay that measures the whole processed track on a worker thread with its own chain and shows the results. */
class OfflineAnalyzer : public juce::Component
{
public:
    OfflineAnalyzer();

    /** Asks a running analysis to stop and waits for its worker up to the given time. */
    void stopWorker (int timeoutMilliseconds);

private:
    AnalysisRun analysisRun;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineAnalyzer)
};

} // namespace vellicor
