/*
 * Checks the player loop's table of phases and hooks: storing, running, refusing bad writes, and
 * the owner check that compares each slot with its listed row. The tests write slots through the
 * setters and observe the effect in two places, the shared s_Calls list and captured log messages.
 * Each test that touches the table holds a ScopedPlayerLoopTable, and the fixture clears s_Calls
 * before each test. The last test covers the mapping from a source path to an area, the same area
 * names the owner check reports as writers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// A plain phase or hook adds 1 and a display hook adds 100 plus its display index, so one list
// shows both the order and the kind of the calls.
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
    ScopedPlayerLoopTable table;
    LogEntryCapture log;
    for (const PlayerLoopSlotRow& row : kPlayerLoopPhaseRows)
    {
        const PlayerLoopPhase phase = static_cast<PlayerLoopPhase>(row.number);
        SetPlayerLoopPhase(phase, &RecordPhase);
        EXPECT_EQ(&RecordPhase, GetPlayerLoopPhase(phase)) << row.name;
        RunPlayerLoopPhase(phase);
        // The slot is emptied and run a second time; if the empty slot still called something, the
        // total below would exceed one call per row.
        SetPlayerLoopPhase(phase, nullptr);
        RunPlayerLoopPhase(phase); // an empty slot is skipped
    }
    EXPECT_EQ(size_t(kPlayerLoopPhaseCount), s_Calls.size());

    s_Calls.clear();
    for (const PlayerLoopSlotRow& row : kPlayerLoopHookRows)
    {
        const PlayerLoopHook hook = static_cast<PlayerLoopHook>(row.number);
        if (IsPlayerLoopDisplayHook(hook))
        {
            SetPlayerLoopDisplayHook(hook, &RecordDisplay);
            // The hook's own number serves as the display index, which makes hooks 7 and 8 show up
            // as 107 and 108.
            RunPlayerLoopDisplayHook(hook, row.number);
        }
        else
        {
            SetPlayerLoopHook(hook, &RecordPhase);
            RunPlayerLoopHook(hook);
        }
    }
    // Ten entries for ten hooks, in row order; only the seventh and eighth take a display index.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, 107, 108, 1, 1}), s_Calls);
    EXPECT_EQ(0u, log.Count());
}

TEST_F(PlayerLoopPhasesTest, AWriteOutsideTheTableIsLoggedAndChangesNothing)
{
    ScopedPlayerLoopTable table;
    struct Case
    {
        const char* message;
        void (*write)();
    };
    // Phases count from 0 and hooks from 1. The first invalid phase is therefore the count itself,
    // 107, while the first invalid hook is the count plus one, 11, and hook 0 is invalid as well.
    const Case cases[] = {
        {"Player loop: phase -1 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopPhase(static_cast<PlayerLoopPhase>(-1), &RecordPhase); }},
        {"Player loop: phase 107 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopPhase(static_cast<PlayerLoopPhase>(kPlayerLoopPhaseCount), &RecordPhase); }},
        {"Player loop: hook 0 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopHook(static_cast<PlayerLoopHook>(0), &RecordPhase); }},
        {"Player loop: hook 11 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopHook(static_cast<PlayerLoopHook>(kPlayerLoopHookCount + 1), &RecordPhase); }},
        // A hook of the other kind: hook 7 takes a display index, hook 1 does not.
        {"Player loop: hook 7 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopHook(PlayerLoopHook::kCanvasDisplay, &RecordPhase); }},
        {"Player loop: display hook 1 is not a slot of the table; the write is ignored",
         [] { SetPlayerLoopDisplayHook(PlayerLoopHook::kPlaceCameraCanvases, &RecordDisplay); }},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the count at exactly one message per refused write.
        LogEntryCapture log;
        c.write();
        ASSERT_EQ(1u, log.Count()) << c.message;
        EXPECT_EQ(c.message, log.Messages()[0]);
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    }
    // Reading outside the table gives null. The same holds for asking for a hook through the
    // getter of the other kind.
    EXPECT_EQ(nullptr, GetPlayerLoopPhase(static_cast<PlayerLoopPhase>(-1)));
    EXPECT_EQ(nullptr, GetPlayerLoopPhase(static_cast<PlayerLoopPhase>(kPlayerLoopPhaseCount)));
    EXPECT_EQ(nullptr, GetPlayerLoopHook(PlayerLoopHook::kCanvasDisplay));
    // This is the right getter for hook 7, so null here shows that the refused write stored
    // nothing; the empty writer name below shows that no writer was noted either.
    EXPECT_EQ(nullptr, GetPlayerLoopDisplayHook(PlayerLoopHook::kCanvasDisplay));
    EXPECT_EQ(nullptr, GetPlayerLoopDisplayHook(PlayerLoopHook::kPlaceCameraCanvases));
    EXPECT_STREQ("", GetPlayerLoopHookWriter(PlayerLoopHook::kCanvasDisplay));
    RunPlayerLoopPhase(static_cast<PlayerLoopPhase>(kPlayerLoopPhaseCount));
    // Hook 10 is a valid slot that was never filled, unlike the phase above it, which lies outside
    // the table. Neither run may call anything.
    RunPlayerLoopHook(static_cast<PlayerLoopHook>(10));
    RunPlayerLoopDisplayHook(PlayerLoopHook::kPlaceCameraCanvases, 0);
    EXPECT_TRUE(s_Calls.empty());
}

// The lines of the owner check that report a slot written by another area.
std::vector<std::string> ForeignWrites(const LogEntryCapture& log)
{
    std::vector<std::string> found;
    // The owner check also reports required rows that are empty, so only messages with this
    // wording are kept.
    for (const std::string& message : log.Messages())
        if (message.find(" but was written by ") != std::string::npos)
            found.push_back(message);
    return found;
}

// This test file is code of the shell: what it writes is written by the
// shell, as the owner table sees it.
TEST_F(PlayerLoopPhasesTest, TheOwnerCheckReportsASlotWrittenByAnAreaThatDoesNotOwnIt)
{
    ScopedPlayerLoopTable table;
    // Registration is done by the shell too, which gives the first check a table with only
    // legitimate writes.
    RegisterPlayerLoopPhases();
    {
        LogEntryCapture log;
        CheckPlayerLoopOwners();
        EXPECT_TRUE(ForeignWrites(log).empty()) << "the shell wrote only its own rows";
    }
    // Both slots belong to other areas, and the function pointer does not matter: the report names
    // the area that made the write.
    SetPlayerLoopPhase(PlayerLoopPhase::kAudioFixedUpdate, &RecordPhase);
    SetPlayerLoopHook(PlayerLoopHook::kVRAfterRender, &RecordPhase);
    LogEntryCapture log;
    CheckPlayerLoopOwners();
    EXPECT_EQ(
        ForeignWrites(log),
        (std::vector<std::string>{"Player loop phase 35 (AudioFixedUpdate) belongs to Audio but was written by Shell",
                                  "Player loop hook 9 (VRAfterRender) belongs to Devices but was written by Shell"}));
    EXPECT_STREQ("Shell", GetPlayerLoopPhaseWriter(PlayerLoopPhase::kAudioFixedUpdate));
    // Emptying another area's slot is a write of that slot too.
    SetPlayerLoopHook(PlayerLoopHook::kVRAfterRender, nullptr);
    LogEntryCapture again;
    CheckPlayerLoopOwners();
    // The audio phase still holds the shell's function and the VR hook is now empty, yet both
    // count, because the check goes by the last writer and not by the content.
    EXPECT_EQ(ForeignWrites(again).size(), 2u);
}

TEST_F(PlayerLoopPhasesTest, TheOwnerCheckReportsRequiredRowsLeftEmptyAndEmptyRowsFilled)
{
    ScopedPlayerLoopTable table;
    RegisterPlayerLoopPhases();
    // Two faults are planted: a required shell phase is emptied, and a phase listed as not filled
    // gets a function.
    SetPlayerLoopPhase(PlayerLoopPhase::kScriptUpdate, nullptr);
    SetPlayerLoopPhase(PlayerLoopPhase::kAsyncUploadTimeSlice, &RecordPhase);
    LogEntryCapture log;
    const int faults = CheckPlayerLoopOwners();
    const std::vector<std::string>& messages = log.Messages();
    auto has = [&messages](const std::string& text)
    { return std::find(messages.begin(), messages.end(), text) != messages.end(); };
    EXPECT_TRUE(has("Player loop phase 54 (ScriptUpdate) is empty although its owner Shell is in the program"));
    EXPECT_TRUE(has("Player loop phase 1 (AsyncUploadTimeSlice) is listed as not filled in this player but holds a "
                    "function"));
    // Every required row of an area in the program is reported while empty;
    // rows filled on demand are not.
    int expected = 2;
    // The sum starts at 2 for the planted faults, and each matching row adds 1. Shell rows are
    // left out because registration filled them and the emptied one is already counted. Areas are
    // not tested for being in the program, so the sum holds only while every owner of a required
    // row is.
    for (const PlayerLoopSlotRow& row : kPlayerLoopPhaseRows)
        expected += row.need == PlayerLoopSlotNeed::kRequired && strcmp(row.owner, "Shell") != 0;
    for (const PlayerLoopSlotRow& row : kPlayerLoopHookRows)
        expected += row.need == PlayerLoopSlotNeed::kRequired && strcmp(row.owner, "Shell") != 0;
    EXPECT_EQ(faults, expected);
    // Physics3D is in the program, so this phase goes unreported because its row is not a required
    // one.
    EXPECT_FALSE(has("Player loop phase 70 (ClothSimulationStart) is empty although its owner Physics3D is in the "
                     "program"));
}

// A source's area is the deepest area folder holding it, as whole folder
// names, wherever the build put the path.
TEST(AreaOfSource, TheDeepestAreaFolderHoldingThePathNamesIt)
{
    struct Case
    {
        const char* path;
        const char* area; // null: outside every area
    };
    // A folder below an area still belongs to it, as Animation/Legacy shows, and modules/Audio
    // maps to a different name than its folder. ShellTools and MyRuntime contain known names only
    // as part of a longer one, so they must not match.
    const Case cases[] = {
        {"Runtime/Shell/Loop/PlayerLoop.cpp", "Shell"},
        {"../Runtime/AnimationData/Clip.cpp", "AnimationData"},
        {"/work/tree/Runtime/Animation/Legacy/LegacyAnimationUpdate.cpp", "Animation"},
        {"/work/tree/modules/Audio/AudioBindings.cpp", "AudioModule"},
        {"Runtime/Physics2D/Physics2DWorld.cpp", "Physics2D"},
        {"Player/PlayerEntry.cpp", nullptr},
        {"Runtime/ShellTools/Thing.cpp", nullptr},
        {"MyRuntime/Shell/Thing.cpp", nullptr},
    };
    for (const Case& c : cases)
    {
        const char* area = FindAreaOfSource(c.path);
        if (c.area == nullptr)
            EXPECT_EQ(area, nullptr) << c.path;
        else
            EXPECT_STREQ(area, c.area) << c.path;
    }
    EXPECT_TRUE(IsAreaInProgram("Physics3D"));
    EXPECT_FALSE(IsAreaInProgram("None"));
}
} // namespace
