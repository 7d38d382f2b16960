// The crowd's slots, handles, job ranges, path requests and corridors, over
// test meshes of grid tiles, with 0, 1 and 8 job workers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
// A crowd over a row of tiles 10 units wide (one square polygon each, in
// tiles 0..columns-1 of row 0, plus row 1 when asked).
struct CrowdWorld
{
    TestNavMesh t;
    int32_t surface = t.CreateSurface();
    AgentCrowd crowd;
    std::vector<PolygonRef> tiles; // row by row

    explicit CrowdWorld(int columns = 5, int rows = 1, int quadsPerTile = 1)
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                tiles.push_back(
                    t.AddOrFail(GridTileAt(x, y, quadsPerTile, quadsPerTile, 10.0f / float(quadsPerTile)), surface));
        EXPECT_TRUE(crowd.Init(4));
        EXPECT_TRUE(crowd.InitQueries(&t.mesh, nullptr, 4096));
    }
    CrowdHandle Add(const Vector3f& position, uint8_t updateFlags = 0)
    {
        AgentParameters params;
        params.updateFlags = updateFlags;
        return crowd.AddAgent(position, -1, 0, params);
    }
};

// Each case runs with no job system, one worker and eight workers.
class AgentCrowdConcurrencyTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (GetParam() > 0)
            InitializeJobSystem(GetParam() + 1);
        ASSERT_EQ(GetJobWorkerCount(), GetParam());
    }
    void TearDown() override
    {
        if (GetParam() > 0)
            ShutdownJobSystem();
    }
};

TEST(AgentCrowdJobRangesTest, JobsGrowWithTheAgentsAndTheWorkers)
{
    EXPECT_EQ(ComputeJobCount(25, 0), 1);
    EXPECT_EQ(ComputeJobCount(25, 1), 3);
    EXPECT_EQ(ComputeJobCount(10, 8), 1);
    EXPECT_EQ(ComputeJobCount(11, 8), 2);
    EXPECT_EQ(ComputeJobCount(1000, 1), 8);
    EXPECT_EQ(ComputeJobCount(1000, 8), 16);
    int32_t list[25];
    for (int32_t i = 0; i < 25; ++i)
        list[i] = i;
    CrowdJobRange ranges[3];
    SplitJobRanges(list, 25, 3, ranges);
    EXPECT_EQ(ranges[0].count, 8);
    EXPECT_EQ(ranges[1].count, 8);
    EXPECT_EQ(ranges[2].count, 9);
    EXPECT_EQ(ranges[2].agents, list + 16);
}

TEST_P(AgentCrowdConcurrencyTest, SlotsGrowByDoublingAndHandlesCarryTheirSalt)
{
    CrowdWorld world;
    AgentCrowd& crowd = world.crowd;
    CrowdHandle handles[5];
    for (int i = 0; i < 5; ++i)
        handles[i] = world.Add(Vector3f(1.0f + float(i), 0, 5));
    EXPECT_EQ(crowd.GetAgentCapacity(), 8);
    for (CrowdHandle handle : handles)
        EXPECT_NE(crowd.GetAgent(handle), nullptr);
    // Far from every polygon: no agent.
    EXPECT_EQ(world.Add(Vector3f(500, 0, 5)), 0u);

    crowd.RemoveAgent(handles[2]);
    EXPECT_EQ(crowd.GetAgent(handles[2]), nullptr);
    const CrowdHandle again = world.Add(Vector3f(3, 0, 5));
    EXPECT_NE(again, handles[2]);
    EXPECT_EQ(again & 0xFFFFFFFFFull, handles[2] & 0xFFFFFFFFFull) << "same kind and slot";
    EXPECT_EQ((again >> 36) & 0xFFFF, ((handles[2] >> 36) & 0xFFFF) + 1);

    // Kinds are not interchangeable; stale obstacle handles are ignored.
    const CrowdHandle obstacle = crowd.AddObstacle();
    EXPECT_EQ(obstacle & 0xF, kCrowdHandleObstacle);
    EXPECT_EQ(crowd.GetAgent(obstacle), nullptr);
    crowd.SetObstacleMotion(obstacle, Vector3f(1, 2, 3), Vector3f());
    crowd.RemoveObstacle(obstacle);
    const CrowdHandle next = crowd.AddObstacle();
    crowd.SetObstacleMotion(obstacle, Vector3f(9, 9, 9), Vector3f(1, 1, 1));
    ASSERT_NE(crowd.GetObstacle(next), nullptr);
    EXPECT_EQ(crowd.GetObstacle(next)->position, Vector3f());
    EXPECT_EQ(crowd.GetObstacle(obstacle), nullptr);
}

TEST_P(AgentCrowdConcurrencyTest, AnUpdateWithoutActiveAgentsStopsAtOnce)
{
    CrowdWorld world;
    const CrowdHandle obstacle = world.crowd.AddObstacle();
    world.crowd.SetObstacleBox(obstacle, Vector3f(1, 1, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    world.crowd.Update(0.1f);
    EXPECT_EQ(world.crowd.GetLastJobCount(), 0);
    world.Add(Vector3f(1, 0, 5));
    world.crowd.Update(0.1f);
    EXPECT_EQ(world.crowd.GetLastJobCount(), 1);
}

TEST_P(AgentCrowdConcurrencyTest, AreaIndicesOutsideTheFilterAreRefused)
{
    CrowdWorld world;
    const CrowdHandle agent = world.Add(Vector3f(1, 0, 5));
    world.crowd.SetAgentAreaCost(agent, 32, 5.0f);
    world.crowd.SetAgentAreaCost(agent, -1, 5.0f);
    world.crowd.SetDefaultAreaCost(40, 5.0f);
    for (float cost : world.crowd.GetAgentFilter(agent)->costs)
        EXPECT_EQ(cost, 1.0f);
    world.crowd.SetAgentAreaCost(agent, 3, 5.0f);
    EXPECT_EQ(world.crowd.GetAgentFilter(agent)->costs[3], 5.0f);
}

// Two agents requesting in one update are answered in order: the second
// search starts only once the first path is delivered.
TEST_P(AgentCrowdConcurrencyTest, RequestsAreServedFirstInFirstOut)
{
    CrowdWorld world;
    AgentCrowd& crowd = world.crowd;
    const CrowdHandle first = world.Add(Vector3f(1, 0, 5));
    const CrowdHandle second = world.Add(Vector3f(1, 0, 4));
    ASSERT_TRUE(crowd.RequestMoveTarget(first, Vector3f(45, 0, 5)));
    ASSERT_TRUE(crowd.RequestMoveTarget(second, Vector3f(45, 0, 4)));
    EXPECT_EQ(crowd.GetAgent(first)->targetState, kTargetRequesting);
    crowd.pathfindingIterationsPerFrame = 3;
    int firstDone = -1, secondDone = -1;
    for (int update = 0; update < 20 && secondDone < 0; ++update)
    {
        crowd.Update(0.0f);
        if (firstDone < 0 && crowd.GetAgent(first)->targetState == kTargetNone)
            firstDone = update;
        if (secondDone < 0 && crowd.GetAgent(second)->targetState == kTargetNone)
            secondDone = update;
        if (firstDone < 0)
        {
            EXPECT_NE(crowd.GetAgent(second)->targetState, kTargetNone) << update;
        }
    }
    ASSERT_GE(firstDone, 0);
    EXPECT_GT(secondDone, firstDone);
    EXPECT_EQ(crowd.GetAgent(first)->corridor.pathLength, 5);
    EXPECT_EQ(crowd.GetAgent(second)->corridor.pathLength, 5);
    EXPECT_EQ(crowd.GetAgent(first)->state, kAgentStateWalking);
}

// A search over a 6 x 6 grid of tiles of 4 x 4 polygons takes more than one
// budget; the agent holds its first polygon until the path comes, on the
// update the iteration count asks for.
TEST_P(AgentCrowdConcurrencyTest, ALongSearchSpansUpdatesWhileTheAgentHolds)
{
    CrowdWorld world(6, 6, 4);
    AgentCrowd& crowd = world.crowd;
    const Vector3f start(0.5f, 0, 0.5f), end(59.5f, 0, 59.5f);
    // The iterations the same search needs, counted by a query of its own.
    NavQuery query(&world.t.mesh, 4096);
    const PolygonRef a = NearestPolygon(query, start), b = NearestPolygon(query, end);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_TRUE(NavStatusInProgress(query.BeginPathSearch(a, b, start, end, &crowd.GetDefaultFilter())));
    int needed = 0;
    query.ContinuePathSearch(100000, &needed);
    ASSERT_GT(needed, 100) << "the grid is too small to need several updates";
    const int updates = (needed + 99) / 100;

    const CrowdHandle agent = world.Add(start);
    ASSERT_TRUE(crowd.RequestMoveTarget(agent, end));
    int delivered = -1;
    for (int update = 1; update <= updates + 2 && delivered < 0; ++update)
    {
        crowd.Update(0.0f);
        const AgentSlot* slot = crowd.GetAgent(agent);
        if (slot->targetState == kTargetNone)
            delivered = update;
        else
            EXPECT_EQ(slot->corridor.pathLength, 1) << update;
    }
    EXPECT_EQ(delivered, updates);
    EXPECT_GT(crowd.GetAgent(agent)->corridor.pathLength, 10);
}

TEST_P(AgentCrowdConcurrencyTest, ATargetInTheLastPolygonMovesWithoutASearch)
{
    CrowdWorld world;
    AgentCrowd& crowd = world.crowd;
    const CrowdHandle agent = world.Add(Vector3f(1, 0, 5));
    ASSERT_TRUE(crowd.RequestMoveTarget(agent, Vector3f(45, 0, 5)));
    for (int update = 0; update < 5; ++update)
        crowd.Update(0.0f);
    ASSERT_EQ(crowd.GetAgent(agent)->corridor.pathLength, 5);
    ASSERT_TRUE(crowd.RequestMoveTarget(agent, Vector3f(48, 0, 2)));
    const AgentSlot* slot = crowd.GetAgent(agent);
    EXPECT_EQ(slot->targetState, kTargetNone);
    EXPECT_EQ(slot->flags & kAgentRequestQueued, 0);
    EXPECT_NEAR(slot->corridor.target.x, 48.0f, 1e-4f);
    EXPECT_NEAR(slot->corridor.target.z, 2.0f, 1e-4f);

    crowd.SetAgentStopped(agent, true);
    EXPECT_TRUE(crowd.IsAgentStopped(agent));
    crowd.ResetMoveTarget(agent);
    EXPECT_FALSE(crowd.IsAgentStopped(agent));
    EXPECT_EQ(crowd.GetAgent(agent)->state, kAgentStateIdle);
    EXPECT_EQ(crowd.GetAgent(agent)->corridor.pathLength, 1);
}

// Two rows of tiles; the corridor runs along row 0. When its third polygon
// goes, the corridor is searched around it to the next polygon left.
TEST_P(AgentCrowdConcurrencyTest, ACorridorThatLosesAPolygonIsRepairedToTheNextSurvivor)
{
    CrowdWorld world(5, 2);
    AgentCrowd& crowd = world.crowd;
    const CrowdHandle agent = world.Add(Vector3f(1, 0, 5));
    ASSERT_TRUE(crowd.RequestMoveTarget(agent, Vector3f(45, 0, 5)));
    for (int update = 0; update < 5; ++update)
        crowd.Update(0.0f);
    const AgentSlot* slot = crowd.GetAgent(agent);
    ASSERT_EQ(slot->corridor.pathLength, 5);
    const PolygonRef third = slot->corridor.path[2];
    const PolygonRef fourth = slot->corridor.path[3];
    ASSERT_TRUE(NavStatusSucceeded(world.t.mesh.RemoveTile(world.tiles[2], world.surface, nullptr, nullptr)));
    crowd.Update(0.0f);
    slot = crowd.GetAgent(agent);
    ASSERT_GT(slot->corridor.pathLength, 5);
    bool foundThird = false, foundFourth = false;
    for (int32_t i = 0; i < slot->corridor.pathLength; ++i)
    {
        foundThird |= slot->corridor.path[size_t(i)] == third;
        foundFourth |= slot->corridor.path[size_t(i)] == fourth;
    }
    EXPECT_FALSE(foundThird);
    EXPECT_TRUE(foundFourth);
    EXPECT_NE(slot->corridor.flags & kCorridorValid, 0);
}

// Two rows of tiles; the corridor runs along row 0 to its last tile. When
// the last two go, the repair searches to the polygon nearest the target, in
// row 1.
TEST_P(AgentCrowdConcurrencyTest, ACorridorThatLosesItsTailIsRepairedToThePolygonNearestTheTarget)
{
    CrowdWorld world(5, 2);
    AgentCrowd& crowd = world.crowd;
    const CrowdHandle agent = world.Add(Vector3f(1, 0, 5));
    ASSERT_TRUE(crowd.RequestMoveTarget(agent, Vector3f(45, 0, 5)));
    for (int update = 0; update < 5; ++update)
        crowd.Update(0.0f);
    ASSERT_EQ(crowd.GetAgent(agent)->corridor.pathLength, 5);
    for (int tile : {3, 4})
        ASSERT_TRUE(
            NavStatusSucceeded(world.t.mesh.RemoveTile(world.tiles[size_t(tile)], world.surface, nullptr, nullptr)));
    crowd.Update(0.0f);
    const AgentSlot* slot = crowd.GetAgent(agent);
    ASSERT_NE(slot->corridor.flags & kCorridorValid, 0);
    EXPECT_EQ(slot->corridor.First(), world.tiles[0]);
    EXPECT_EQ(slot->corridor.Last(), world.tiles[9]);
    EXPECT_NEAR(slot->corridor.target.x, 45.0f, 1e-4f);
    EXPECT_NEAR(slot->corridor.target.z, 10.0f, 1e-4f);
}

// A target beyond a gap: the search ends short of it, and the corridor is
// partial, its target the closest point of the last polygon reached.
TEST_P(AgentCrowdConcurrencyTest, AnUnreachableTargetGivesAPartialCorridor)
{
    CrowdWorld world;
    AgentCrowd& crowd = world.crowd;
    ASSERT_TRUE(NavStatusSucceeded(world.t.mesh.RemoveTile(world.tiles[3], world.surface, nullptr, nullptr)));
    const CrowdHandle agent = world.Add(Vector3f(1, 0, 5));
    ASSERT_TRUE(crowd.RequestMoveTarget(agent, Vector3f(45, 0, 7)));
    for (int update = 0; update < 5; ++update)
        crowd.Update(0.0f);
    const AgentSlot* slot = crowd.GetAgent(agent);
    EXPECT_EQ(slot->targetState, kTargetNone);
    EXPECT_EQ(slot->corridor.pathLength, 3);
    EXPECT_EQ(slot->corridor.Last(), world.tiles[2]);
    EXPECT_NE(slot->corridor.flags & kCorridorPartial, 0);
    EXPECT_NEAR(slot->corridor.target.x, 30.0f, 1e-4f);
    EXPECT_NEAR(slot->corridor.target.z, 7.0f, 1e-4f);
}

// A path handed to the agent (in tile 0): empty, one that holds the agent's
// polygon, one that holds it but crosses a removed tile, one that starts
// further on and is moved back to the agent, and one that cannot be.
TEST_P(AgentCrowdConcurrencyTest, AGivenPathIsTakenOnlyWhenItReachesTheAgent)
{
    struct Case
    {
        const char* name;
        std::vector<int> tiles;
        Vector3f start;
        int removedTile; // -1 for none
        bool walks;
    };
    const Case cases[] = {
        {"empty", {}, Vector3f(1, 0, 5), -1, false},
        {"through the agent", {0, 1, 2}, Vector3f(1, 0, 5), -1, true},
        {"across a removed tile", {0, 1, 2, 3, 4}, Vector3f(1, 0, 5), 3, false},
        {"moved back to the agent", {2, 3, 4}, Vector3f(25, 0, 5), -1, true},
        {"cut off from the agent", {2, 3, 4}, Vector3f(25, 0, 5), 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CrowdWorld world;
        AgentCrowd& crowd = world.crowd;
        const CrowdHandle agent = world.Add(Vector3f(1, 0, 5));
        const PolygonRef own = crowd.GetAgent(agent)->corridor.First();
        std::vector<PolygonRef> path;
        for (int tile : c.tiles)
            path.push_back(world.tiles[size_t(tile)]);
        if (c.removedTile >= 0)
        {
            ASSERT_TRUE(NavStatusSucceeded(
                world.t.mesh.RemoveTile(world.tiles[size_t(c.removedTile)], world.surface, nullptr, nullptr)));
        }
        const Vector3f end(c.tiles.empty() ? 1.0f : 10.0f * float(c.tiles.back()) + 5.0f, 0, 5);
        crowd.SetAgentPath(agent, c.start, end, path.data(), int32_t(path.size()), false);
        const AgentSlot* slot = crowd.GetAgent(agent);
        EXPECT_EQ(slot->state, c.walks ? kAgentStateWalking : kAgentStateIdle);
        EXPECT_EQ(slot->corridor.First(), own);
        if (c.walks)
        {
            EXPECT_EQ(slot->corridor.Last(), path.back());
            EXPECT_NE(slot->corridor.flags & kCorridorValid, 0);
            EXPECT_NEAR(slot->requestedTarget.x, end.x, 1e-4f);
            EXPECT_GT(slot->cornerCount, 0);
        }
        else
        {
            EXPECT_EQ(slot->corridor.pathLength, 1);
            EXPECT_EQ(slot->corridor.flags & kCorridorValid, 0);
        }
    }
}

// Automatic repath asks for the stored target again when a stale partial
// corridor has brought the agent near its end; without the flag, or with a
// current corridor, the agent keeps the corridor it has.
TEST_P(AgentCrowdConcurrencyTest, AutomaticRepathAsksAgainAtTheEndOfAStalePartialCorridor)
{
    // A partial corridor short of a gap; area cost changes make it stale.
    struct Case
    {
        uint8_t updateFlags;
        bool stale;
        bool asksAgain;
    };
    for (const Case& c :
         {Case{kCrowdUpdateAutoRepath, true, true}, Case{kCrowdUpdateAutoRepath, false, false}, Case{0, true, false}})
    {
        SCOPED_TRACE(testing::Message() << int(c.updateFlags) << " stale " << c.stale);
        CrowdWorld world;
        AgentCrowd& crowd = world.crowd;
        ASSERT_TRUE(NavStatusSucceeded(world.t.mesh.RemoveTile(world.tiles[3], world.surface, nullptr, nullptr)));
        const CrowdHandle agent = world.Add(Vector3f(1, 0, 5), c.updateFlags);
        ASSERT_TRUE(crowd.RequestMoveTarget(agent, Vector3f(45, 0, 5)));
        // Within a radius of the end, before reaching it.
        const AgentSlot* slot = crowd.GetAgent(agent);
        for (int update = 0; update < 300 && (slot->targetState != kTargetNone ||
                                              SqrMagnitude(slot->position - slot->corridor.target) >= 0.16f);
             ++update)
            crowd.Update(0.05f);
        ASSERT_NE(slot->corridor.flags & kCorridorPartial, 0);
        ASSERT_LT(SqrMagnitude(slot->position - slot->corridor.target), 0.16f);
        ASSERT_GT(slot->cornerCount, 0);
        if (c.stale)
            crowd.SetAgentAreaCost(agent, 3, 2.0f);
        // No search budget: a new request stays visible after the update.
        crowd.pathfindingIterationsPerFrame = 0;
        crowd.Update(0.05f);
        EXPECT_EQ(crowd.GetAgent(agent)->targetState != kTargetNone, c.asksAgain);
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, AgentCrowdConcurrencyTest, ::testing::Values(0, 1, 8),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return std::to_string(info.param) + "Workers"; });
} // namespace
