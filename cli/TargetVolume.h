// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "offline/ExportRun.h"
#include "offline/MasterVolumeSearch.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vellicor
{

/** export --target-lufs: what it asks of the master volume search, how the
    volume found goes into the export, and how the outcome reads, the same
    for one track, an album, and each track of a batch. */
class TargetVolume
{
public:
    /** The options that set the target (checked before: --target-lufs,
        --ceiling, --album-anchor). */
    struct Target
    {
        double lufs = -14.0;
        std::optional<double> ceilingDb;
        AlbumAnchor anchor = AlbumAnchor::whole;
    };

    static Target fromOptions (const juce::StringPairArray& values);

    /** The search for these sources. With a ceiling, the request's
        parameters get it as their hard limit with the hard stage on. */
    static MasterVolumeSearchRequest prepare (ExportRequest& request, const juce::Array<juce::File>& sources,
                                              const juce::File& workFolder, const Target& target);

    /** The volume (and hard limit) found, in the request's parameters. */
    static void apply (ExportRequest& request, const MasterVolumeSearchResult& found);

    /** The exit code of a search's outcome (success when found). */
    static int exitCodeFor (const MasterVolumeSearchResult& found);

    /** Why a search did not find the volume, as one error line's text. */
    static juce::String describeFailure (const MasterVolumeSearchRequest& request, const MasterVolumeSearchResult& found);

    /** The "Master volume: ..." line of a search that found the volume. */
    static juce::String describe (const MasterVolumeSearchResult& found, const Target& target);

    /** The search's figures as JSON members ("targetLufs": L, ...), for an
        export's JSON line. */
    static juce::String toJsonMembers (const MasterVolumeSearchResult& found, const Target& target);

    /** The parameters with the ceiling as hard limit and the hard stage on
        (Hard, or Dual when the soft stage is on). */
    static ParameterSet withCeiling (ParameterSet parameters, double ceilingDb);
};

} // namespace vellicor
