#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Shell/Settings/PlayerPrefs.h"

namespace
{
int64_t SystemTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::atomic<AnalyticsClockFunction> s_Clock{&SystemTimeMs};

String GetPlayerPreference(const char* name)
{
    return PlayerPrefsGetString(name, String());
}

void SetPlayerPreference(const char* name, const String& value)
{
    PlayerPrefsSetString(name, value);
}

const AnalyticsPreferenceStore kPlayerPreferences = {&GetPlayerPreference, &SetPlayerPreference};
std::atomic<const AnalyticsPreferenceStore*> s_Preferences{&kPlayerPreferences};
} // namespace

int64_t GetAnalyticsTimeMs()
{
    return s_Clock.load()();
}

AnalyticsClockFunction SetAnalyticsClock(AnalyticsClockFunction clock)
{
    return s_Clock.exchange(clock != nullptr ? clock : &SystemTimeMs);
}

const AnalyticsPreferenceStore& GetAnalyticsPreferences()
{
    return *s_Preferences.load();
}

const AnalyticsPreferenceStore* SetAnalyticsPreferences(const AnalyticsPreferenceStore* store)
{
    return s_Preferences.exchange(store != nullptr ? store : &kPlayerPreferences);
}

uint64_t ReadPreferenceNumber(const char* name)
{
    const String text = GetAnalyticsPreferences().getString(name);
    if (text.Empty())
        return 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.CStr(), &end, 10);
    return end != nullptr && *end == '\0' ? value : 0;
}

void WritePreferenceNumber(const char* name, uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    GetAnalyticsPreferences().setString(name, String(text));
}

OnlineServicesEndpoints& GetOnlineServicesEndpoints()
{
    static OnlineServicesEndpoints endpoints;
    return endpoints;
}

String GetPlatformName()
{
    return String("WindowsPlayer");
}
