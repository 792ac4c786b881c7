// SPDX-License-Identifier: GPL-3.0-or-later
// The plot tests' fixture: a plot's content read from the timeline the tool wrote.

#pragma once

#include "cli/LoudnessPlot.h"

#include <juce_core/juce_core.h>

namespace vellicor::clitest
{

/** The steps of a timeline CSV the tool wrote, as a plot's content (100 ms steps). */
inline LoudnessPlot::Content plotContentFrom (const juce::File& timelineCsv)
{
    LoudnessPlot::Content content;
    auto rows = juce::StringArray::fromLines (timelineCsv.loadFileAsString().trimEnd());
    rows.remove (0);

    for (const auto& row : rows)
    {
        const auto fields = juce::StringArray::fromTokens (row, ",", "");
        content.steps.push_back ({ fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].getDoubleValue() });
    }

    content.stepSeconds = 0.1;
    return content;
}

} // namespace vellicor::clitest
