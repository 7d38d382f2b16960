#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/OnlineServices/Analytics/AdvertisingIdentifierQueue.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsConfiguration.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"
#include "Runtime/OnlineServices/Analytics/RemoteSettingsStore.h"
#include "Runtime/OnlineServices/Cloud/CloudService.h"

class CloudEvent;
class CloudEventRecord;
class ConfigSectionRegistry;

// The analytics session of the process: follows the player session (the
// session-state list), fetches the remote configuration, writes the
// lifecycle events and hands every event to the Analytics cloud service.
// Events recorded before the service runs wait in a pending list.
class AnalyticsSessionService final : public CloudServiceListener, public AdvertisingIdentifierListener
{
public:
    enum State : int32_t
    {
        kNotStarted = 0,
        kStarted = 1,
        kConfigRequested = 2,
        kRunning = 3,
        kPaused = 4,
        kStopped = 5,
    };

    AnalyticsSessionService();
    ~AnalyticsSessionService();
    AnalyticsSessionService(const AnalyticsSessionService&) = delete;
    AnalyticsSessionService& operator=(const AnalyticsSessionService&) = delete;

    bool OnSessionStateChanged(int32_t state, uint32_t idLow, uint32_t idHigh, uint32_t elapsedLow,
                               uint32_t elapsedHigh);
    // 1 when kept as pending, else what the cloud service answered.
    int32_t RecordEvent(CloudEvent& event, const char* serviceName, int32_t protocolVersion, bool forceSend);
    int32_t RecordEvent(CloudEvent& event, bool forceSend)
    {
        return RecordEvent(event, "analytics", m_ProtocolVersion, forceSend);
    }
    // 1 to 5; other values do nothing.
    void EnterState(int32_t state);
    bool Stop();

    // Remote configuration.
    void OnDownloadDone(const String& fileName, const String& eTag, bool changed, int32_t responseCode) override;
    void OnFileRead(const String& fileName, const String& content, bool succeeded) override;
    void RequestConfiguration();
    void DispatchConfiguration(const String& text);
    void ApplyConfiguration();
    void LoadPersistentState();
    void SavePersistentState();
    void CheckDeviceInfo(bool installed);
    // An advertising identifier arrived (error empty on success).
    void OnAdvertisingIdentifier(const String& identifier, bool trackingEnabled, const String& error) override;
    // After a start or resume that moved the state: only a platform with an
    // advertising identifier (number 11), in an interactive run, asks for it
    // (this player, number 2, does not).
    void RequestAdvertisingIdentifierFor(uint32_t platformId);

    int32_t GetState() const { return m_State.load(); }
    bool IsCachedConfigurationLoaded() const { return m_CachedConfigLoaded.load(); }
    const ConnectConfig& GetConnectConfig() const { return m_ConnectConfig; }
    AnalyticsPersistentState& GetPersistentState() { return m_PersistentState; }
    ConfigSectionRegistry& GetRegistry() { return *m_Registry; }
    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }
    CloudService* GetCloudService() const { return m_CloudService; }
    const AnalyticsHeader& GetHeader() const { return m_Header; }
    const DispatchConfig& GetDispatchConfig() const { return m_DispatchConfig; }
    size_t GetPendingCount();
    // The texts of the events waiting for the service to run.
    std::vector<String> GetPendingTexts();
    uint64_t GetElapsedTime() const { return (static_cast<uint64_t>(m_ElapsedHigh) << 32) | m_ElapsedLow; }

private:
    bool Start();
    bool Advance();
    void EnterStarted();
    void EnterConfigRequested();
    void EnterRunning();
    void EnterPaused();
    void EnterStopped();
    void OnSuspend();
    void ConfigureDispatch();
    void DropPendingEvents();
    static void OnConnectSection(const void* owner, const String& name, JsonReadTransfer& reader);

    std::atomic<int32_t> m_State{kNotStarted};
    int32_t m_ProtocolVersion = 0;
    String m_ApplicationId;
    String m_CloudProjectId;
    String m_LocalProjectId;
    uint32_t m_SessionIdLow = 0, m_SessionIdHigh = 0;
    uint32_t m_ElapsedLow = 0, m_ElapsedHigh = 0;
    bool m_SessionChanged = false;
    bool m_StoreInFiles = false;
    bool m_ConfigApplied = false;
    std::atomic<bool> m_CachedConfigLoaded{false};
    bool m_ConnectEnabled = true;
    bool m_InTransition = false;
    String m_ConfigUrlOverride;
    String m_EventUrlOverride1;
    String m_EventUrlOverride2;
    DispatchConfig m_DispatchConfig;
    CloudService* m_CloudService = nullptr;
    std::mutex m_PendingLock;
    uint32_t m_StartFlags = 0;
    String m_SnapshotOs, m_SnapshotAppVersion, m_SnapshotEngineVersion;
    bool m_SnapshotRooted = false, m_SnapshotDebug = false;
    AnalyticsHeader m_Header;
    ConfigSectionRegistry* m_Registry = nullptr;
    ConnectConfig m_ConnectConfig;
    bool m_ConnectSectionRegistered = false;
    AnalyticsPersistentState m_PersistentState;
    RemoteSettingsStore m_RemoteSettings;
    std::vector<CloudEventRecord*> m_Pending;
    bool m_RegisteredOnSessionList = false;
    // Waiting in the advertising-identifier queue (left when the service goes).
    bool m_ListeningForAdvertisingIdentifier = false;
};

// The process's session service, or null before it was created.
AnalyticsSessionService* GetAnalyticsSessionService();
// Creates it when absent (and tells it the session state the tracker is in).
AnalyticsSessionService* CreateAnalyticsSessionService();
// Deletes it (the process's exit row does too).
void DestroyAnalyticsSessionService();

constexpr const char* kAnalyticsValuesKey = "sorvi.analytics_values";
