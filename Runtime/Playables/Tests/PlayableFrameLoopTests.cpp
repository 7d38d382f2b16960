#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Playables/Tests/PlayableTestSupport.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Services/PlayerServices.h"

namespace
{
// One fixed step per frame.
class OneFixedStep final : public PlayerTimeInterface
{
public:
    // Flips and returns the flag: the first call grants a step, the second refuses and so ends the
    // stepping.
    bool FixedTimeStep() override { return granted = !granted; }
    void EndFixedTimeSteps() override { granted = false; }
    void LimitFrameRate(float, bool) override {}
    bool granted = false;
    // The rest answers as while nothing is installed.
    void UpdateTime() override {}
    void SetTimePaused(bool paused) override { (void)paused; }
    void ResetTimeForLevelLoad() override {}
};

// The player's loop with only the playables' own phases, as start-up installed them.
class PlayableFrameLoopTest : public PlayableGraphTest
{
protected:
    void SetUp() override
    {
        PlayableGraphTest::SetUp();
        // The scoped table must be in place before phases are set to null, so that the emptied
        // phases last only as long as the test.
        m_Table.emplace(false);
        for (const PlayerLoopSlotRow& row : kPlayerLoopPhaseRows)
            if (strcmp(row.owner, "Playables") != 0)
                SetPlayerLoopPhase(static_cast<PlayerLoopPhase>(row.number), nullptr);
    }
    void TearDown() override
    {
        m_Table.reset();
        PlayableGraphTest::TearDown();
    }

    std::optional<ScopedPlayerLoopTable> m_Table;
    OneFixedStep m_Time;
    // Declared after m_Time because members are destroyed in reverse order: the installation ends
    // before the clock it points to.
    ScopedSeamInstall<PlayerTimeInterface> m_TimeInstall{PlayerTimeSeam(), &m_Time};
};

TEST_F(PlayableFrameLoopTest, TheLoopPreparesEachGraphInItsGroupOncePerStep)
{
    ASSERT_TRUE(IsPlayModeActive());
    ProbePlayable* perFrame = AddProbe();
    AddScriptOutput(perFrame);
    graph->Play();

    const PlayableGraphHandle fixedHandle = registry().CreateGraphHandle();
    PlayableGraph* fixed = HandleTarget<PlayableGraph>(fixedHandle);
    ProbePlayable* perStep = new ProbePlayable;
    fixed->AdoptPlayable(perStep);
    ScriptPlayableOutput* output = new ScriptPlayableOutput(fixed, 0);
    fixed->AddOutput(output);
    output->SetSourcePlayable(perStep);
    // Group 0 is prepared in the fixed step. It is chosen before Play because a playing graph
    // keeps its group.
    fixed->SetUpdateGroup(0);
    fixed->Play();

    PlayerLoop();
    PlayerLoop();
    EXPECT_EQ(perFrame->prepares, 2);
    EXPECT_EQ(perFrame->processes, 2);
    EXPECT_EQ(perStep->prepares, 2);
    EXPECT_TRUE(perStep->HasFlag(kPlayableGraphStartReported));

    // A destruction asked for between frames is done by the next frame.
    registry().PostGraphDestroy(fixedHandle);
    PlayerLoop();
    // Only the fixture's graph is left; perStep and output went with the other graph and must not
    // be used from here on.
    EXPECT_EQ(registry().GetPlayingGraphCount(), 1);
    EXPECT_FALSE(registry().HasQueuedEvents());
}
} // namespace
