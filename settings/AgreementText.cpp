// SPDX-License-Identifier: GPL-3.0-or-later
#include "AgreementText.h"

#include "settings/GplText.h"
#include "settings/Version.h"

namespace vellicor
{

namespace
{
// Plain text, UTF-8, line feeds only: the accepted copy is written with CR LF.
// Each paragraph is one line; the screen wraps it.
const char* const prefaceBody = u8R"(
Vellicor is a desktop program for mastering audio, one track at a time. It comes with vellicor-cli, which analyses and exports tracks from the command line, and with the same mastering chain as an LV2 and a VST3 plugin.

FREE SOFTWARE

Vellicor is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License version 3 as published by the Free Software Foundation. The full text of that licence follows this notice.

Vellicor's own source files are licensed under the GNU General Public License version 3 or (at your option) any later version. The programs and plugins are built with the JUCE framework (Copyright © Raw Material Software Ltd) and the VST3 SDK that comes with it (Copyright © Steinberg Media Technologies GmbH), which Debian distributes under version 3 of the licence only. Vellicor as built, the combination of both, is therefore distributed under the GNU General Public License version 3.

NO WARRANTY

Vellicor is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. Sections 15 and 16 of the licence below say so in full. Loudness, true-peak and level readings are measurements offered as an aid to your own judgement: check your results against the delivery requirements that apply to you.

SOURCE CODE

The complete source code of this version of Vellicor, with everything needed to build it, is available from Orvanel at https://orvanel.example/vellicor and on request from vellicor@orvanel.example. You may study it, change it and pass it on under the terms below.

WHAT "I ACCEPT" STORES

The licence does not require you to accept it in order to run Vellicor (section 9 below); this notice is shown once so that everyone who uses the program has seen its terms. Pressing "I Accept" stores that you have seen them in the settings file, settings.xml in the folder Orvanel/Vellicor of your Documents folder, and writes a copy of this text beside it as "end user license agreement.txt"; the notice is not shown again. Pressing "I Decline" closes the program and stores nothing.

)";
} // namespace

juce::String agreementPreface()
{
    // The heading's last line ends with a line feed, and prefaceBody starts with one because the
    // raw string opens on a new line, so one blank line separates them. The body also ends with a
    // blank line, which is the gap before the licence.
    return "VELLICOR END-USER NOTICE\n\nVellicor " + applicationVersion + juce::String (juce::CharPointer_UTF8 (u8" – Copyright © 2026 Orvanel\n"))
           + juce::String (juce::CharPointer_UTF8 (prefaceBody));
}

// Preface first, then the licence, with line feeds only. The screen shows this text and writes it
// as the accepted copy.
juce::String agreementText()
{
    // The licence bytes are an array with a separate size. They are decoded with that length
    // rather than read up to a terminating zero.
    const auto licence = juce::String::fromUTF8 (reinterpret_cast<const char*> (gplText::data), gplText::size);
    // Any CR LF in the embedded licence becomes a plain line feed, so the whole notice uses one
    // line ending. The EULA screen turns them back into CR LF only when it writes the copy.
    return agreementPreface() + licence.replace ("\r\n", "\n");
}

} // namespace vellicor
