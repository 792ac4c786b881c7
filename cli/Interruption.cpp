#include "Interruption.h"

#include <csignal>

namespace vellicor
{

namespace
{
volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void onInterrupt (int)
{
    interruptRequested = 1;
}
} // namespace

void Interruption::install()
{
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);

   #ifdef SIGXFSZ
    std::signal (SIGXFSZ, SIG_IGN);
   #endif
}

bool Interruption::isRequested() noexcept
{
    return interruptRequested != 0;
}

} // namespace vellicor
