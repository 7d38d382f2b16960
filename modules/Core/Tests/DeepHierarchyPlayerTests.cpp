#include <gtest/gtest.h>

#include <string>

#include "Tools/Testing/PlayerRunSupport.h"

// What a game or its data can make deep, played by the real player: a chain
// of game objects far deeper than a recursive walk's stack takes, built by a
// script or stored in a scene, destroyed and unloaded; an Awake that adds its
// own kind without end; a sub-mesh count that cannot be allocated.
namespace
{
constexpr int kChainDepth = 100000;
const char* const kScripts = "Player/DeepHierarchyProbe/Assembly-CSharp.dll";

struct PlayerRun
{
    std::string log;
    int exitStatus = -2;
};

// The game composed into a fresh folder and played once in batch mode.
PlayerRun PlayDeepGame(const char* folderName, const std::string& game)
{
    PlayerRun run;
    const std::filesystem::path assembly = TestBuildFolder() / kScripts;
    if (!std::filesystem::exists(assembly))
    {
        ADD_FAILURE() << assembly << " is not built";
        return run;
    }
    TemporaryFolder folder(folderName);
    const std::string player = CopyPlayerInto(folder, "Deep");
    if (player.empty())
        return run;
    const std::string complaint = ComposeGameFor(player, game.c_str(), assembly);
    if (!complaint.empty())
    {
        ADD_FAILURE() << complaint;
        return run;
    }
    run.log = RunPlayerInBatchMode(player, "", "", &run.exitStatus);
    return run;
}

void ExpectNormalEnd(const PlayerRun& run)
{
    EXPECT_EQ(run.exitStatus, 0) << run.log;
    EXPECT_EQ(CountInLog(run.log, "Stack overflow"), 0u) << run.log;
    EXPECT_EQ(CountInLog(run.log, "Exception"), 0u) << run.log;
}

TEST(DeepHierarchyPlayerTest, AChainAScriptBuildsIsActivatedSearchedMovedAndDestroyedAtItsRoot)
{
    const PlayerRun run = PlayDeepGame("sorvi-deep-chain", "scene Assets/Scenes/Chain.sorvi\n"
                                                           "object Builder script ChainDestroyer field depth " +
                                                               std::to_string(kChainDepth) + "\n");
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: the broadcast reached the end of 100000"), 1u) << run.log;
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: found 100000 transforms, the end True"), 1u) << run.log;
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: chain of 100000, the last active True at 1"), 1u) << run.log;
    // The builder alone: nothing of the chain is left.
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: chain destroyed, objects left 1"), 1u) << run.log;
    ExpectNormalEnd(run);
}

TEST(DeepHierarchyPlayerTest, ASceneHoldingADeepChainIsUnloadedByTheNextSceneLoad)
{
    std::string game = "scene Assets/Scenes/Deep.sorvi\nobject Leaver script SceneLeaver\nobject Link0\n";
    for (int i = 1; i < kChainDepth; ++i)
        game += "object Link" + std::to_string(i) + " parent Link" + std::to_string(i - 1) + "\n";
    game += "scene Assets/Scenes/After.sorvi\nobject Arrival script Arrival\n";
    const PlayerRun run = PlayDeepGame("sorvi-deep-scene", game);
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: arrived in After, objects 1"), 1u) << run.log;
    ExpectNormalEnd(run);
}

// The innermost AddComponent is refused with an exception that ends its
// Awake; every outer one returns, and the frames go on. The count is refused
// whole and the mesh keeps its one sub-mesh.
TEST(DeepHierarchyPlayerTest, EndlessNestedAwakeAndAnUnallocatableSubMeshCountThrowAndThePlayerPlaysOn)
{
    const PlayerRun run =
        PlayDeepGame("sorvi-deep-awake", "scene Assets/Scenes/Awake.sorvi\nobject Starter script RecursionStarter\n");
    EXPECT_EQ(CountInLog(run.log, "InvalidOperationException: AddComponent nested too deep ("), 1u) << run.log;
    EXPECT_EQ(CountInLog(run.log, "an Awake makes objects whose Awake makes more"), 1u) << run.log;
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: nested Awake returned from "), 1u) << run.log;
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: subMeshCount threw ArgumentOutOfRangeException: subMeshCount "
                                  "2147483647 cannot be allocated"),
              1u)
        << run.log;
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: subMeshCount now 1"), 1u) << run.log;
    EXPECT_EQ(CountInLog(run.log, "DeepProbe: played on"), 1u) << run.log;
    EXPECT_EQ(run.exitStatus, 0) << run.log;
    EXPECT_EQ(CountInLog(run.log, "Stack overflow"), 0u) << run.log;
}
} // namespace
