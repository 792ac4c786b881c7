// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionNotice.h"

namespace vellicor
{

juce::String versionNotice (const juce::String& programName, const juce::String& version)
{
    // Adjacent literals join into one string, and every line, including the last, ends in a
    // newline, so it can be printed as it is.
    return programName + " " + version + "\n"
           "Copyright (C) 2026 Orvanel\n"
           "License GPLv3: GNU GPL version 3 <https://gnu.org/licenses/gpl-3.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

} // namespace vellicor
