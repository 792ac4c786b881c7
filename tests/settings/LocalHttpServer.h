// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace vellicor::testing
{

/** A tiny HTTP/1.1 server on 127.0.0.1 and a free port, answering GET
    requests from a table of paths. Each path can answer with a body, close
    the connection without a word, or hold it open and never answer. */
class LocalHttpServer : private juce::Thread
{
public:
    enum class Behaviour
    {
        reply,       // 200 with the body
        closeAtOnce, // accept, read the request, close without answering
        neverAnswer  // accept, read the request, keep the connection open
    };

    struct Route
    {
        Behaviour behaviour = Behaviour::reply;
        juce::String body;
    };

    LocalHttpServer() : juce::Thread ("Local HTTP server")
    {
        listening = listener.createListener (0, "127.0.0.1");
        startThread();
    }

    /** The thread never blocks for longer than a short poll, so it ends on
        its own once asked; only then is the listener closed. Closing it under
        a blocked accept() would rely on shutdown() to wake it: the socket's
        own wake-up connects to the port it was created with, 0 here. */
    ~LocalHttpServer() override
    {
        stopThread (10000);
        listener.close();
    }

    bool isListening() const { return listening; }

    /** "http://127.0.0.1:port" */
    juce::String site() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

    void setRoute (const juce::String& path, Route route)
    {
        const juce::ScopedLock lock (mutex);
        routes[path] = std::move (route);
    }

    int requestsFor (const juce::String& path) const
    {
        const juce::ScopedLock lock (mutex);
        const auto found = counts.find (path);
        return found == counts.end() ? 0 : found->second;
    }

    int totalRequests() const
    {
        const juce::ScopedLock lock (mutex);
        int total = 0;

        for (const auto& entry : counts)
            total += entry.second;

        return total;
    }

private:
    static constexpr int pollMs = 20;
    static constexpr int clientTimeoutMs = 2000;

    void run() override
    {
        while (! threadShouldExit())
        {
            // accept() is only called on a pending connection, so it returns at once.
            const auto ready = listener.waitUntilReady (true, pollMs);

            if (ready < 0)
                break;

            if (ready == 0)
                continue;

            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client != nullptr)
                serve (std::move (client));
        }
    }

    /** Waits in short polls until the client is ready, for at most the
        client time-out and never past a request to stop. */
    bool waitForClient (juce::StreamingSocket& client, bool forReading) const
    {
        for (int waited = 0; waited < clientTimeoutMs && ! threadShouldExit(); waited += pollMs)
        {
            const auto ready = client.waitUntilReady (forReading, pollMs);

            if (ready != 0)
                return ready == 1;
        }

        return false;
    }

    juce::String readRequestHead (juce::StreamingSocket& client) const
    {
        juce::MemoryBlock received;
        char buffer[1024];

        while (received.getSize() < 16384 && waitForClient (client, true))
        {
            const auto count = client.read (buffer, (int) sizeof (buffer), false);

            if (count <= 0)
                break;

            received.append (buffer, (size_t) count);

            if (received.toString().contains ("\r\n\r\n"))
                break;
        }

        return received.toString();
    }

    void serve (std::unique_ptr<juce::StreamingSocket> client)
    {
        const auto head = readRequestHead (*client);
        const auto path = head.upToFirstOccurrenceOf ("\r\n", false, false)
                              .fromFirstOccurrenceOf ("GET ", false, false)
                              .upToFirstOccurrenceOf (" ", false, false);
        Route route;
        bool known = false;

        {
            const juce::ScopedLock lock (mutex);
            ++counts[path];
            const auto found = routes.find (path);
            known = found != routes.end();

            if (known)
                route = found->second;
        }

        if (! known)
        {
            send (*client, "404 Not Found", "not here");
            return;
        }

        switch (route.behaviour)
        {
            case Behaviour::reply:
                send (*client, "200 OK", route.body);
                break;
            case Behaviour::closeAtOnce:
                break;
            case Behaviour::neverAnswer:
                held.push_back (std::move (client));
                break;
        }
    }

    void send (juce::StreamingSocket& client, const juce::String& status, const juce::String& body) const
    {
        const auto bytes = body.toStdString();
        const auto response = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                              + juce::String ((int) bytes.size()) + "\r\nConnection: close\r\n\r\n";
        writeAll (client, response.toStdString() + bytes);
    }

    void writeAll (juce::StreamingSocket& client, const std::string& data) const
    {
        size_t written = 0;

        while (written < data.size() && waitForClient (client, false))
        {
            const auto count = client.write (data.data() + written, (int) (data.size() - written));

            if (count <= 0)
                break;

            written += (size_t) count;
        }
    }

    juce::StreamingSocket listener;
    bool listening = false;
    juce::CriticalSection mutex;
    std::map<juce::String, Route> routes;
    std::map<juce::String, int> counts;
    std::vector<std::unique_ptr<juce::StreamingSocket>> held;
};

/** A URL of a port on 127.0.0.1 on which nothing listens. */
inline juce::String refusingSite()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const auto port = probe.getBoundPort();
    probe.close();
    return "http://127.0.0.1:" + juce::String (port);
}

} // namespace vellicor::testing
