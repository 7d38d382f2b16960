#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"

#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/Json/JsonReadTransfer.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Runtime/OnlineServices/Analytics/ApplicationIdentity.h"
#include "Runtime/OnlineServices/Analytics/CloudUserId.h"
#include "Runtime/OnlineServices/Analytics/ConfigSectionRegistry.h"
#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/OnlineServices/Cloud/CloudWebServicesManager.h"
#include "Runtime/OnlineServices/Cloud/SessionData.h"
#include "Runtime/Shell/Loop/TimeSource.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/System/SystemInfo.h"

namespace
{
AnalyticsSessionService* s_Service = nullptr;

void OnSessionState(const void* service, int32_t state, uint32_t idLow, uint32_t idHigh, uint32_t elapsedLow,
                    uint32_t elapsedHigh)
{
    const_cast<AnalyticsSessionService*>(static_cast<const AnalyticsSessionService*>(service))
        ->OnSessionStateChanged(state, idLow, idHigh, elapsedLow, elapsedHigh);
}

// Main-thread continuations queued from the cloud worker.
void RunApplyConfiguration(void* service)
{
    if (service == s_Service && s_Service != nullptr)
        s_Service->ApplyConfiguration();
}

void RunRequestConfiguration(void* service)
{
    if (service == s_Service && s_Service != nullptr && s_Service->GetState() != AnalyticsSessionService::kStopped)
        s_Service->RequestConfiguration();
}

void QueueOnMainThread(void (*function)(void*), void* data)
{
    if (BackgroundJobScheduler* background = GetBackgroundJobScheduler())
        background->QueueMainThreadCallback(function, data);
}

bool IsDebugBuild()
{
    const BuildSettings* build = GetBuildSettings();
    return build != nullptr && build->isDebugBuild;
}
} // namespace

AnalyticsSessionService::AnalyticsSessionService() : m_Registry(new ConfigSectionRegistry())
{
    m_ConnectConfig.ResetEndpoints();
    m_RegisteredOnSessionList = GetPlayerSessionStateCallbacks().Register(nullptr, &OnSessionState, this);
    m_RemoteSettings.Register(*m_Registry);
}

AnalyticsSessionService::~AnalyticsSessionService()
{
    if (m_ListeningForAdvertisingIdentifier)
        GetAdvertisingIdentifierQueue().RemoveAdvertisingIdentifierListener(this);
    if (m_RegisteredOnSessionList)
        GetPlayerSessionStateCallbacks().Unregister(&OnSessionState, this);
    m_RemoteSettings.Unregister(*m_Registry);
    // Without the manager (torn down first at exit) its services are gone too.
    if (GetCloudWebServicesManager() == nullptr)
        m_CloudService = nullptr;
    if (GetState() != kNotStarted && !m_InTransition)
        Stop();
    if (m_CloudService != nullptr)
    {
        m_CloudService->SetListener(nullptr);
        m_CloudService->Release();
        m_CloudService = nullptr;
    }
    DropPendingEvents();
    m_Registry->Release();
}

bool AnalyticsSessionService::OnSessionStateChanged(int32_t state, uint32_t idLow, uint32_t idHigh, uint32_t elapsedLow,
                                                    uint32_t elapsedHigh)
{
    m_SessionChanged = idLow != m_SessionIdLow || idHigh != m_SessionIdHigh;
    m_SessionIdLow = idLow;
    m_SessionIdHigh = idHigh;
    m_ElapsedLow = elapsedLow;
    m_ElapsedHigh = elapsedHigh;
    switch (state)
    {
    case PlayerSessionTracker::kStopped:
        return Stop();
    case PlayerSessionTracker::kPaused:
    {
        const int32_t current = GetState();
        if (!m_InTransition && (current == kConfigRequested || current == kRunning))
            EnterState(kPaused);
        return true;
    }
    case PlayerSessionTracker::kStarted:
    case PlayerSessionTracker::kResumed:
    {
        const int32_t current = GetState();
        if ((current == kNotStarted || current == kStopped) && !Start())
            return false;
        if (state == PlayerSessionTracker::kResumed && !m_SessionChanged)
            return Advance();
        if (Advance())
            RequestAdvertisingIdentifierFor(kAnalyticsPlatformId);
        return true;
    }
    default:
        return false;
    }
}

bool AnalyticsSessionService::Start()
{
    const SorviConnectSettings* connect = GetSorviConnectSettings();
    if (connect == nullptr)
        return false;
    String configUrl, eventUrl;
    if (connect->m_TestMode)
    {
        configUrl = connect->m_TestConfigUrl;
        eventUrl = connect->m_TestEventUrl;
    }
    else if (!IsInteractiveRun())
        return false;
    if (!configUrl.Empty())
        m_ConfigUrlOverride = configUrl;
    if (!eventUrl.Empty())
    {
        m_EventUrlOverride1 = eventUrl;
        m_EventUrlOverride2 = eventUrl;
    }
    const PlayerSettings* settings = GetPlayerSettings();
    m_CloudProjectId = settings != nullptr ? settings->cloudProjectId : String();
    m_LocalProjectId = settings != nullptr ? GUIDToString(settings->productGUID) : String();
    m_ApplicationId = m_CloudProjectId.Empty() ? FormatString("local.%s", m_LocalProjectId.CStr()) : m_CloudProjectId;
    m_StartFlags = 0;
    if (!m_InTransition && GetState() != kStarted)
        EnterState(kStarted);
    return true;
}

bool AnalyticsSessionService::Advance()
{
    if (m_InTransition)
        return false;
    switch (GetState())
    {
    case kStarted:
        EnterState(kConfigRequested);
        return true;
    case kConfigRequested:
        EnterState(m_ConnectEnabled ? kRunning : kPaused);
        return true;
    case kPaused:
        EnterState(m_ConfigApplied && !m_SessionChanged ? kRunning : kConfigRequested);
        return true;
    default:
        return false;
    }
}

void AnalyticsSessionService::EnterState(int32_t state)
{
    // Plain functions: the undefined-behaviour sanitizer's bounds check misreads an
    // index into an array of member-function pointers.
    using Entry = void (*)(AnalyticsSessionService&);
    static constexpr Entry kEntries[] = {[](AnalyticsSessionService& service) { service.EnterStarted(); },
                                         [](AnalyticsSessionService& service) { service.EnterConfigRequested(); },
                                         [](AnalyticsSessionService& service) { service.EnterRunning(); },
                                         [](AnalyticsSessionService& service) { service.EnterPaused(); },
                                         [](AnalyticsSessionService& service) { service.EnterStopped(); }};
    if (state < kStarted || state > kStopped)
        return;
    m_InTransition = true;
    kEntries[state - 1](*this);
    m_InTransition = false;
}

void AnalyticsSessionService::EnterStarted()
{
    const BuildSettings* build = GetBuildSettings();
    m_Header.build_guid = build != nullptr ? GUIDToString(build->buildGUID) : String();
    m_State = kStarted;
    m_ConfigApplied = false;
    m_Header.appid = m_ApplicationId;
    if (SorviConnectSettings* connect = GetSorviConnectSettings())
        m_Header.userid = GetCloudUserId(*connect);
    m_Header.sdk_ver = FormatString("u%s", kAnalyticsEngineVersion);
    m_Header.platform = GetPlatformName();
    m_Header.platformid = kAnalyticsPlatformId;
    m_Header.localprojectid = m_LocalProjectId;
    m_Header.deviceid = GetDeviceUniqueIdentifier();
    m_StoreInFiles = !GetCloudServicesBaseFolder().Empty();
    if (m_CloudService != nullptr)
        return;
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    m_CloudService = manager != nullptr ? manager->GetService(kCloudServiceAnalytics) : nullptr;
    if (m_CloudService == nullptr)
        return;
    m_CloudService->AddRef();
    RegisterSection(*m_Registry, "connect", &OnConnectSection, this, m_ConnectSectionRegistered);
    if (!m_CloudService->IsInitialized())
        m_CloudService->Initialize(m_ApplicationId, m_StartFlags);
    m_CloudService->SetListener(this);
}

void AnalyticsSessionService::EnterConfigRequested()
{
    const int32_t previous = m_State.exchange(kConfigRequested);
    if (previous == kPaused && !m_ConfigApplied)
        return;
    m_ConfigApplied = false;
    if (m_CloudService == nullptr)
        return;
    if (m_CachedConfigLoaded.load())
        RequestConfiguration();
    else
        m_CloudService->ReadFileAsync(String("config"));
}

void AnalyticsSessionService::EnterRunning()
{
    m_State = kRunning;
    const int64_t sessionId = static_cast<int64_t>((static_cast<uint64_t>(m_SessionIdHigh) << 32) | m_SessionIdLow);
    const bool newSession = m_SessionChanged || sessionId != m_Header.sessionid;
    if (m_CloudService == nullptr)
        return;
    if (newSession)
    {
        m_CloudService->ResetRetryBackoff();
        m_Header.sessionid = sessionId;
    }
    m_Header.debug_device = IsDebugBuild();
    const GroupingConfig& grouping = m_ConnectConfig.session.grouping;
    m_CloudService->StartSession(SerializeHeader(m_Header), static_cast<int32_t>(grouping.max_num_in_queue),
                                 static_cast<int32_t>(grouping.max_timeout_in_sec));
    ConfigureDispatch();
    CloudHeaderMap headers;
    if (IsDebugBuild())
        headers[String("debug_device")] = String("true");
    m_CloudService->SetDispatchConfig(m_DispatchConfig, headers);
    const bool installed = m_PersistentState.app_installed;
    if (newSession)
    {
        AnalyticsEvent start("appStart", 1);
        RecordEvent(start, true);
        if (!installed)
        {
            AppVersionEvent install("appInstall");
            install.sorvi_ver = kAnalyticsEngineVersion;
            install.app_ver = GetApplicationIdentity().GetVersion();
            RecordEvent(install, true);
            m_PersistentState.app_installed = true;
        }
    }
    CheckDeviceInfo(installed);
    SavePersistentState();
    std::lock_guard<std::mutex> lock(m_PendingLock);
    for (CloudEventRecord* record : m_Pending)
    {
        m_CloudService->QueueEvent(record);
        record->Release();
    }
    m_Pending.clear();
    m_SessionChanged = false;
}

void AnalyticsSessionService::ConfigureDispatch()
{
    const ConnectConfig& c = m_ConnectConfig;
    m_DispatchConfig.format1Url = !m_EventUrlOverride1.Empty() ? m_EventUrlOverride1 : c.events_end_point;
    m_DispatchConfig.format2Url = !m_EventUrlOverride2.Empty() ? m_EventUrlOverride2 : c.events_new_end_point;
    m_DispatchConfig.format = m_ProtocolVersion != 0 ? 2 : 1;
    m_DispatchConfig.maxEventsPerRequest = static_cast<int32_t>(c.session.grouping.max_num_in_group);
    m_DispatchConfig.sessionExpiry = static_cast<int32_t>(c.session.grouping.archived_session_expiry_time_in_sec);
    m_DispatchConfig.maxContinuousRequests = static_cast<int32_t>(c.session.grouping.max_continuous_request);
    m_DispatchConfig.continuousRequestPause =
        static_cast<int32_t>(c.session.grouping.max_continuous_request_timeout_in_sec);
    m_DispatchConfig.retryIntervals = c.session.dispatch_retry_in_sec;
}

void AnalyticsSessionService::OnSuspend()
{
    const uint64_t elapsed = GetElapsedTime();
    if (elapsed >= 1000)
    {
        AppRunningEvent running;
        running.duration = static_cast<uint32_t>(elapsed / 1000);
        running.local_time_offset = GetLocalTimeOffsetMs();
        RecordEvent(running, false);
    }
    SavePersistentState();
}

void AnalyticsSessionService::EnterPaused()
{
    OnSuspend();
    m_State = kPaused;
    if (m_CloudService == nullptr)
        return;
    m_CloudService->Dispatch();
    m_CloudService->PauseSession(true);
}

void AnalyticsSessionService::EnterStopped()
{
    if (GetState() == kRunning)
        OnSuspend();
    AnalyticsEvent stop("appStop", 1);
    RecordEvent(stop, true);
    if (m_CloudService != nullptr)
        m_CloudService->Dispatch();
    m_State = kStopped;
    if (m_CloudService == nullptr)
        return;
    m_CloudService->StopSession();
    m_CloudService->StopDispatcher();
}

bool AnalyticsSessionService::Stop()
{
    const int32_t state = GetState();
    if (state == kNotStarted || m_CloudService == nullptr || m_InTransition)
        return false;
    if (state != kStopped)
        EnterState(kStopped);
    UnregisterSection(*m_Registry, "connect", &OnConnectSection, this, m_ConnectSectionRegistered);
    m_CloudService->SetListener(nullptr);
    m_CloudService->Release();
    m_CloudService = nullptr;
    return true;
}

int32_t AnalyticsSessionService::RecordEvent(CloudEvent& event, const char* serviceName, int32_t protocolVersion,
                                             bool forceSend)
{
    event.SetTimeStamp(GetAnalyticsTimeMs());
    CloudEventRecord* record = CloudEventRecord::Create();
    record->flags = static_cast<uint32_t>(event.GetFlags());
    WriteEnvelope(event, record->text, static_cast<uint32_t>(protocolVersion), serviceName);
    if (protocolVersion != m_ProtocolVersion)
        record->kind = protocolVersion != 0 ? 2 : 1;
    if (m_CloudService != nullptr && (forceSend || GetState() == kRunning))
    {
        const bool queued = m_CloudService->QueueEvent(record);
        record->Release();
        return queued ? 1 : 0;
    }
    std::lock_guard<std::mutex> lock(m_PendingLock);
    m_Pending.push_back(record);
    return 1;
}

size_t AnalyticsSessionService::GetPendingCount()
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    return m_Pending.size();
}

std::vector<String> AnalyticsSessionService::GetPendingTexts()
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    std::vector<String> texts;
    for (const CloudEventRecord* record : m_Pending)
        texts.push_back(record->text);
    return texts;
}

void AnalyticsSessionService::DropPendingEvents()
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    for (CloudEventRecord* record : m_Pending)
        record->Release();
    m_Pending.clear();
}

void AnalyticsSessionService::CheckDeviceInfo(bool installed)
{
    DeviceInfoEvent event;
    DeviceInfo& info = event.info;
    info.FillIdentity();
    const bool changed = !(info.os_ver == m_SnapshotOs) || !(info.app_ver == m_SnapshotAppVersion) ||
                         !(info.engine_ver == m_SnapshotEngineVersion) || info.rooted_jailbroken != m_SnapshotRooted ||
                         info.debug_build != m_SnapshotDebug;
    m_SnapshotOs = info.os_ver;
    m_SnapshotAppVersion = info.app_ver;
    m_SnapshotEngineVersion = info.engine_ver;
    m_SnapshotRooted = info.rooted_jailbroken;
    m_SnapshotDebug = info.debug_build;
    if (!changed || m_PersistentState.app_info_hash == info.device_info_hash)
        return;
    info.FillDescription();
    m_PersistentState.app_info_hash = info.device_info_hash;
    bool updated = false;
    if (installed)
    {
        AppVersionEvent update("appUpdate");
        if (!(m_PersistentState.engine_ver == kAnalyticsEngineVersion))
            update.sorvi_ver = kAnalyticsEngineVersion;
        if (!(m_PersistentState.app_ver == info.app_ver))
            update.app_ver = info.app_ver;
        updated = !update.sorvi_ver.Empty() || !update.app_ver.Empty();
        if (updated)
            RecordEvent(update, true);
    }
    RecordEvent(event, true);
    if (!installed || updated)
    {
        m_PersistentState.engine_ver = kAnalyticsEngineVersion;
        m_PersistentState.app_ver = info.app_ver;
    }
}

void AnalyticsSessionService::RequestAdvertisingIdentifierFor(uint32_t platformId)
{
    if (platformId != kAdvertisingIdentifierPlatformId || !IsInteractiveRun())
        return;
    m_ListeningForAdvertisingIdentifier = true;
    GetAdvertisingIdentifierQueue().AddAdvertisingIdentifierListener(this, GetHighResolutionTime());
}

void AnalyticsSessionService::OnAdvertisingIdentifier(const String& identifier, bool trackingEnabled,
                                                      const String& error)
{
    if (!error.Empty() || identifier.Empty())
        return;
    DeviceInfoEvent event;
    event.advertisingForm = true;
    event.adsid = identifier;
    event.ads_tracking = trackingEnabled;
    RecordEvent(event, false);
}

// Remote configuration.

void AnalyticsSessionService::OnConnectSection(const void* owner, const String& name, JsonReadTransfer& reader)
{
    if (name == "connect")
        const_cast<AnalyticsSessionService*>(static_cast<const AnalyticsSessionService*>(owner))
            ->m_ConnectConfig.Read(reader);
}

void AnalyticsSessionService::RequestConfiguration()
{
    if (m_CloudService == nullptr)
        return;
    if (m_ConfigUrlOverride.Empty())
        m_ConfigUrlOverride = m_ConnectConfig.configUrl;
    // An empty endpoint asks nothing.
    if (m_ConfigUrlOverride.Empty())
        return;
    const String url = FormatString("%s/%s.json", m_ConfigUrlOverride.CStr(), m_ApplicationId.CStr());
    CloudHeaderMap headers;
    headers[String("platform")] = GetPlatformName();
    headers[String("userid")] = m_Header.userid;
    if (!m_PersistentState.config_etag.Empty())
        headers[String("If-None-Match")] = m_PersistentState.config_etag;
    m_CloudService->StartDownload(String("config"), url, &headers);
}

void AnalyticsSessionService::OnDownloadDone(const String& fileName, const String& eTag, bool changed,
                                             int32_t responseCode)
{
    (void)fileName;
    (void)changed;
    if (GetState() == kStopped || m_CloudService == nullptr)
        return;
    // Only an ETag whose body is on disk (or an unchanged one) may be kept:
    // otherwise the next request would be answered 304 for a file we lack.
    const bool stored = responseCode == 304 ||
                        (responseCode >= 200 && responseCode <= 204 && m_CloudService->LastDownloadReachedFile());
    if (!eTag.Empty() && stored)
        m_PersistentState.config_etag = eTag;
    m_CloudService->ReadFileAsync(String("config"));
}

void AnalyticsSessionService::OnFileRead(const String& fileName, const String& content, bool succeeded)
{
    (void)fileName;
    if (GetState() == kStopped)
        return;
    if (succeeded)
        DispatchConfiguration(content);
    if (!m_CachedConfigLoaded.exchange(true))
    {
        LoadPersistentState();
        // Downloads run on the main thread only.
        QueueOnMainThread(&RunRequestConfiguration, this);
        return;
    }
    QueueOnMainThread(&RunApplyConfiguration, this);
}

void AnalyticsSessionService::DispatchConfiguration(const String& text)
{
    m_Registry->DispatchConfiguration(text);
}

void AnalyticsSessionService::ApplyConfiguration()
{
    m_ConnectEnabled = m_ConnectConfig.enabled;
    if (!m_ConnectEnabled)
        DropPendingEvents();
    if (m_ConnectConfig.protocol_version >= 0)
        m_ProtocolVersion = m_ConnectConfig.protocol_version;
    m_ConfigApplied = true;
    if (GetState() == kConfigRequested && !m_InTransition)
        EnterState(m_ConnectEnabled ? kRunning : kPaused);
}

void AnalyticsSessionService::LoadPersistentState()
{
    String text;
    if (m_StoreInFiles)
    {
        if (m_CloudService != nullptr)
            m_CloudService->ReadFile(String("values"), text);
    }
    else
        text = AnalyticsPreferencesSeam()->GetString(kAnalyticsValuesKey);
    m_PersistentState.FromText(text);
}

void AnalyticsSessionService::SavePersistentState()
{
    const String text = m_PersistentState.ToText();
    if (m_StoreInFiles)
    {
        if (m_CloudService != nullptr)
            m_CloudService->WriteFile(String("values"), text);
    }
    else
        AnalyticsPreferencesSeam()->SetString(kAnalyticsValuesKey, text);
}

AnalyticsSessionService* GetAnalyticsSessionService()
{
    return s_Service;
}

AnalyticsSessionService* CreateAnalyticsSessionService()
{
    if (s_Service != nullptr)
        return s_Service;
    s_Service = new AnalyticsSessionService();
    // The first scene may have started the player session before the service existed.
    const PlayerSessionTracker& tracker = GetPlayerSessionTracker();
    if (tracker.GetState() != PlayerSessionTracker::kStopped)
    {
        const uint64_t id = tracker.GetSessionId();
        const uint64_t elapsed = tracker.GetElapsedTime();
        s_Service->OnSessionStateChanged(tracker.GetState(), static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32),
                                         static_cast<uint32_t>(elapsed), static_cast<uint32_t>(elapsed >> 32));
    }
    return s_Service;
}

void DestroyAnalyticsSessionService()
{
    AnalyticsSessionService* service = s_Service;
    s_Service = nullptr;
    delete service;
}
