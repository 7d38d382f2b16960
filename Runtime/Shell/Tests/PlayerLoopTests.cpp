#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Persistence/Shared/QuitRequest.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Shell/Tests/ScopedVSyncCount.h"

namespace
{
std::vector<int> s_Calls;
int s_FixedStepsLeft = 0;
int s_FixedStepQuestions = 0;
int s_FixedStepsEnded = 0;
int s_FixedStepsRun = 0;
std::vector<float> s_Limits;

template <int Phase> void Record()
{
    s_Calls.push_back(Phase);
}

// A time manager that grants the fixed steps the test sets and records the
// frame-rate limits it is given.
class RecordingTime final : public PlayerTimeInterface
{
public:
    bool FixedTimeStep() override
    {
        ++s_FixedStepQuestions;
        return s_FixedStepsLeft-- > 0;
    }
    void EndFixedTimeSteps() override
    {
        ++s_FixedStepsEnded;
        s_FixedStepsLeft = 0;
    }
    void LimitFrameRate(float rate, bool) override { s_Limits.push_back(rate); }

public:
    // The rest answers as while nothing is installed.
    void UpdateTime() override {}
    void SetTimePaused(bool paused) override { (void)paused; }
    void ResetTimeForLevelLoad() override {}
};

// The device's own vertical-sync interval.
class VSyncGraphics final : public PlayerGraphicsInterface
{
public:
    int GetDeviceVSyncInterval() override { return interval; }
    int interval = 0;

public:
    // The rest answers as while nothing is installed.
    void ApplyGraphicsCommandLine() override {}
    void StartGraphicsWarmUp() override {}
    bool InitializeGraphicsDevice() override { return true; }
    void DestroyGraphicsDevice() override {}
};

// An empty phase table with a recording time manager; the table is put back
// afterwards.
class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_Limits.clear();
        s_FixedStepsLeft = 0;
        s_FixedStepQuestions = 0;
        s_FixedStepsEnded = 0;
        s_FixedStepsRun = 0;
    }
    void TearDown() override { SetTargetFrameRate(-1); }

    ScopedPlayerLoopTable m_Table;
    RecordingTime m_Time;
    ScopedVSyncCount m_VSync;
    VSyncGraphics m_Graphics;
    ScopedSeamInstall<PlayerTimeInterface> m_TimeInstall{PlayerTimeSeam(), &m_Time};
    ScopedSeamInstall<PlayerGraphicsInterface> m_GraphicsInstall{PlayerGraphicsSeam(), &m_Graphics};
};

TEST_F(PlayerLoopTest, EmptyTableStillAsksForFixedStepsOnce)
{
    PlayerLoop();
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(s_FixedStepQuestions, 1);
}

TEST_F(PlayerLoopTest, FixedPhasesRunOncePerGrantedStep)
{
    // The last variable phase before the fixed run, its first and last, and
    // the first after it.
    SetPlayerLoopPhase(PlayerLoopPhase::kInputEventsDynamicUpdate, &Record<31>);
    SetPlayerLoopPhase(PlayerLoopPhase::kFixedStepStart, &Record<32>);
    SetPlayerLoopPhase(PlayerLoopPhase::kInputEventsFixedEnd, &Record<44>);
    SetPlayerLoopPhase(PlayerLoopPhase::kPhysicsAfterFixedSteps, &Record<45>);
    for (int steps : {0, 1, 3})
    {
        s_Calls.clear();
        s_FixedStepsLeft = steps;
        s_FixedStepQuestions = 0;
        PlayerLoop();
        std::vector<int> expected = {31};
        for (int i = 0; i < steps; ++i)
            expected.insert(expected.end(), {32, 44});
        expected.push_back(45);
        EXPECT_EQ(s_Calls, expected) << steps;
        EXPECT_EQ(s_FixedStepQuestions, steps + 1);
    }
}

// A quit asked for once the given number of fixed steps has run.
class QuitAfterSteps final : public QuitRequestInterface
{
public:
    bool IsQuitRequested() override { return s_FixedStepsRun >= steps; }
    int steps = 0;
};

// However many steps the time values ask for, a frame runs at most the bound,
// and a quit request ends the steps after the one it came in; either way the
// time manager is told to drop the rest. A frame that runs out of steps by
// itself tells it nothing.
TEST_F(PlayerLoopTest, FixedStepsStopAtTheBoundAndAtAQuitRequest)
{
    SetPlayerLoopPhase(PlayerLoopPhase::kFixedStepStart, [] { ++s_FixedStepsRun; });
    QuitAfterSteps quit;
    ScopedSeamInstall<QuitRequestInterface> quitInstall(QuitRequestSeam(), &quit);
    constexpr int kNever = INT32_MAX, kMany = kMaximumFixedStepsPerFrame + 5;
    struct Case
    {
        int granted, quitAfter, steps, ended;
    };
    const Case cases[] = {{3, kNever, 3, 0},
                          {kMaximumFixedStepsPerFrame, kNever, kMaximumFixedStepsPerFrame, 1},
                          {kMany, kNever, kMaximumFixedStepsPerFrame, 1},
                          {kMany, 2, 2, 1},
                          {1, 1, 1, 1}};
    for (const Case& c : cases)
    {
        s_FixedStepsLeft = c.granted;
        s_FixedStepsRun = s_FixedStepsEnded = 0;
        quit.steps = c.quitAfter;
        PlayerLoop();
        EXPECT_EQ(s_FixedStepsRun, c.steps) << c.granted << " " << c.quitAfter;
        EXPECT_EQ(s_FixedStepsEnded, c.ended) << c.granted << " " << c.quitAfter;
    }
}

TEST_F(PlayerLoopTest, RecursiveCallIsRefusedAndTheOuterPassGoesOn)
{
    SetPlayerLoopPhase(PlayerLoopPhase::kWebRequestUpdate, [] { PlayerLoop(); });
    SetPlayerLoopPhase(PlayerLoopPhase::kAgeTemporaryRenderTextures, &Record<20>);
    SetPlayerLoopPhase(PlayerLoopPhase::kMaterialShaderUpdates, &Record<100>);
    LogCapture log;
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<int>{20, 100}));
    EXPECT_EQ(log.Count("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                        "recursively. Please contact Customer Support with a sample project so that we can "
                        "reproduce the problem and troubleshoot it."),
              1u);
    // The refusal left the loop usable.
    s_Calls.clear();
    SetPlayerLoopPhase(PlayerLoopPhase::kWebRequestUpdate, nullptr);
    PlayerLoop();
    EXPECT_EQ(s_Calls, (std::vector<int>{20, 100}));
}

TEST_F(PlayerLoopTest, FrameRateLimitFromVSyncAndTargetRate)
{
    struct Case
    {
        int vSync, target, refresh;
        float expected;
    };
    const Case cases[] = {
        {2, -1, 60, 30.0f},     {1, -1, 0, 60.0f},  {0, 0, 60, -1.0f},           {0, -5, 60, -1.0f},
        {0, 5000, 60, 1000.0f}, {0, 45, 60, 45.0f}, {3, 10, 100, 100.0f / 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeFrameRateLimit(c.vSync, c.target, c.refresh), c.expected)
            << c.vSync << " " << c.target << " " << c.refresh;
}

TEST_F(PlayerLoopTest, FrameTimingHandsTheLimitToTheTimeManager)
{
    // Without a screen manager the refresh rate is taken as 60 Hz.
    m_VSync.count = 2;
    UpdateFrameTiming();
    EXPECT_EQ(s_Limits, (std::vector<float>{30.0f}));

    // A device that already waits for two blanks paces the frame itself.
    m_Graphics.interval = 2;
    UpdateFrameTiming();
    EXPECT_EQ(s_Limits.size(), 1u);

    m_VSync.count = 0;
    SetTargetFrameRate(5000);
    UpdateFrameTiming();
    EXPECT_EQ(s_Limits.back(), 1000.0f);
}

// The refresh rate is the screen manager's current resolution's.
TEST_F(PlayerLoopTest, FrameTimingDividesTheScreensRefreshRate)
{
    CreateScreenManager();
    GetScreenManager()->screen.desktopRefreshRate = 144;
    m_VSync.count = 2;
    UpdateFrameTiming();
    DestroyScreenManager();
    EXPECT_EQ(s_Limits, (std::vector<float>{72.0f}));
}

// The shell fills exactly the rows the list gives it, required ones, and
// nothing else.
TEST_F(PlayerLoopTest, RegistrationFillsTheShellsRequiredRowsAndNoOthers)
{
    RegisterPlayerLoopPhases();
    for (const PlayerLoopSlotRow& row : kPlayerLoopPhaseRows)
    {
        const PlayerLoopPhase phase = static_cast<PlayerLoopPhase>(row.number);
        const bool shells = strcmp(row.owner, "Shell") == 0 && row.need == PlayerLoopSlotNeed::kRequired;
        EXPECT_EQ(GetPlayerLoopPhase(phase) != nullptr, shells) << row.name;
        EXPECT_STREQ(GetPlayerLoopPhaseWriter(phase), shells ? "Shell" : "") << row.name;
    }
}
} // namespace
