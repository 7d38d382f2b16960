#pragma once

#include <array>

#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/OnlineServices/Reports/ConnectSubSettings.h"

class TypeRegistry;

// The project-wide settings of the online services (global manager slot
// 22): a switch, a test mode with two test URLs, and the records of crash
// reporting, purchasing, analytics, ads and performance reporting.
class SorviConnectSettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(SorviConnectSettings, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    SorviConnectSettings(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass(TypeRegistry& registry);

    // The switches go off and every record resets; the test URLs stay.
    void Reset() override;

    bool m_Enabled = false;
    bool m_TestMode = false;
    String m_TestEventUrl;
    String m_TestConfigUrl;
    CrashReportingSettings m_CrashReportingSettings;
    SorviPurchasingSettings m_SorviPurchasingSettings;
    SorviAnalyticsSettings m_SorviAnalyticsSettings;
    SorviAdsSettings m_SorviAdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;
    // Crash reporting, purchasing, analytics, ads, performance reporting.
    std::array<ConnectSubSettings*, 5> m_SubSettings;
    // Not stored.
    String m_CloudUserId;
};

// The settings in slot 22, or null when the project has none.
SorviConnectSettings* GetSorviConnectSettings();
