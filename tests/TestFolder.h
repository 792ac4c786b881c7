// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <system_error>

namespace vellicor::test
{

/** Creates a folder and any parents it lacks. CTest runs the test processes in
    parallel, and several of them create folders under one parent that a fresh
    build does not have yet; File::createDirectory fails when another process
    makes that parent between its check and its mkdir, this does not. */
inline bool createFolder (const juce::File& folder)
{
    std::error_code error;
    std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);
    return ! error && folder.isDirectory();
}

} // namespace vellicor::test
