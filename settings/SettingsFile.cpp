// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

namespace vellicor
{

namespace
{
const char* const rootTag = "vellicor_settings";
const char* const fileTag = "file_settings";
const char* const importAttribute = "last_file_import_directory";
const char* const exportAttribute = "last_file_export_directory";
const char* const loudnessTargetAttribute = "export_loudness_target";
const char* const noLoudnessTarget = "off";
const char* const upgradeTag = "upgrade_status";
const char* const dismissedAttribute = "last_dismissed";
const char* const eulaTag = "eula";
const char* const acceptedAttribute = "user_accepted_agreement";

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

/** Whether the reference starting at the ampersand is one the program's
    writer could have made: a named entity or a character number of a valid
    code point, closed by a semicolon. */
bool isWellFormedReference (juce::String::CharPointerType p)
{
    ++p; // the ampersand

    if (*p == '#')
    {
        ++p;
        const bool hex = *p == 'x' || *p == 'X';

        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;

        for (; *p != ';'; ++p, ++digits)
        {
            const int value = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                  : (juce::CharacterFunctions::isDigit (*p) ? (int) (*p - '0') : -1);

            if (value < 0 || digits >= 8)
                return false;

            code = code * (hex ? 16 : 10) + value;
        }

        return digits > 0 && code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    }

    int length = 0;

    for (; *p != ';'; ++p, ++length)
        if (! (juce::CharacterFunctions::isLetterOrDigit (*p) || *p == '_' || *p == '-' || *p == '.' || *p == ':'))
            return false;

    return length > 0;
}

/** Whether the text is free of what JUCE's XML parser cannot be trusted
    with: it reads past the end of the text after a character reference
    without its semicolon, loops forever on a processing instruction that
    text follows inside an element, and a document type declaration lets
    entities expand into further markup. The program's document has none of
    these (only the XML declaration at its start, and references it wrote
    itself), so a text with them counts as one that cannot be parsed. */
bool hasOnlyPlainMarkup (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '&' && ! isWellFormedReference (p))
            return false;

    auto body = text.trimStart();

    if (body.startsWith ("<?"))
    {
        const int declarationEnd = body.indexOf ("?>");

        if (declarationEnd < 0)
            return false;

        body = body.substring (declarationEnd + 2);
    }

    if (body.contains ("<?"))
        return false;

    for (int i = body.indexOf ("<!"); i >= 0; i = body.indexOf (i + 2, "<!"))
        if (body.substring (i, i + 4) != "<!--")
            return false;

    return true;
}

std::unique_ptr<juce::XmlElement> parseSettings()
{
    juce::MemoryBlock data;

    if (! SettingsFile::getSettingsFile().loadFileAsData (data))
        return nullptr;

    // JUCE's XML parser reads past the end of text that is not valid UTF-8
    // (a broken multi-byte sequence at the end of an element): such a file
    // counts as one that cannot be parsed. The program writes UTF-8 only.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data.getData()), (int) data.getSize()))
        return nullptr;

    const auto text = data.toString();

    if (! hasOnlyPlainMarkup (text))
        return nullptr;

    return juce::XmlDocument::parse (text);
}

/** The stored text as a folder. A hand-edited relative path cannot name a
    folder, so it reads as no folder at all. */
juce::File folderFromText (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File readFolder (const char* attribute)
{
    auto root = parseSettings();

    if (root == nullptr)
        return documentsFolder();

    if (auto* element = root->getChildByName (fileTag))
        return folderFromText (element->getStringAttribute (attribute));

    return {};
}

int readInteger (const char* tag, const char* attribute)
{
    auto root = parseSettings();

    if (root == nullptr)
        return 0;

    if (auto* element = root->getChildByName (tag))
        return element->getIntAttribute (attribute);

    return 0;
}

void writeAttribute (const char* tag, const char* attribute, const juce::String& value)
{
    auto root = parseSettings();

    if (root == nullptr)
        return;

    // The program never writes a document without its three elements; one
    // edited away by hand is left as it is.
    auto* element = root->getChildByName (tag);

    if (element == nullptr)
        return;

    element->setAttribute (attribute, value);
    root->writeTo (SettingsFile::getSettingsFile());
}
} // namespace

juce::File SettingsFile::getSettingsFolder()
{
    return documentsFolder().getChildFile ("Orvanel").getChildFile ("Vellicor");
}

juce::File SettingsFile::getSettingsFile()
{
    return getSettingsFolder().getChildFile ("settings.xml");
}

std::unique_ptr<juce::XmlElement> SettingsFile::createDefaultDocument()
{
    auto documents = documentsFolder().getFullPathName();
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    auto* files = root->createNewChildElement (fileTag);
    files->setAttribute (importAttribute, documents);
    files->setAttribute (exportAttribute, documents);

    root->createNewChildElement (upgradeTag)->setAttribute (dismissedAttribute, todayDayCode() - 1);
    root->createNewChildElement (eulaTag)->setAttribute (acceptedAttribute, 0);
    return root;
}

bool SettingsFile::ensureSettingsFile()
{
    auto folder = getSettingsFolder();

    if (! folder.isDirectory())
        folder.createDirectory();

    auto file = getSettingsFile();

    if (file.exists())
        return true;

    createDefaultDocument()->writeTo (file);
    return false;
}

juce::File SettingsFile::readImportDirectory()           { return readFolder (importAttribute); }
juce::File SettingsFile::readExportDirectory()           { return readFolder (exportAttribute); }

void SettingsFile::writeImportDirectory (const juce::File& folder)
{
    writeAttribute (fileTag, importAttribute, folder.getFullPathName());
}

void SettingsFile::writeExportDirectory (const juce::File& folder)
{
    writeAttribute (fileTag, exportAttribute, folder.getFullPathName());
}

std::optional<int> SettingsFile::readExportLoudnessTarget()
{
    auto root = parseSettings();
    auto* element = root != nullptr ? root->getChildByName (fileTag) : nullptr;

    if (element == nullptr)
        return std::nullopt;

    const auto text = element->getStringAttribute (loudnessTargetAttribute);
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    if (digits.isEmpty() || digits.length() > 2 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    const int value = text.getIntValue();

    if (value < -70 || value > 0)
        return std::nullopt;

    return value;
}

void SettingsFile::writeExportLoudnessTarget (std::optional<int> targetLufs)
{
    writeAttribute (fileTag, loudnessTargetAttribute, targetLufs.has_value() ? juce::String (*targetLufs) : juce::String (noLoudnessTarget));
}

int SettingsFile::readAgreementAccepted()               { return readInteger (eulaTag, acceptedAttribute); }
void SettingsFile::writeAgreementAccepted()              { writeAttribute (eulaTag, acceptedAttribute, "1"); }

std::optional<int> SettingsFile::readLastDismissed()
{
    auto root = parseSettings();

    if (root == nullptr)
        return std::nullopt;

    if (auto* element = root->getChildByName (upgradeTag))
        return element->getIntAttribute (dismissedAttribute);

    return 0;
}

void SettingsFile::writeLastDismissed (int code)
{
    writeAttribute (upgradeTag, dismissedAttribute, juce::String (code));
}

int SettingsFile::dayCode (const juce::Time& localTime)
{
    return localTime.getYear() * 1000 + localTime.getDayOfYear();
}

int SettingsFile::todayDayCode()
{
    return dayCode (juce::Time::getCurrentTime());
}

} // namespace vellicor
