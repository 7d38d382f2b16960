#include "Runtime/OnlineServices/AdvertisingIdentifier.h"

#include <vector>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"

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
} // namespace

bool RequestAdvertisingIdentifier(int32_t handle, double now, AdvertisingIdentifierInvoker invoke)
{
    AdvertisingIdentifierRequests& requests = Requests();
    if (handle != -1)
        requests.waiting.push_back(handle);
    if (requests.hasResult && now - requests.resultTime < kAdvertisingIdentifierMaxAge)
    {
        std::vector<int32_t> waiting;
        waiting.swap(requests.waiting);
        for (int32_t waiter : waiting)
        {
            if (invoke != nullptr)
                invoke(waiter, requests.identifier, requests.trackingEnabled, requests.error);
            GetScriptingBackend().FreeHandle(waiter);
        }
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
    for (int32_t handle : requests.waiting)
        GetScriptingBackend().FreeHandle(handle);
    requests = AdvertisingIdentifierRequests();
}
