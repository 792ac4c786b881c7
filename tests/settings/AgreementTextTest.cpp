// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AgreementText.h"
#include "settings/GplText.h"
#include "settings/Version.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{

/** Debian's copy of the GPL version 3 (base-files), with CR LF made LF. */
std::string systemGplText()
{
    // Filled by loadFileAsData; when the file can't be read the function returns an empty string,
    // and the caller's size check turns that into a failure with a message.
    juce::MemoryBlock bytes;

    if (! juce::File ("/usr/share/common-licenses/GPL-3").loadFileAsData (bytes))
        return {};

    std::string text;

    // Drops a CR only when an LF follows it, so "a\r\nb" becomes "a\nb" while a lone CR is kept;
    // testing i + 1 < size first keeps bytes[i + 1] from reading past the end.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (! (bytes[i] == '\r' && i + 1 < bytes.getSize() && bytes[i + 1] == '\n'))
            text += bytes[i];

    return text;
}

TEST (AgreementText, IsThePrefaceThenTheSystemsGplTextByteForByte)
{
    const auto licence = systemGplText();
    // The full licence runs past 30000 bytes, so an empty or cut-short result stops the test here,
    // before the comparisons.
    ASSERT_GT (licence.size(), 30000u) << "no /usr/share/common-licenses/GPL-3";

    // Both sides are compared as std::string, meaning the UTF-8 bytes rather than juce characters.
    const auto text = agreementText().toStdString();
    const auto preface = agreementPreface().toStdString();

    // Strictly less, so the substr calls below start inside the text and some licence text must
    // follow the preface.
    ASSERT_LT (preface.size(), text.size());
    EXPECT_EQ (text.substr (0, preface.size()), preface);
    // Any change to the embedded licence, including its line endings, makes the remainder after
    // the preface differ from the normalised system copy.
    EXPECT_EQ (text.substr (preface.size()), licence);
    EXPECT_EQ (text.find ('\r'), std::string::npos);

    // About the length the scrolling box was laid out for.
    const auto characters = agreementText().length();
    // length() counts characters rather than bytes, so each non-ASCII letter counts once.
    EXPECT_GT (characters, 30000);
    EXPECT_LT (characters, 60000);
}

TEST (AgreementText, PrefaceSaysWhatTheProgramIsAndWhatAcceptingStores)
{
    const auto preface = agreementPreface();
    // The version string is spliced in, so the preface must name the running version followed by a
    // space.
    EXPECT_TRUE (preface.startsWith ("VELLICOR END-USER NOTICE\n\nVellicor " + applicationVersion + " ")) << preface;
    // A blank line ends the preface, separating it from the licence that follows.
    EXPECT_TRUE (preface.endsWith (".\n\n"));

    // Each phrase is checked on its own, and a failing phrase is streamed into the failure
    // message.
    for (auto* phrase : { "mastering audio",
                          "Vellicor is free software",
                          "GNU General Public License version 3",
                          "or (at your option) any later version",
                          "JUCE",
                          "VST3 SDK",
                          "WITHOUT ANY WARRANTY",
                          "source code",
                          "https://orvanel.example/vellicor",
                          "\"I Accept\"",
                          "settings.xml",
                          "\"end user license agreement.txt\"",
                          "\"I Decline\" closes the program" })
        EXPECT_TRUE (preface.contains (phrase)) << phrase;

    EXPECT_FALSE (preface.contains ("GNU GENERAL PUBLIC LICENSE")) << "the licence text belongs after the preface";
}

TEST (AgreementText, IsValidUtf8WithItsNonAsciiLetters)
{
    // The embedded bytes are checked as UTF-8 before any juce::String is built from them.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (gplText::data), gplText::size));

    const auto text = agreementText();
    const auto utf8 = text.toStdString();
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (utf8.data(), (int) utf8.size()));
    // Decoding the UTF-8 back must give the same String, so the conversion lost or replaced
    // nothing.
    EXPECT_EQ (juce::String::fromUTF8 (utf8.data(), (int) utf8.size()), text);

    // The preface's © and – survive as the characters they are.
    EXPECT_TRUE (text.containsChar ((juce::juce_wchar) 0xa9));
    EXPECT_TRUE (text.containsChar ((juce::juce_wchar) 0x2013));
    // Multi-byte letters make the UTF-8 byte count exceed the character count; equal counts would
    // mean every character came out as ASCII.
    EXPECT_GT (utf8.size(), (size_t) text.length());
}

} // namespace
} // namespace vellicor
