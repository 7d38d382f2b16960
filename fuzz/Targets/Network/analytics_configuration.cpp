// A remote configuration document as the analytics service dispatches it:
// the connect, analytics and prefs sections read what they find.

#include <string>

#include "Runtime/OnlineServices/Analytics/AnalyticsConfiguration.h"
#include "Runtime/OnlineServices/Analytics/ConfigSectionRegistry.h"
#include "Runtime/OnlineServices/Analytics/RemoteSettingsStore.h"

namespace
{
// Feeds one document to three section readers and traps if the connect settings end up outside
// their limits. The two callbacks get their config object back through the untyped owner pointer
// given at registration, so each must be registered with its own type. The same text is then
// parsed as persistent state.
void ReadConnect(const void* owner, const String&, JsonReadTransfer& reader)
{
    static_cast<ConnectConfig*>(const_cast<void*>(owner))->Read(reader);
}

void ReadAnalytics(const void* owner, const String&, JsonReadTransfer& reader)
{
    static_cast<AnalyticsSectionConfig*>(const_cast<void*>(owner))->Read(reader);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConnectConfig connect;
    AnalyticsSectionConfig analytics;
    RemoteSettingsStore prefs;
    ConfigSectionRegistry* registry = new ConfigSectionRegistry();
    bool connectRegistered = false, analyticsRegistered = false;
    RegisterSection(*registry, "connect", &ReadConnect, &connect, connectRegistered);
    RegisterSection(*registry, "analytics", &ReadAnalytics, &analytics, analyticsRegistered);
    prefs.Register(*registry);
    // The c_str() calls below cut the text at its first NUL, so later bytes are not parsed.
    const std::string text(reinterpret_cast<const char*>(data), size);
    registry->DispatchConfiguration(String(text.c_str()));
    // Whatever the document says, the retry list must hold 1 to 20 intervals, none of them zero.
    if (connect.session.dispatch_retry_in_sec.empty() || connect.session.dispatch_retry_in_sec.size() > 20)
        __builtin_trap();
    for (int32_t interval : connect.session.dispatch_retry_in_sec)
        if (interval == 0)
            __builtin_trap();
    if (connect.session.resume_timeout_in_sec == 0)
        __builtin_trap();
    AnalyticsPersistentState state;
    state.FromText(String(text.c_str()));
    // Reads back what the state itself wrote, so the writer's output also passes through the
    // parser.
    state.FromText(state.ToText());
    prefs.Unregister(*registry);
    registry->Release();
    return 0;
}
