// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vellicor
{
namespace
{

/** Every test runs with its own empty home folder, so Documents is a fresh
    folder inside it and the real one is never touched. */
class SettingsFileTest : public ::testing::Test
{
protected:
    // Because HOME points at a new temporary folder, Documents and the settings path beneath it
    // both start out absent.
    void SetUp() override
    {
        home = juce::File::createTempFile ("vellicor-home");
        ASSERT_TRUE (home.createDirectory().wasOk());
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        documents = home.getChildFile ("Documents");
        // This confirms JUCE derives the documents folder from HOME, so every path SettingsFile
        // builds lands inside the temporary home.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), documents);
    }

    void TearDown() override
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // Only this relative path under Documents is fixed here; the tests compare it with where
    // SettingsFile writes.
    juce::File settingsFile() const { return documents.getChildFile ("Orvanel/Vellicor/settings.xml"); }

    // A failing ASSERT here returns only from this helper, not from the calling test.
    void writeSettings (const juce::String& text) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    juce::File home, documents;
    juce::String previousHome;
};

TEST_F (SettingsFileTest, FirstStartWritesTheExactDefaultDocument)
{
    EXPECT_FALSE (SettingsFile::ensureSettingsFile());
    ASSERT_TRUE (settingsFile().existsAsFile());

    const auto today = juce::Time::getCurrentTime();
    // getDayOfYear counts from zero, so 12 December 2025 gives 2025345, and the default stored day
    // here would be 2025344.
    const auto yesterdayCode = today.getYear() * 1000 + today.getDayOfYear() - 1;
    const auto path = documents.getFullPathName();

    // Attribute lists wrap once the attributes written on a line pass 60
    // characters; the continuation lines up after the tag name.
    const juce::String firstAttribute = " last_file_import_directory=\"" + path + "\"";
    // The first attribute is 30 characters plus the path (one space, the 26 character name, = and
    // two quotes). So it wraps only when the path is longer than 30 characters. The 16 spaces are
    // the width of "  <file_settings", which lines the second attribute up after the tag name.
    const juce::String separator = firstAttribute.length() > 60 ? "\r\n" + juce::String::repeatedString (" ", 16) : "";
    // The whole document is compared byte for byte: CRLF line endings, a blank line after the
    // declaration, and the elements in this order.
    const juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                  "<vellicor_settings>\r\n"
                                  "  <file_settings last_file_import_directory=\"" + path
                                + "\"" + separator + " last_file_export_directory=\"" + path + "\"/>\r\n"
                                  "  <upgrade_status last_dismissed=\"" + juce::String (yesterdayCode) + "\"/>\r\n"
                                  "  <eula user_accepted_agreement=\"0\"/>\r\n"
                                  "</vellicor_settings>\r\n";
    EXPECT_EQ (settingsFile().loadFileAsString(), expected);

    EXPECT_EQ (SettingsFile::readImportDirectory(), documents);
    EXPECT_EQ (SettingsFile::readExportDirectory(), documents);
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 0);
    EXPECT_EQ (SettingsFile::readLastDismissed(), std::optional<int> (yesterdayCode));

    // A second start leaves the existing file alone.
    SettingsFile::writeAgreementAccepted();
    // The existing file is kept, so the accepted flag written just before survives the second
    // start.
    EXPECT_TRUE (SettingsFile::ensureSettingsFile());
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 1);
}

TEST_F (SettingsFileTest, EveryWriteChangesOnlyItsAttribute)
{
    SettingsFile::ensureSettingsFile();
    const auto importFolder = home.getChildFile ("music/in");
    const auto exportFolder = home.getChildFile ("Mastered Tracks");

    SettingsFile::writeImportDirectory (importFolder);
    SettingsFile::writeExportDirectory (exportFolder);
    SettingsFile::writeLastDismissed (2031245);
    SettingsFile::writeAgreementAccepted();

    EXPECT_EQ (SettingsFile::readImportDirectory(), importFolder);
    EXPECT_EQ (SettingsFile::readExportDirectory(), exportFolder);
    EXPECT_EQ (SettingsFile::readLastDismissed(), std::optional<int> (2031245));
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 1);

    const auto text = settingsFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("<eula user_accepted_agreement=\"1\"/>\r\n"));
    EXPECT_TRUE (text.contains ("<upgrade_status last_dismissed=\"2031245\"/>\r\n"));
    // This holds only if every line feed in the text belongs to a CRLF pair: removing each "\r\n"
    // must leave no '\n' behind.
    EXPECT_FALSE (text.containsChar ('\n') && text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (SettingsFileTest, HandEditedValues)
{
    struct Case
    {
        const char* body;
        int agreement;
        std::optional<int> dismissed;
        // A trailing slash in importPath is written as given into the file.
        const char* importPath; // relative to home, "" for an empty path
    };

    // The agreement is read as whatever integer is stored, for example 2. "12abc" reads as 12 from
    // its leading digits. Missing attributes give 0 and an empty path, whereas an unparseable file
    // gives std::nullopt (see MalformedFileIsNeverRepairedNorWritten).
    const Case cases[] {
        // accepted by hand, also with a value above 1
        { "<file_settings last_file_import_directory=\"HOME/a\"/><upgrade_status last_dismissed=\"2024000\"/><eula user_accepted_agreement=\"2\"/>",
          2, 2024000, "a" },
        // the eula element removed: the agreement reads 0
        { "<file_settings last_file_import_directory=\"HOME/a/\"/><upgrade_status last_dismissed=\"12abc\"/>",
          0, 12, "a/" },
        // attributes missing: empty folder, integers 0
        { "<file_settings/><upgrade_status/><eula user_accepted_agreement=\"yes\"/>", 0, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        // "HOME" in each body is replaced by the real temporary home path, so the stored folders
        // are absolute.
        writeSettings ("<?xml version=\"1.0\"?><vellicor_settings>"
                       + juce::String (c.body).replace ("HOME", home.getFullPathName()) + "</vellicor_settings>");

        EXPECT_EQ (SettingsFile::readAgreementAccepted(), c.agreement);
        EXPECT_EQ (SettingsFile::readLastDismissed(), c.dismissed);

        // Full path names are compared because juce::File drops a trailing slash, so "a/" and "a"
        // name the same folder.
        const juce::String expectedPath = *c.importPath == 0 ? juce::String()
                                                             : home.getFullPathName() + "/" + c.importPath;
        EXPECT_EQ (SettingsFile::readImportDirectory().getFullPathName(), juce::File (expectedPath).getFullPathName());
    }
}

// A file that cannot be parsed counts as existing, so ensureSettingsFile returns true and leaves
// it alone. Reads fall back to Documents, 0 and std::nullopt, and every writer leaves the bytes
// unchanged.
TEST_F (SettingsFileTest, MalformedFileIsNeverRepairedNorWritten)
{
    const juce::String broken = "<vellicor_settings><file_settings last_file_import_directory=\"/x\"";
    writeSettings (broken);

    EXPECT_TRUE (SettingsFile::ensureSettingsFile());
    EXPECT_EQ (SettingsFile::readImportDirectory(), documents);
    EXPECT_EQ (SettingsFile::readExportDirectory(), documents);
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 0);
    EXPECT_EQ (SettingsFile::readLastDismissed(), std::nullopt);

    SettingsFile::writeImportDirectory (home);
    SettingsFile::writeExportDirectory (home);
    SettingsFile::writeAgreementAccepted();
    SettingsFile::writeLastDismissed (2030001);

    EXPECT_EQ (settingsFile().loadFileAsString(), broken);
}

/** Texts JUCE's XML parser mishandles count as files that cannot be parsed:
    it reads past the end of broken UTF-8 and of a character reference cut
    short, and never returns from a processing instruction that text follows
    inside an element. */
TEST_F (SettingsFileTest, TextsTheParserCannotBeTrustedWithAreMalformed)
{
    // In this baseline, &#47; and &#x2F; are both '/' and &amp; is '&', so the import folder reads
    // as "/x/&y". The comment checks that comments alone do not make a file unreadable.
    const juce::String good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<vellicor_settings>"
                              "<!-- kept --><upgrade_status last_dismissed=\"2026100\"/>"
                              "<eula user_accepted_agreement=\"1\"/>"
                              "<file_settings last_file_import_directory=\"&#47;x&#x2F;&amp;y\"/>";
    const juce::String end = "</vellicor_settings>";

    struct Case { const char* name; juce::MemoryBlock bytes; };
    // The helper copies the UTF-8 bytes without the terminating null, so the file holds exactly
    // the text.
    const auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };
    auto brokenUtf8 = text (good + "<file_settings last_file_import_directory=\"/x\"/>");
    const uint8_t cutSequence[] = { 0xe2, 0x82 }; // the first two bytes of a three-byte character, at the end
    brokenUtf8.append (cutSequence, sizeof (cutSequence));

    // Some cases append to the good document without closing the root. Each case must read as
    // unparseable rather than yield a partial document.
    const Case cases[] = {
        { "broken UTF-8 at the end", brokenUtf8 },
        { "character reference cut at the end", text (good + "&#x") },
        { "character reference of no character", text (good + "&#x110000;" + end) },
        { "processing instruction followed by text", text (good + "<?x?>text" + end) },
        { "second XML declaration inside the root", text (good + "<?xml version=\"1.0\"?>\r\n<a/>" + end) },
        { "document type declaration", text ("<!DOCTYPE v [<!ENTITY e \"<eula user_accepted_agreement='1'/>\">]>" + good + "&e;" + end) },
    };

    // The plain document with a comment still reads.
    writeSettings (good + end);
    // These ASSERTs establish that the baseline reads correctly, so a failure in a later case
    // comes from the appended bytes and not from the good part.
    ASSERT_EQ (SettingsFile::readLastDismissed(), 2026100);
    ASSERT_EQ (SettingsFile::readAgreementAccepted(), 1);
    ASSERT_EQ (SettingsFile::readImportDirectory(), juce::File ("/x/&y"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Raw bytes are written, so the broken UTF-8 sequence reaches the file untouched.
        ASSERT_TRUE (settingsFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EXPECT_EQ (SettingsFile::readLastDismissed(), std::nullopt);
        EXPECT_EQ (SettingsFile::readAgreementAccepted(), 0);
        EXPECT_EQ (SettingsFile::readImportDirectory(), documents);

        // Writers are attempted on each unparseable file, and the file must keep the exact bytes
        // the case wrote.
        SettingsFile::writeLastDismissed (2030001);
        SettingsFile::writeImportDirectory (home);

        juce::MemoryBlock after;
        ASSERT_TRUE (settingsFile().loadFileAsData (after));
        EXPECT_TRUE (after == c.bytes) << "the writers changed a file they cannot parse";
    }
}

/** The export's loudness target: a file of an older version (no attribute)
    and anything hand-edited beyond a whole number of LUFS read as "Off"; a
    written choice reads back and touches nothing else. */
TEST_F (SettingsFileTest, TheExportLoudnessTargetReadsAsOffUnlessItIsAWholeNumberOfLufs)
{
    SettingsFile::ensureSettingsFile();
    EXPECT_EQ (SettingsFile::readExportLoudnessTarget(), std::nullopt) << "the default document has no attribute";
    const auto before = settingsFile().loadFileAsString();

    for (const std::optional<int> choice : { std::optional<int> (-14), std::optional<int> (-16), std::optional<int> (-18),
                                             std::optional<int> (-23), std::optional<int> (-24), std::optional<int>() })
    {
        SettingsFile::writeExportLoudnessTarget (choice);
        EXPECT_EQ (SettingsFile::readExportLoudnessTarget(), choice);
        EXPECT_EQ (SettingsFile::readExportDirectory(), documents);
    }

    // Only the one attribute was added.
    auto after = juce::XmlDocument::parse (settingsFile());
    ASSERT_NE (after, nullptr);
    auto* files = after->getChildByName ("file_settings");
    ASSERT_NE (files, nullptr);
    EXPECT_EQ (files->getStringAttribute ("export_loudness_target"), "off");
    files->removeAttribute ("export_loudness_target");
    EXPECT_TRUE (after->isEquivalentTo (juce::XmlDocument::parse (before).get(), false));

    // Accepted values are whole numbers from 0 down to -70, written plainly. Anything else reads
    // as off: -71 or 1 (outside that range), a fraction, a trailing space, an empty string, a
    // doubled sign, or leading zeros such as "-0014".
    const struct
    {
        const char* stored; // nullptr: no attribute
        std::optional<int> read;
    } cases[] = {
        { nullptr, std::nullopt }, { "off", std::nullopt },  { "-14", -14 },          { "-24", -24 },
        { "0", 0 },                { "-70", -70 },           { "-71", std::nullopt }, { "1", std::nullopt },
        { "-14.5", std::nullopt }, { "-14 ", std::nullopt }, { "", std::nullopt },    { "LUFS", std::nullopt },
        { "--14", std::nullopt },  { "-0014", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const juce::String attribute = c.stored == nullptr ? "" : " export_loudness_target=\"" + juce::String (c.stored) + "\"";
        writeSettings ("<?xml version=\"1.0\"?><vellicor_settings><file_settings" + attribute
                       + "/><upgrade_status/><eula/></vellicor_settings>");
        EXPECT_EQ (SettingsFile::readExportLoudnessTarget(), c.read) << (c.stored == nullptr ? "missing" : c.stored);
    }

    // An unclosed document reads as off even though the attribute text is present.
    writeSettings ("<vellicor_settings><file_settings export_loudness_target=\"-14\"");
    EXPECT_EQ (SettingsFile::readExportLoudnessTarget(), std::nullopt) << "a file that cannot be parsed";
}

// juce::Time months count from zero. For 1 March 2024, January's 31 days and the 29 of leap
// February come first, giving day 60 and code 2024060.
TEST (DayCode, CountsDaysOfTheYearFromZero)
{
    struct Case { int year, month, day, code; };
    const Case cases[] {
        { 2025, 0, 1, 2025000 },
        { 2025, 11, 12, 2025345 }, // 12 December of a non-leap year
        { 2024, 11, 31, 2024365 }, // the last day of a leap year
        { 2024, 2, 1, 2024060 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SettingsFile::dayCode (juce::Time (c.year, c.month, c.day, 12, 0, 0, 0, true)), c.code)
            << c.year << "-" << c.month + 1 << "-" << c.day;
}

} // namespace
} // namespace vellicor
