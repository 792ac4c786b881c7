// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/UpdateCheck.h"

#include "settings/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace vellicor
{
namespace
{

using testing::LocalHttpServer;
using Behaviour = LocalHttpServer::Behaviour;

// This is the route served by the local servers, so that requests made by UpdateCheck::run land on
// it.
const juce::String versionPath = UpdateCheck::versionPath;
// A day number for today. The tests rely only on how it compares with the last dismissed day.
constexpr int today = 2026346;

// The installed version is fixed at 1.0.2 in every run. The reply is inserted verbatim, untrimmed
// whitespace included, as the "untrimmed reply" case shows.
juce::String expectedMessage (const juce::String& reply)
{
    return "Your version is: 1.0.2\nThe latest version is: " + reply
           + "\n\n\nWould you like to download the latest version now?";
}

// A version's digits are joined into one number, so "1.0.10" gives 1010, which is above 1.0.2's
// 102. "2.0" gives 20, which counts as older. Non-digit text is skipped, and text without digits
// gives 0.
TEST (UpdateCheckTest, VersionsCompareAsTheNumbersTheirDigitsForm)
{
    const struct
    {
        const char* text;
        double number;
    } cases[] = {
        { "1.0.2", 102.0 },
        { "1.0.3", 103.0 },
        { "1.0.10", 1010.0 },
        { "1.1", 11.0 },
        { "2.0", 20.0 },
        { "  1.0.3", 103.0 },
        { "1.0.3\n", 103.0 },
        { "1.0.3-beta", 103.0 },
        { "no version here", 0.0 },
        { "", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::versionNumber (c.text), c.number) << "'" << c.text << "'";
}

// With no configured host, run neither asks nor produces a message.
TEST (UpdateCheckTest, ThisBuildAsksNoHost)
{
    // The test build refuses configured hosts, so nothing here reaches beyond 127.0.0.1.
    const auto sites = UpdateCheck::configuredSites();
    EXPECT_TRUE (sites.main.isEmpty());
    EXPECT_TRUE (sites.store.isEmpty());

    const auto outcome = UpdateCheck::run (sites, today, today - 1, "1.0.2");
    EXPECT_FALSE (outcome.asked);
    EXPECT_FALSE (outcome.newerVersion);
    EXPECT_TRUE (outcome.message.isEmpty());
}

// The main site is asked exactly once in every case. The store site is asked only in the two cases
// whose main reply contains "Oops!", and useStoreSite follows that. Other replies, non-numbers
// included, are shown as they are. An empty or missing reply gives no message.
TEST (UpdateCheckTest, RepliesOfTheVersionEndpoint)
{
    const struct
    {
        const char* name;
        LocalHttpServer::Route main;
        LocalHttpServer::Route store;
        bool newer;
        bool useStoreSite;
        const char* shownReply; // nullptr: no message
        int storeRequests;
    } cases[] = {
        { "same version", { Behaviour::reply, "1.0.2" }, {}, false, false, "1.0.2", 0 },
        { "newer patch", { Behaviour::reply, "1.0.3" }, {}, true, false, "1.0.3", 0 },
        { "two-digit patch", { Behaviour::reply, "1.0.10" }, {}, true, false, "1.0.10", 0 },
        { "major with fewer digits", { Behaviour::reply, "2.0" }, {}, false, false, "2.0", 0 },
        { "minor with fewer digits", { Behaviour::reply, "1.1" }, {}, false, false, "1.1", 0 },
        { "untrimmed reply", { Behaviour::reply, " 1.0.3\n" }, {}, true, false, " 1.0.3\n", 0 },
        { "not a number", { Behaviour::reply, "maintenance" }, {}, false, false, "maintenance", 0 },
        { "error page, store answers", { Behaviour::reply, "<h1>Oops! Not found</h1>" },
          { Behaviour::reply, "1.0.3" }, true, true, "1.0.3", 1 },
        { "error page, store closes", { Behaviour::reply, "Oops!" }, { Behaviour::closeAtOnce, {} },
          false, true, nullptr, 1 },
        { "empty body", { Behaviour::reply, "" }, {}, false, false, nullptr, 0 },
        { "closed without an answer", { Behaviour::closeAtOnce, {} }, {}, false, false, nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // New servers for each case, so the request counts start from zero.
        LocalHttpServer mainSite, storeSite;
        ASSERT_TRUE (mainSite.isListening() && storeSite.isListening());
        mainSite.setRoute (versionPath, c.main);
        storeSite.setRoute (versionPath, c.store);

        // The sites are given as main first, store second. The installed version is 1.0.2 and the
        // last dismissal was yesterday, so every case asks.
        const auto outcome = UpdateCheck::run ({ mainSite.site(), storeSite.site() }, today, today - 1, "1.0.2");

        EXPECT_TRUE (outcome.asked);
        EXPECT_EQ (outcome.newerVersion, c.newer);
        EXPECT_EQ (outcome.useStoreSite, c.useStoreSite);
        EXPECT_EQ (outcome.message, c.shownReply == nullptr ? juce::String() : expectedMessage (c.shownReply));
        EXPECT_EQ (mainSite.requestsFor (versionPath), 1);
        // totalRequests equal to the count for the version path proves that no other path was
        // requested.
        EXPECT_EQ (mainSite.totalRequests(), 1);
        EXPECT_EQ (storeSite.requestsFor (versionPath), c.storeRequests);
        EXPECT_EQ (storeSite.totalRequests(), c.storeRequests);
    }
}

// The check asks only when the last dismissal is before today or unknown. Today, a later day (for
// example, after the clock moved back) or a far-off day all suppress it.
TEST (UpdateCheckTest, TheDismissedDayDecidesWhetherToAsk)
{
    const struct
    {
        const char* name;
        std::optional<int> lastDismissed;
        bool asks;
    } cases[] = {
        { "default: dismissed yesterday", today - 1, true },
        { "dismissed last year", today - 1000, true },
        { "settings file unreadable", std::nullopt, true },
        { "Later today", today, false },
        { "dismissed tomorrow (clock moved back)", today + 1, false },
        { "reminders stopped", today + 100000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer site;
        site.setRoute (versionPath, { Behaviour::reply, "1.0.3" });

        // One server plays both sites. With reply "1.0.3" there is no fallback, so asking makes
        // exactly one request.
        const auto outcome = UpdateCheck::run ({ site.site(), site.site() }, today, c.lastDismissed, "1.0.2");

        EXPECT_EQ (outcome.asked, c.asks);
        EXPECT_EQ (outcome.newerVersion, c.asks);
        EXPECT_EQ (site.totalRequests(), c.asks ? 1 : 0);
    }
}

// A refused connection to the main site is not treated as an error page, so the store is never
// tried. The run also returns within a second.
TEST (UpdateCheckTest, AnUnreachableMainSiteGivesNoNoticeAndNoFallback)
{
    LocalHttpServer store;
    store.setRoute (versionPath, { Behaviour::reply, "1.0.3" });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto outcome = UpdateCheck::run ({ testing::refusingSite(), store.site() }, today, today - 1, "1.0.2");
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_FALSE (outcome.newerVersion);
    EXPECT_FALSE (outcome.useStoreSite);
    EXPECT_TRUE (outcome.message.isEmpty());
    EXPECT_EQ (store.totalRequests(), 0);
    EXPECT_LT (elapsedMs, 1000.0);
}

TEST (UpdateCheckTest, AHostThatNeverAnswersCannotHoldStartUp)
{
    LocalHttpServer silent;
    silent.setRoute (versionPath, { Behaviour::neverAnswer, {} });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Both sites stall, yet only one request arrives, so a time-out on the main site does not lead
    // to a second try.
    const auto outcome = UpdateCheck::run ({ silent.site(), silent.site() }, today, today - 1, "1.0.2");
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    std::cout << "request to a silent host gave up after " << juce::roundToInt (elapsedMs) << " ms" << std::endl;

    EXPECT_EQ (silent.requestsFor (versionPath), 1);
    EXPECT_FALSE (outcome.newerVersion);
    EXPECT_TRUE (outcome.message.isEmpty());
    // The connection is made at once; the stalled answer is cut off by the
    // time-out, with a second of slack for the stream's polling.
    EXPECT_GE (elapsedMs, UpdateCheck::connectionTimeoutMs - 100.0);
    // The upper bound allows up to two time-out periods plus a second of slack.
    EXPECT_LT (elapsedMs, 2.0 * UpdateCheck::connectionTimeoutMs + 1000.0);
}

TEST (UpdateCheckTest, OverlongRepliesAreCutOff)
{
    LocalHttpServer site;
    // The body is "1.0.3" followed by 200000 zeros, far beyond maximumReplyBytes.
    site.setRoute (versionPath, { Behaviour::reply, "1.0.3" + juce::String::repeatedString ("0", 200000) });

    // fetch takes a full URL and returns the body cut to exactly maximumReplyBytes, keeping its
    // beginning.
    const auto reply = UpdateCheck::fetch (site.site() + versionPath);
    EXPECT_EQ (reply.length(), UpdateCheck::maximumReplyBytes);
    EXPECT_TRUE (reply.startsWith ("1.0.3"));
}

} // namespace
} // namespace vellicor

namespace vellicor
{
namespace
{

// Run by tests/settings/measure_silent_resolver.sh only: inside a private
// network namespace whose resolver accepts queries and never answers. Outside
// it the name would go to the real resolver.
TEST (UpdateCheckTest, DISABLED_AResolverThatNeverAnswersCannotHoldStartUp)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto reply = UpdateCheck::fetch ("https://vellicor-updates.test" + juce::String (UpdateCheck::versionPath));
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    std::cout << "request through a silent resolver gave up after " << juce::roundToInt (elapsedMs) << " ms" << std::endl;

    EXPECT_TRUE (reply.isEmpty());
    // Here the bound allows a single time-out period plus a second, tighter than for the silent
    // host.
    EXPECT_LT (elapsedMs, UpdateCheck::connectionTimeoutMs + 1000.0);
}

} // namespace
} // namespace vellicor
