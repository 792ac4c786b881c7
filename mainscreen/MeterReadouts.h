// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainscreen/ControlSetup.h"

namespace vellicor
{

/** The two numbers of the meter panel: the maximum true peak and, in large
    type below it, the short-term loudness. Both read "---" until the
    interface timer first fills them. */
class MeterReadouts
{
public:
    explicit MeterReadouts (ControlSetup& setup);

    static constexpr const char* emptyText = "---";

    /** Shows both numbers with one decimal, for example -14.3. */
    void show (double maxTruePeakDb, double shortTermLufs);

    juce::Label maxTruePeakLabel;
    juce::Label shortTermLoudnessLabel;

private:
    JUCE_DECLARE_NON_COPYABLE (MeterReadouts)
};

} // namespace vellicor
