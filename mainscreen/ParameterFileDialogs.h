// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vellicor
{

/** The Load and Save dialogs of the memory row. Both open, modally, in the
    parameter folder and show only parameter files; what happens with the
    chosen file is the MemoryBank's. */
class ParameterFileDialogs
{
public:
    /** "Orvanel/Vellicor/User" in the user's documents folder. */
    static juce::File parameterFolder();

    /** Creates the parameter folder and any missing parents; a failure is
        ignored, the dialogs then open wherever the system puts them. */
    static void ensureParameterFolder();

    /** Asks for a file to save to, warning before an existing one is
        replaced. Empty when the user cancels. */
    static std::optional<juce::File> chooseFileToSave();

    /** Asks for a parameter file to load. Empty when the user cancels. */
    static std::optional<juce::File> chooseFileToLoad();

    static constexpr const char* filePattern = "*.mem";
};

} // namespace vellicor
