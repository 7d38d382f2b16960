#include <gtest/gtest.h>

#include <ctime>

#include "Runtime/Foundation/StaticInit/StartupGlobals.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

namespace
{
// Read by an ordinary static initialiser of the test program. Its unit is
// linked ahead of the engine's units, so it runs before their ordinary
// initialisers: only the engine's earliest initialiser is ahead of it.
struct SeenAtStaticInit
{
    ProcessorFeatureSet features = ProcessorFeatures;
    ThreadId mainThread = MainThreadID.load();
    ThreadId loadingThread = GetCurrentThreadID();
};
const SeenAtStaticInit s_SeenAtStaticInit;

TEST(StartupGlobalsTest, ProcessorFeaturesAndMainThreadAreSetBeforeMain)
{
    EXPECT_TRUE(s_SeenAtStaticInit.features.detected);
    // The x86-64 baseline has SSE2.
    EXPECT_TRUE(s_SeenAtStaticInit.features.sse2);
    EXPECT_EQ(s_SeenAtStaticInit.mainThread, s_SeenAtStaticInit.loadingThread);
    EXPECT_EQ(s_SeenAtStaticInit.features.avx, ProcessorFeatures.avx);
}

TEST(StartupGlobalsTest, ScreenshotThreadIsConfiguredAndNotStarted)
{
    Thread& thread = StartupGlobals::GetScreenshotThread();
    EXPECT_EQ(thread.GetPriority(), Thread::kNormalPriority);
    EXPECT_EQ(thread.GetTempAllocatorSize(), 65536u);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetThreadId(), 0);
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
