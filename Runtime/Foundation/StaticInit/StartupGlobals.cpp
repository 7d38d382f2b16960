#include "Runtime/Foundation/StaticInit/StartupGlobals.h"

#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{
bool Bit(uint32_t value, int bit)
{
    return (value >> bit) & 1u;
}

CPUFeatureFlags DetectOnce()
{
    return DecodeCPUFeatures(ReadCPUIDRegisters());
}

// Static initialisers, in the order they run in this unit.
const CPUFeatureFlags s_CPUFeatures = DetectOnce();
Rand s_GlobalRand(static_cast<uint32_t>(time(nullptr)));
const EngineVersion s_EngineVersion(StartupGlobals::kEngineVersionText);
const String s_AdsGameId("Invalid Game Id");
const String s_ScriptingRuntimeName("Mono");
const String s_PhysicsDebuggerHost("127.0.0.1");
// Each lock and slot is released at exit by its destructor, in reverse order.
CriticalSection s_Locks[StartupGlobals::kGlobalLockCount];
ThreadLocalSlot s_Slots[StartupGlobals::kGlobalThreadSlotCount];
} // namespace

CPUFeatureFlags DecodeCPUFeatures(const CPUIDRegisters& r)
{
    CPUFeatureFlags flags{};
    if (r.highestLeaf != 0)
    {
        flags.sse2 = Bit(r.leaf1Edx, 26);
        flags.sse3 = Bit(r.leaf1Ecx, 0);
        flags.ssse3 = Bit(r.leaf1Ecx, 9);
        flags.sse41 = Bit(r.leaf1Ecx, 19);
        flags.sse42 = Bit(r.leaf1Ecx, 20);
        flags.fma = Bit(r.leaf1Ecx, 12);
        flags.f16c = Bit(r.leaf1Ecx, 29);
        // AVX needs the processor's support and the system saving the SSE and
        // AVX register state (XCR0 bits 1 and 2).
        flags.avx = Bit(r.leaf1Ecx, 28) && Bit(r.leaf1Ecx, 27) && (r.xcr0 & 0x6) == 0x6;
        if (flags.avx && r.highestLeaf >= 7)
        {
            flags.avx2 = Bit(r.leaf7Ebx, 5);
            flags.avx512f = Bit(r.leaf7Ebx, 16);
        }
    }
    flags.detected = true;
    return flags;
}

CPUIDRegisters ReadCPUIDRegisters()
{
    CPUIDRegisters r{};
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax, ebx, ecx, edx;
    __cpuid(0, eax, ebx, ecx, edx);
    r.highestLeaf = eax;
    if (r.highestLeaf == 0)
        return r;
    __cpuid(1, eax, ebx, ecx, edx);
    r.leaf1Ecx = ecx;
    r.leaf1Edx = edx;
    if (Bit(ecx, 27))
    {
        uint32_t low, high;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        r.xcr0 = (static_cast<uint64_t>(high) << 32) | low;
    }
    if (r.highestLeaf >= 7)
    {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        r.leaf7Ebx = ebx;
    }
#endif
    return r;
}

const CPUFeatureFlags& GetCPUFeatures()
{
    return s_CPUFeatures;
}

bool CPUFeaturesDetectedBeforeMain()
{
    return s_CPUFeatures.detected;
}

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
