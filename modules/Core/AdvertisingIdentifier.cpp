/*
 * Queues script delegates that ask for the advertising identifier and calls them once a recent
 * enough result is stored. The functions share one function-local static record. A result stored
 * by SetAdvertisingIdentifierResult calls nobody by itself: the waiting delegates run in the next
 * RequestAdvertisingIdentifier call that finds it fresh. The state is 0 at first, 1 once a request
 * starts and 2 once a result arrives.
 */
#include "modules/Core/AdvertisingIdentifier.h"

#include <vector>

#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"

namespace
{
struct AdvertisingIdentifierRequests
{
    int state = 0;
    bool hasResult = false;
    String identifier;
    bool trackingEnabled = false;
    String error;
    double resultTime = 0.0;
    std::vector<int32_t> waiting;
};

AdvertisingIdentifierRequests& Requests()
{
    static AdvertisingIdentifierRequests requests;
    return requests;
}

void InvokeWaiting(AdvertisingIdentifierRequests& requests)
{
    std::vector<int32_t> waiting;
    // The list is taken out before a delegate runs, so a delegate that asks again adds to a fresh
    // list and does not disturb this loop.
    waiting.swap(requests.waiting);
    ScriptingBackend& backend = GetScriptingBackend();
    for (int32_t handle : waiting)
    {
        if (ScriptingObjectPtr callback = backend.GetHandleTarget(handle))
        {
            ManagedCall call(callback, "Invoke");
            if (!call.method.IsNull())
            {
                call.AddString(requests.identifier.CStr());
                call.AddBool(requests.trackingEnabled);
                call.AddString(requests.error.CStr());
                call.InvokeIgnoringException();
            }
        }
        // Freed even when the target is gone or has no Invoke, as the list no longer holds the
        // handle.
        backend.FreeHandle(handle);
    }
}
} // namespace

bool RequestAdvertisingIdentifier(ScriptingObjectPtr callback, double now)
{
    AdvertisingIdentifierRequests& requests = Requests();
    if (callback != nullptr)
        requests.waiting.push_back(GetScriptingBackend().NewHandle(callback, ManagedHandle::kStrong));
    // The new delegate is already queued and so is served too. A result stored at 100.0 answers a
    // request at 219.9; at 220.0 its age is 120.0 and a new request starts.
    if (requests.hasResult && now - requests.resultTime < kAdvertisingIdentifierMaxAge)
    {
        InvokeWaiting(requests);
        return requests.state != 1;
    }
    requests.hasResult = false;
    requests.state = 1;
    return false;
}

void SetAdvertisingIdentifierResult(const String& identifier, bool trackingEnabled, const String& error, double now)
{
    AdvertisingIdentifierRequests& requests = Requests();
    requests.identifier = identifier;
    requests.trackingEnabled = trackingEnabled;
    requests.error = error;
    requests.resultTime = now;
    requests.hasResult = true;
    requests.state = 2;
}

int GetAdvertisingIdentifierState()
{
    return Requests().state;
}

int GetWaitingAdvertisingIdentifierCallbackCount()
{
    return static_cast<int>(Requests().waiting.size());
}

void ResetAdvertisingIdentifierRequests()
{
    AdvertisingIdentifierRequests& requests = Requests();
    // The handles go first, since the assignment below merely drops their numbers.
    for (int32_t handle : requests.waiting)
        GetScriptingBackend().FreeHandle(handle);
    requests = AdvertisingIdentifierRequests();
}
