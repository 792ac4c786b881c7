// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vellicor
{

/** The start-up question to the maker's web site: is there a version newer
    than this one? GUI-free; the update notice shows the answer.

    The hosts are set when the program is built (VELLICOR_UPDATE_MAIN_HOST and
    VELLICOR_UPDATE_STORE_HOST). Without a main host nothing is ever asked. */
class UpdateCheck
{
public:
    /** Where to ask: scheme and authority, without a trailing slash, e.g.
        "https://www.example.org". An empty site is never asked. */
    struct Sites
    {
        juce::String main;
        juce::String store;
    };

    /** The sites this build was configured with, always over HTTPS. */
    static Sites configuredSites();

    static constexpr const char* versionPath = "/vellicor-version.php";
    static constexpr const char* productPath = "/product/vellicor/";

    /** A request gives up when the connection is not made within this time,
        or when the answer then stalls for as long; the host name must
        resolve within it as well. */
    static constexpr int connectionTimeoutMs = 3000;

    /** Replies are a version number; anything past this many bytes is not read. */
    static constexpr int maximumReplyBytes = 64 * 1024;

    /** The body of a GET of url, or empty when url is empty or nothing came back. */
    static juce::String fetch (const juce::String& url);

    /** A dotted version as the number its digits form: "1.0.3" gives 103,
        "1.1" gives 11. Leading white space is skipped; no number gives 0. */
    static double versionNumber (const juce::String& dottedVersion);

    struct Outcome
    {
        bool newerVersion = false; // show the notice
        bool useStoreSite = false; // the main site answered with its error page
        bool asked = false;        // a request was made
        juce::String message;      // the notice's text; empty when nothing came back
    };

    /** Asks sites unless the notice was dismissed on or after today
        (lastDismissed holds no value when the settings file is unreadable). */
    static Outcome run (const Sites& sites, int today, std::optional<int> lastDismissed,
                        const juce::String& ownVersion);

private:
    UpdateCheck() = delete;
};

} // namespace vellicor
