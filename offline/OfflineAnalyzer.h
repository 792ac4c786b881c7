#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Overlay that measures the whole processed track on a worker thread with its own chain and shows the results. */
class OfflineAnalyzer : public juce::Component
{
public:
    OfflineAnalyzer();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineAnalyzer)
};

} // namespace vellicor
