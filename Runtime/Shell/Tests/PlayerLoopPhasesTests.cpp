#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
std::vector<int> s_Calls;

void RecordPhase()
{
    s_Calls.push_back(1);
}

void RecordDisplay(int displayIndex)
{
    s_Calls.push_back(100 + displayIndex);
}

class PlayerLoopPhasesTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Calls.clear(); }
};

TEST_F(PlayerLoopPhasesTest, EveryPhaseAndHookSlotHoldsAndRunsItsFunction)
{
    LogEntryCapture log;
    for (int phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
    {
        const PlayerLoopFunction installed = GetPlayerLoopPhase(phase); // a module's, when filled
        SetPlayerLoopPhase(phase, &RecordPhase);
        EXPECT_EQ(&RecordPhase, GetPlayerLoopPhase(phase)) << phase;
        RunPlayerLoopPhase(phase);
        SetPlayerLoopPhase(phase, nullptr);
        RunPlayerLoopPhase(phase); // an empty slot is skipped
        SetPlayerLoopPhase(phase, installed);
    }
    EXPECT_EQ(size_t(kPlayerLoopPhaseCount), s_Calls.size());

    s_Calls.clear();
    for (int hook = 1; hook <= kPlayerLoopHookCount; ++hook)
    {
        if (IsPlayerLoopDisplayHook(hook))
        {
            const PlayerLoopDisplayFunction installed = GetPlayerLoopDisplayHook(hook);
            SetPlayerLoopDisplayHook(hook, &RecordDisplay);
            RunPlayerLoopDisplayHook(hook, hook);
            SetPlayerLoopDisplayHook(hook, installed);
        }
        else
        {
            const PlayerLoopFunction installed = GetPlayerLoopHook(hook);
            SetPlayerLoopHook(hook, &RecordPhase);
            RunPlayerLoopHook(hook);
            SetPlayerLoopHook(hook, installed);
        }
    }
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, 107, 108, 1}), s_Calls);
    EXPECT_EQ(0u, log.Count());
}

TEST_F(PlayerLoopPhasesTest, AWriteOutsideTheTableIsLoggedAndChangesNothing)
{
    struct Case
    {
        const char* message;
        void (*write)();
    };
    const Case cases[] = {
        {"Player loop: phase -1 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopPhase(-1, &RecordPhase); }},
        {"Player loop: phase 107 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopPhase(kPlayerLoopPhaseCount, &RecordPhase); }},
        {"Player loop: hook 0 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopHook(0, &RecordPhase); }},
        {"Player loop: hook 10 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopHook(10, &RecordPhase); }},
        // A hook of the other kind: hook 7 takes a display index, hook 1 does not.
        {"Player loop: hook 7 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopHook(7, &RecordPhase); }},
        {"Player loop: display hook 1 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopDisplayHook(1, &RecordDisplay); }},
    };
    for (const Case& c : cases)
    {
        LogEntryCapture log;
        c.write();
        ASSERT_EQ(1u, log.Count()) << c.message;
        EXPECT_EQ(c.message, log.Messages()[0]);
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    }
    EXPECT_EQ(nullptr, GetPlayerLoopPhase(-1));
    EXPECT_EQ(nullptr, GetPlayerLoopPhase(kPlayerLoopPhaseCount));
    EXPECT_EQ(nullptr, GetPlayerLoopHook(7));
    EXPECT_EQ(nullptr, GetPlayerLoopDisplayHook(7));
    EXPECT_EQ(nullptr, GetPlayerLoopDisplayHook(1));
    RunPlayerLoopPhase(kPlayerLoopPhaseCount);
    RunPlayerLoopHook(10);
    RunPlayerLoopDisplayHook(1, 0);
    EXPECT_TRUE(s_Calls.empty());
}
} // namespace
