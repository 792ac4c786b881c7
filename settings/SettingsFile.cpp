#include "SettingsFile.h"

namespace vellicor
{

namespace
{
const char* const rootTag = "vellicor_settings";
const char* const fileTag = "file_settings";
const char* const importAttribute = "last_file_import_directory";
const char* const exportAttribute = "last_file_export_directory";
const char* const upgradeTag = "upgrade_status";
const char* const dismissedAttribute = "last_dismissed";
const char* const eulaTag = "eula";
const char* const acceptedAttribute = "user_accepted_agreement";

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

std::unique_ptr<juce::XmlElement> parseSettings()
{
    juce::XmlDocument document (SettingsFile::getSettingsFile());
    return document.getDocumentElement();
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
