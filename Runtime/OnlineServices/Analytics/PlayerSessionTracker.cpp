/*
 * Turns engine signals (pause, first scene, quit) into states of one play session. The free
 * callbacks at the top call SetSessionState or StopSession on the process's tracker. These update
 * the times, write them to the preferences and then announce the change to the session-state list.
 * The times stored on leaving the foreground decide, at the next start or resume, whether the old
 * session goes on. A resume after a long enough break also posts a device report.
 */
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"

#include <chrono>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Runtime/OnlineServices/Analytics/CloudUserId.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Objects/DestroyAllObjects.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/WebRequest/WWWCurl.h"

uint64_t NewRandomId64()
{
    constexpr uint32_t K = 1812433253u;
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch();
    const uint32_t x = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const uint32_t w = ((x * K + 1) * K + 1) * K + 1;
    const uint32_t t = x ^ (x << 11);
    const uint32_t r = w ^ (w >> 19) ^ t ^ (t >> 8);
    // Masking the upper copy of r clears bit 63, so the id stays non-negative when read as a
    // signed number: r = 0x80000001 gives 0x0000000180000001.
    return (static_cast<uint64_t>(r & 0x7FFFFFFFu) << 32) | r;
}

PlayerSessionStateCallbackList& GetPlayerSessionStateCallbacks()
{
    // Built on the first call, so code that registers during static initialisation finds a
    // complete list.
    static PlayerSessionStateCallbackList list;
    return list;
}

namespace
{
bool MayReportHardware()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetSubmitAnalytics() && IsInteractiveRun();
}

void OnPause(bool paused)
{
    GetPlayerSessionTracker().SetSessionState(paused ? PlayerSessionTracker::kPaused : PlayerSessionTracker::kResumed);
}

void OnSceneAwakened(int32_t, AwakeFromLoadQueue&, int32_t loadKind)
{
    // The first scene at start-up, and the kind the scene manager reserves for it.
    if (loadKind == 2 || loadKind == 4)
        GetPlayerSessionTracker().SetSessionState(PlayerSessionTracker::kStarted);
}

void OnShutdown()
{
    GetPlayerSessionTracker().StopSession();
}
} // namespace

PlayerSessionTracker::PlayerSessionTracker()
{
    RegisterCallbacks();
}

PlayerSessionTracker::~PlayerSessionTracker()
{
    UnregisterCallbacks();
    if (m_DeviceReport != nullptr)
        m_DeviceReport->ReleaseDeferred(false);
}

void PlayerSessionTracker::RegisterCallbacks()
{
    if (m_Registered)
        return;
    m_Registered = true;
    GetPlayerPauseCallbacks().Register(&OnPause);
    GetGlobalCallbacks().afterSceneAwake.Register(&OnSceneAwakened);
    GetApplicationQuitCallbacks().Register(&OnShutdown);
    GetBeforeDestroyAllObjectsCallbacks().Register(&OnShutdown);
    GetGlobalCallbacks().exitPlayMode.Register(&OnShutdown);
}

void PlayerSessionTracker::UnregisterCallbacks()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    GetPlayerPauseCallbacks().Unregister(&OnPause);
    GetGlobalCallbacks().afterSceneAwake.Unregister(&OnSceneAwakened);
    GetApplicationQuitCallbacks().Unregister(&OnShutdown);
    GetBeforeDestroyAllObjectsCallbacks().Unregister(&OnShutdown);
    GetGlobalCallbacks().exitPlayMode.Unregister(&OnShutdown);
}

void PlayerSessionTracker::SetSessionState(int32_t newState)
{
    // A repeated state is ignored, and a stopped session accepts nothing but kStarted, so a late
    // pause or resume after the stop changes and announces nothing.
    if (newState == m_State || (m_State == kStopped && newState != kStarted))
        return;
    const int64_t now = GetAnalyticsTimeMs();
    m_State = newState;
    if (newState == kStarted)
    {
        m_SessionId = ReadPreferenceNumber(kSessionIdKey);
        m_ElapsedTime = ReadPreferenceNumber(kSessionElapsedKey);
        m_BackgroundSince = static_cast<int64_t>(ReadPreferenceNumber(kSessionBackgroundKey));
    }
    else if (newState == kResumed)
    {
        const uint32_t seconds = static_cast<uint32_t>(now / 1000);
        // The stored second is that of the last move to the background. Left at second 1000, a
        // resume at 2800 sends nothing and one at 2801 sends the report.
        if (MayReportHardware() && seconds - m_LastHardwareReportTime > 1800u)
        {
            m_LastHardwareReportTime = 0;
            SendDeviceReport();
        }
    }
    else
    {
        // Leaving the foreground returns before the expiry test, so a pause cannot begin a new
        // session. The next start or resume sets m_LastChangeTime afresh.
        GoToBackground(now);
        Announce();
        return;
    }
    m_LastChangeTime = now;
    // Missing preferences read as zero lead to a new session too. The limit is strict: after
    // exactly 1800000 ms in the background the session goes on, one millisecond later it gets a
    // new id and no elapsed time.
    if (m_SessionId == 0 || m_ElapsedTime == 0 || now - m_BackgroundSince > kSessionExpiryMs)
    {
        m_ElapsedTime = 0;
        m_SessionId = NewRandomId64();
        WritePreferenceNumber(kSessionIdKey, m_SessionId);
        WritePreferenceNumber(kSessionElapsedKey, 0);
    }
    Announce();
}

void PlayerSessionTracker::StopSession()
{
    // OnShutdown hangs on three lists, so one quit can arrive several times. The first call sets
    // kStopped and the others return here, without storing or announcing again.
    if (m_State == kStopped)
        return;
    m_State = kStopped;
    GoToBackground(GetAnalyticsTimeMs());
    Announce();
}

void PlayerSessionTracker::GoToBackground(int64_t now)
{
    // With 60000 ms so far, a last change at 5000 and now at 8000, the total becomes 63000. It is
    // written at once, so a process that ends while in the background loses nothing of it.
    m_ElapsedTime += static_cast<uint64_t>(now - m_LastChangeTime);
    m_BackgroundSince = now;
    WritePreferenceNumber(kSessionElapsedKey, m_ElapsedTime);
    WritePreferenceNumber(kSessionBackgroundKey, static_cast<uint64_t>(m_BackgroundSince));
    if (MayReportHardware())
        m_LastHardwareReportTime = static_cast<uint32_t>(now / 1000);
}

void PlayerSessionTracker::Announce()
{
    // The list carries 32-bit arguments, so a receiver rebuilds each number as high << 32 | low.
    GetPlayerSessionStateCallbacks().Invoke(
        m_State, static_cast<uint32_t>(m_SessionId), static_cast<uint32_t>(m_SessionId >> 32),
        static_cast<uint32_t>(m_ElapsedTime), static_cast<uint32_t>(m_ElapsedTime >> 32));
}

String PlayerSessionTracker::BuildDeviceReportBody() const
{
    String body;
    if (SorviConnectSettings* connect = GetSorviConnectSettings())
        body += FormatString("&sorviId=%s", GetCloudUserId(*connect).CStr());
    body += "&sorvi=";
    body += kAnalyticsEngineVersion;
    body += "&os=";
    body += GetOperatingSystemName();
    const String device = GetDeviceUniqueIdentifier();
    // The advertising identifier takes the place of the device identifier; the body never holds
    // both.
    if (!m_AdvertisingIdentifier.Empty())
        body += FormatString("&idfa=%s", m_AdvertisingIdentifier.CStr());
    else if (!device.Empty())
    {
        body += "&uuid=";
        body += device;
    }
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && !settings->cloudProjectId.Empty())
    {
        body += "&projectId=";
        body += settings->cloudProjectId;
    }
    return body;
}

void PlayerSessionTracker::SendDeviceReport()
{
    // The previous request is released first, even when no endpoint is set, so the tracker holds
    // one report at most.
    if (m_DeviceReport != nullptr)
    {
        m_DeviceReport->ReleaseDeferred(true);
        m_DeviceReport = nullptr;
    }
    const String& url = GetOnlineServicesEndpoints().hardwareStatsUrl;
    if (url.Empty())
        return;
    const String body = BuildDeviceReportBody();
    WWWHeaders headers;
    headers.emplace_back(String("Content-Type"), String("application/x-www-form-urlencoded"));
    m_DeviceReport = WWWCurl::Create(url.CStr(), body.CStr(), static_cast<int>(body.Length()), headers);
}
