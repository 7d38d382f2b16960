// The proximity grid and the neighbours agents find through it.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Crowd/NeighbourGrid.h"
#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
TEST(NeighbourGridTest, ItemsPerCellAndNearestCellsFirst)
{
    AgentCrowd crowd;
    ASSERT_TRUE(crowd.Init(4));
    EXPECT_EQ(crowd.GetGrid().GetItemCapacity(), 64);
    EXPECT_EQ(crowd.GetGrid().GetBucketCount(), 32);

    NeighbourGrid grid;
    grid.Init(16);
    grid.Clear(1.0f, 1.0f);
    grid.AddItem(1, 0.2f, 0.2f, 0.4f, 0.4f);
    grid.AddItem(2, 0.5f, 0.5f, 0.6f, 0.6f);
    grid.AddItem(3, 3.5f, 0.5f, 3.6f, 0.6f);
    grid.AddItem(4, 0.5f, 0.5f, 1.5f, 0.6f); // cells (0, 0) and (1, 0)
    EXPECT_EQ(grid.GetItemCount(), 5);
    CrowdHandle out[8];
    // One cell: its chain, the last added first.
    ASSERT_EQ(grid.QueryItems(0.1f, 0.1f, 0.9f, 0.9f, out, 8), 3);
    EXPECT_EQ(out[0], 4u);
    EXPECT_EQ(out[1], 2u);
    EXPECT_EQ(out[2], 1u);
    // A wider box: the centre cell first, every handle once.
    ASSERT_EQ(grid.QueryItems(0.1f, 0.1f, 3.9f, 0.9f, out, 8), 4);
    EXPECT_EQ(out[3], 3u) << "the far cell comes last";
    // A full output keeps the nearest.
    ASSERT_EQ(grid.QueryItems(0.1f, 0.1f, 3.9f, 0.9f, out, 2), 2);
    // Outside every filled cell: nothing.
    EXPECT_EQ(grid.QueryItems(10.0f, 10.0f, 11.0f, 11.0f, out, 8), 0);

    // A full grid stops taking cells.
    NeighbourGrid small;
    small.Init(2);
    small.AddItem(7, 0.0f, 0.0f, 5.0f, 0.5f);
    EXPECT_EQ(small.GetItemCount(), 2);
}

// A more important agent (stored priority 99) does not count the less
// important one (50) among its neighbours; the less important one does.
TEST(CrowdNeighboursConcurrencyTest, LessImportantAgentsAreNotNeighboursOfMoreImportantOnes)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
    AgentCrowd crowd;
    ASSERT_TRUE(crowd.Init(4));
    ASSERT_TRUE(crowd.InitQueries(&t.mesh, nullptr, 4096));
    AgentParameters important;
    important.updateFlags = kCrowdUpdateAvoidance;
    important.obstacleAvoidanceType = 1;
    important.avoidancePriority = 99;
    AgentParameters ordinary = important;
    ordinary.avoidancePriority = 50;
    const CrowdHandle a = crowd.AddAgent(Vector3f(4, 0, 5), -1, 0, important);
    const CrowdHandle b = crowd.AddAgent(Vector3f(6, 0, 5), -1, 0, ordinary);
    const CrowdHandle obstacle = crowd.AddObstacle();
    crowd.SetObstacleBox(obstacle, Vector3f(0.5f, 1, 0.5f), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    crowd.SetObstacleMotion(obstacle, Vector3f(5, 0, 7), Vector3f());
    crowd.Update(0.0f);
    const AgentSlot* first = crowd.GetAgent(a);
    const AgentSlot* second = crowd.GetAgent(b);
    ASSERT_EQ(first->neighbourCount, 1);
    EXPECT_EQ(first->neighbours[0].handle, obstacle);
    ASSERT_EQ(second->neighbourCount, 2);
    // Sorted by time to reach: the agent 2 away (1 after the radii) before
    // the obstacle.
    EXPECT_EQ(second->neighbours[0].handle, a);
    EXPECT_LE(second->neighbours[0].timeToReach, second->neighbours[1].timeToReach);
}
} // namespace

// An agent that cannot move next to standing neighbours closes on none of
// them: no neighbour, and no division by a closing speed of 0.
TEST(CrowdNeighboursConcurrencyTest, NoClosingSpeedMeansNoNeighbour)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
    AgentCrowd crowd;
    ASSERT_TRUE(crowd.Init(4));
    ASSERT_TRUE(crowd.InitQueries(&t.mesh, nullptr, 4096));
    AgentParameters still;
    still.updateFlags = kCrowdUpdateAvoidance;
    still.obstacleAvoidanceType = 1;
    still.maxSpeed = 0.0f;
    AgentParameters moving = still;
    moving.maxSpeed = 3.5f;
    const CrowdHandle a = crowd.AddAgent(Vector3f(4, 0, 5), -1, 0, still);
    const CrowdHandle b = crowd.AddAgent(Vector3f(6, 0, 5), -1, 0, moving);
    crowd.Update(0.0f);
    EXPECT_EQ(crowd.GetAgent(a)->neighbourCount, 0);
    ASSERT_EQ(crowd.GetAgent(b)->neighbourCount, 1);
    EXPECT_EQ(crowd.GetAgent(b)->neighbours[0].handle, a);
    EXPECT_TRUE(std::isfinite(crowd.GetAgent(b)->neighbours[0].timeToReach));
}
