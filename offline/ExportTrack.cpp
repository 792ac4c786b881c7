#include "ExportTrack.h"

namespace vellicor
{

ExportTrack::ExportTrack()
{
}

} // namespace vellicor
