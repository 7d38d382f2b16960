#pragma once

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadLocalSlot.h"
#include "Runtime/Foundation/Utilities/EngineVersion.h"

// The processor feature flags that the player's main routine reads
// (Runtime/Foundation/Utilities/ProcessorFeatures.h) and the main thread id
// are set by the first initialiser of the engine, which runs ahead of every
// ordinary static initialiser of the program, whatever the link order.

// Start-up values that static initialisers give engine globals.
namespace StartupGlobals
{
// The script API's global random generator, seeded with the time in seconds.
Rand& GetGlobalRand();
// The engine version text, parsed.
const EngineVersion& GetEngineVersion();
constexpr const char kEngineVersionText[] = "5.6.0b4";
// The ads service's game id until one is set, and the scripting runtime name.
const String& GetAdsGameId();
const String& GetScriptingRuntimeName();
// The default host of the physics debugger connection.
const String& GetPhysicsDebuggerHost();

// The process-wide locks whose owners live above the foundation: each is built
// by a static initialiser and deleted at exit.
enum GlobalLock
{
    kLockAudio,
    kLockDynamicGeometryCreation,
    kLockD3D12DeviceFirst,
    kLockD3D12DeviceSecond,
    kLockThreadedClientDevice,
    kLockVulkanDevice,
    kLockNativePluginLoading,
    kLockShaderSystem,
    kLockWebRequest,
    kLockMemoryProfilerCallStacks,
    kLockCrashHandler,
    kGlobalLockCount
};
CriticalSection& GetGlobalLock(GlobalLock which);

// Thread-local slots whose owners live above the foundation.
enum GlobalThreadSlot
{
    kSlotGfxDevice,        // the calling thread's graphics device
    kSlotScriptInvocation, // the scripting runtime's invocation code
    kGlobalThreadSlotCount
};
ThreadLocalSlot& GetGlobalThreadSlot(GlobalThreadSlot which);

// The thread the screenshot module saves captured screenshots on: priority 2
// and a 65536-byte temporary allocator, not started.
Thread& GetScreenshotThread();
constexpr size_t kScreenshotThreadTempAllocatorSize = 65536;
} // namespace StartupGlobals
