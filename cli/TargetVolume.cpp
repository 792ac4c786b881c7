// SPDX-License-Identifier: GPL-3.0-or-later
#include "TargetVolume.h"

#include "CommandLineTool.h"
#include "Interruption.h"
#include "ParameterText.h"
#include "offline/TargetVolumeRun.h"
#include "params/ParameterFile.h"

namespace vellicor
{

namespace
{
juce::String signedDb (double value)
{
    // A sign is added only for zero and positive values, because juce::String already writes the
    // minus: 3.0 gives "+3.0", 0.0 gives "+0.0" and -2.5 gives "-2.5".
    return (value >= 0.0 ? "+" : "") + juce::String (value, 1);
}
} // namespace

TargetVolume::Target TargetVolume::fromOptions (const juce::StringPairArray& values)
{
    Target target;
    // The target loudness is always taken from the option text, which was checked before this
    // call.
    target.lufs = values["--target-lufs"].trim().getDoubleValue();

    // Without --ceiling, ceilingDb stays empty and prepare leaves the limiter settings alone.
    if (values.containsKey ("--ceiling"))
        target.ceilingDb = values["--ceiling"].trim().getDoubleValue();

    // Only "loudest" changes the anchor; any other text keeps the whole-album anchor.
    if (values["--album-anchor"].trim() == "loudest")
        target.anchor = AlbumAnchor::loudest;

    return target;
}

ParameterSet TargetVolume::withCeiling (ParameterSet parameters, double ceilingDb)
{
    parameters.hardLimitDb = ceilingDb;

    // Off becomes Hard and Soft becomes Dual; Hard and Dual already have the hard stage on and are
    // left unchanged.
    if (parameters.limiterMode == limiterOff)
        parameters.limiterMode = limiterHard;
    else if (parameters.limiterMode == limiterSoft)
        parameters.limiterMode = limiterDual;

    return parameters;
}

MasterVolumeSearchRequest TargetVolume::prepare (ExportRequest& request, const juce::Array<juce::File>& sources,
                                                 const juce::File& workFolder, const Target& target)
{
    // The ceiling is put into the export's own parameters before they are copied, so the search
    // and the later export use the same limiter settings.
    if (target.ceilingDb.has_value())
        request.parameters = withCeiling (request.parameters, *target.ceilingDb);

    MasterVolumeSearchRequest searchRequest;
    searchRequest.sourceFiles = sources;
    searchRequest.parameters = request.parameters;
    searchRequest.targetLufs = target.lufs;
    searchRequest.anchor = target.anchor;
    searchRequest.workFolder = workFolder;

    // The search's ceiling is read back from the changed parameters, so it is the same value the
    // export will use.
    if (target.ceilingDb.has_value())
        searchRequest.ceilingDb = request.parameters.hardLimitDb;

    return searchRequest;
}

void TargetVolume::apply (ExportRequest& request, const MasterVolumeSearchResult& found)
{
    // The parameters are replaced as a whole by the ones TargetVolumeRun returns, which is why a
    // hard limit from the search can also end up in the export.
    request.parameters = TargetVolumeRun::withVolumeFound (request.parameters, found);
}

int TargetVolume::exitCodeFor (const MasterVolumeSearchResult& found)
{
    using Outcome = MasterVolumeSearchResult::Outcome;

    // outputFailed breaks out to the return below, which also covers any value outside the listed
    // outcomes.
    switch (found.outcome)
    {
        case Outcome::found: return CommandLineTool::success;
        case Outcome::unreachable: return CommandLineTool::targetUnreachable;
        case Outcome::cancelled: return Interruption::getExitCode();
        case Outcome::inputFailed: return CommandLineTool::inputError;
        case Outcome::outputFailed: break;
    }

    return CommandLineTool::outputError;
}

juce::String TargetVolume::describeFailure (const MasterVolumeSearchRequest& request, const MasterVolumeSearchResult& found)
{
    using Outcome = MasterVolumeSearchResult::Outcome;

    switch (found.outcome)
    {
        case Outcome::unreachable: return TargetVolumeRun::unreachableReason (request.targetLufs, found);

        case Outcome::cancelled: return "Export cancelled; nothing was written";
        // These outcomes have no wording of their own here and use the search's message.
        case Outcome::found:
        case Outcome::inputFailed:
        case Outcome::outputFailed: break;
    }

    return found.message;
}

juce::String TargetVolume::describe (const MasterVolumeSearchResult& found, const Target& target)
{
    juce::String text;
    text << "Master volume: " << signedDb (found.masterVolumeDb) << " dB for " << juce::String (target.lufs, 1) << " LUFS"
         << (target.anchor == AlbumAnchor::loudest && found.fileLufs.size() > 1 ? " on the loudest track" : "") << " (reached "
         << juce::String (found.reachedLufs, 2) << " LUFS";

    text << ", the hard limit at " << juce::String (found.hardLimitDb, 1) << " dB";

    // One trial reads "1 try"; any other count uses "tries".
    text << ", " << juce::String (found.trials) << (found.trials == 1 ? " try" : " tries") << "; "
         << juce::String (found.renderSeconds, 2) << " s rendering, " << juce::String (found.searchSeconds, 2)
         << " s searching)\n";
    return text;
}

juce::String TargetVolume::toJsonMembers (const MasterVolumeSearchResult& found, const Target& target)
{
    // formatNumber gives the shortest text that reads back as the same double, so the JSON numbers
    // can be parsed back without losing precision.
    return "\"targetLufs\": " + ParameterText::formatNumber (target.lufs) + ", \"masterVolumeDb\": "
           + ParameterText::formatNumber (found.masterVolumeDb) + ", \"reachedLufs\": " + ParameterText::formatNumber (found.reachedLufs)
           + ", \"hardLimitDb\": " + ParameterText::formatNumber (found.hardLimitDb);
}

} // namespace vellicor
