// Crowd motion: desired speeds, separation and push-apart, link crossings,
// and results that do not depend on the number of job workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
struct Floor
{
    TestNavMesh t;
    int32_t surface = t.CreateSurface();
    AgentCrowd crowd;

    // columns x rows tiles of 10 units, 4 x 4 polygons each.
    Floor(int columns, int rows)
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                t.AddOrFail(GridTileAt(x, y, 4, 4, 2.5f), surface);
        EXPECT_TRUE(crowd.Init(4));
        EXPECT_TRUE(crowd.InitQueries(&t.mesh, nullptr, 4096));
    }
    CrowdHandle Add(const Vector3f& position, const AgentParameters& params)
    {
        return crowd.AddAgent(position, -1, 0, params);
    }
};

AgentParameters Walker(uint8_t flags = 0)
{
    AgentParameters params;
    params.radius = 0.5f;
    params.maxSpeed = 3.5f;
    params.maxAcceleration = 8.0f;
    params.updateFlags = flags;
    params.obstacleAvoidanceType = (flags & kCrowdUpdateAvoidance) != 0 ? 1 : 0;
    return params;
}

// 40 agents on a circle, each walking to the opposite point, for 100 updates.
std::vector<Vector3f> CrossTheSquare(int workers)
{
    if (workers > 0)
        InitializeJobSystem(workers + 1);
    std::vector<Vector3f> result;
    {
        Floor floor(2, 2);
        std::vector<CrowdHandle> agents;
        for (int i = 0; i < 40; ++i)
        {
            const float angle = float(i) * 6.2831853f / 40.0f;
            const Vector3f offset(std::cos(angle) * 8.0f, 0, std::sin(angle) * 8.0f);
            const CrowdHandle agent =
                floor.Add(Vector3f(10, 0, 10) + offset, Walker(kCrowdUpdateAvoidance | kCrowdUpdateAutoBraking));
            EXPECT_NE(agent, 0u);
            EXPECT_TRUE(floor.crowd.RequestMoveTarget(agent, Vector3f(10, 0, 10) - offset));
            agents.push_back(agent);
        }
        for (int update = 0; update < 100; ++update)
            floor.crowd.Update(1.0f / 30.0f);
        EXPECT_EQ(floor.crowd.GetLastJobCount(), workers == 0 ? 1 : 4);
        for (CrowdHandle agent : agents)
        {
            result.push_back(floor.crowd.GetAgent(agent)->position);
            result.push_back(floor.crowd.GetAgent(agent)->velocity);
        }
    }
    if (workers > 0)
        ShutdownJobSystem();
    return result;
}

TEST(CrowdSteeringConcurrencyTest, TheSameSceneGivesTheSameBitsWithAnyNumberOfWorkers)
{
    const std::vector<Vector3f> alone = CrossTheSquare(0);
    const std::vector<Vector3f> eight = CrossTheSquare(8);
    ASSERT_EQ(alone.size(), eight.size());
    EXPECT_EQ(std::memcmp(alone.data(), eight.data(), alone.size() * sizeof(Vector3f)), 0);
    // And they moved: the first agent left its start at (18, 0, 10).
    EXPECT_LT(alone[0].x, 15.0f);
}

TEST(CrowdSteeringConcurrencyTest, StoppingDistanceAndTheStoppedFlagSlowAgentsDown)
{
    Floor floor(2, 1);
    AgentCrowd& crowd = floor.crowd;
    AgentParameters params = Walker();
    params.stoppingDistance = 1.0f;
    const CrowdHandle agent = floor.Add(Vector3f(1.25f, 0, 1.25f), params);
    // The target two polygons on: corners remain with 0.5 to go.
    ASSERT_TRUE(crowd.RequestMoveTarget(agent, Vector3f(1.25f, 0, 6.25f)));
    crowd.Update(0.0f);
    crowd.SetAgentPosition(agent, Vector3f(1.25f, 0, 5.75f));
    crowd.Update(0.0f); // the corridor follows the agent
    crowd.Update(0.0f);
    const AgentSlot* slot = crowd.GetAgent(agent);
    ASSERT_GT(slot->cornerCount, 0);
    EXPECT_NEAR(slot->remainingDistance, 0.5f, 1e-4f);
    EXPECT_EQ(slot->desiredSpeed, 0.0f);

    // Stopped while walking fast: the corridor stays, the speed falls by
    // maxAcceleration per second.
    const CrowdHandle runner = floor.Add(Vector3f(1.25f, 0, 1.25f), Walker());
    ASSERT_TRUE(crowd.RequestMoveTarget(runner, Vector3f(18.75f, 0, 1.25f)));
    for (int update = 0; update < 20; ++update)
        crowd.Update(0.1f);
    const float fast = Magnitude(crowd.GetAgent(runner)->velocity);
    ASSERT_NEAR(fast, 3.5f, 1e-3f);
    const PolygonRef last = crowd.GetAgent(runner)->corridor.Last();
    crowd.SetAgentStopped(runner, true);
    crowd.Update(0.1f);
    EXPECT_NEAR(Magnitude(crowd.GetAgent(runner)->velocity), fast - 0.8f, 1e-3f);
    EXPECT_EQ(crowd.GetAgent(runner)->corridor.Last(), last);
    EXPECT_NE(crowd.GetAgent(runner)->corridor.flags & kCorridorValid, 0);
    EXPECT_EQ(crowd.GetAgent(runner)->state, kAgentStateWalking);
}

TEST(CrowdSteeringConcurrencyTest, OverlapsPushAgentsApartByPriority)
{
    Floor floor(2, 2);
    AgentCrowd& crowd = floor.crowd;
    // Two agents on one spot, walking the same way: pushed apart sideways,
    // in opposite directions.
    const CrowdHandle a = floor.Add(Vector3f(5, 0, 5), Walker(kCrowdUpdateAvoidance));
    const CrowdHandle b = floor.Add(Vector3f(5, 0, 5), Walker(kCrowdUpdateAvoidance));
    crowd.RequestMoveTarget(a, Vector3f(15, 0, 5));
    crowd.RequestMoveTarget(b, Vector3f(15, 0, 5));
    crowd.Update(0.0f);
    const float za = crowd.GetAgent(a)->position.z - 5.0f, zb = crowd.GetAgent(b)->position.z - 5.0f;
    EXPECT_NE(za, 0.0f);
    EXPECT_LT(za * zb, 0.0f);
    EXPECT_NEAR(crowd.GetAgent(a)->position.x, crowd.GetAgent(b)->position.x, 1e-5f);
    crowd.RemoveAgent(a);
    crowd.RemoveAgent(b);

    // A more important agent (stored 99) is not pushed by a less important one.
    AgentParameters important = Walker(kCrowdUpdateAvoidance);
    important.avoidancePriority = 99;
    const CrowdHandle boss = floor.Add(Vector3f(5, 0, 15), important);
    const CrowdHandle other = floor.Add(Vector3f(5.5f, 0, 15), Walker(kCrowdUpdateAvoidance));
    crowd.Update(0.0f);
    EXPECT_EQ(crowd.GetAgent(boss)->position.x, 5.0f);
    EXPECT_GT(crowd.GetAgent(other)->position.x, 5.5f);
}

// Two islands joined by an off-mesh link: one agent crosses at a time.
TEST(CrowdSteeringConcurrencyTest, AnOccupiedLinkMakesTheNextAgentWaitAndManualCrossingsEndOnRequest)
{
    Islands islands;
    ASSERT_NE(islands.t.mesh.AddOffMeshLink(islands.Link(), 0.5f, 0.4f), 0u);
    AgentCrowd crowd;
    ASSERT_TRUE(crowd.Init(4));
    ASSERT_TRUE(crowd.InitQueries(&islands.t.mesh, nullptr, 4096));
    const CrowdHandle first = crowd.AddAgent(Vector3f(7, 0, 5), -1, 0, Walker(kCrowdUpdateAutoTraverseLinks));
    const CrowdHandle second = crowd.AddAgent(Vector3f(6, 0, 5), -1, 0, Walker(kCrowdUpdateAutoTraverseLinks));
    ASSERT_TRUE(crowd.RequestMoveTarget(first, Vector3f(25, 0, 5)));
    ASSERT_TRUE(crowd.RequestMoveTarget(second, Vector3f(25, 0, 5)));
    bool sawWaiting = false, firstCrossed = false;
    for (int update = 0; update < 200 && crowd.GetAgent(second)->position.x < 20.0f; ++update)
    {
        crowd.Update(0.05f);
        const bool firstOnLink = crowd.GetAgent(first)->state == kAgentStateOnLink;
        if (firstOnLink && crowd.GetAgent(second)->state == kAgentStateEnteringLink)
            sawWaiting = true;
        if (crowd.GetAgent(second)->state == kAgentStateOnLink)
        {
            EXPECT_FALSE(firstOnLink) << update;
        }
        firstCrossed |= crowd.GetAgent(first)->position.x > 20.0f;
    }
    EXPECT_TRUE(sawWaiting);
    EXPECT_TRUE(firstCrossed);
    EXPECT_GT(crowd.GetAgent(second)->position.x, 20.0f);

    // Without auto traverse the agent stays on the link until told.
    const CrowdHandle manual = crowd.AddAgent(Vector3f(7, 0, 4), -1, 0, Walker());
    ASSERT_TRUE(crowd.RequestMoveTarget(manual, Vector3f(25, 0, 5)));
    for (int update = 0; update < 100 && crowd.GetAgent(manual)->state != kAgentStateOnLink; ++update)
        crowd.Update(0.05f);
    ASSERT_EQ(crowd.GetAgent(manual)->state, kAgentStateOnLink);
    const Vector3f held = crowd.GetAgent(manual)->position;
    for (int update = 0; update < 10; ++update)
        crowd.Update(0.05f);
    EXPECT_EQ(crowd.GetAgent(manual)->position, held);
    const Vector3f end = crowd.GetAgentLinkTraversal(manual)->end;
    crowd.CompleteOffMeshLink(manual);
    EXPECT_EQ(crowd.GetAgent(manual)->position, end);
    EXPECT_EQ(crowd.GetAgent(manual)->state, kAgentStateWalking);
    EXPECT_FALSE(crowd.IsOffMeshLinkOccupied(crowd.GetAgentLinkTraversal(manual)->link));
}
// An automatic crossing: from where the agent stood to the link start over
// the approach, then along the link at twice the agent's speed, frozen while
// the agent is stopped, and walking again past the link end.
TEST(CrowdSteeringConcurrencyTest, AnAnimatedCrossingApproachesCrossesAndEnds)
{
    Islands islands;
    ASSERT_NE(islands.t.mesh.AddOffMeshLink(islands.Link(), 0.5f, 0.4f), 0u);
    AgentCrowd crowd;
    ASSERT_TRUE(crowd.Init(4));
    ASSERT_TRUE(crowd.InitQueries(&islands.t.mesh, nullptr, 4096));
    const AgentParameters params = Walker(kCrowdUpdateAutoTraverseLinks);
    const CrowdHandle agent = crowd.AddAgent(Vector3f(7, 0, 5), -1, 0, params);
    ASSERT_TRUE(crowd.RequestMoveTarget(agent, Vector3f(25, 0, 5)));
    const float dt = 0.05f, step = 2.0f * params.maxSpeed * dt;
    for (int update = 0; update < 100 && crowd.GetAgent(agent)->state != kAgentStateOnLink; ++update)
        crowd.Update(dt);
    ASSERT_EQ(crowd.GetAgent(agent)->state, kAgentStateOnLink);
    const OffMeshLinkTraversal link = *crowd.GetAgentLinkTraversal(agent);
    ASSERT_NEAR(link.length, Magnitude(link.end - link.start), 1e-4f);
    const float approach = std::min(0.15f * link.length, 2.25f * params.radius);
    float progress = step;
    bool sawApproach = false, sawCrossing = false, sawFrozen = false;
    for (int update = 0; update < 100 && progress < link.length; ++update)
    {
        const AgentSlot* slot = crowd.GetAgent(agent);
        ASSERT_EQ(slot->state, kAgentStateOnLink) << update;
        EXPECT_NEAR(crowd.GetAgentLinkTraversal(agent)->progress, progress, 1e-4f);
        Vector3f expected, direction;
        if (progress < approach)
        {
            const float u = progress / approach;
            expected = link.entry * (1.0f - u) + link.start * u;
            direction = Normalize(link.start - link.entry);
            sawApproach = true;
        }
        else
        {
            const float u = (progress - approach) / (link.length - approach);
            expected = link.start * (1.0f - u) + link.end * u;
            direction = Normalize(link.end - link.start);
            sawCrossing = true;
        }
        EXPECT_NEAR(Magnitude(slot->position - expected), 0.0f, 1e-3f) << update;
        EXPECT_NEAR(Magnitude(slot->velocity - direction * params.maxSpeed), 0.0f, 1e-3f) << update;
        if (sawCrossing && !sawFrozen)
        {
            sawFrozen = true;
            const Vector3f held = slot->position;
            crowd.SetAgentStopped(agent, true);
            crowd.Update(dt);
            EXPECT_EQ(crowd.GetAgent(agent)->position, held);
            EXPECT_NEAR(crowd.GetAgentLinkTraversal(agent)->progress, progress, 1e-4f);
            crowd.SetAgentStopped(agent, false);
        }
        crowd.Update(dt);
        progress += step;
    }
    EXPECT_TRUE(sawApproach);
    EXPECT_TRUE(sawCrossing);
    const AgentSlot* slot = crowd.GetAgent(agent);
    EXPECT_EQ(slot->state, kAgentStateWalking);
    EXPECT_FALSE(crowd.IsOffMeshLinkOccupied(link.link));
    EXPECT_GE(slot->position.x, link.end.x - 1e-3f);
}
// An agent overlapping an obstacle is pushed straight away from it; one that
// only touches it stays where it is.
TEST(CrowdSteeringConcurrencyTest, OverlappedObstaclesPushTheAgentAwayAndTouchingOnesDoNot)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        float offset; // of the obstacle along +x; its extents are 0.5
        bool pushed;
    };
    const Case cases[] = {
        {"overlapped box", kObstacleBox, 0.8f, true},
        {"touched box", kObstacleBox, 1.0f, false},
        {"overlapped capsule", kObstacleCapsule, 0.8f, true},
        {"box further away", kObstacleBox, 1.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Floor floor(1, 1);
        AgentCrowd& crowd = floor.crowd;
        const Vector3f start(5, 0, 5);
        const CrowdHandle agent = floor.Add(start, Walker(kCrowdUpdateAvoidance));
        const CrowdHandle obstacle = crowd.AddObstacle();
        const Vector3f extents(0.5f, 1.0f, 0.5f), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
        if (c.kind == kObstacleBox)
            crowd.SetObstacleBox(obstacle, extents, x, y, z);
        else
            crowd.SetObstacleCapsule(obstacle, extents, x, y, z);
        crowd.SetObstacleMotion(obstacle, start + Vector3f(c.offset, 0, 0), Vector3f());
        crowd.Update(0.0f);
        const Vector3f moved = crowd.GetAgent(agent)->position - start;
        if (c.pushed)
        {
            // Four passes, each taking 0.7 of the depth left (0.2 at first).
            EXPECT_NEAR(moved.x, -0.2f * (1.0f - 0.3f * 0.3f * 0.3f * 0.3f), 1e-3f);
            EXPECT_NEAR(moved.z, 0.0f, 1e-5f);
        }
        else
        {
            EXPECT_EQ(moved, Vector3f());
        }
    }
}
// A path handed to the agent goes round two sides of an open tile; walking
// it, the agent cuts the corner: the corridor is shortened along the clear
// line to the end, which becomes the only corner.
TEST(CrowdSteeringConcurrencyTest, AClearLineToTheEndShortensTheCorridor)
{
    Floor floor(1, 1);
    AgentCrowd& crowd = floor.crowd;
    NavQuery query(&floor.t.mesh, 4096);
    const auto cell = [&](int x, int z)
    { return NearestPolygon(query, Vector3f(2.5f * float(x) + 1.25f, 0, 2.5f * float(z) + 1.25f)); };
    const std::vector<PolygonRef> around = {cell(0, 0), cell(1, 0), cell(2, 0), cell(3, 0),
                                            cell(3, 1), cell(3, 2), cell(3, 3)};
    const PolygonRef turn = cell(3, 0);
    const Vector3f start(1.25f, 0, 1.25f), end(8.75f, 0, 8.75f);
    const CrowdHandle agent = floor.Add(start, Walker());
    crowd.SetAgentPath(agent, start, end, around.data(), int32_t(around.size()), false);
    ASSERT_EQ(crowd.GetAgent(agent)->state, kAgentStateWalking);
    ASSERT_EQ(crowd.GetAgent(agent)->cornerCount, 2);
    crowd.Update(0.0f);
    const AgentSlot* slot = crowd.GetAgent(agent);
    EXPECT_EQ(slot->cornerCount, 1);
    EXPECT_NEAR(Magnitude(slot->cornerPoints[0] - end), 0.0f, 1e-4f);
    EXPECT_EQ(slot->corridor.Last(), around.back());
    for (int32_t i = 0; i < slot->corridor.pathLength; ++i)
        EXPECT_NE(slot->corridor.path[size_t(i)], turn);
}
} // namespace
