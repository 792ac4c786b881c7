// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookandfeel/MainButtonLookAndFeel.h"
#include "offline/AnalysisRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vellicor
{

/** Overlay that measures the whole processed track on a worker thread with
    its own chain and shows the results: a progress arc, a title, a text (the
    description while running, the figures when complete), the percentage,
    the speed line and one button, "Cancel" while running and "Close" after.

    The worker and its chain are the AnalysisRun; this class only starts it,
    shows its progress from a 16 ms timer and cancels it. */
class OfflineAnalyzer : public juce::Component,
                        public juce::Timer
{
public:
    OfflineAnalyzer();
    ~OfflineAnalyzer() override;

    /** Starts an analysis of the request's file with its parameters and shows
        the overlay. A previous worker still finishing its last block is
        waited for first, so every start begins from the first block with a
        freshly prepared chain. A file that cannot be opened any more shows a
        message instead of the results. */
    void start (const AnalysisRequest& request);

    /** The button's action, in either state: asks the worker to stop and
        hides the overlay at once. */
    void cancel();

    /** Asks a running analysis to stop and waits for its worker up to the given time. */
    void stopWorker (int timeoutMilliseconds);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Rewrites the texts from the run's progress or result; only while visible. */
    void timerCallback() override;

    static constexpr int tickMs = 16;

    static const char* const descriptionText;

    /** The text of the complete state, with every figure to one decimal. */
    static juce::String resultText (const AnalysisResult& result);

    /** "Track analyzed 12x faster than realtime in 3 seconds". */
    static juce::String speedText (const AnalysisResult& result);

    /** A number in fixed-point notation with the given number of decimals. */
    static juce::String fixed (double value, int decimals);

    AnalysisRun& getRun() noexcept { return analysisRun; }
    const AnalysisRun& getRun() const noexcept { return analysisRun; }

private:
    void showRunning();
    void showComplete();
    void showFailure (const juce::String& message);

    AnalysisRun analysisRun;

    MainButtonLookAndFeel mainButtonLookAndFeel;

    juce::Label titleLabel { {}, "Track Analyzer" };
    juce::Label textLabel;
    juce::Label progressLabel;
    juce::Label speedLabel;
    juce::TextButton button { "Cancel" };

    double shownProgress = 0.0;
    bool complete = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineAnalyzer)
};

} // namespace vellicor
