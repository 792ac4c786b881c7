// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{

/** A one-line progress bar on stderr with percent and speed, redrawn in
    place. Quiet when stderr is not a terminal, so logs and pipes stay clean. */
class ProgressDisplay
{
public:
    ProgressDisplay();

    bool isEnabled() const noexcept { return enabled; }

    /** percent 0..100; speedFactor is times faster than real time (0 = unknown);
        the label (such as the files done so far) follows the percentage. */
    void update (double percent, double speedFactor, const juce::String& label = {});

    /** Clears the bar's line. */
    void finish();

private:
    bool enabled = false;
    bool drawn = false;
    juce::String lastLine;
};

} // namespace vellicor
