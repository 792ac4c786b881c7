#pragma once

#include "TargetVolume.h"
#include "offline/ExportRun.h"

#include <juce_core/juce_core.h>

namespace vellicor
{

/** What a finished export prints with --json: one JSON object on one line,
    the file written and, for an export to a target loudness, the volume
    found. */
class ExportReport
{
public:
    /** found and target are given for an export to a target loudness. */
    static juce::String toJson (const ExportResult& result, const ExportRequest& request,
                                const MasterVolumeSearchResult* found = nullptr, const TargetVolume::Target* target = nullptr);
};

} // namespace vellicor
