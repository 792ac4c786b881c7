// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateCheck.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

#ifndef VELLICOR_UPDATE_MAIN_HOST
 #define VELLICOR_UPDATE_MAIN_HOST ""
#endif

#ifndef VELLICOR_UPDATE_STORE_HOST
 #define VELLICOR_UPDATE_STORE_HOST ""
#endif

namespace vellicor
{

namespace
{
juce::String httpsSite (const juce::String& host)
{
    return host.isEmpty() ? juce::String() : "https://" + host;
}

/** Whether the host name resolves within timeoutMs. The HTTP stream's own
    connection time-out covers a silent resolver too, but the stream then
    waits for the lookup to end when it is closed, which the system resolver
    only gives up after its own retries (ten seconds and more). So the name is
    looked up first on a thread of its own, which is left behind when it takes
    too long; it holds nothing but its own small state. */
bool resolvesWithin (const juce::String& host, int timeoutMs)
{
    struct Lookup
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool resolved = false;
    };

    auto lookup = std::make_shared<Lookup>();

    std::thread ([lookup, name = host.toStdString()]
                 {
                     addrinfo hints {};
                     hints.ai_socktype = SOCK_STREAM;
                     addrinfo* addresses = nullptr;
                     const bool resolved = ::getaddrinfo (name.c_str(), nullptr, &hints, &addresses) == 0;

                     if (addresses != nullptr)
                         ::freeaddrinfo (addresses);

                     {
                         const std::lock_guard<std::mutex> lock (lookup->mutex);
                         lookup->done = true;
                         lookup->resolved = resolved;
                     }

                     lookup->finished.notify_all();
                 })
        .detach();

    std::unique_lock<std::mutex> lock (lookup->mutex);
    lookup->finished.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&lookup] { return lookup->done; });
    return lookup->done && lookup->resolved;
}
} // namespace

UpdateCheck::Sites UpdateCheck::configuredSites()
{
    return { httpsSite (VELLICOR_UPDATE_MAIN_HOST), httpsSite (VELLICOR_UPDATE_STORE_HOST) };
}

juce::String UpdateCheck::fetch (const juce::String& url)
{
    if (url.isEmpty())
        return {};

    const juce::URL address (url);

    if (! resolvesWithin (address.getDomain(), connectionTimeoutMs))
        return {};

    // Without a time-out the stream waits for ever on a host that accepts the
    // connection and never answers, and start-up waits with it.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (connectionTimeoutMs);

    auto stream = address.createInputStream (options);

    if (stream == nullptr)
        return {};

    juce::MemoryOutputStream body;
    body.writeFromInputStream (*stream, maximumReplyBytes);
    return body.toUTF8();
}

double UpdateCheck::versionNumber (const juce::String& dottedVersion)
{
    return dottedVersion.removeCharacters (".").getDoubleValue();
}

UpdateCheck::Outcome UpdateCheck::run (const Sites& sites, int today, std::optional<int> lastDismissed,
                                       const juce::String& ownVersion)
{
    Outcome outcome;

    if (lastDismissed.has_value() && today <= *lastDismissed)
        return outcome;

    if (sites.main.isEmpty())
        return outcome;

    outcome.asked = true;
    auto reply = fetch (sites.main + versionPath);

    if (reply.contains ("Oops!"))
    {
        outcome.useStoreSite = true;
        reply = fetch (sites.store + versionPath);
    }

    if (reply.isEmpty())
        return outcome;

    outcome.message = "Your version is: " + ownVersion + "\nThe latest version is: " + reply
                      + "\n\n\nWould you like to download the latest version now?";
    outcome.newerVersion = versionNumber (ownVersion) < versionNumber (reply);
    return outcome;
}

} // namespace vellicor
