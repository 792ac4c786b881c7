// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileRevealer.h"

namespace vellicor
{

juce::String FileRevealer::fileUri (const juce::File& file)
{
    juce::String uri ("file://");
    const auto path = file.getFullPathName();

    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;

        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
            uri << (char) c;
        else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            uri << (char) c;
        else
            uri << '%' << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return uri;
}

bool FileRevealer::reveal (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    // The outer shell only starts the inner group in the background and ends,
    // so it is reaped at once; the group is left to run on its own. $1 and $2
    // are the URI and the folder, passed as arguments.
    static const char* const script =
        "{ if [ -n \"$DBUS_SESSION_BUS_ADDRESS\" ] && command -v dbus-send && "
        "dbus-send --session --print-reply --reply-timeout=5000 --dest=org.freedesktop.FileManager1 --type=method_call "
        "/org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems \"array:string:$1\" string:; "
        "then :; elif command -v xdg-open; then exec xdg-open \"$2\"; fi; } < /dev/null > /dev/null 2>&1 &";

    const auto folder = file.isDirectory() ? file : file.getParentDirectory();

    juce::ChildProcess shell;

    if (! shell.start (juce::StringArray { "/bin/sh", "-c", script, "vellicor-reveal", fileUri (file), folder.getFullPathName() }, 0))
        return false;

    shell.waitForProcessToFinish (2000);
    return true;
   #else
    file.revealToUser();
    return true;
   #endif
}

} // namespace vellicor
