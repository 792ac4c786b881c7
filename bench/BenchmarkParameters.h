// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ParameterSet.h"

namespace vellicor::bench
{

/** Every stage of the chain on, so that a benchmark times all of its work. */
inline ParameterSet everyStageOn()
{
    ParameterSet p;
    p.compressorMode = compressorHigh;
    p.limiterMode = limiterDual;
    p.highpassOff = 0;
    p.eqOff = { 0, 0 };
    p.subBassGainDb = 3.0;
    p.stereoWidth = 3.0;
    return p;
}

} // namespace vellicor::bench
