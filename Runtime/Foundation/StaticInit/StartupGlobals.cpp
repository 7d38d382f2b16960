#include "Runtime/Foundation/StaticInit/StartupGlobals.h"

#include <ctime>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

namespace
{
// The player's main routine refuses a processor without SSE2 by reading the
// feature flags before anything else, so they are detected by the program's
// first initialiser. The loading thread becomes the main thread; runtime
// start records it again.
struct EarliestStartupValues
{
    EarliestStartupValues()
    {
        DetectProcessorFeatures();
        CurrentThread::SetAsMainThread();
    }
};
__attribute__((init_priority(101))) EarliestStartupValues s_EarliestStartupValues;

// Static initialisers, in the order they run in this unit.
Rand s_GlobalRand(static_cast<uint32_t>(time(nullptr)));
const EngineVersion s_EngineVersion(StartupGlobals::kEngineVersionText);
const String s_AdsGameId("Invalid Game Id");
const String s_ScriptingRuntimeName("Mono");
const String s_PhysicsDebuggerHost("127.0.0.1");
// Each lock and slot is released at exit by its destructor, in reverse order.
CriticalSection s_Locks[StartupGlobals::kGlobalLockCount];
ThreadLocalSlot s_Slots[StartupGlobals::kGlobalThreadSlotCount];

struct ScreenshotThread
{
    ScreenshotThread()
    {
        thread.SetPriority(Thread::kNormalPriority);
        thread.SetTempAllocatorSize(StartupGlobals::kScreenshotThreadTempAllocatorSize);
    }
    Thread thread;
};
ScreenshotThread s_ScreenshotThread;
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

Thread& GetScreenshotThread()
{
    return s_ScreenshotThread.thread;
}
} // namespace StartupGlobals
