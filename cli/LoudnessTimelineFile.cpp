// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoudnessTimelineFile.h"

#include "OutputFileWriter.h"

namespace vellicor
{

namespace
{
// Fixed decimal places, so every row has the same precision, e.g. 0.1 with 3 decimals gives
// "0.100".
juce::String number (double value, int decimals)
{
    return juce::String (value, decimals);
}
} // namespace

bool LoudnessTimelineFile::isSupported (const juce::File& file)
{
    return file.hasFileExtension ("csv") || file.hasFileExtension ("json");
}

juce::String LoudnessTimelineFile::toCsv (const std::vector<LoudnessStep>& steps, double stepSeconds)
{
    juce::String text;
    text.preallocateBytes (steps.size() * 32 + 64);
    text << "time_s,momentary_lufs,short_term_lufs,true_peak_dbtp\n";

    for (size_t i = 0; i < steps.size(); ++i)
        text << number ((double) (i + 1) * stepSeconds, 3) << "," << number (steps[i].momentaryLufs, 3) << ","
             << number (steps[i].shortTermLufs, 3) << "," << number (steps[i].truePeakDb, 3) << "\n";

    return text;
}

// The first element is preceded by a newline only and later ones by a comma and newline, so there
// is never a trailing comma. No steps give an empty "steps" array.
juce::String LoudnessTimelineFile::toJson (const std::vector<LoudnessStep>& steps, double stepSeconds)
{
    juce::String text;
    text.preallocateBytes (steps.size() * 96 + 64);
    text << "{\"stepSeconds\": " << number (stepSeconds, 6) << ", \"steps\": [";

    for (size_t i = 0; i < steps.size(); ++i)
        text << (i == 0 ? "\n" : ",\n") << "  {\"time\": " << number ((double) (i + 1) * stepSeconds, 3)
             << ", \"momentaryLufs\": " << number (steps[i].momentaryLufs, 3)
             << ", \"shortTermLufs\": " << number (steps[i].shortTermLufs, 3)
             << ", \"truePeakDb\": " << number (steps[i].truePeakDb, 3) << "}";

    text << "\n]}\n";
    return text;
}

// Any extension other than json, including unsupported ones, produces CSV; callers are expected to
// have checked isSupported.
juce::Result LoudnessTimelineFile::write (const juce::File& file, const std::vector<LoudnessStep>& steps, double stepSeconds)
{
    return writeText (file, file.hasFileExtension ("json") ? toJson (steps, stepSeconds) : toCsv (steps, stepSeconds));
}

juce::Result LoudnessTimelineFile::writeText (const juce::File& file, const juce::String& text)
{
    return OutputFileWriter::replace (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace vellicor
