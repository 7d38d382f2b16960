#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/OnlineServices/Analytics/AdvertisingIdentifierQueue.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/SystemQueries.h"

namespace
{
class FakeSystemQueries final : public SystemQueriesInterface
{
public:
    String GetOperatingSystem() override { return "Test OS"; }
    String GetProcessorType() override { return "Test CPU"; }
    int GetProcessorFrequencyMHz() override { return 3400; }
    int GetProcessorCount() override { return 12; }
    int GetSystemMemoryMB() override { return 15923; }
    float GetBatteryLevel() override { return -1.0f; }
    int GetBatteryStatus() override { return 0; }
    String GetDeviceUniqueIdentifier() override { return "test-id"; }
    String GetDeviceName() override { return "test-host"; }
    String GetDeviceModel() override { return "Test Model"; }
    int GetSystemLanguage() override { return 10; }
};

// The machine's answers come through the one interface, so a test machine
// answers as it is told.
TEST(SystemInfoBindingsTest, MachineQueriesGoThroughTheInterface)
{
    FakeSystemQueries fake;
    ScopedSeamInstall<SystemQueriesInterface> install(SystemQueriesSeam(), &fake);
    EXPECT_EQ(SystemInfo_get_processorFrequency(), 3400);
    EXPECT_EQ(SystemInfo_get_processorCount(), 12);
    EXPECT_EQ(SystemInfo_get_systemMemorySize(), 15923);
    EXPECT_EQ(SystemInfo_get_batteryLevel(), -1.0f);
    EXPECT_EQ(SystemInfo_get_batteryStatus(), 0);
    EXPECT_EQ(Application_get_systemLanguage(), 10);
    EXPECT_EQ(SystemInfo_get_operatingSystemFamily(), 2);
    EXPECT_EQ(Application_get_platform(), 2);
    EXPECT_FALSE(Application_get_isWebPlayer());
}

// Without a fake the Linux layer answers: at least one processor and some
// memory.
TEST(SystemInfoBindingsTest, TheLinuxLayerAnswersByDefault)
{
    EXPECT_GE(SystemInfo_get_processorCount(), 1);
    EXPECT_GT(SystemInfo_get_systemMemorySize(), 0);
    const float battery = SystemInfo_get_batteryLevel();
    EXPECT_TRUE(battery == -1.0f || (battery >= 0.0f && battery <= 1.0f)) << battery;
}

// The generator's words and first draws of a seed, and the weights of Range
// running from max to min.
TEST(RandomBindingsTest, SeedingAndDrawsFollowTheGenerator)
{
    const Rand saved = GetScriptRand();
    Random_InitState(0);
    RandomState state;
    Random_INTERNAL_get_state(&state);
    EXPECT_EQ(state.x, 0u);
    EXPECT_EQ(state.y, 1u);
    EXPECT_EQ(state.z, 1812433254u);
    EXPECT_EQ(state.w, 1900727103u);
    EXPECT_FLOAT_EQ(Random_get_value(), 0.58413965f);

    // A draw whose low 23 bits are all clear gives 0, all set gives 1.
    RandomState zero = {0, 0, 0, 0};
    Random_INTERNAL_set_state(&zero);
    EXPECT_EQ(Random_Range(0.0f, 1.0f), 1.0f);
    Random_InitState(42);
    EXPECT_EQ(Random_get_seed(), 42);
    EXPECT_EQ(Random_RandomRangeInt(0, 10), 3);
    GetScriptRand() = saved;
}

// A result younger than two minutes answers at once; an older one is
// dropped and a new request starts.
TEST(AdvertisingIdentifierTest, ResultsAnswerWhileFresh)
{
    ResetAdvertisingIdentifierRequests();
    static std::vector<std::string> s_Invoked;
    s_Invoked.clear();
    const AdvertisingIdentifierInvoker invoke =
        [](int32_t handle, const String& identifier, bool tracking, const String&)
    { s_Invoked.push_back(std::to_string(handle) + identifier.CStr() + (tracking ? "+" : "-")); };
    EXPECT_FALSE(RequestAdvertisingIdentifier(-1, 10.0, invoke));
    EXPECT_EQ(GetAdvertisingIdentifierState(), 1);
    SetAdvertisingIdentifierResult(String("id"), true, String(), 100.0);
    EXPECT_TRUE(RequestAdvertisingIdentifier(-1, 219.0, invoke));
    EXPECT_FALSE(RequestAdvertisingIdentifier(-1, 221.0, invoke));
    EXPECT_EQ(GetAdvertisingIdentifierState(), 1);
    EXPECT_EQ(GetWaitingAdvertisingIdentifierCallbackCount(), 0);
    EXPECT_TRUE(s_Invoked.empty());

    // A callback waits for the answer; the next fresh request answers it and
    // the new one together.
    EXPECT_FALSE(RequestAdvertisingIdentifier(8, 300.0, invoke));
    EXPECT_EQ(GetWaitingAdvertisingIdentifierCallbackCount(), 1);
    SetAdvertisingIdentifierResult(String("ad"), false, String(), 310.0);
    EXPECT_TRUE(RequestAdvertisingIdentifier(9, 311.0, invoke));
    EXPECT_EQ(s_Invoked, (std::vector<std::string>{"8ad-", "9ad-"}));
    EXPECT_EQ(GetWaitingAdvertisingIdentifierCallbackCount(), 0);
    ResetAdvertisingIdentifierRequests();
}

// Quaternion, power-of-two and gamma helpers that compute their result
// themselves.
TEST(MathBindingsTest, ComputedResults)
{
    const Quaternionf q(0.0f, 0.0f, 0.0f, 2.0f);
    Quaternionf inverse;
    Quaternion_INTERNAL_CALL_Inverse(&q, &inverse);
    EXPECT_EQ(inverse.w, 2.0f);
    EXPECT_EQ(Mathf_ClosestPowerOfTwo(3), 4);
    EXPECT_EQ(Mathf_ClosestPowerOfTwo(5), 4);
    EXPECT_EQ(Mathf_ClosestPowerOfTwo(6), 8);
    EXPECT_EQ(Mathf_ClosestPowerOfTwo(0), 0);
    EXPECT_EQ(Mathf_NextPowerOfTwo(0x40000001), static_cast<int32_t>(0x80000000u));
    EXPECT_FLOAT_EQ(Mathf_GammaToLinearSpace(0.5f), 0.21404114f);
    EXPECT_EQ(Mathf_PerlinNoise(1.5f, 2.5f), Mathf_PerlinNoise(-1.5f, -2.5f));
    EXPECT_NE(Mathf_PerlinNoise(1.5f, 2.5f), Mathf_PerlinNoise(2.5f, 1.5f));
}
} // namespace

namespace
{
// Mode 0 is an access violation through the process's crash handling, 2 an
// abort, 1 a fatal error entry; other modes do nothing.
TEST(ForceCrashBindingTest, ModesCrashAbortLogOrDoNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A sanitizer's fault handler would turn the fault into its report and an
    // abort: the child keeps the signal's default action.
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, SIG_DFL);
            Application_ForceCrash(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(Application_ForceCrash(2), testing::KilledBySignal(SIGABRT), "");
    LogCapture log;
    Application_ForceCrash(1);
    Application_ForceCrash(3);
    Application_ForceCrash(-1);
    EXPECT_EQ(log.Count("Intentionally caused fatal error"), 1u);
    EXPECT_EQ(log.Messages().size(), 1u);
}
} // namespace
