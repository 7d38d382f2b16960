#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Answers requests for the advertising identifier, from scripts (delegates
// under strong handles of the scripting backend) and from engine services
// (native listeners). A result is kept for 120 seconds; this desktop has no
// advertising identifier service, so a result only arrives through
// SetResult and requests otherwise stay pending.
constexpr double kAdvertisingIdentifierMaxAge = 120.0;

class AdvertisingIdentifierListener
{
public:
    virtual void OnAdvertisingIdentifier(const String& identifier, bool trackingEnabled, const String& error) = 0;

protected:
    ~AdvertisingIdentifierListener() = default;
};

// Calls one waiting script delegate with the answer (the scripting side's invoke).
using AdvertisingIdentifierInvoker = void (*)(int32_t handle, const String& identifier, bool trackingEnabled,
                                              const String& error);

class AdvertisingIdentifierQueue
{
public:
    AdvertisingIdentifierQueue() = default;
    ~AdvertisingIdentifierQueue() { Reset(); }
    AdvertisingIdentifierQueue(const AdvertisingIdentifierQueue&) = delete;
    AdvertisingIdentifierQueue& operator=(const AdvertisingIdentifierQueue&) = delete;

    // Adds the delegate's handle (none for -1). With a result no older than
    // 120 seconds every waiting entry gets it and the lists are emptied; the
    // answer is then true unless a request is pending (state 1). Otherwise a
    // stale result is dropped, a request becomes pending and the answer is false.
    bool RequestAdvertisingIdentifier(int32_t handle, double now, AdvertisingIdentifierInvoker invoke);
    // The same for a native listener; any thread.
    bool AddAdvertisingIdentifierListener(AdvertisingIdentifierListener* listener, double now);
    // A listener that goes before its answer leaves the list; any thread.
    void RemoveAdvertisingIdentifierListener(AdvertisingIdentifierListener* listener);
    // A platform's answer, obtained at the given time; ends a request.
    void SetResult(const String& identifier, bool trackingEnabled, const String& error, double now);

    int GetRequestState() const { return m_RequestState; }
    size_t GetWaitingDelegateCount() const { return m_Delegates.size(); }
    size_t GetWaitingListenerCount();
    // Frees every waiting handle and forgets the result.
    void Reset();

private:
    // Steps 2 to 4 of an answer, with the entry already queued.
    bool Answer(double now, AdvertisingIdentifierInvoker invoke);

    String m_Identifier;
    int m_TrackingEnabled = 0;
    String m_Error;
    double m_ResultTime = 0.0;
    bool m_HasResult = false;
    int m_RequestState = 0;
    std::vector<int32_t> m_Delegates;
    std::mutex m_ListenerLock;
    std::vector<AdvertisingIdentifierListener*> m_Listeners;
    AdvertisingIdentifierInvoker m_LastInvoker = nullptr;
};

// The process's queue (its start-up row builds it; made on first use before that).
AdvertisingIdentifierQueue& GetAdvertisingIdentifierQueue();

// The script binding's entry points over the process's queue.
bool RequestAdvertisingIdentifier(int32_t handle, double now, AdvertisingIdentifierInvoker invoke);
void SetAdvertisingIdentifierResult(const String& identifier, bool trackingEnabled, const String& error, double now);
int GetAdvertisingIdentifierState();
int GetWaitingAdvertisingIdentifierCallbackCount();
void ResetAdvertisingIdentifierRequests();
