/*
 * Supplies the analytics code with its clock, preference store, endpoints and platform name. Time
 * and preferences are reached through two seams, so an installed replacement also takes effect in
 * GetAnalyticsTimeMs and the two number helpers. Numbers are stored as decimal text because the
 * store interface handles only strings.
 */
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Shell/Settings/PlayerPrefs.h"

namespace
{
// constinit rules out dynamic initialization, so static constructors in other files can already
// use the clock and the seams.
constinit SystemAnalyticsClock s_SystemClock;
constinit Seam<AnalyticsClockInterface> s_ClockSeam("OnlineServices", "AnalyticsClockInterface", SeamNeed::kOptional,
                                                    s_SystemClock);
constinit PlayerAnalyticsPreferences s_PlayerPreferences;
constinit Seam<AnalyticsPreferencesInterface> s_PreferencesSeam("OnlineServices", "AnalyticsPreferencesInterface",
                                                                SeamNeed::kOptional, s_PlayerPreferences);
} // namespace

int64_t SystemAnalyticsClock::NowMs()
{
    using namespace std::chrono;
    // This is wall-clock time, so a later call can return a smaller value after the clock is set
    // back.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Seam<AnalyticsClockInterface>& AnalyticsClockSeam()
{
    return s_ClockSeam;
}

int64_t GetAnalyticsTimeMs()
{
    return s_ClockSeam->NowMs();
}

String PlayerAnalyticsPreferences::GetString(const char* name)
{
    return PlayerPrefsGetString(name, String());
}

void PlayerAnalyticsPreferences::SetString(const char* name, const String& value)
{
    PlayerPrefsSetString(name, value);
}

Seam<AnalyticsPreferencesInterface>& AnalyticsPreferencesSeam()
{
    return s_PreferencesSeam;
}

uint64_t ReadPreferenceNumber(const char* name)
{
    const String text = s_PreferencesSeam->GetString(name);
    if (text.Empty())
        return 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.CStr(), &end, 10);
    // The number counts only if parsing reached the end of the text: "120" gives 120, "12a" gives
    // 0.
    return end != nullptr && *end == '\0' ? value : 0;
}

void WritePreferenceNumber(const char* name, uint64_t value)
{
    // The largest 64-bit value has 20 digits, so 24 characters hold it with its terminator.
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    s_PreferencesSeam->SetString(name, String(text));
}

OnlineServicesEndpoints& GetOnlineServicesEndpoints()
{
    // Built on the first call; every caller gets the same object and changes it in place.
    static OnlineServicesEndpoints endpoints;
    return endpoints;
}

String GetPlatformName()
{
    return String("WindowsPlayer");
}
