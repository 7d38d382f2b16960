#include <gtest/gtest.h>

#include <ctime>

#include "Runtime/Foundation/StaticInit/StartupGlobals.h"

namespace
{
constexpr uint32_t kEdxSSE2 = 1u << 26;
constexpr uint32_t kEcxAVX = 1u << 28;
constexpr uint32_t kEcxOSXSAVE = 1u << 27;

TEST(CPUFeaturesTest, DecodeReadsTheDocumentedBits)
{
    CPUIDRegisters r{};
    r.highestLeaf = 7;
    r.leaf1Edx = kEdxSSE2;
    r.leaf1Ecx = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 12) | (1u << 29) | kEcxAVX | kEcxOSXSAVE;
    r.xcr0 = 0x7;
    r.leaf7Ebx = (1u << 5) | (1u << 16);
    CPUFeatureFlags f = DecodeCPUFeatures(r);
    EXPECT_TRUE(f.sse2 && f.sse3 && f.ssse3 && f.sse41 && f.sse42 && f.fma && f.f16c);
    EXPECT_TRUE(f.avx && f.avx2 && f.avx512f && f.detected);

    // AVX needs OSXSAVE and both register states enabled; without it leaf 7
    // is not consulted.
    struct Case
    {
        uint32_t ecx;
        uint64_t xcr0;
        uint32_t highestLeaf;
        bool avx;
        bool avx2;
    };
    const Case cases[] = {
        {kEcxAVX, 0x7, 7, false, false},
        {kEcxAVX | kEcxOSXSAVE, 0x3, 7, false, false},
        {kEcxAVX | kEcxOSXSAVE, 0x5, 7, false, false},
        {kEcxAVX | kEcxOSXSAVE, 0x6, 7, true, true},
        {kEcxAVX | kEcxOSXSAVE, 0x6, 6, true, false},
    };
    for (const Case& c : cases)
    {
        CPUIDRegisters rc = r;
        rc.leaf1Ecx = c.ecx;
        rc.xcr0 = c.xcr0;
        rc.highestLeaf = c.highestLeaf;
        CPUFeatureFlags fc = DecodeCPUFeatures(rc);
        EXPECT_EQ(fc.avx, c.avx) << c.ecx << " " << c.xcr0;
        EXPECT_EQ(fc.avx2, c.avx2) << c.highestLeaf;
        EXPECT_EQ(fc.avx512f, c.avx2);
    }
}

TEST(CPUFeaturesTest, ProcessorWithoutSSE2IsRefused)
{
    CPUIDRegisters r{};
    r.highestLeaf = 1;
    CPUFeatureFlags noSSE2 = DecodeCPUFeatures(r);
    EXPECT_TRUE(noSSE2.detected);
    EXPECT_FALSE(IsProcessorSupported(noSSE2));
    // Leaf 0 reporting nothing leaves every feature clear.
    r.highestLeaf = 0;
    r.leaf1Edx = kEdxSSE2;
    EXPECT_FALSE(DecodeCPUFeatures(r).sse2);
    EXPECT_FALSE(IsProcessorSupported(CPUFeatureFlags{}));
}

TEST(CPUFeaturesTest, FlagsAreSetBeforeMainRuns)
{
    // The test program's main has not touched them: static initialisation did.
    EXPECT_TRUE(CPUFeaturesDetectedBeforeMain());
    // Every x86-64 processor has SSE2.
    EXPECT_TRUE(IsProcessorSupported(GetCPUFeatures()));
    const CPUFeatureFlags again = DecodeCPUFeatures(ReadCPUIDRegisters());
    EXPECT_EQ(again.avx, GetCPUFeatures().avx);
    EXPECT_EQ(again.sse42, GetCPUFeatures().sse42);
}

TEST(StartupGlobalsTest, FirstValuesOfEngineGlobals)
{
    const EngineVersion& version = StartupGlobals::GetEngineVersion();
    EXPECT_EQ(version.m_Major, 5);
    EXPECT_EQ(version.m_Minor, 6);
    EXPECT_EQ(version.m_Patch, 0);
    EXPECT_EQ(version.m_ReleaseType, EngineVersion::kBeta);
    EXPECT_EQ(version.m_ReleaseNumber, 4);
    EXPECT_TRUE(StartupGlobals::GetAdsGameId() == "Invalid Game Id");
    EXPECT_TRUE(StartupGlobals::GetScriptingRuntimeName() == "Mono");
    EXPECT_TRUE(StartupGlobals::GetPhysicsDebuggerHost() == "127.0.0.1");

    // Seeded like Rand::SetSeed: each further word is the previous times
    // 1812433253 plus 1.
    const Rand& rand = StartupGlobals::GetGlobalRand();
    EXPECT_EQ(rand.y, rand.x * 1812433253u + 1u);
    EXPECT_EQ(rand.w, rand.z * 1812433253u + 1u);
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    EXPECT_LE(rand.x, now);
    EXPECT_GT(rand.x, now - 3600u);

    CriticalSection& lock = StartupGlobals::GetGlobalLock(StartupGlobals::kLockShaderSystem);
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
    ThreadLocalSlot& slot = StartupGlobals::GetGlobalThreadSlot(StartupGlobals::kSlotGfxDevice);
    EXPECT_EQ(slot.GetValue(), nullptr);
    int value = 0;
    EXPECT_TRUE(slot.SetValue(&value));
    EXPECT_EQ(slot.GetValue(), &value);
    slot.SetValue(nullptr);
}
} // namespace
