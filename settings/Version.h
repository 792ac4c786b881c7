// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{
/** The version this build reports, as the application object does. */
inline const juce::String applicationVersion { "1.0.2" };
} // namespace vellicor
