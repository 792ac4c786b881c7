#include "ParameterText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace vellicor
{

namespace
{
/** One field of the record: its name, which array it belongs to (the name
    without index) and where its value lives. */
struct Field
{
    juce::String name;
    juce::String group;
    int32_t* integer = nullptr;
    double* real = nullptr;
};

std::vector<Field> fieldsOf (ParameterSet& p)
{
    std::vector<Field> fields;

    auto addInt = [&] (const char* name, int32_t& v) { fields.push_back ({ name, name, &v, nullptr }); };
    auto addReal = [&] (const char* name, double& v) { fields.push_back ({ name, name, nullptr, &v }); };

    auto addIntArray = [&] (const char* name, auto& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            fields.push_back ({ juce::String (name) + "[" + juce::String ((int) i) + "]", name, &values[i], nullptr });
    };

    auto addRealArray = [&] (const char* name, auto& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            fields.push_back ({ juce::String (name) + "[" + juce::String ((int) i) + "]", name, nullptr, &values[i] });
    };

    addInt ("compressorMode", p.compressorMode);
    addInt ("highpassOff", p.highpassOff);
    addReal ("highpassHz", p.highpassHz);
    addIntArray ("eqOff", p.eqOff);
    addRealArray ("eqGainDb", p.eqGainDb);
    addRealArray ("eqHz", p.eqHz);
    addRealArray ("eqQ", p.eqQ);
    addInt ("attackMode", p.attackMode);
    addInt ("releaseMode", p.releaseMode);
    addReal ("masterVolumeDb", p.masterVolumeDb);
    addReal ("softThresholdDb", p.softThresholdDb);
    addReal ("limiterReleaseIndex", p.limiterReleaseIndex);
    addReal ("hardLimitDb", p.hardLimitDb);
    addReal ("subBassGainDb", p.subBassGainDb);
    addReal ("stereoWidth", p.stereoWidth);
    addRealArray ("bandGainDb", p.bandGainDb);
    addRealArray ("crossoverHz", p.crossoverHz);
    addReal ("subBassHz", p.subBassHz);
    addInt ("limiterMode", p.limiterMode);

    return fields;
}

juce::String meaningOf (const Field& field)
{
    const int v = *field.integer;

    auto pick = [v] (std::initializer_list<const char*> names) -> juce::String
    {
        return v >= 0 && v < (int) names.size() ? juce::String (*(names.begin() + v)) : juce::String ("?");
    };

    if (field.group == "compressorMode") return pick ({ "Off", "Low", "Med", "High" });
    if (field.group == "attackMode")     return pick ({ "Tight", "Default", "Transparent" });
    if (field.group == "releaseMode")    return pick ({ "Fast", "Default", "Slow" });
    if (field.group == "limiterMode")    return pick ({ "Off", "Soft", "Hard", "Dual" });

    return v == 1 ? "off" : "on";
}
} // namespace

juce::String ParameterText::formatNumber (double value)
{
    if (std::isnan (value))
        return "nan";

    if (std::isinf (value))
        return value > 0 ? "inf" : "-inf";

    char text[64] = {};
    const auto end = std::to_chars (text, text + sizeof (text) - 1, value);
    return juce::String (text, (size_t) (end.ptr - text));
}

juce::StringArray ParameterText::getFieldNames()
{
    ParameterSet scratch;
    juce::StringArray names;

    for (auto& field : fieldsOf (scratch))
        names.add (field.name);

    return names;
}

juce::String ParameterText::toText (const ParameterSet& parameters)
{
    auto copy = parameters;
    juce::String text;

    for (auto& field : fieldsOf (copy))
    {
        text << field.name << " = ";

        if (field.integer != nullptr)
            text << juce::String (*field.integer) << " (" << meaningOf (field) << ")";
        else
            text << formatNumber (*field.real);

        text << "\n";
    }

    return text;
}

juce::String ParameterText::toJson (const ParameterSet& parameters)
{
    auto copy = parameters;
    const auto fields = fieldsOf (copy);

    auto valueText = [] (const Field& field)
    {
        if (field.integer != nullptr)
            return juce::String (*field.integer);

        // JSON has no NaN or infinity; the record never holds them after loading.
        return std::isfinite (*field.real) ? formatNumber (*field.real) : juce::String ("null");
    };

    juce::String json ("{");

    for (size_t i = 0; i < fields.size();)
    {
        const auto& group = fields[i].group;
        size_t end = i;

        while (end < fields.size() && fields[end].group == group)
            ++end;

        if (i > 0)
            json << ", ";

        json << "\"" << group << "\": ";

        if (fields[i].name == group)
        {
            json << valueText (fields[i]);
        }
        else
        {
            json << "[";

            for (size_t k = i; k < end; ++k)
                json << (k > i ? ", " : "") << valueText (fields[k]);

            json << "]";
        }

        i = end;
    }

    return json + "}";
}

bool ParameterText::assign (ParameterSet& parameters, const juce::String& assignment, juce::String& errorMessage)
{
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();

    for (auto& field : fieldsOf (parameters))
    {
        if (field.name != name)
            continue;

        const auto raw = value.toStdString();
        const char* begin = raw.c_str();
        char* end = nullptr;

        if (field.integer != nullptr)
        {
            errno = 0;
            const long long number = std::strtoll (begin, &end, 10);

            if (raw.empty() || *end != '\0')
            {
                errorMessage = name + " takes a whole number, not \"" + value + "\"";
                return false;
            }

            // Beyond 32 bits is as far out of every list as it gets.
            const bool fits = errno == 0 && number >= std::numeric_limits<int32_t>::min()
                              && number <= std::numeric_limits<int32_t>::max();
            *field.integer = fits ? (int32_t) number : std::numeric_limits<int32_t>::min();
            return true;
        }

        const double number = std::strtod (begin, &end);

        if (raw.empty() || *end != '\0')
        {
            errorMessage = name + " takes a number, not \"" + value + "\"";
            return false;
        }

        *field.real = number;
        return true;
    }

    errorMessage = "Unknown parameter \"" + name + "\" (\"vellicor-cli params\" lists the names)";
    return false;
}

} // namespace vellicor
