/*
 * Checks the engine's clocks with time moved by hand, so the expected values can be worked out
 * exactly. Frame moves the manual clock and calls Update; FixedTimeStep is then called until it
 * returns false, which also makes the frame clock the active one again. After a reset the first
 * frame stands still, the second takes a step of 0.02 and later ones measure real time, so many
 * tests begin with two empty frames. Other tests cover the setters and stored settings, the frame
 * limiter with clocks that misbehave, and the byte layout of the sync state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Shell/Tests/SettingsTestSupport.h"

namespace
{
class TimeManagerTest : public ::testing::Test
{
protected:
    TimeManagerTest()
    {
        // The clock goes in before the reset, because the reset takes its zero time from it.
        m_Time->SetClock(m_Clock.Get());
        m_Time->ResetTime(true);
    }

    // Real time passes, then a frame.
    void Frame(double realSeconds)
    {
        m_Clock.now += realSeconds;
        m_Time->Update();
    }

    // Runs the steps owed and counts them. The call that returns false belongs to the loop: it
    // ends the fixed part and restores the frame clock.
    int RunFixedSteps()
    {
        int steps = 0;
        while (m_Time->FixedTimeStep())
            ++steps;
        return steps;
    }

    // Declared before the manager, which is given the clock's functions, so it is destroyed after
    // it.
    ManualClock m_Clock;
    ManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
};

TEST_F(TimeManagerTest, AfterAResetTheFirstFrameStandsTheSecondTakesTheStartupStepTheThirdTheMeasuredTime)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        m_Time->SetTimeScale(scale);
        // Gives each scale its own start, with frame counts from 1 again.
        m_Time->ResetTime(true);
        Frame(0.5);
        // Half a second has passed, but the first frame measures nothing and is still counted.
        EXPECT_EQ(m_Time->GetCurTime(), 0.0);
        EXPECT_EQ(m_Time->GetFrameCount(), 1);
        EXPECT_EQ(m_Time->GetRenderedFrameCount(), 1);
        Frame(0.5);
        // The step is 0.02 times the scale, however long the frame really took; here that was 0.5
        // s.
        EXPECT_DOUBLE_EQ(m_Time->GetCurTime(), 0.02 * scale);
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f * scale);
        // The first smoothed value is the first step.
        EXPECT_FLOAT_EQ(m_Time->GetSmoothDeltaTime(), 0.02f * scale);
        Frame(0.1);
        // At scale 2 this is 0.04 + 0.2 = 0.24.
        EXPECT_NEAR(m_Time->GetCurTime(), 0.02 * scale + 0.1 * scale, 1e-6);
        EXPECT_NEAR(m_Time->GetDeltaTime(), 0.1f * scale, 1e-6);
        EXPECT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 1.0f / m_Time->GetDeltaTime());
        // Unscaled time ignores both the scale and the two special frames: 0.5 + 0.5 + 0.1 = 1.1.
        EXPECT_NEAR(m_Time->GetUnscaledTime(), 1.1, 1e-9);
        EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 0.1, 1e-9);
        EXPECT_EQ(m_Time->GetFrameCount(), 3);
    }
}

TEST_F(TimeManagerTest, CaptureFrameRateAdvancesByItsStepTimesTheScaleWhateverTheRealTime)
{
    m_Time->SetTimeScale(2.0f);
    m_Time->SetCaptureFramerate(25);
    // The step is 1 / 25 * 2 = 0.08, so frames of no time and of 3 seconds have to look alike.
    const double realTimes[] = {0.5, 0.0, 3.0, 0.001};
    for (int i = 0; i < 4; ++i)
    {
        Frame(realTimes[i]);
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.08f);
        EXPECT_NEAR(m_Time->GetCurTime(), 0.08 * (i + 1), 1e-12);
    }
    // The skipped first frame of the reset was never consumed.
    m_Time->SetCaptureFramerate(0);
    const double before = m_Time->GetCurTime();
    Frame(1.0);
    EXPECT_EQ(m_Time->GetCurTime(), before);
    // The standing frame counts as a frame: 4 + 1 = 5.
    EXPECT_EQ(m_Time->GetFrameCount(), 5);
}

TEST_F(TimeManagerTest, ALongFrameAdvancesByTheMaximumStepAndRunsTheFixedStepsUpToIt)
{
    // Two empty frames use up the standing frame and the start-up step, which leaves the frame
    // time at 0.02.
    Frame(0.0);
    Frame(0.0);
    // The first fixed step after a reset runs at time 0 without advancing.
    ASSERT_TRUE(m_Time->FixedTimeStep());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    // The first call runs the step at 0.02, which the frame time has just reached, and the second
    // finds nothing more owed. The fixed clock is left at 0.02.
    EXPECT_FALSE(m_Time->FixedTimeStep() && m_Time->FixedTimeStep());

    // Far longer than the maximum step, so the frame is cut to a third of a second.
    Frame(2.0);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 1.0f / 3.0f);
    EXPECT_NEAR(m_Time->GetCurTime(), 0.02 + 0.33333334, 1e-7);
    // From fixed time 0.02 to the frame time 0.3533: 16 steps of 0.02.
    EXPECT_EQ(RunFixedSteps(), 16);
    // The 16 steps end at 0.34. The remaining 0.0133 is less than one step and is carried to the
    // next frame.
    EXPECT_LT(m_Time->GetFrameTime() - m_Time->GetFixedTime(), m_Time->GetFixedDeltaTime());

    // The lost real time never reappears: the next frame measures from here.
    Frame(0.01);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.01f, 1e-6);
    EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 0.01, 1e-9);
}

TEST_F(TimeManagerTest, InsideTheFixedStepsTheActiveClockIsTheFixedClock)
{
    Frame(0.0);
    Frame(0.0);
    Frame(0.1);
    int steps = 0;
    while (m_Time->FixedTimeStep())
    {
        ++steps;
        EXPECT_TRUE(m_Time->IsInFixedTimeStep());
        // Game code asks the same getters in both places; inside a step they answer with the fixed
        // step and the fixed time.
        EXPECT_EQ(m_Time->GetDeltaTime(), m_Time->GetFixedDeltaTime());
        EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFixedTime());
    }
    EXPECT_EQ(steps, 7); // 0, then 0.02 .. 0.12
    EXPECT_FALSE(m_Time->IsInFixedTimeStep());
    EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFrameTime());
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.1f, 1e-6);
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsGameTimeButNotRealTime)
{
    Frame(0.0);
    Frame(0.0);
    // Runs the steps owed from the first frames, so that the zero counted below belongs to the
    // stopped clock alone.
    RunFixedSteps();
    m_Time->SetTimeScale(0.0f);
    const double before = m_Time->GetCurTime();
    for (int i = 0; i < 3; ++i)
    {
        Frame(0.25);
        EXPECT_EQ(m_Time->GetCurTime(), before);
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
        // A step of 0 has no inverse, so 1 is reported instead of infinity.
        EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0f);
        EXPECT_EQ(RunFixedSteps(), 0);
        EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 0.25, 1e-9);
    }
    EXPECT_NEAR(m_Time->GetUnscaledTime(), 0.75, 1e-9);
}

TEST_F(TimeManagerTest, OutOfRangeTimeScalesAreRefusedWithAnError)
{
    // Both ends of the range are accepted, and the refused values lie just outside it.
    const struct
    {
        float scale;
        bool accepted;
    } cases[] = {{100.0f, true}, {100.0001f, false}, {-0.1f, false}, {0.0f, true}, {0.5f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // A known starting value: a refused scale has to leave 1 behind. It is set before the
        // capture begins.
        m_Time->SetTimeScale(1.0f);
        LogCapture log;
        m_Time->SetTimeScale(c.scale);
        EXPECT_EQ(m_Time->GetTimeScale(), c.accepted ? c.scale : 1.0f);
        EXPECT_EQ(log.Count("Time.timeScale is out of range. Needs to be between 0 and 100."), c.accepted ? 0u : 1u);
    }
}

TEST_F(TimeManagerTest, StepSettersClampAndKeepTheMaximumStepsAboveTheFixedStep)
{
    m_Time->SetFixedDeltaTime(0.0f);
    // The fixed step is held between 0.0001 and 10.
    EXPECT_FLOAT_EQ(m_Time->GetFixedDeltaTime(), 0.0001f);
    m_Time->SetFixedDeltaTime(20.0f);
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 10.0f);
    // Raising the fixed step pulls the maximum up from its default of a third of a second, since a
    // frame must have room for one fixed step.
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 10.0f);
    // The inverse and the smoothed step follow the new value at once, without waiting for an
    // update.
    EXPECT_EQ(m_Time->GetFixedClock().invDeltaTime, 0.1f);
    EXPECT_EQ(m_Time->GetFixedClock().smoothDeltaTime, 10.0f);
    m_Time->SetMaximumDeltaTime(1.0f);
    m_Time->SetMaximumParticleDeltaTime(2.0f);
    // Both requests are below the fixed step of 10 and are raised to it.
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 10.0f);
    EXPECT_EQ(m_Time->GetMaximumParticleDeltaTime(), 10.0f);
    // The fixed step comes down first; while it is 10, a maximum of 0.5 would be held at 10 again.
    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(0.5f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.5f);
}

// A step that is not a finite number is refused with an error: the old value
// stays (NaN once became the smallest fixed step, silently).
TEST_F(TimeManagerTest, StepSettersRefuseStepsThatAreNotFiniteNumbers)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    m_Time->SetFixedDeltaTime(0.02f);
    m_Time->SetMaximumDeltaTime(0.5f);
    m_Time->SetMaximumParticleDeltaTime(0.05f);
    // NaN needs a test of its own: each ordered comparison with it is false, so a plain range
    // check may let it through.
    for (const float step : {std::nanf(""), kInfinity, -kInfinity})
    {
        SCOPED_TRACE(step);
        LogCapture log;
        m_Time->SetFixedDeltaTime(step);
        m_Time->SetMaximumDeltaTime(step);
        m_Time->SetMaximumParticleDeltaTime(step);
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
        // The inverse still matches the old step, 1 / 0.02 = 50, so nothing was changed before the
        // refusal.
        EXPECT_EQ(m_Time->GetFixedClock().invDeltaTime, 50.0f);
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.5f);
        EXPECT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.05f);
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{
                      "Time.fixedDeltaTime must be a finite number; the value is unchanged",
                      "Time.maximumDeltaTime must be a finite number; the value is unchanged",
                      "Time.maximumParticleDeltaTime must be a finite number; the value is unchanged"}));
    }
}

// The maximum step stays between the fixed step and 10, set by a script or
// stored: a larger one (infinity among them) would let one frame of a tiny
// fixed step ask for millions of fixed steps.
TEST_F(TimeManagerTest, TheMaximumStepIsHeldBetweenTheFixedStepAndTenWhenSetAndWhenStored)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The last value is what a stored maximum must become. A finite value set by a script ends up
    // the same: 10.5 becomes 10, and 0.00005 is raised to the fixed step of 0.0001.
    const struct
    {
        float fixed, maximum, held;
    } cases[] = {{0.02f, 0.5f, 0.5f},         {0.02f, 10.0f, 10.0f},   {0.02f, 10.5f, 10.0f},
                 {0.0001f, kInfinity, 10.0f}, {0.02f, 3.4e38f, 10.0f}, {0.02f, -kInfinity, 0.02f},
                 {0.0001f, 0.00005f, 0.0001f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fixed << " " << c.maximum);
        m_Time->SetFixedDeltaTime(c.fixed);
        // An infinity from a script leaves this value in place, while a stored one has no earlier
        // value to fall back on and is held to a bound.
        const float before = m_Time->GetMaximumDeltaTime();
        m_Time->SetMaximumDeltaTime(c.maximum); // a script's infinity is refused
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), std::isfinite(c.maximum) ? c.held : before);

        TypeTreeBuilder tree("TimeManager");
        tree.Field("Fixed Timestep", "float", 4).Field("Maximum Allowed Timestep", "float", 4);
        ByteWriter data;
        data.WriteFloat(c.fixed);
        data.WriteFloat(c.maximum);
        TimeManager& read = *Object::Produce<TimeManager>();
        ReadWithTypeTree(read, tree, data);
        // The stored values are brought into range by the time this call returns, so the check has
        // to follow it.
        read.CheckConsistency();
        EXPECT_EQ(read.GetMaximumDeltaTime(), c.held);
        // The object was produced by hand and belongs to no slot, so the test destroys it itself.
        DestroyObjectInstance(&read);
    }
}

// Ending the fixed steps early (the player loop's bound or a quit request)
// leaves the loop as its last step would, and drops the steps still owed:
// the next frame owes only its own.
TEST_F(TimeManagerTest, EndingTheFixedStepsEarlyDropsTheStepsOwedAndRestoresTheFrameClock)
{
    // Extreme settings on purpose: 1000 seconds of game time in steps of 0.0001 would be about ten
    // million steps for one frame.
    m_Time->SetFixedDeltaTime(0.0001f);
    m_Time->SetMaximumDeltaTime(10.0f);
    m_Time->SetTimeScale(100.0f);
    Frame(0.0);
    Frame(0.0);
    // The 30 real seconds are cut to the maximum of 10 before the scale of 100 is applied.
    Frame(30.0);
    // 100 x 10 s of game time after the start-up step.
    EXPECT_NEAR(m_Time->GetFrameTime(), 2.0 + 1000.0, 1e-6);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_Time->FixedTimeStep());
    m_Time->EndFixedTimeSteps();
    EXPECT_FALSE(m_Time->IsInFixedTimeStep());
    EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFrameTime());
    // The fixed clock has moved up to less than one step behind the frame time, and not past it.
    // That is where a full run would have left it.
    EXPECT_LT(m_Time->GetFrameTime() - m_Time->GetFixedTime(), m_Time->GetFixedDeltaTime());
    EXPECT_GE(m_Time->GetFrameTime() - m_Time->GetFixedTime(), 0.0);
    EXPECT_FALSE(m_Time->FixedTimeStep());

    // 0.001 s of real time at scale 100: about a thousand steps of 0.0001.
    Frame(0.001);
    const int steps = RunFixedSteps();
    // One step either way is allowed for rounding in the sums of 0.0001.
    EXPECT_GE(steps, 999);
    EXPECT_LE(steps, 1001);
}

TEST_F(TimeManagerTest, SettingsHaveTheirDefaultsRoundTripAndAreMadeConsistent)
{
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetMaximumParticleDeltaTime(), 0.03f);

    // Stored by name, in any order the stored layout gives.
    TypeTreeBuilder tree("TimeManager");
    // The order differs from the one the values are checked in, so a reader that went by position
    // instead of name would fail.
    tree.Field("m_TimeScale", "float", 4)
        .Field("Maximum Particle Timestep", "float", 4)
        .Field("Fixed Timestep", "float", 4)
        .Field("Maximum Allowed Timestep", "float", 4);
    ByteWriter data;
    // In the order of the fields: scale 0.5, particle step 0.01, fixed step 20 and maximum 0.1.
    // The fixed step is held at 10, and both maximums are then raised to 10 with it.
    for (float value : {0.5f, 0.01f, 20.0f, 0.1f})
        data.WriteFloat(value);
    TimeManager& read = *Object::Produce<TimeManager>();
    ReadWithTypeTree(read, tree, data);
    read.CheckConsistency();
    read.OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_EQ(read.GetTimeScale(), 0.5f);
    EXPECT_EQ(read.GetFixedDeltaTime(), 10.0f);
    EXPECT_EQ(read.GetMaximumDeltaTime(), 10.0f);
    EXPECT_EQ(read.GetMaximumParticleDeltaTime(), 10.0f);
    // The inverse is not among the stored fields, so it has to be worked out from the corrected
    // step: 1 / 10.
    EXPECT_EQ(read.GetFixedClock().invDeltaTime, 0.1f);

    TimeManager& copy = *Object::Produce<TimeManager>();
    EXPECT_TRUE(BinaryRoundTrip(read, copy));
    EXPECT_EQ(copy.GetTimeScale(), 0.5f);
    EXPECT_EQ(copy.GetFixedDeltaTime(), 10.0f);
    DestroyObjectInstance(&read);
    DestroyObjectInstance(&copy);
}

TEST_F(TimeManagerTest, AStoredTimeScaleOutsideItsRangeIsHeldWhenReadWithOneMessage)
{
    // A null message marks a value that is kept silently. NaN has no nearest bound and becomes 1;
    // the others go to the bound they passed.
    const struct
    {
        float stored;
        float held;
        const char* message;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 1.0f,
         "The stored time scale (nan) is out of range (0 to 100); using 1."},
        {std::numeric_limits<float>::infinity(), 100.0f,
         "The stored time scale (inf) is out of range (0 to 100); using 100."},
        {3.4e38f, 100.0f, "The stored time scale (3.4e+38) is out of range (0 to 100); using 100."},
        {-2.0f, 0.0f, "The stored time scale (-2) is out of range (0 to 100); using 0."},
        {100.0f, 100.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        TypeTreeBuilder tree("TimeManager");
        tree.Field("m_TimeScale", "float", 4);
        ByteWriter data;
        data.WriteFloat(c.stored);
        TimeManager& read = *Object::Produce<TimeManager>();
        ReadWithTypeTree(read, tree, data);
        // Starts after the read, so just the messages of the consistency check are counted.
        LogCapture log;
        read.CheckConsistency();
        EXPECT_EQ(read.GetTimeScale(), c.held);
        EXPECT_EQ(log.Messages().size(), c.message ? 1u : 0u);
        if (c.message)
        {
            EXPECT_EQ(log.Count(c.message), 1u);
        }
        DestroyObjectInstance(&read);
    }
}

TEST_F(TimeManagerTest, AfterASceneLoadTheTimeSinceLevelLoadStartsAgainAtZero)
{
    Frame(0.0);
    Frame(0.0);
    Frame(1.0);
    // The scene load's hook is the time manager's level-loaded step.
    ASSERT_NE(SceneLoadInputTimeSeam().Installed(), nullptr);
    // Called as the scene load would call it. From here the frames behave as after a reset.
    SceneLoadInputTimeSeam()->DidFinishLoadingLevel();
    const double loadedAt = m_Time->GetCurTime();
    Frame(5.0);
    EXPECT_EQ(m_Time->GetCurTime(), loadedAt);
    // The first frame after the load stands still, although 5 seconds passed.
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    Frame(5.0);
    // The second takes the start-up step of 0.02, so the time spent loading does not reach the
    // game. The third adds its measured 0.25, which makes 0.27.
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.02, 1e-9);
    Frame(0.25);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.27, 1e-6);
}

TEST_F(TimeManagerTest, PausingOrResumingMakesTheNextFrameTakeTheStartupStep)
{
    Frame(0.0);
    Frame(0.0);
    m_Time->SetTimeScale(0.5f);
    for (bool paused : {true, false})
    {
        const double before = m_Time->GetCurTime();
        m_Time->SetPause(paused);
        Frame(30.0);
        // The start-up step at half scale is 0.02 * 0.5 = 0.01. A measured frame of 30 s would
        // have given about 0.167, the maximum step at that scale.
        EXPECT_NEAR(m_Time->GetCurTime() - before, 0.01, 1e-9);
    }
}

TEST_F(TimeManagerTest, RealtimeSinceStartupCountsFromTheReset)
{
    m_Clock.now += 3.5;
    // No Update has run, so this is read from the clock directly and not from the last frame.
    EXPECT_DOUBLE_EQ(m_Time->GetRealtimeSinceStartup(), 3.5);
    m_Time->ResetTime(true);
    EXPECT_EQ(m_Time->GetRealtimeSinceStartup(), 0.0);
    EXPECT_EQ(m_Time->GetZeroTime(), m_Clock.now);
}

TEST_F(TimeManagerTest, TheLimiterKeepsTheTargetCadenceWhenSingleFramesOversleep)
{
    // Each read moves the clock by 10 microseconds, so a loop that waits by reading does come to
    // an end. Each sleep lasts 2 milliseconds longer than asked.
    m_Clock.stepPerRead = 0.00001;
    m_Clock.oversleep = 0.002;
    m_Time->LimitFrameRate(60.0f, false);
    // The limiter aims 0.1 milliseconds below the nominal period: about 0.01657 s at 60 frames a
    // second.
    const double period = 1.0 / 60.0 - 0.0001;
    const double start = m_Clock.now;
    const int frames = 120;
    for (int i = 0; i < frames; ++i)
    {
        m_Clock.now += 0.004; // the frame's own work
        m_Time->LimitFrameRate(60.0f, true);
    }
    // The average has to hit the period. If each oversleep were simply added, the mean would be
    // near 0.0186 s and far outside the tolerance.
    EXPECT_NEAR((m_Clock.now - start) / frames, period, 0.0001);
    EXPECT_FALSE(m_Clock.sleeps.empty());

    // A target of 0 or below never waits.
    m_Clock.sleeps.clear();
    m_Time->LimitFrameRate(-1.0f, false);
    m_Time->LimitFrameRate(0.0f, false);
    EXPECT_TRUE(m_Clock.sleeps.empty());
}

TEST_F(TimeManagerTest, AClockThatStopsCannotHoldTheLimiter)
{
    m_Time->LimitFrameRate(30.0f, false);
    // From here the clock stands still, in sleeps too.
    struct Stopped
    {
        double now;
        int reads = 0;
    } stopped{m_Clock.now + 0.001};
    // A clock is two functions, one to read and one to sleep, with a context pointer handed to
    // both. This one counts its reads and never moves.
    m_Time->SetClock({[](void* self)
                      {
                          ++static_cast<Stopped*>(self)->reads;
                          return static_cast<Stopped*>(self)->now;
                      },
                      [](double, void*) {}, &stopped});
    m_Time->LimitFrameRate(30.0f, false);
    // One millisecond into the period the limiter wants to wait, but time never arrives. It has to
    // give up after a bounded number of reads, or this call would not return.
    EXPECT_GE(stopped.reads, 1000);
    EXPECT_LT(stopped.reads, 3000);
}

// A clock stepped back (between frames, or during the wait) holds the
// limiter for one period at most: one sleep of the period, then a few reads.
TEST_F(TimeManagerTest, AClockSteppedBackHoldsTheLimiterOnePeriodAtMost)
{
    const double period = 1.0 / 30.0 - 0.0001;
    m_Clock.stepPerRead = 0.00001;
    m_Time->LimitFrameRate(30.0f, false);
    // Seen from the last frame, the next one is now more than 4 seconds away; a limiter that
    // waited for that moment would freeze for as long.
    m_Clock.now -= 4.0;
    m_Clock.sleeps.clear();
    const double before = m_Clock.now;
    m_Time->LimitFrameRate(30.0f, false);
    ASSERT_EQ(m_Clock.sleeps.size(), 1u);
    // The wait is one whole period, about 0.0332 s, and not the 4 seconds the clock lost.
    EXPECT_NEAR(m_Clock.sleeps[0], period, 1e-9);
    EXPECT_LT(m_Clock.now - before, period + 0.01);

    // Back by 4 seconds within the sleep.
    struct SteppingSleep
    {
        ManualClock* clock;
        int reads = 0;
    } stepping{&m_Clock};
    // Reads go forward as before, but each sleep ends 4 seconds earlier than it should.
    m_Time->SetClock({[](void* self)
                      {
                          SteppingSleep& s = *static_cast<SteppingSleep*>(self);
                          ++s.reads;
                          return s.clock->now += 0.00001;
                      },
                      [](double seconds, void* self)
                      { static_cast<SteppingSleep*>(self)->clock->now += seconds - 4.0; },
                      &stepping});
    m_Clock.now += 0.001;
    m_Time->LimitFrameRate(30.0f, false);
    // Reading until the clock caught up would take some 400,000 reads at 10 microseconds each, so
    // a handful shows that the wait was dropped.
    EXPECT_LT(stepping.reads, 10);
}

TEST_F(TimeManagerTest, TheSyncStateCarriesEveryFieldInItsFixedLayout)
{
    m_Time->SetTimeScale(0.75f);
    Frame(0.0);
    Frame(0.0);
    Frame(0.3);
    // The state is written inside a fixed step, so the flag is set and the active clock differs
    // from the frame clock.
    m_Time->FixedTimeStep();
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        m_Time->WriteSyncState(writer);
    }
    ASSERT_EQ(bytes.Size(), TimeManager::kSyncStateSize);
    // The literal stands beside the constant so that changing the constant alone cannot hide a
    // change of the layout.
    ASSERT_EQ(bytes.Size(), 177u);
    // Copies from the block because the offsets, such as 3 and 61, are not aligned for their
    // types. The argument gives the type and serves as the buffer.
    auto at = [&](size_t offset, auto value)
    {
        std::memcpy(&value, bytes.Data() + offset, sizeof(value));
        return value;
    };
    EXPECT_EQ(at(3, int32_t()), 3);                       // frameCount
    EXPECT_EQ(at(15, int32_t()), 0);                      // captureFramerate
    EXPECT_EQ(at(60, bool()), true);                      // inFixedTimeStep
    EXPECT_EQ(at(61, float()), 0.75f);                    // timeScale
    // The three clocks follow each other 32 bytes apart, at 81, 113 and 145. The last field starts
    // at 173 and ends the block at 177.
    EXPECT_EQ(at(81, double()), m_Time->GetFrameTime());  // frame clock
    EXPECT_EQ(at(113, double()), m_Time->GetFixedTime()); // fixed clock
    EXPECT_EQ(at(145, double()), m_Time->GetFixedTime()); // active clock
    EXPECT_EQ(at(173, float()), m_Time->GetFixedClock().invDeltaTime);

    ManagerInSlot<TimeManager> other{kTimeManagerSlot};
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
    other->ReadSyncState(reader);
    // The reader has used the whole block, so reading and writing agree on the size.
    EXPECT_EQ(reader.GetPosition(), bytes.Size());
    EXPECT_EQ(other->GetFrameCount(), 3);
    EXPECT_EQ(other->GetCurTime(), m_Time->GetCurTime());
    EXPECT_EQ(other->GetDeltaTime(), m_Time->GetDeltaTime());
    EXPECT_EQ(other->GetSmoothDeltaTime(), m_Time->GetSmoothDeltaTime());
    EXPECT_EQ(other->GetUnscaledTime(), m_Time->GetUnscaledTime());
    EXPECT_TRUE(other->IsInFixedTimeStep());

    // A block with a fixed step of 0 keeps the step in its range.
    const float zero = 0.0f;
    // The step lies 16 bytes into the fixed clock, after two doubles.
    std::memcpy(bytes.Data() + 113 + 16, &zero, sizeof(zero));
    BinaryReadTransfer zeroStep(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
    other->ReadSyncState(zeroStep);
    EXPECT_FLOAT_EQ(other->GetFixedDeltaTime(), 0.0001f);

    // A short block reads what it has and leaves the rest zero.
    BinaryReadTransfer shortReader(bytes.Data(), 20, 0, kMemTempAlloc);
    // Holds any messages the short read logs. The first 20 bytes contain the frame count at 3 but
    // not the time scale at 61.
    LogCapture quiet;
    other->ReadSyncState(shortReader);
    EXPECT_EQ(other->GetFrameCount(), 3);
    EXPECT_EQ(other->GetTimeScale(), 0.0f);

    // Counters at the largest value step round instead of overflowing.
    const int32_t largest = INT32_MAX;
    std::memcpy(bytes.Data() + 3, &largest, sizeof(largest));
    std::memcpy(bytes.Data() + 7, &largest, sizeof(largest));
    BinaryReadTransfer atLargest(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
    other->ReadSyncState(atLargest);
    // Adds one to both counters, which wrap from the largest value to the smallest. Plain signed
    // overflow is undefined in C++, so the step must not rely on it.
    other->Update();
    EXPECT_EQ(other->GetFrameCount(), INT32_MIN);
    EXPECT_EQ(other->GetRenderedFrameCount(), INT32_MIN);
}
} // namespace
