#pragma once

#include <atomic>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

// One ICMP echo request to a dotted IPv4 address, shared by the script object,
// the ping queue and the ping thread. Time, done and address are read and
// written under the ping's lock; the last Release deletes it.
class Ping
{
public:
    explicit Ping(const String& address);
    Ping(const Ping&) = delete;
    Ping& operator=(const Ping&) = delete;

    String GetAddress() const;
    bool IsDone() const;
    // Milliseconds; -1 until an answer arrived.
    int GetTime() const;

    void SetTime(int time);
    void SetDone(bool done);

    // Retain is taken under the lock, as the scheduler does.
    void Retain();
    void Release();
    int GetReferenceCount() const { return m_References.load(std::memory_order_acquire); }

private:
    ~Ping() = default;

    mutable CriticalSection m_Lock;
    String m_Address;
    int m_Time = -1;
    bool m_Done = false;
    std::atomic<int> m_References{1};
};

// Creates a ping and schedules it on the ping thread: one ping runs at a time,
// the others wait in order.
Ping* StartPing(const String& address);
// The script object's release.
void DestroyPing(Ping* ping);
// Runs one ping on the calling thread (the ping thread's body): sends one echo
// of 56 'X' bytes and waits up to 1000 ms for the answer. Releases the ping.
void RunPing(Ping* ping);
// Waits until every scheduled ping has run (the quit hook), then stops the
// thread. Pings still queued are released.
void ShutdownPingThread();
