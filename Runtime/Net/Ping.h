#pragma once

#include <atomic>
#include <memory>

#include "Runtime/Foundation/Strings/String.h"

// One echo request to an IPv4 address, sent from a thread of its own over an
// unprivileged ICMP socket. The round trip is known once done; an address
// that does not parse, a socket the system refuses or no reply within two
// seconds ends the ping with a time of -1.
class PingRecord
{
public:
    explicit PingRecord(const String& address);
    ~PingRecord();
    PingRecord(const PingRecord&) = delete;
    PingRecord& operator=(const PingRecord&) = delete;

    const String& GetAddress() const { return m_Address; }
    bool IsDone() const;
    // Milliseconds; -1 until a reply arrived.
    int GetTime() const;

    struct State
    {
        std::atomic<bool> done{false};
        std::atomic<int> time{-1};
    };

private:
    String m_Address;
    std::shared_ptr<State> m_State;
};

// Starts the echo request of a new record (the ping manager's one job).
PingRecord* StartPing(const String& address);
void DestroyPing(PingRecord* ping);
