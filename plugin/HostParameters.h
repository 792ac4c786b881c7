// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ParameterSet.h"
#include "params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace vellicor
{

/** The processor's host parameters: one per row of the parameter table, in
    its order, with the table's ID, label, range, step, default and texts.
    Knobs and value fields are float parameters, the mode lists choice
    parameters and the on/off switches booleans (true is "Off", as the
    field's 1 is).

    The frequencies move on a logarithmic scale for the host's sliders; every
    value a host sets lands on the row's step. */
class HostParameters
{
public:
    /** Creates the parameters and hands them to the processor. */
    explicit HostParameters (juce::AudioProcessor& processor);

    /** The current values as a parameter set, each on its row's step.
        Audio thread safe: atomic reads only, no allocation. */
    ParameterSet read() const noexcept;

    /** Sets every parameter to the set's value and tells the host. */
    void write (const ParameterSet& values);

    juce::RangedAudioParameter& get (int field) const noexcept { return *parameters[(size_t) field]; }

    /** The value of one row as the table holds it (a mode's index, 1 for an
        "Off" switch). */
    double getValue (int field) const noexcept;

    /** Sets one row's value (in the table's units) and tells the host. */
    void setValue (int field, double value);

private:
    static std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterTable::Row& row);

    std::array<juce::RangedAudioParameter*, ParameterTable::numFields> parameters {};

    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};

} // namespace vellicor
