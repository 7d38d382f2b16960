#include <gtest/gtest.h>

#include "Runtime/Foundation/Jobs/IdleSpin.h"

// The idle spin of workers and waiting threads over a clock the test moves:
// pauses while it has looked a short while, yields between looks once an
// idle worker has looked longer, gives up after the spin time.

namespace
{
std::chrono::steady_clock::time_point s_Now;
int s_Pauses = 0;
int s_Yields = 0;

IdleSpinHooks FakeHooks()
{
    s_Now = std::chrono::steady_clock::time_point();
    s_Pauses = s_Yields = 0;
    IdleSpinHooks hooks;
    hooks.now = [] { return s_Now; };
    hooks.pause = [] { ++s_Pauses; };
    hooks.yield = [] { ++s_Yields; };
    return hooks;
}

// Spins until it yields, at most rounds rounds; whether it did.
bool SpinUntilYield(IdleSpin& spin, int rounds)
{
    const int yields = s_Yields;
    for (int i = 0; i < rounds; ++i)
        if (!spin.Spin() || s_Yields != yields)
            return s_Yields != yields;
    return false;
}

TEST(IdleSpinTest, AWorkerYieldsBetweenLooksOnceItHasLookedAWhileThenGivesUp)
{
    IdleSpin spin(kMostPausesPerWorkerRound, true, FakeHooks());
    // Well past the first clock readings, all within the yield time: pauses only.
    s_Now += kIdleYieldAfter / 2;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(spin.Spin());
    EXPECT_EQ(s_Yields, 0);
    EXPECT_GT(s_Pauses, kIdleSpinPauses);

    s_Now += kIdleYieldAfter;
    ASSERT_TRUE(SpinUntilYield(spin, 4));
    const int pauses = s_Pauses;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(spin.Spin());
    EXPECT_EQ(s_Pauses, pauses) << "a yielding round also paused";
    EXPECT_EQ(s_Yields, 11);

    s_Now += kIdleSpinTime;
    EXPECT_FALSE(spin.Spin());
    EXPECT_FALSE(spin.Spin()) << "a spin that gave up looks again";

    // Work found: the next look starts over, pausing.
    spin.Reset();
    const int yields = s_Yields;
    EXPECT_TRUE(spin.Spin());
    EXPECT_EQ(s_Yields, yields);
    EXPECT_EQ(s_Pauses, pauses + kPausesPerSpinRound);
}

TEST(IdleSpinTest, AWaitingThreadNeverYieldsAndGivesUpAfterTheSpinTime)
{
    IdleSpin spin(kPausesPerSpinRound, false, FakeHooks());
    s_Now += kIdleYieldAfter * 2;
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(spin.Spin());
    EXPECT_EQ(s_Yields, 0);
    s_Now += kIdleSpinTime;
    bool gaveUp = false;
    for (int i = 0; i < 400 && !gaveUp; ++i)
        gaveUp = !spin.Spin();
    EXPECT_TRUE(gaveUp);
    EXPECT_EQ(s_Yields, 0);
}
} // namespace
