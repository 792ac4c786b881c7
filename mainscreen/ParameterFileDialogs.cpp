// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterFileDialogs.h"

namespace vellicor
{

juce::File ParameterFileDialogs::parameterFolder()
{
    // The slash in "Vellicor/User" makes getChildFile return a path two folders deeper, under
    // "Orvanel".
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Orvanel")
        .getChildFile ("Vellicor/User");
}

void ParameterFileDialogs::ensureParameterFolder()
{
    const auto folder = parameterFolder();

    // createDirectory also makes any missing parents; its result is discarded.
    if (! folder.isDirectory())
        folder.createDirectory();
}

std::optional<juce::File> ParameterFileDialogs::chooseFileToSave()
{
    ensureParameterFolder();
    // The folder is created first so the chooser can start inside it.
    juce::FileChooser chooser ("Save parameters to a file...", parameterFolder(), filePattern);

    // Passing true makes the chooser ask before replacing an existing file. The call returns false
    // on cancel.
    if (chooser.browseForFileToSave (true))
        return chooser.getResult();

    return std::nullopt;
}

std::optional<juce::File> ParameterFileDialogs::chooseFileToLoad()
{
    ensureParameterFolder();
    juce::FileChooser chooser ("Load parameters from a file...", parameterFolder(), filePattern);

    // A cancelled dialog returns false and leads to nullopt.
    if (chooser.browseForFileToOpen())
        return chooser.getResult();

    return std::nullopt;
}

} // namespace vellicor
