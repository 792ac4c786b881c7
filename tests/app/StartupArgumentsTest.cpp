// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartupArguments.h"
#include "mainscreen/FileDropRules.h"
#include "settings/Version.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{

using Action = StartupArguments::Action;

// One command line, with what parsing must produce and, when files come out, what the drop rules
// then say about them.
struct StartupCase
{
    const char* what;
    juce::StringArray arguments;
    Action action;
    // Resolved with getChildFile against the working folder, so an absolute entry such as
    // "/srv/a.FLAC" stays as written.
    juce::StringArray files; // relative to the working folder
    juce::String dropError;  // what the file label then says; empty when the file loads
};

TEST (StartupArguments, CommandLineTable)
{
    const juce::File workingDirectory ("/home/someone/music");
    const juce::String tooMany = FileDropRules::tooManyFilesText;
    const juce::String wrongType = FileDropRules::wrongTypeText;

    // A help or version option wins wherever it stands before "--": "-h" beside a file prints help
    // and keeps no file, and an unknown option is refused only when no help option follows it.
    const std::vector<StartupCase> cases {
        { "nothing: the usual start", {}, Action::openWindow, {}, {} },
        { "a relative file", { "take 1.wav" }, Action::openWindow, { "take 1.wav" }, {} },
        { "an absolute file", { "/srv/a.FLAC" }, Action::openWindow, { "/srv/a.FLAC" }, {} },
        { "a file in a folder above", { "../b.ogg" }, Action::openWindow, { "../b.ogg" }, {} },
        { "a file that is not audio", { "notes.txt" }, Action::openWindow, { "notes.txt" }, wrongType },
        { "two files", { "a.wav", "b.wav" }, Action::openWindow, { "a.wav", "b.wav" }, tooMany },
        { "an empty argument is no file", { "" }, Action::openWindow, {}, {} },
        { "a dashed name after --", { "--", "-x.wav" }, Action::openWindow, { "-x.wav" }, {} },
        { "--help after -- is a file", { "--", "--help" }, Action::openWindow, { "--help" }, wrongType },
        { "--help", { "--help" }, Action::printHelp, {}, {} },
        { "-h beside a file", { "a.wav", "-h" }, Action::printHelp, {}, {} },
        { "--version", { "--version" }, Action::printVersion, {}, {} },
        { "-v", { "-v" }, Action::printVersion, {}, {} },
        { "an unknown option", { "--fullscreen", "a.wav" }, Action::refuse, {}, {} },
        { "an unknown option, then help", { "--fullscreen", "--help" }, Action::printHelp, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto startup = StartupArguments::parse (c.arguments, workingDirectory);
        EXPECT_EQ (startup.action, c.action);

        juce::StringArray expectedFiles;

        for (const auto& file : c.files)
            expectedFiles.add (workingDirectory.getChildFile (file).getFullPathName());

        EXPECT_EQ (startup.files, expectedFiles);
        // Error text is expected exactly when the action is refuse; help and version requests
        // carry none.
        EXPECT_EQ (startup.error.isNotEmpty(), c.action == Action::refuse);

        // Parsed files go through the same rules as a dropped file: two files give the too-many
        // text and nothing to load, and "notes.txt" gives the wrong-type text.
        if (! startup.files.isEmpty())
        {
            const auto outcome = FileDropRules::onDrop (startup.files);
            EXPECT_EQ (outcome.errorText, c.dropError);
            // A file is chosen for loading exactly when there is no error text.
            EXPECT_EQ (outcome.fileToLoad.isEmpty(), c.dropError.isNotEmpty());
        }
    }
}

TEST (StartupArguments, RefusalNamesTheOptionAndTextsCarryTheVersion)
{
    // An empty working folder is enough here, because a refused command line yields no files to
    // resolve.
    EXPECT_TRUE (StartupArguments::parse ({ "--fullscreen" }, {}).error.contains ("--fullscreen"));

    const auto help = StartupArguments::getHelpText();

    for (auto* option : { "Usage: vellicor [FILE]", "--help", "--version", "--" })
        EXPECT_TRUE (help.contains (option)) << option;

    // As GNU programs print it: name and version, copyright, licence, no warranty.
    const auto version = juce::StringArray::fromLines (StartupArguments::getVersionText().trimEnd());
    // trimEnd drops the final newline, so fromLines yields exactly five lines; the fourth is not
    // checked.
    ASSERT_EQ (version.size(), 5);
    EXPECT_EQ (version[0], "vellicor " + applicationVersion);
    EXPECT_TRUE (version[1].startsWith ("Copyright (C) ")) << version[1];
    EXPECT_EQ (version[2], "License GPLv3: GNU GPL version 3 <https://gnu.org/licenses/gpl-3.0.html>.");
    EXPECT_EQ (version[4], "There is NO WARRANTY, to the extent permitted by law.");
}

} // namespace
} // namespace vellicor
