// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostParameters.h"

#include <cmath>

namespace vellicor
{

namespace
{
// Goes into every parameter ID as its version.
constexpr int parameterVersion = 1;

bool isFrequency (const ParameterTable::Row& row)
{
    // Only rows whose entry kind is a frequency get the logarithmic range.
    return row.entryKind.has_value() && ValueEntry::isFrequency (*row.entryKind);
}

juce::NormalisableRange<float> rangeOf (const ParameterTable::Row& row)
{
    // The snapping function rounds to the row's step and clamps to the row's range, so any value a
    // host sets ends up on the step.
    const auto snap = [&row] (float start, float end, float value)
    {
        return (float) juce::jlimit ((double) start, (double) end, row.roundToStep ((double) value));
    };

    // The logarithmic mapping needs a minimum above 0. Between 20 and 20000 Hz, the slider's
    // midpoint, proportion 0.5, maps to 20 times the square root of 1000, about 632 Hz.
    if (isFrequency (row))
    {
        // Equal slider travel for equal ratios.
        return { (float) row.minimum, (float) row.maximum,
                 [] (float start, float end, float proportion) { return start * std::pow (end / start, proportion); },
                 [] (float start, float end, float value) { return std::log (value / start) / std::log (end / start); },
                 snap };
    }

    // Every other row is linear, with the row's step as its interval.
    return { (float) row.minimum, (float) row.maximum, (float) row.step };
}

const ParameterTable::Row& rowOf (int field)
{
    return ParameterTable::getRow (field);
}
} // namespace

HostParameters::HostParameters (juce::AudioProcessor& processor)
{
    for (const auto& row : ParameterTable::getRows())
    {
        // The array keeps a pointer indexed by field and does not own it; ownership passes to the
        // processor on the next line.
        auto parameter = createParameter (row);
        parameters[(size_t) row.field] = parameter.get();
        processor.addParameter (parameter.release());
    }
}

std::unique_ptr<juce::RangedAudioParameter> HostParameters::createParameter (const ParameterTable::Row& row)
{
    const juce::ParameterID id { row.id, parameterVersion };

    switch (row.kind)
    {
        case ParameterTable::Kind::knob:
        case ParameterTable::Kind::valueField:
        {
            auto attributes = juce::AudioParameterFloatAttributes()
                                  .withStringFromValueFunction ([&row] (float value, int) { return row.toText ((double) value); })
                                  .withValueFromStringFunction ([&row] (const juce::String& text)
                                  {
                                      // Host text is parsed as the table parses it at its highest
                                      // sample rate; text that does not parse gives the row's
                                      // default.
                                      const auto value = row.fromText (text, ParameterTable::highestSampleRate);
                                      return (float) value.value_or (row.defaultValue);
                                  });

            return std::make_unique<juce::AudioParameterFloat> (id, row.label, rangeOf (row), (float) row.defaultValue,
                                                                attributes);
        }

        case ParameterTable::Kind::modeList:
        {
            juce::StringArray choices;

            // Choices are added in the row's order, so a choice's index is the mode value the
            // table holds.
            for (int i = 0; i < row.getNumChoices(); ++i)
                choices.add (row.choices[(size_t) i]);

            return std::make_unique<juce::AudioParameterChoice> (id, row.label, choices, (int) row.defaultValue);
        }

        case ParameterTable::Kind::onOff:
        {
            auto attributes = juce::AudioParameterBoolAttributes()
                                  .withStringFromValueFunction ([&row] (bool off, int) { return row.toText (off ? 1.0 : 0.0); })
                                  .withValueFromStringFunction ([&row] (const juce::String& text)
                                  {
                                      return row.fromText (text, ParameterTable::highestSampleRate).value_or (row.defaultValue) != 0.0;
                                  });

            return std::make_unique<juce::AudioParameterBool> (id, row.label, row.defaultValue != 0.0, attributes);
        }
    }

    // Reached only for a kind the switch does not list; a null parameter comes back.
    jassertfalse;
    return {};
}

double HostParameters::getValue (int field) const noexcept
{
    const auto& row = rowOf (field);
    const auto* parameter = parameters[(size_t) field];

    // A choice gives its index and a boolean gives 1 or 0; knobs and value fields go on to the
    // float path below.
    switch (row.kind)
    {
        case ParameterTable::Kind::modeList:
            return (double) static_cast<const juce::AudioParameterChoice*> (parameter)->getIndex();

        case ParameterTable::Kind::onOff:
            return static_cast<const juce::AudioParameterBool*> (parameter)->get() ? 1.0 : 0.0;

        case ParameterTable::Kind::knob:
        case ParameterTable::Kind::valueField:
            break;
    }

    // A float parameter holds its value in single precision; on the row's
    // step again it is the decimal value the screen and the file hold.
    const auto value = (double) static_cast<const juce::AudioParameterFloat*> (parameter)->get();
    // The result is also clamped to the row's range.
    return juce::jlimit (row.minimum, row.maximum, row.roundToStep (value));
}

ParameterSet HostParameters::read() const noexcept
{
    ParameterSet values;

    // Fills a default set row by row, one getValue per row, so nothing is read beyond the atomic
    // parameters.
    for (const auto& row : ParameterTable::getRows())
        row.setValue (values, getValue (row.field));

    return values;
}

void HostParameters::setValue (int field, double value)
{
    auto& parameter = *parameters[(size_t) field];
    // The table value goes through the parameter's own range to the host's 0-to-1 value, for a
    // frequency through the logarithmic mapping.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) value));
}

void HostParameters::write (const ParameterSet& values)
{
    // Sets each row in table order, and each setValue notifies the host separately.
    for (const auto& row : ParameterTable::getRows())
        setValue (row.field, row.getValue (values));
}

} // namespace vellicor
