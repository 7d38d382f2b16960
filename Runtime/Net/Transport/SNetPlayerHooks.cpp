/*
 * Ties the player's frame loop, pause signal and script reloads to the process-wide transport. The
 * update phase looks up the managed method on its first run with a manager present, keeps the
 * result in one shared cache, and calls it on later runs too, until a reload callback clears the
 * lookup.
 */
#include "Runtime/Net/Transport/SNetPlayerHooks.h"

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"

namespace
{
// The managed update, looked up once per scripting domain.
struct StaticUpdateCache
{
    bool looked = false;
    ScriptingMethod method;
    int calls = 0;
};

StaticUpdateCache& Cache()
{
    static StaticUpdateCache s_Cache;
    return s_Cache;
}

void ForgetStaticUpdate()
{
    // The call count stays, since it runs from process start and not per domain.
    Cache().looked = false;
    Cache().method = ScriptingMethod();
}
} // namespace

void SNetTransportUpdatePhase()
{
    if (GetSNetManager() == nullptr)
        return;
    StaticUpdateCache& cache = Cache();
    if (!cache.looked)
    {
        cache.method = GetScriptingMethod("SorviEngine.Networking.dll", "SorviEngine.Networking", "NetworkIdentity",
                                          "SNetStaticUpdate");
        // Set even when nothing was found, so a missing method costs one search per domain instead
        // of one per frame.
        cache.looked = true;
    }
    if (cache.method.IsNull())
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(cache.method.method, nullptr, nullptr, &exception);
    ++cache.calls;
}

void SNetPlayerPaused(bool paused)
{
    if (paused)
        SNetOnApplicationPause();
}

int GetSNetStaticUpdateCallCount()
{
    return Cache().calls;
}

void InstallSNetPlayerHooks()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kNetworkTransportUpdate, &SNetTransportUpdatePhase);
    GetPlayerPauseCallbacks().Register(&SNetPlayerPaused);
    // A new domain may hold another networking assembly.
    GetGlobalCallbacks().afterScriptsReloaded.Register(&ForgetStaticUpdate);
}
