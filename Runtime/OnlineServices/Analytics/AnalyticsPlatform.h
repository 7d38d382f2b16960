#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

#include "Runtime/Foundation/Registry/Seam.h"

// What the analytics side reads of its surroundings, in one place: the clock
// (milliseconds since 1970, UTC), the preference store of the "sorvi." keys,
// and the endpoints of the deployment (all empty by default: an empty
// endpoint sends nothing). The clock and the store are seams whose absent
// answers are the system clock and the player preferences; tests install
// their own with ScopedSeamInstall.
class AnalyticsClockInterface
{
public:
    virtual int64_t NowMs() = 0;

protected:
    ~AnalyticsClockInterface() = default;
};

class SystemAnalyticsClock final : public AnalyticsClockInterface
{
public:
    int64_t NowMs() override;
};

Seam<AnalyticsClockInterface>& AnalyticsClockSeam();
int64_t GetAnalyticsTimeMs();

class AnalyticsPreferencesInterface
{
public:
    // A missing value reads as empty.
    virtual String GetString(const char* name) = 0;
    virtual void SetString(const char* name, const String& value) = 0;

protected:
    ~AnalyticsPreferencesInterface() = default;
};

class PlayerAnalyticsPreferences final : public AnalyticsPreferencesInterface
{
public:
    String GetString(const char* name) override;
    void SetString(const char* name, const String& value) override;
};

Seam<AnalyticsPreferencesInterface>& AnalyticsPreferencesSeam();
// A preference holding a decimal number; missing or not numeric reads 0.
uint64_t ReadPreferenceNumber(const char* name);
void WritePreferenceNumber(const char* name, uint64_t value);

struct OnlineServicesEndpoints
{
    // The analytics configuration base, events and second events endpoints.
    String configUrl;
    String eventsUrl;
    String eventsNewUrl;
    // The device report and the hardware statistics report.
    String hardwareStatsUrl;
    // The 28 characters the hardware statistics endpoint knows.
    String hardwareStatsSalt;
};
OnlineServicesEndpoints& GetOnlineServicesEndpoints();

// The engine version the services report.
constexpr const char* kAnalyticsEngineVersion = "5.6.0b4";
// The platform name of the reports, as a new text.
String GetPlatformName();
constexpr uint32_t kAnalyticsPlatformId = 2;
// The one platform whose analytics asks for the advertising identifier.
constexpr uint32_t kAdvertisingIdentifierPlatformId = 11;
