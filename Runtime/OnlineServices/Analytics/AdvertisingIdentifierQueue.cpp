#include "Runtime/OnlineServices/Analytics/AdvertisingIdentifierQueue.h"

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/OnlineServices/OnlineServicesStartupObjects.h"

bool AdvertisingIdentifierQueue::RequestAdvertisingIdentifier(int32_t handle, double now,
                                                              AdvertisingIdentifierInvoker invoke)
{
    if (handle != -1)
        m_Delegates.push_back(handle);
    if (invoke != nullptr)
        m_LastInvoker = invoke;
    return Answer(now, invoke);
}

bool AdvertisingIdentifierQueue::AddAdvertisingIdentifierListener(AdvertisingIdentifierListener* listener, double now)
{
    if (listener != nullptr)
    {
        std::lock_guard<std::mutex> lock(m_ListenerLock);
        m_Listeners.push_back(listener);
    }
    return Answer(now, m_LastInvoker);
}

void AdvertisingIdentifierQueue::RemoveAdvertisingIdentifierListener(AdvertisingIdentifierListener* listener)
{
    std::lock_guard<std::mutex> lock(m_ListenerLock);
    std::erase(m_Listeners, listener);
}

bool AdvertisingIdentifierQueue::Answer(double now, AdvertisingIdentifierInvoker invoke)
{
    if (m_HasResult && now - m_ResultTime > kAdvertisingIdentifierMaxAge)
        m_HasResult = false;
    if (!m_HasResult)
    {
        m_RequestState = 1;
        return false;
    }
    std::vector<int32_t> delegates;
    delegates.swap(m_Delegates);
    for (int32_t handle : delegates)
    {
        if (invoke != nullptr)
            invoke(handle, m_Identifier, m_TrackingEnabled != 0, m_Error);
        GetScriptingBackend().FreeHandle(handle);
    }
    std::vector<AdvertisingIdentifierListener*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_ListenerLock);
        listeners.swap(m_Listeners);
    }
    for (AdvertisingIdentifierListener* listener : listeners)
        listener->OnAdvertisingIdentifier(m_Identifier, m_TrackingEnabled != 0, m_Error);
    return m_RequestState != 1;
}

void AdvertisingIdentifierQueue::SetResult(const String& identifier, bool trackingEnabled, const String& error,
                                           double now)
{
    m_Identifier = identifier;
    m_TrackingEnabled = trackingEnabled ? 1 : 0;
    m_Error = error;
    m_ResultTime = now;
    m_HasResult = true;
    m_RequestState = 2;
}

size_t AdvertisingIdentifierQueue::GetWaitingListenerCount()
{
    std::lock_guard<std::mutex> lock(m_ListenerLock);
    return m_Listeners.size();
}

void AdvertisingIdentifierQueue::Reset()
{
    for (int32_t handle : m_Delegates)
        GetScriptingBackend().FreeHandle(handle);
    m_Delegates.clear();
    {
        std::lock_guard<std::mutex> lock(m_ListenerLock);
        m_Listeners.clear();
    }
    m_Identifier.Clear();
    m_Error.Clear();
    m_TrackingEnabled = 0;
    m_ResultTime = 0.0;
    m_HasResult = false;
    m_RequestState = 0;
}

bool RequestAdvertisingIdentifier(int32_t handle, double now, AdvertisingIdentifierInvoker invoke)
{
    return GetAdvertisingIdentifierQueue().RequestAdvertisingIdentifier(handle, now, invoke);
}

void SetAdvertisingIdentifierResult(const String& identifier, bool trackingEnabled, const String& error, double now)
{
    GetAdvertisingIdentifierQueue().SetResult(identifier, trackingEnabled, error, now);
}

int GetAdvertisingIdentifierState()
{
    return GetAdvertisingIdentifierQueue().GetRequestState();
}

int GetWaitingAdvertisingIdentifierCallbackCount()
{
    return static_cast<int>(GetAdvertisingIdentifierQueue().GetWaitingDelegateCount());
}

void ResetAdvertisingIdentifierRequests()
{
    GetAdvertisingIdentifierQueue().Reset();
}
