/*
 * Builds the single-line JSON object that a finished export prints with --json, from the request
 * (paths, format, bit depth, bypass) and the result (rate, channels, frames, dither, speed
 * factor). Numbers go through jsonNumber and strings through JUCE's JSON quoting, so paths with
 * quotes or backslashes stay valid JSON. The four target-loudness members are added only when the
 * search result and the target are both given.
 */
#include "ExportReport.h"

#include "ParameterText.h"

#include <cmath>

namespace vellicor
{

namespace
{
juce::String jsonNumber (double value)
{
    // NaN and infinity are not valid JSON numbers, so they print as null.
    return std::isfinite (value) ? ParameterText::formatNumber (value) : juce::String ("null");
}

juce::String jsonString (const juce::String& text)
{
    return juce::JSON::toString (juce::var (text));
}
} // namespace

juce::String ExportReport::toJson (const ExportResult& result, const ExportRequest& request,
                                   const MasterVolumeSearchResult* found, const TargetVolume::Target* target)
{
    juce::String line ("{");
    line << "\"input\": " << jsonString (request.sourceFile.getFullPathName())
         << ", \"output\": " << jsonString (request.targetFile.getFullPathName())
         << ", \"format\": " << jsonString (ExportRun::getFormatName (request.format))
         << ", \"bitDepth\": " << juce::String (request.bitDepth) << ", \"sampleRate\": " << jsonNumber (result.exportSampleRate)
         << ", \"channels\": " << juce::String (result.numChannels) << ", \"frames\": " << juce::String (result.framesWritten)
         << ", \"dithered\": " << (result.dithered ? "true" : "false")
         << ", \"bypass\": " << (request.processingEnabled ? "false" : "true");

    // Both pointers must be given; with only one of them all four target members are left out.
    if (found != nullptr && target != nullptr)
        line << ", \"targetLufs\": " << jsonNumber (target->lufs)
             << ", \"masterVolumeDb\": " << jsonNumber (found->masterVolumeDb)
             << ", \"reachedLufs\": " << jsonNumber (found->reachedLufs)
             << ", \"hardLimitDb\": " << jsonNumber (found->hardLimitDb);

    // speedFactor comes last and closes the object, with a newline so each export prints as
    // exactly one line.
    line << ", \"speedFactor\": " << jsonNumber (result.speedFactor) << "}\n";
    return line;
}

} // namespace vellicor
