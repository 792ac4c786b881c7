// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vellicor
{

/** What vellicor-cli prints for --help: the tool's usage and each
    command's. The manual page describes every option named here. */
struct CommandLineHelp
{
    static const char* const mainText;
    static const char* const analyzeText;
    static const char* const exportText;
    static const char* const paramsText;
};

} // namespace vellicor
