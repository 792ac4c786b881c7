// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vellicor
{

/** The small XML file that keeps what outlives a run: the last load and
    export folders, the export's loudness target, the day the update notice was last dismissed and whether
    the agreement was accepted.

    There is no in-memory copy: every read parses the file from disk and every
    write parses it, changes one attribute and writes the whole document back.
    A file that exists but cannot be parsed is never repaired: readers fall
    back to their defaults and writers write nothing. Message thread only. */
class SettingsFile
{
public:
    /** Documents/Orvanel/Vellicor, also the home of the accepted agreement text. */
    static juce::File getSettingsFolder();

    /** Documents/Orvanel/Vellicor/settings.xml */
    static juce::File getSettingsFile();

    /** Creates the folder if needed and writes the default document when the
        file does not exist. Returns true when the file already existed. */
    static bool ensureSettingsFile();

    /** The default document as it is written on first start. */
    static std::unique_ptr<juce::XmlElement> createDefaultDocument();

    static juce::File readImportDirectory();
    static void writeImportDirectory (const juce::File& folder);

    static juce::File readExportDirectory();
    static void writeExportDirectory (const juce::File& folder);

    /** The export form's loudness target in LUFS, no value for "Off". The
        attribute is written only once a target has been chosen; a file
        without it, or with anything but "off" or a whole number from -70 to
        0, reads as "Off". */
    static std::optional<int> readExportLoudnessTarget();
    static void writeExportLoudnessTarget (std::optional<int> targetLufs);

    static int readAgreementAccepted();
    static void writeAgreementAccepted();

    /** No value when the file cannot be parsed. */
    static std::optional<int> readLastDismissed();
    static void writeLastDismissed (int dayCode);

    /** Local calendar year × 1000 + day of the year counted from 0 for 1 January. */
    static int dayCode (const juce::Time& localTime);
    static int todayDayCode();

private:
    SettingsFile() = delete;
};

} // namespace vellicor
