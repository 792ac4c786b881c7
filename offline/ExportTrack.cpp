#include "ExportTrack.h"

namespace vellicor
{

ExportTrack::ExportTrack()
{
}

void ExportTrack::stopWorker (int timeoutMilliseconds)
{
    exportRun.cancel();
    exportRun.waitUntilFinished (timeoutMilliseconds);
}

} // namespace vellicor
