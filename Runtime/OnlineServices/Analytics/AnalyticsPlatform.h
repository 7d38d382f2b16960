#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// What the analytics side reads of its surroundings, in one place so that
// tests can put their own in: the clock (milliseconds since 1970, UTC), the
// preference store of the "sorvi." keys, and the endpoints of the
// deployment (all empty by default: an empty endpoint sends nothing).
using AnalyticsClockFunction = int64_t (*)();
int64_t GetAnalyticsTimeMs();
// Null restores the system clock; returns the clock that was in place.
AnalyticsClockFunction SetAnalyticsClock(AnalyticsClockFunction clock);

struct AnalyticsPreferenceStore
{
    // A missing value reads as empty.
    String (*getString)(const char* name);
    void (*setString)(const char* name, const String& value);
};
// The player preferences unless a test replaced them.
const AnalyticsPreferenceStore& GetAnalyticsPreferences();
// Null restores the player preferences; returns the store that was in place.
const AnalyticsPreferenceStore* SetAnalyticsPreferences(const AnalyticsPreferenceStore* store);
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
