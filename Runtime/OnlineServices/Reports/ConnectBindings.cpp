// The script bindings of the connect settings and their ads record. Without
// connect settings the getters answer the defaults and the setters do nothing.
#include "Runtime/OnlineServices/Reports/ConnectBindings.h"

#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"

namespace
{
// Value is deduced from both the member pointer and the fallback, so the two types must match
// exactly: a String field needs String() here, and a plain "" would not compile. The result is
// returned by value, so it does not depend on the settings object after the call.
template <class Value> Value ConnectValue(Value SorviConnectSettings::*field, Value fallback)
{
    // The settings are looked up again on each call rather than cached, so a script sees them
    // appear or go away without these bindings being registered again.
    const SorviConnectSettings* settings = GetSorviConnectSettings();
    return settings != nullptr ? settings->*field : fallback;
}

// The value argument is built before the null check, so a string setter converts its script string
// even when there are no settings to store it in.
template <class Value> void SetConnectValue(Value SorviConnectSettings::*field, const Value& value)
{
    if (SorviConnectSettings* settings = GetSorviConnectSettings())
        settings->*field = value;
}

// Same pattern as ConnectValue, but over the ads record embedded in the connect settings, which
// exists exactly when those settings do.
template <class Value> Value AdsValue(Value SorviAdsSettings::*field, Value fallback)
{
    const SorviAdsSettings* ads = GetSorviAdsSettings();
    return ads != nullptr ? ads->*field : fallback;
}

template <class Value> void SetAdsValue(Value SorviAdsSettings::*field, const Value& value)
{
    if (SorviAdsSettings* ads = GetSorviAdsSettings())
        ads->*field = value;
}

bool Connect_get_enabled()
{
    return ConnectValue(&SorviConnectSettings::m_Enabled, false);
}
void Connect_set_enabled(bool value)
{
    SetConnectValue(&SorviConnectSettings::m_Enabled, value);
}
bool Connect_get_testMode()
{
    return ConnectValue(&SorviConnectSettings::m_TestMode, false);
}
void Connect_set_testMode(bool value)
{
    SetConnectValue(&SorviConnectSettings::m_TestMode, value);
}
ScriptingStringPtr Connect_get_testEventUrl()
{
    // The temporary String lives until the end of the full expression, so the pointer from CStr()
    // is still valid while the script string is made. Splitting this line and keeping just the
    // pointer would leave it dangling.
    return ScriptingStringNewUTF8(ConnectValue(&SorviConnectSettings::m_TestEventUrl, String()).CStr());
}
void Connect_set_testEventUrl(ScriptingStringPtr value)
{
    SetConnectValue(&SorviConnectSettings::m_TestEventUrl, ScriptingStringToUTF8(value));
}
ScriptingStringPtr Connect_get_testConfigUrl()
{
    return ScriptingStringNewUTF8(ConnectValue(&SorviConnectSettings::m_TestConfigUrl, String()).CStr());
}
void Connect_set_testConfigUrl(ScriptingStringPtr value)
{
    SetConnectValue(&SorviConnectSettings::m_TestConfigUrl, ScriptingStringToUTF8(value));
}

bool Ads_get_enabled()
{
    return AdsValue(&SorviAdsSettings::m_Enabled, false);
}
void Ads_set_enabled(bool value)
{
    SetAdsValue(&SorviAdsSettings::m_Enabled, value);
}
bool Ads_get_initializeOnStartup()
{
    // This fallback is true, unlike those of the other flags, to agree with the default of
    // m_InitializeOnStartup in SorviAdsSettings. Change the two together.
    return AdsValue(&SorviAdsSettings::m_InitializeOnStartup, true);
}
void Ads_set_initializeOnStartup(bool value)
{
    SetAdsValue(&SorviAdsSettings::m_InitializeOnStartup, value);
}
bool Ads_get_testMode()
{
    return AdsValue(&SorviAdsSettings::m_TestMode, false);
}
void Ads_set_testMode(bool value)
{
    SetAdsValue(&SorviAdsSettings::m_TestMode, value);
}
bool Ads_IsPlatformEnabled(int32_t platform)
{
    const SorviAdsSettings* ads = GetSorviAdsSettings();
    // Without settings the answer is true for any platform number, which matches the default mask
    // with all 32 bits set.
    return ads == nullptr || ads->IsPlatformEnabled(platform);
}
void Ads_SetPlatformEnabled(int32_t platform, bool enabled)
{
    if (SorviAdsSettings* ads = GetSorviAdsSettings())
        ads->SetPlatformEnabled(platform, enabled);
}
ScriptingStringPtr Ads_GetGameId(int32_t platform)
{
    const SorviAdsSettings* ads = GetSorviAdsSettings();
    // An unsupported platform and absent settings both give an empty string, but an error is
    // logged just in the first case, because the second does not reach GetGameId.
    return ScriptingStringNewUTF8(ads != nullptr ? ads->GetGameId(platform).CStr() : "");
}
void Ads_SetGameId(int32_t platform, ScriptingStringPtr gameId)
{
    if (SorviAdsSettings* ads = GetSorviAdsSettings())
        ads->SetGameId(platform, ScriptingStringToUTF8(gameId));
}

// One list feeds both tables below, so a name and its function share the same index whatever lines
// are added or moved. A new binding needs one line here. The name spells the managed type, two
// colons and the method, with get_ or set_ in front for a property accessor.
#define SORVI_CONNECT_BINDINGS(X)                                                                                      \
    X("SorviEngine.Connect.SorviConnectSettings::get_enabled", Connect_get_enabled)                                    \
    X("SorviEngine.Connect.SorviConnectSettings::set_enabled", Connect_set_enabled)                                    \
    X("SorviEngine.Connect.SorviConnectSettings::get_testMode", Connect_get_testMode)                                  \
    X("SorviEngine.Connect.SorviConnectSettings::set_testMode", Connect_set_testMode)                                  \
    X("SorviEngine.Connect.SorviConnectSettings::get_testEventUrl", Connect_get_testEventUrl)                          \
    X("SorviEngine.Connect.SorviConnectSettings::set_testEventUrl", Connect_set_testEventUrl)                          \
    X("SorviEngine.Connect.SorviConnectSettings::get_testConfigUrl", Connect_get_testConfigUrl)                        \
    X("SorviEngine.Connect.SorviConnectSettings::set_testConfigUrl", Connect_set_testConfigUrl)                        \
    X("SorviEngine.Connect.SorviAdsSettings::get_enabled", Ads_get_enabled)                                            \
    X("SorviEngine.Connect.SorviAdsSettings::set_enabled", Ads_set_enabled)                                            \
    X("SorviEngine.Connect.SorviAdsSettings::IsPlatformEnabled", Ads_IsPlatformEnabled)                                \
    X("SorviEngine.Connect.SorviAdsSettings::SetPlatformEnabled", Ads_SetPlatformEnabled)                              \
    X("SorviEngine.Connect.SorviAdsSettings::get_initializeOnStartup", Ads_get_initializeOnStartup)                    \
    X("SorviEngine.Connect.SorviAdsSettings::set_initializeOnStartup", Ads_set_initializeOnStartup)                    \
    X("SorviEngine.Connect.SorviAdsSettings::get_testMode", Ads_get_testMode)                                          \
    X("SorviEngine.Connect.SorviAdsSettings::set_testMode", Ads_set_testMode)                                          \
    X("SorviEngine.Connect.SorviAdsSettings::GetGameId", Ads_GetGameId)                                                \
    X("SorviEngine.Connect.SorviAdsSettings::SetGameId", Ads_SetGameId)

#define SORVI_CONNECT_NAME(name, function) name,
// The cast drops the function's type, so the compiler cannot compare its signature with the script
// declaration. Whoever changes a parameter or return type has to change the script side to match.
#define SORVI_CONNECT_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// The list expands to 18 entries, at indexes 0 to 17 in both arrays, and each array closes with a
// null at index 18.
const char* const kBindingNames[] = {SORVI_CONNECT_BINDINGS(SORVI_CONNECT_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_CONNECT_BINDINGS(SORVI_CONNECT_FUNCTION) nullptr};
#undef SORVI_CONNECT_FUNCTION
#undef SORVI_CONNECT_NAME

void RegisterConnectBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

void ProvideConnectBindings()
{
    // This passes just the function's address; the tables are registered when the binding step
    // runs.
    AddModuleScriptBindingsStep(&RegisterConnectBindings);
}
