// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScopedTmpfs.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vellicor
{
namespace
{
using test::ScopedTmpfs;

/** The home folder is a small tmpfs of the test's own, so the settings
    folder can be made read-only or full under the program. */
class SettingsFaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmpfs = std::make_unique<ScopedTmpfs> (juce::File::createTempFile ("vellicor-fault-home"), 256);

        if (! tmpfs->isMounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";

        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        ::setenv ("HOME", tmpfs->getFolder().getFullPathName().toRawUTF8(), 1);
        documents = tmpfs->getFolder().getChildFile ("Documents");
    }

    void TearDown() override
    {
        if (tmpfs->isMounted())
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);

        tmpfs.reset();
    }

    std::unique_ptr<ScopedTmpfs> tmpfs;
    juce::String previousHome;
    juce::File documents;
};

/** Nothing can be created: the program still starts with the defaults, the
    agreement is asked for, and no operation fails loudly. */
TEST_F (SettingsFaultTest, UnwritableHomeGivesTheDefaultsAndStoresNothing)
{
    ASSERT_TRUE (tmpfs->setReadOnly (true));

    EXPECT_FALSE (SettingsFile::ensureSettingsFile());
    EXPECT_FALSE (SettingsFile::getSettingsFile().exists());
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 0);
    EXPECT_EQ (SettingsFile::readImportDirectory(), documents);

    SettingsFile::writeAgreementAccepted();
    SettingsFile::writeExportDirectory (juce::File ("/tmp"));
    EXPECT_FALSE (SettingsFile::getSettingsFile().exists());
    EXPECT_EQ (SettingsFile::readAgreementAccepted(), 0);
}

/** A write that cannot be completed (folder made read-only, or the file
    system full) leaves the earlier settings file whole: nothing already
    stored is lost. */
TEST_F (SettingsFaultTest, FailedWritesKeepTheEarlierSettings)
{
    for (const bool full : { false, true })
    {
        SCOPED_TRACE (full ? "full" : "read-only");
        SettingsFile::getSettingsFile().deleteFile();
        SettingsFile::ensureSettingsFile();
        SettingsFile::writeAgreementAccepted();
        const auto stored = juce::File ("/srv/stored");
        SettingsFile::writeImportDirectory (stored);
        const auto before = SettingsFile::getSettingsFile().loadFileAsString();
        ASSERT_TRUE (before.contains ("/srv/stored"));

        if (full)
            tmpfs->fill();
        else
            ASSERT_TRUE (tmpfs->setReadOnly (true));

        SettingsFile::writeImportDirectory (juce::File ("/srv/a much longer folder name than before, to need more room"));
        SettingsFile::writeExportDirectory (juce::File ("/srv/other"));

        EXPECT_EQ (SettingsFile::getSettingsFile().loadFileAsString(), before);
        EXPECT_EQ (SettingsFile::readImportDirectory(), stored);
        EXPECT_EQ (SettingsFile::readAgreementAccepted(), 1);
        EXPECT_EQ (SettingsFile::getSettingsFolder().findChildFiles (juce::File::findFiles, false, "*").size(), 1);

        tmpfs->setReadOnly (false);
        tmpfs->getFolder().getChildFile (".filler").deleteFile();
    }
}

} // namespace
} // namespace vellicor
