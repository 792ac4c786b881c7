// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace vellicor
{
/** What "--version" prints, as GNU programs do: the program's name and version
    on the first line, then the copyright, the licence of the program as built
    (GPL version 3, JUCE's licence in Debian) and that it comes with no warranty. */
juce::String versionNotice (const juce::String& programName, const juce::String& version);
} // namespace vellicor
