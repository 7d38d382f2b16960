#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/OnlineServices/Cloud/CloudEvent.h"

class ConfigSectionRegistry;
class JsonReadTransfer;
class TypeRegistry;
class WWW;

// One finished scene load with its durations in seconds.
class SceneLoadingTimeEvent : public CloudEvent
{
public:
    SceneLoadingTimeEvent() : CloudEvent("sceneLoadingTime", 0) {}
    void Transfer(JsonWriteTransfer& transfer) override;
    String scene_name;
    double background_time = 0;
    double integrate_time = 0;
    double ts_integrate_time = 0;
    double total_time = 0;
};

// Reports every finished scene load as a "perf" analytics event while a
// player session runs in a project with analytics or performance reporting
// on; the remote "performance" section can switch the events off.
class PerformanceReportingManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(PerformanceReportingManager, GlobalGameManager)

public:
    PerformanceReportingManager(MemoryLabel label, ObjectCreationMode mode);
    ~PerformanceReportingManager() override;
    static void RegisterClass(TypeRegistry& registry);

    void OnSessionState(int32_t state);
    void Start();
    void Stop();
    void OnSceneLoaded(float background, float integration, float timeSlicedIntegration, float total,
                       const String& sceneName);
    void ReadPerformanceSection(JsonReadTransfer& reader);

    bool IsStarted() const { return m_Started; }
    bool IsEnabled() const { return m_Enabled; }

private:
    bool m_Started = false;
    bool m_RegisteredOnSessionList = true;
    ConfigSectionRegistry* m_Registry = nullptr;
    bool m_SectionRegistered = false;
    bool m_Enabled = true;
};

// value form-encoded: space as '+', the 16 reserved characters, control
// bytes and bytes above 126 as "%" and two lower-case hex digits.
String UrlEncodeFormValue(const String& value);

// The body of the hardware statistics report.
String BuildHardwareStatsBody();
// Sends the report once per user of the machine (interactive runs of
// projects that allow analytics only); the preference "StandaloneStatsDone"
// remembers it.
void SendHardwareStatsReport();

// Owns the report's download; its row registers the sender on the list run
// once the global managers are loaded.
class HardwareStatsReport
{
public:
    HardwareStatsReport();
    ~HardwareStatsReport();
    HardwareStatsReport(const HardwareStatsReport&) = delete;
    HardwareStatsReport& operator=(const HardwareStatsReport&) = delete;

    void SetRequest(WWW* request);
    WWW* GetRequest() const { return m_Request; }

private:
    WWW* m_Request = nullptr;
};
HardwareStatsReport& GetHardwareStatsReport();

constexpr const char* kStandaloneStatsKey = "Software/Sorvi/SorviStandalone";
constexpr const char* kStandaloneStatsDone = "StandaloneStatsDone";
