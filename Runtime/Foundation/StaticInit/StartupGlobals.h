#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/ThreadLocalSlot.h"
#include "Runtime/Foundation/Utilities/EngineVersion.h"

// Processor features, detected by a static initialiser so that the player's
// main routine can refuse a processor without SSE2 before anything starts.
struct CPUFeatureFlags
{
    bool sse2;
    bool sse3;
    bool ssse3;
    bool sse41;
    bool sse42;
    bool fma;
    bool f16c;
    bool avx;
    bool avx2;
    bool avx512f;
    // Detection has run.
    bool detected;
};

// The registers detection reads: CPUID leaf 0 EAX (highest leaf), leaf 1 ECX
// and EDX, XGETBV(0) (read only when OSXSAVE is set) and leaf 7 EBX.
struct CPUIDRegisters
{
    uint32_t highestLeaf;
    uint32_t leaf1Ecx;
    uint32_t leaf1Edx;
    uint64_t xcr0;
    uint32_t leaf7Ebx;
};

CPUFeatureFlags DecodeCPUFeatures(const CPUIDRegisters& registers);
// Reads this processor's registers.
CPUIDRegisters ReadCPUIDRegisters();
// The flags of this processor, set during static initialisation.
const CPUFeatureFlags& GetCPUFeatures();
// True once detection ran; false would mean the player cannot trust the flags.
bool CPUFeaturesDetectedBeforeMain();
// The player refuses processors without SSE2.
inline bool IsProcessorSupported(const CPUFeatureFlags& flags)
{
    return flags.detected && flags.sse2;
}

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
} // namespace StartupGlobals
