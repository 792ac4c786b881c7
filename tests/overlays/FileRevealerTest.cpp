// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverlayFixtures.h"

#include "offline/FileRevealer.h"

#include <cstdlib>

namespace vellicor
{
namespace
{

TEST (FileRevealerTest, UrisEscapeEverythingButUnreservedCharacters)
{
    const struct
    {
        const char* path;
        const char* uri;
    } cases[] = {
        { "/tmp/plain-name_1.wav", "file:///tmp/plain-name_1.wav" },
        { "/tmp/a b/it's,x.wav", "file:///tmp/a%20b/it%27s%2Cx.wav" },
        { "/tmp/$(id)/\"q\";`x`.wav", "file:///tmp/%24%28id%29/%22q%22%3B%60x%60.wav" },
        { "/tmp/caf\xc3\xa9.wav", "file:///tmp/caf%C3%A9.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileRevealer::fileUri (juce::File (juce::String::fromUTF8 (c.path))), c.uri) << c.path;
}

/** Stand-ins for dbus-send and xdg-open on a PATH of their own, each writing
    its name and arguments to a log, one per line. */
class FileRevealerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variables are saved so TearDown can put the process environment back for the tests
        // that follow.
        previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        previousBus = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});
        // Whether the bus variable was set at all is kept apart from its value, so TearDown can
        // unset it rather than leave it set to an empty string.
        hadBus = std::getenv ("DBUS_SESSION_BUS_ADDRESS") != nullptr;
        // PATH holds only this folder, so the only programs found are the scripts that each case
        // adds.
        bin.createDirectory();
        ::setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ::setenv ("PATH", previousPath.toRawUTF8(), 1);

        // Restores the bus address only if it existed before SetUp, otherwise removes it.
        if (hadBus)
            ::setenv ("DBUS_SESSION_BUS_ADDRESS", previousBus.toRawUTF8(), 1);
        else
            ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");
    }

    void addProgram (const char* name, int exitCode)
    {
        const auto script = bin.getChildFile (name);
        // The script appends its name and then each argument on its own line to the log, then
        // exits with the given code. A quoted argument that contains spaces therefore arrives as
        // exactly one line.
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' " + juce::String (name) + " \"$@\" >> '" + log.getFullPathName()
                                    + "'\nexit " + juce::String (exitCode) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
    }

    // The trailing newline is trimmed so the last line does not become an empty entry.
    juce::StringArray logLines() const { return juce::StringArray::fromLines (log.loadFileAsString().trimEnd()); }

    test::TemporaryFolder folder;
    juce::File bin = folder["bin"];
    juce::File log = folder["log.txt"];
    juce::String previousPath, previousBus;
    bool hadBus = false;
};

TEST_F (FileRevealerProcessTest, AsksTheFileManagerThenFallsBackToTheFolderWithoutRunningTheName)
{
    // A folder name containing a semicolon, so a command line split by a shell would break at it.
    const auto exportFolder = folder["a;b"];
    exportFolder.createDirectory();
    // The name contains a quote, a command substitution, a double-quoted word, a comma and spaces.
    // A run through a shell would create a file named by the substitution.
    const auto file = exportFolder.getChildFile ("it's $(touch pwned) \"x\", y.wav");
    file.replaceWithText ("x");
    // The single argument dbus-send must receive: the whole escaped URI in one string array.
    const auto uriArgument = "array:string:" + FileRevealer::fileUri (file);

    const struct
    {
        const char* name;
        bool sessionBus;
        int dbusExit; // -1: no dbus-send
        bool xdgOpen;
        bool dbusCalled;
        bool xdgCalled;
    } cases[] = {
        { "file manager answers", true, 0, true, true, false },
        { "no file manager on the bus", true, 1, true, true, true },
        { "no session bus", false, 0, true, false, true },
        { "no dbus-send", true, -1, true, false, true },
        { "nothing installed", true, -1, false, false, false },
    };

    for (const auto& c : cases)
    {
        // Each case starts with an empty bin folder and no log, so programs and lines from the
        // previous case cannot count.
        bin.deleteRecursively();
        bin.createDirectory();
        log.deleteFile();

        if (c.dbusExit >= 0)
            addProgram ("dbus-send", c.dbusExit);

        if (c.xdgOpen)
            addProgram ("xdg-open", 0);

        // The address is only ever read by the scripts, which ignore it. What matters is whether
        // the variable is set.
        if (c.sessionBus)
            ::setenv ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        else
            ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");

        // reveal returns true in every case, including when neither program exists, because the
        // work continues in the background.
        EXPECT_TRUE (FileRevealer::reveal (file)) << c.name;

        // The reveal runs on in the background: wait for the last program
        // expected to have run, then a little for any that should not.
        const auto expectedLast = c.xdgCalled ? juce::String ("xdg-open") : (c.dbusCalled ? "dbus-send" : "");

        // Waits up to 5000 ms for the last program the case expects. The fixed sleep after it
        // gives unexpected programs a chance to show up in the log.
        if (expectedLast.isNotEmpty())
            EXPECT_TRUE (test::dispatchUntil ([&] { return logLines().contains (expectedLast); }, 5000)) << c.name;

        juce::Thread::sleep (200);
        const auto lines = logLines();

        EXPECT_EQ (lines.contains ("dbus-send"), c.dbusCalled) << c.name;
        EXPECT_EQ (lines.contains ("xdg-open"), c.xdgCalled) << c.name;

        if (c.dbusCalled)
        {
            EXPECT_TRUE (lines.contains (uriArgument)) << c.name << "\n" << lines.joinIntoString ("\n");
            // The call must name the file manager's ShowItems method.
            EXPECT_TRUE (lines.contains ("org.freedesktop.FileManager1.ShowItems")) << c.name;
        }

        if (c.xdgCalled)
            EXPECT_EQ (lines[lines.indexOf ("xdg-open") + 1], exportFolder.getFullPathName()) << c.name;
    }

    // Neither the working directory nor the export folder gained the file that the embedded
    // command would have made.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (exportFolder.getChildFile ("pwned").exists());
}

} // namespace
} // namespace vellicor
