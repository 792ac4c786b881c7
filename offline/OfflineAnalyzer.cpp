#include "OfflineAnalyzer.h"

namespace vellicor
{

OfflineAnalyzer::OfflineAnalyzer()
{
}

void OfflineAnalyzer::stopWorker (int timeoutMilliseconds)
{
    analysisRun.cancel();
    analysisRun.waitUntilFinished (timeoutMilliseconds);
}

} // namespace vellicor
