#include "Runtime/Foundation/StaticInit/StartupGlobals.h"

#include <ctime>

namespace
{
// Static initialisers, in the order they run in this unit.
Rand s_GlobalRand(static_cast<uint32_t>(time(nullptr)));
const EngineVersion s_EngineVersion(StartupGlobals::kEngineVersionText);
const String s_AdsGameId("Invalid Game Id");
const String s_ScriptingRuntimeName("Mono");
const String s_PhysicsDebuggerHost("127.0.0.1");
// Each lock and slot is released at exit by its destructor, in reverse order.
CriticalSection s_Locks[StartupGlobals::kGlobalLockCount];
ThreadLocalSlot s_Slots[StartupGlobals::kGlobalThreadSlotCount];
} // namespace

namespace StartupGlobals
{
Rand& GetGlobalRand()
{
    return s_GlobalRand;
}

const EngineVersion& GetEngineVersion()
{
    return s_EngineVersion;
}

const String& GetAdsGameId()
{
    return s_AdsGameId;
}

const String& GetScriptingRuntimeName()
{
    return s_ScriptingRuntimeName;
}

const String& GetPhysicsDebuggerHost()
{
    return s_PhysicsDebuggerHost;
}

CriticalSection& GetGlobalLock(GlobalLock which)
{
    return s_Locks[which];
}

ThreadLocalSlot& GetGlobalThreadSlot(GlobalThreadSlot which)
{
    return s_Slots[which];
}
} // namespace StartupGlobals
