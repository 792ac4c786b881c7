#include "EULA.h"

namespace vellicor
{

EULA::EULA()
{
    setInterceptsMouseClicks (false, false);
}

} // namespace vellicor
