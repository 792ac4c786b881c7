#include "OfflineAnalyzer.h"

namespace vellicor
{

OfflineAnalyzer::OfflineAnalyzer()
{
}

} // namespace vellicor
