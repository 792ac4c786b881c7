// SPDX-License-Identifier: GPL-3.0-or-later
// Puts arbitrary bytes where the settings file lives, then runs every reader
// and writer over it: none may crash, a file that cannot be parsed must stay
// byte for byte as it was, and what a writer stores reads back.

#include "FuzzSupport.h"
#include "settings/SettingsFile.h"

#include <cstdlib>
#include <vector>

using namespace vellicor;

namespace
{
std::vector<uint8_t> contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

/** Whether the program reads the file: only a parseable one has a value. */
bool parses()
{
    return SettingsFile::readLastDismissed().has_value();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The settings file lives in Documents under the home folder: give the
    // harness a home of its own so the real file is never touched.
    const auto home = fuzz::scratchFolder().getChildFile ("home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = SettingsFile::getSettingsFile();
    VELLICOR_FUZZ_CHECK (file.isAChildOf (fuzz::scratchFolder()));

    file.getParentDirectory().createDirectory();
    fuzz::writeBytes (file, data, size);

    SettingsFile::ensureSettingsFile();
    (void) SettingsFile::readImportDirectory();
    (void) SettingsFile::readExportDirectory();
    (void) SettingsFile::readAgreementAccepted();
    const auto dismissed = SettingsFile::readLastDismissed();

    const bool parsedBefore = dismissed.has_value();
    const auto before = contentOf (file);

    const auto folder = fuzz::scratchFolder().getChildFile ("some folder & <\"odd\"> name");
    SettingsFile::writeImportDirectory (folder);
    SettingsFile::writeExportDirectory (folder);
    SettingsFile::writeLastDismissed (2026123);
    SettingsFile::writeAgreementAccepted();

    if (! parsedBefore)
    {
        // Never repaired: the writers leave an unreadable file alone.
        VELLICOR_FUZZ_CHECK (contentOf (file) == before);
        return 0;
    }

    // A document that parsed still parses after the writers rewrote it.
    VELLICOR_FUZZ_CHECK (parses());

    // Valid UTF-8 by now (it parsed), so JUCE's parser may read it directly.
    const auto root = juce::XmlDocument::parse (file.loadFileAsString());
    VELLICOR_FUZZ_CHECK (root != nullptr);

    if (root->getChildByName ("upgrade_status") != nullptr)
        VELLICOR_FUZZ_CHECK (SettingsFile::readLastDismissed() == 2026123);

    if (root->getChildByName ("eula") != nullptr)
        VELLICOR_FUZZ_CHECK (SettingsFile::readAgreementAccepted() == 1);

    if (root->getChildByName ("file_settings") != nullptr)
    {
        VELLICOR_FUZZ_CHECK (SettingsFile::readImportDirectory() == folder);
        VELLICOR_FUZZ_CHECK (SettingsFile::readExportDirectory() == folder);
    }

    return 0;
}
