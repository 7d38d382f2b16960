// The navigation system over navigation data of grid tiles: loading and its
// errors, scenes sharing a surface, the tile operations, the write-back
// ranges, agents, obstacles, link components, link instances, paths and the
// triangulation, with the crowd on 0 and 8 job workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/Data/NavMeshProjectSettings.h"
#include "Runtime/Navigation/System/NavMeshAgent.h"
#include "Runtime/Navigation/System/NavMeshObstacle.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Navigation/System/OffMeshLink.h"
#include "Runtime/Navigation/Tests/MeshFilterTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/Navigation/TileBlobWriter.h"

namespace
{
const TypeSystemTestRegistration s_Classes(
    [](TypeRegistry& registry) {
        RegisterMissingTestClasses(registry, {{"TimeManager", &TimeManager::RegisterClass}});
    });

// Positive infinity. An agent that is not placed reports it as its remaining distance and
// destination, and the path test uses it as a target that is not finite.
constexpr float kNoValue = __builtin_huge_valf();

// True when some captured message holds the text anywhere, for messages of which a test wants to
// pin down only a part.
bool Contains(LogCapture& log, const std::string& text)
{
    for (const std::string& message : log.Messages())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

float Distance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The navigation module for each test (started unless the program's start-up
// did), a time manager stepping 20 ms a frame, and the test's data and game
// objects, destroyed afterwards.
class NavigationSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers who started the module, so that TearDown stops it only if this fixture started
        // it.
        m_Started = GetNavigationSystem() == nullptr;
        if (m_Started)
            InitializeNavigationModule();
        ASSERT_NE(GetNavigationSystem(), nullptr);
        // A surface left over from an earlier test would change counts and sampling results here,
        // so the test does not run on top of one.
        ASSERT_EQ(System().GetSurfaceCount(), 0u);
        m_Time->SetClock(m_Clock.Get());
        // 50 frames a second is a step of 0.02 s, the same amount by which Frame advances the
        // manual clock.
        m_Time->SetCaptureFramerate(50);
        m_Time->ResetTime(true);
    }
    void TearDown() override
    {
        // Game objects go first, the latest before the earliest, and the data after them.
        // Destroyed data takes its surfaces along, so tests need not remove what they loaded; the
        // counts below check that nothing stayed behind.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectHierarchy(**it);
        for (NavMeshData* data : m_Data)
            DestroyObjectInstance(data);
        EXPECT_EQ(System().GetSurfaceCount(), 0u);
        EXPECT_EQ(System().GetAgentCount(), 0u);
        if (m_Started)
            CleanupNavigationModule();
    }

    static NavigationSystem& System() { return *GetNavigationSystem(); }

    // Data of one tile: a columns x rows grid of quads of the given size from
    // the origin, tiles 10 units wide.
    NavMeshData& Data(int columns = 2, int rows = 2, float quad = 5.0f)
    {
        NavMeshData* data = Object::Produce<NavMeshData>();
        m_Data.push_back(data);
        NavMeshBuildSettings settings;
        // A cell of 0.1 units times 100 cells gives a tile 10 units wide, which the default grid
        // of two quads of 5 units fills exactly.
        settings.cellSize = 0.1f;
        settings.tileSize = 100;
        data->SetBuildSettings(settings);
        AddTile(*data, MakeGridTile(columns, rows, quad, Vector3f(), 0, 0));
        return *data;
    }
    // Appends one tile to the data's list. Its position in that list is the tile index that the
    // surface operations take, so the order of the calls matters. The tests add tiles before they
    // load the data.
    static void AddTile(NavMeshData& data, const TileBlobDescription& description)
    {
        const std::vector<uint8_t> blob = WriteTileBlob(description);
        NavMeshTileData tile;
        for (uint8_t byte : blob)
            tile.m_MeshData.PushBack(byte);
        data.GetNavMeshTiles().push_back(tile);
    }

    // A game object at the position with the navigation components named.
    GameObject& Make(const Vector3f& position, std::initializer_list<const TypeDescriptor*> components,
                     Transform* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject("Navigator", "Transform", nullptr);
        // Only objects without a parent are listed for TearDown, which destroys whole hierarchies;
        // a listed child would be destroyed twice.
        if (parent == nullptr)
            m_Objects.push_back(gameObject);
        else
            gameObject->GetTransform()->SetParent(parent);
        // The position has to be set before the components are added, because an agent looks for
        // the mesh under it as soon as it is added.
        gameObject->GetTransform()->SetPosition(position);
        for (const TypeDescriptor* type : components)
        {
            String error;
            EXPECT_NE(AddComponent(*gameObject, type, nullptr, &error), nullptr) << error.CStr();
        }
        return *gameObject;
    }
    NavMeshAgent& Agent(const Vector3f& position, Transform* parent = nullptr)
    {
        return *Make(position, {TypeOf<NavMeshAgent>()}, parent).FindComponent<NavMeshAgent>();
    }

    // One player-loop frame of navigation: the time steps, then phases 51 and 57.
    void Frame()
    {
        // The clock and the time manager move first, since the crowd step uses the new frame's
        // time. Obstacles come after the crowd, so what they schedule is picked up by the next
        // frame's Update.
        m_Clock.now += 0.02;
        m_Time->Update();
        System().Update();
        System().UpdateObstacles();
    }

    bool m_Started = false;
    ManualClock m_Clock;
    ManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    // Destroyed in TearDown; a test that destroys its data itself has to take it out of this list.
    std::vector<NavMeshData*> m_Data;
    std::vector<GameObject*> m_Objects;
};

// ---------------------------------------------------------------------------
// Loading

TEST_F(NavigationSystemTest, DataWithABadFirstTileLeavesNoSurfaceAndSaysWhy)
{
    struct Case
    {
        const char* what;
        void (*spoil)(DynamicArray<uint8_t>& blob);
        const char* message;
    };
    // Flipping every bit of the first byte is certain to change the magic, whatever its value. The
    // additional byte leaves the header intact, so that case gets past the format check and fails
    // while the tile is added.
    const Case cases[] = {
        {"wrong magic", [](DynamicArray<uint8_t>& blob) { blob[0] ^= 0xFF; },
         "Loading NavMesh failed - wrong format. Please rebake the NavMesh."},
        {"one byte too long", [](DynamicArray<uint8_t>& blob) { blob.PushBack(0); },
         "Loading NavMesh tile #0 failed. Error code: 80000000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case spoils data of its own, before it is loaded.
        NavMeshData& data = Data();
        c.spoil(data.GetNavMeshTiles()[0].m_MeshData);
        LogCapture log;
        // A return value of 0 stands for no surface, which is why successful loads in the other
        // tests are compared with 0.
        EXPECT_EQ(System().AddNavMeshDataAtOwnPose(data), 0);
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(System().GetSurfaceCount(), 0u);
        // Nothing keeps the mesh after the failed load.
        EXPECT_EQ(System().GetMesh(), nullptr);
    }
}

TEST_F(NavigationSystemTest, TwoScenesOfOneDataShareOneSurfaceUntilTheSecondUnloads)
{
    NavMeshData& data = Data();
    // Both scenes name the same data, and the second finds the surface that the first one made.
    System().AddSceneNavMeshData(1, &data);
    System().AddSceneNavMeshData(2, &data);
    ASSERT_EQ(System().GetSurfaceCount(), 1u);
    // Scene 2 still uses the data, so the surface has to outlive this call.
    System().RemoveSceneNavMeshData(1);
    EXPECT_EQ(System().GetSurfaceCount(), 1u);
    System().RemoveSceneNavMeshData(2);
    EXPECT_EQ(System().GetSurfaceCount(), 0u);
    // The last surface gone: the run-time pieces go and the settings reset.
    EXPECT_EQ(System().GetMesh(), nullptr);
    EXPECT_EQ(System().GetQuery(), nullptr);
    EXPECT_EQ(System().GetPathfindingIterationsPerFrame(), 100);
}

TEST_F(NavigationSystemTest, DestroyedDataTakesItsSurfacesAlong)
{
    NavMeshData& data = Data();
    // Unlike loading by scene, each of these calls makes a surface of its own, even for the same
    // data. The second pose is 20 units away, clear of the first tile, which is 10 wide.
    const int32_t a = System().AddNavMeshData(data, Vector3f(), Quaternionf::Identity());
    const int32_t b = System().AddNavMeshData(data, Vector3f(20, 0, 0), Quaternionf::Identity());
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(System().GetSurfaceCount(), 2u);
    DestroyObjectInstance(&data);
    // The data is gone already; left in the list it would be destroyed again in TearDown.
    m_Data.clear();
    EXPECT_EQ(System().GetSurfaceCount(), 0u);
}

// The run-time builder changes data the mesh shows: the removed tiles leave
// the mesh before their blobs go, and the new ones join it.
TEST_F(NavigationSystemTest, ARebuildOfLoadedDataReachesItsSurface)
{
    NavMeshData* data = Object::Produce<NavMeshData>();
    m_Data.push_back(data);
    NavMeshBuildSource floor;
    // The box is 1 high and centred at -0.5, so its top lies at height 0. It reaches from -10 to
    // 10 in x and z, which puts the sample point at -8 on it.
    floor.transform.SetTranslate(Vector3f(0, -0.5f, 0));
    floor.size = Vector3f(20, 1, 20);
    floor.shape = kShapeBox;
    NavMeshBuildSettings settings;
    settings.manualTileSize = true;
    settings.tileSize = 64;
    // Centre and half size: the bounds reach from -50 to 50 and also hold the floor at its second
    // place, x from 20 to 40.
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(50, 50, 50));
    ASSERT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(*data, settings, &floor, 1, bounds));
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(*data), 0);
    QueryHit hit;
    const AreaFilter filter;
    EXPECT_TRUE(System().SamplePosition(hit, Vector3f(-8, 0, -8), filter, 0.5f));

    floor.transform.SetTranslate(Vector3f(30, -0.5f, 0));
    ASSERT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(*data, settings, &floor, 1, bounds));
    // The old floor must be gone from the loaded mesh without the data being added again.
    EXPECT_FALSE(System().SamplePosition(hit, Vector3f(-8, 0, -8), filter, 0.5f));
    EXPECT_TRUE(System().SamplePosition(hit, Vector3f(30, 0, 0), filter, 0.5f));
    std::vector<SurfaceTileBounds> tiles;
    System().CollectTileBounds(tiles);
    // As many tiles in the mesh as in the data: none of the old ones stayed behind and no new one
    // is missing.
    EXPECT_EQ(tiles.size(), data->GetNavMeshTiles().size());
}

// The tile operations skip tiles that are not in the mesh and blobs shorter
// than a tile header.
TEST_F(NavigationSystemTest, TileBoundsAndTileOperationsSkipTilesThatAreNotInTheMesh)
{
    NavMeshData& data = Data();
    data.GetNavMeshTiles().push_back(NavMeshTileData()); // tile 1: no blob
    // Tile 2 of the list, at grid column 1, directly beside tile 0. Tile 1 between them in the
    // list has no place in the grid.
    AddTile(data, MakeGridTile(1, 1, 10.0f, Vector3f(10, 0, 0), 1, 0));
    const int32_t surface = System().AddNavMeshDataAtOwnPose(data);
    ASSERT_NE(surface, 0);
    // Tile 2 leaves the mesh and its data becomes shorter than a tile header.
    System().RemoveSurfaceTile(surface, 2);
    // The mesh uses the blob in place, so its bytes may be resized only after the tile has left
    // the mesh.
    DynamicArray<uint8_t>& stub = data.GetNavMeshTiles()[2].m_MeshData;
    stub.Resize(40);
    std::vector<SurfaceTileBounds> bounds;
    System().CollectTileBounds(bounds);
    // Only tile 0 is reported: tile 1 has no blob and tile 2 is down to 40 bytes.
    ASSERT_EQ(bounds.size(), 1u);
    EXPECT_EQ(bounds[0].tileIndex, 0);
    EXPECT_EQ(bounds[0].boundsMax[0], 10.0f);

    // Tile 0 leaves and comes back; the empty tiles stay out.
    System().RemoveSurfaceTiles(surface, {0, 1, 2});
    EXPECT_EQ(System().GetSurfaceTileRef(surface, 0), 0u);
    System().CollectTileBounds(bounds);
    // The list held one entry before the call, so this also shows that collecting replaces the old
    // content.
    EXPECT_TRUE(bounds.empty());
    // Reloading reads the blobs from the data again. Only tile 0 has a usable one, so it alone
    // gets a reference.
    for (int32_t tile : {0, 1, 2})
        System().ReloadSurfaceTile(surface, tile);
    EXPECT_NE(System().GetSurfaceTileRef(surface, 0), 0u);
    EXPECT_EQ(System().GetSurfaceTileRef(surface, 1), 0u);
    EXPECT_EQ(System().GetSurfaceTileRef(surface, 2), 0u);
    System().CollectTileBounds(bounds);
    EXPECT_EQ(bounds.size(), 1u);

    // A blob that is not a tile is freed, not added.
    System().RemoveSurfaceTile(surface, 0);
    // Ownership passes to the system with the call below, even though it refuses the blob, so the
    // test must not free it. 16 bytes is less than the 40 that were already too few.
    uint8_t* tooShort = static_cast<uint8_t*>(LabelAlloc(16, 16, kMemAI, 0, __FILE__, __LINE__));
    System().ReplaceSurfaceTile(surface, 0, tooShort, 16);
    EXPECT_EQ(System().GetSurfaceTileRef(surface, 0), 0u);
    System().RemoveNavMeshData(surface);
}

// ---------------------------------------------------------------------------
// Write-back ranges

TEST(NavigationWriteBackTest, JobsTakeTheirShareAndNeverSplitAHierarchy)
{
    struct Case
    {
        const char* what;
        std::vector<int> rootOf; // per agent, the root's number
        // Left empty in the cases and filled with 0 below, which makes every agent a root-level
        // one.
        std::vector<int32_t> depths;
        std::vector<int32_t> sizes;
    };
    // The share is the whole part of the division, and the last jobs take one more each until the
    // remainder is used up. 25 agents in 3 jobs make 8 with 1 left over, so 8, 8, 9. Twelve agents
    // in 2 jobs would be 6 and 6, but the shared root moves the border to 7 and leaves 5.
    std::vector<Case> cases = {
        {"25 roots", {}, {}, {8, 8, 9}},
        {"200 roots", {}, {}, {}},
        // Agents 5 and 6 under one root: the border after 6 would split it.
        {"a shared root", {0, 1, 2, 3, 4, 5, 5, 7, 8, 9, 10, 11}, {}, {7, 5}},
    };
    for (int i = 0; i < 25; ++i)
        cases[0].rootOf.push_back(i);
    for (int i = 0; i < 200; ++i)
        cases[1].rootOf.push_back(i);
    // 200 agents in 16 jobs make 12 each with 8 left over, so eight jobs of 12 are followed by
    // eight of 13: 96 and 104.
    cases[1].sizes.assign(8, 12);
    cases[1].sizes.resize(16, 13);
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The roots are made-up addresses that stand for identity only and point at no object.
        // Adding 1 keeps root number 0 from becoming a null pointer.
        std::vector<const void*> roots;
        for (int r : c.rootOf)
            roots.push_back(reinterpret_cast<const void*>(uintptr_t(r + 1)));
        c.depths.resize(roots.size(), 0);
        std::vector<int32_t> order;
        WriteBackJobSizes sizes;
        PartitionAgentJobs(roots, c.depths, order, sizes);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(order.size(), roots.size());
    }
}

TEST(NavigationWriteBackTest, AgentsOfOneRootAreTogetherParentsFirst)
{
    // Roots A B A C A with depths 2 0 0 0 1: A's agents follow its first
    // agent, shallower first.
    const void* a = reinterpret_cast<const void*>(uintptr_t(1));
    const void* b = reinterpret_cast<const void*>(uintptr_t(2));
    const void* c = reinterpret_cast<const void*>(uintptr_t(3));
    std::vector<int32_t> order;
    WriteBackJobSizes sizes;
    // A owns agents 0, 2 and 4 with depths 2, 0 and 1, which sorts them to 2, 4, 0; B's agent 1
    // and C's agent 3 follow in the order of their roots' first appearance. Parents have to be
    // written first because moving a parent also moves its children.
    PartitionAgentJobs({a, b, a, c, a}, {2, 0, 0, 0, 1}, order, sizes);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 0, 1, 3}));
    EXPECT_EQ(sizes, (WriteBackJobSizes{5}));
}

// ---------------------------------------------------------------------------
// Agents, with the crowd on 0 and 8 workers

class NavigationAgentTest : public NavigationSystemTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // The job system has to run before the navigation module starts. With 0 workers it is not
        // started at all, so the same tests also cover the crowd without it.
        if (GetParam() > 0)
            InitializeJobSystem(GetParam() + 1);
        NavigationSystemTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the module and its objects go while the job system still exists.
        NavigationSystemTest::TearDown();
        if (GetParam() > 0)
            ShutdownJobSystem();
    }
};

TEST_P(NavigationAgentTest, AnAgentWalksToItsDestinationAndItsTransformFollows)
{
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);
    NavMeshAgent& agent = Agent(Vector3f(1, 0, 1));
    ASSERT_TRUE(agent.IsPlaced());
    ASSERT_TRUE(agent.SetDestination(Vector3f(9, 0, 9)));
    // Waits until the agent is near the goal and no path is pending, as the distance means little
    // before the path is there. The limit of 250 frames is 5 s, so an agent that is stuck ends the
    // loop and fails the checks below.
    for (int frame = 0; frame < 250 && !(agent.GetRemainingDistance() < 0.1f && !agent.IsPathPending()); ++frame)
        Frame();
    EXPECT_LT(agent.GetRemainingDistance(), 0.1f);
    EXPECT_LT(Distance(agent.GetTransform()->GetPosition(), Vector3f(9, 0, 9)), 0.15f);
    // A single agent makes a single job of size 1.
    EXPECT_EQ(System().GetLastWriteBackJobs(), (WriteBackJobSizes{1}));
}

TEST_P(NavigationAgentTest, TwentyFiveAgentsAreWrittenByThreeJobsAndAZeroStepWritesNothing)
{
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);
    std::vector<NavMeshAgent*> agents;
    // The agents stand in a row from x 0.3 to 8.7, which keeps all 25 on the 10 unit floor. Each
    // walks from z 1 to z 9.
    for (int i = 0; i < 25; ++i)
        agents.push_back(&Agent(Vector3f(0.3f + 0.35f * float(i), 0, 1)));
    for (NavMeshAgent* agent : agents)
        ASSERT_TRUE(agent->SetDestination(agent->GetTransform()->GetPosition() + Vector3f(0, 0, 8)));
    Frame(); // the frame after the reset does not advance
    Frame();
    // No agent has a parent, so each is its own root and nothing moves the borders: 25 in 3 jobs
    // give 8, 8, 9.
    EXPECT_EQ(System().GetLastWriteBackJobs(), (WriteBackJobSizes{8, 8, 9}));

    // A paused clock: no crowd step, no write-back.
    std::vector<Vector3f> before;
    for (NavMeshAgent* agent : agents)
        before.push_back(agent->GetNextPosition());
    m_Time->SetTimeScale(0.0f);
    Frame();
    // The list is emptied on a frame without a step and does not keep the previous frame's sizes.
    EXPECT_TRUE(System().GetLastWriteBackJobs().empty());
    for (size_t i = 0; i < agents.size(); ++i)
        EXPECT_EQ(agents[i]->GetNextPosition(), before[i]);
}

TEST_P(NavigationAgentTest, TwoHundredAgentsAreWrittenBySixteenJobs)
{
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);
    // Twenty columns and ten rows at a spacing of 0.45 reach from 0.5 to 9.05 in x and to 4.55 in
    // z, all on the floor.
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 200; ++i)
        agents.push_back(&Agent(Vector3f(0.5f + 0.45f * float(i % 20), 0, 0.5f + 0.45f * float(i / 20))));
    for (NavMeshAgent* agent : agents)
    {
        ASSERT_TRUE(agent->IsPlaced());
        // The destination is a point minus the agent's position, so the agents cross over: the one
        // at (0.5, 0.5) heads for (9, 9), the one at x 9.05 for x 0.45. All destinations stay on
        // the floor.
        ASSERT_TRUE(agent->SetDestination(Vector3f(9.5f, 0, 9.5f) - agent->GetTransform()->GetPosition()));
    }
    Frame();
    Frame();
    const WriteBackJobSizes& jobs = System().GetLastWriteBackJobs();
    ASSERT_EQ(jobs.size(), 16u);
    // The sizes must add up to all agents, so that none is left out of the write-back.
    int32_t written = 0;
    for (int32_t size : jobs)
        written += size;
    EXPECT_EQ(written, 200);
    EXPECT_EQ(jobs.front(), 12); // 200 / 16, the last jobs taking the larger share
    EXPECT_EQ(jobs.back(), 13);
}

TEST_P(NavigationAgentTest, OperationsOnAnUnplacedAgentSayWhatTheyNeed)
{
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);
    NavMeshAgent& agent = Agent(Vector3f(1, 0, 1));
    // A disabled agent is off the mesh, though the floor is still loaded.
    agent.SetEnabled(false);
    LogCapture log;
    EXPECT_FALSE(agent.SetDestination(Vector3f(5, 0, 5)));
    EXPECT_EQ(log.Count("\"SetDestination\" can only be called on an active agent that has been placed on a "
                        "NavMesh."),
              1u);
    // Unplaced, the getters answer with infinity in place of a distance or a position.
    EXPECT_EQ(agent.GetRemainingDistance(), kNoValue);
    EXPECT_EQ(agent.GetDestination(), Vector3f(kNoValue, kNoValue, kNoValue));
    EXPECT_FALSE(agent.IsPathPending());
    // Enabling places the agent again where it stands; no warp is needed.
    agent.SetEnabled(true);
    ASSERT_TRUE(agent.IsPlaced());

    // Far from every polygon the agent is left unplaced.
    EXPECT_FALSE(agent.Warp(Vector3f(100, 0, 100)));
    EXPECT_TRUE(Contains(log, "Failed to create agent because it is not close enough to the NavMesh"));
    // A failed warp takes the agent off the mesh; it does not fall back to the place it came from.
    EXPECT_FALSE(agent.IsPlaced());
    // An agent lost this way is placed again by a warp to a point on the floor.
    EXPECT_TRUE(agent.Warp(Vector3f(2, 0, 2)));
}

TEST_P(NavigationAgentTest, AnAgentJoinsWhenItsFloorLoadsAndLeavesWhenItGoes)
{
    LogCapture log;
    // Added before any data is loaded, so the agent has nothing to stand on and says so.
    NavMeshAgent& agent = Agent(Vector3f(1, 0, 1));
    EXPECT_TRUE(Contains(log, "Failed to create agent because there is no valid NavMesh"));
    EXPECT_FALSE(agent.IsPlaced());
    const int32_t surface = System().AddNavMeshDataAtOwnPose(Data());
    // Loading the surface placed the waiting agent; the test called nothing on the agent itself.
    EXPECT_TRUE(agent.IsPlaced());
    System().RemoveNavMeshData(surface);
    EXPECT_FALSE(agent.IsPlaced());
    // Off the mesh, the agent still has its index in the registry.
    EXPECT_EQ(agent.GetRegistryIndex(), 0);
}

// Two islands joined by an OffMeshLink: the agent's next link names the
// component; crossing it, the agent's current link does, and pausing it
// through the agent switches the component off.
TEST_P(NavigationAgentTest, AnAgentCrossingALinkComponentSeesItAndCanPauseIt)
{
    NavMeshData& data = Data(1, 1, 10.0f);
    // The second island covers x 20 to 30, grid column 2 at 10 units a column. Nothing covers 10
    // to 20, so the link is the only way across.
    AddTile(data, MakeGridTile(1, 1, 10.0f, Vector3f(20, 0, 0), 2, 0));
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(data), 0);
    // Plain objects mark the ends, each half a unit inside the edge of its island.
    GameObject& start = Make(Vector3f(9.5f, 0, 5), {});
    GameObject& end = Make(Vector3f(20.5f, 0, 5), {});
    GameObject& holder = Make(Vector3f(), {TypeOf<OffMeshLink>()});
    OffMeshLink& link = *holder.FindComponent<OffMeshLink>();
    link.SetStartTransform(start.GetTransform());
    link.SetEndTransform(end.GetTransform());
    // The component was added before it had ends, so its link is made by this call.
    link.RebuildConnection();
    ASSERT_NE(link.GetConnectionRef(), 0u);
    NavMeshAgent& agent = Agent(Vector3f(5, 0, 5));
    ASSERT_TRUE(agent.SetDestination(Vector3f(25, 0, 5)));
    OffMeshLinkData next;
    // The next link is known only once a path exists, so a few frames are allowed for it. The call
    // fills in the data when it succeeds.
    for (int frame = 0; frame < 20 && !agent.GetNextOffMeshLinkData(next); ++frame)
        Frame();
    ASSERT_EQ(next.valid, 1);
    EXPECT_EQ(next.instanceID, link.GetInstanceID());
    EXPECT_EQ(next.activated, 1);
    // Walking from x 5 to the link at 9.5 may take up to 200 frames, which is 4 s.
    for (int frame = 0; frame < 200 && !agent.IsOnOffMeshLink(); ++frame)
        Frame();
    ASSERT_TRUE(agent.IsOnOffMeshLink());
    OffMeshLinkData current;
    ASSERT_TRUE(agent.GetCurrentOffMeshLinkData(current));
    EXPECT_EQ(current.instanceID, link.GetInstanceID());
    // During the crossing the link component counts as the owner of what the agent stands on.
    EXPECT_EQ(agent.GetOwnerInternal(), &link);
    // The agent passes the switch on to the component, whose own flag changes and would hold for
    // other agents too.
    agent.ActivateCurrentOffMeshLink(false);
    EXPECT_FALSE(link.GetActivated());
    agent.ActivateCurrentOffMeshLink(true);
    EXPECT_TRUE(link.GetActivated());
}

// Every agent test runs twice, once without a job system and once with 8 workers.
INSTANTIATE_TEST_SUITE_P(Workers, NavigationAgentTest, ::testing::Values(0, 8));

// ---------------------------------------------------------------------------
// Obstacles

// The fitting reset: the base offset from the mesh's bounds, the agent type
// nearest in size to the scaled mesh, the radius and height left alone.
TEST_F(NavigationSystemTest, TheFittingResetTakesTheBaseOffsetAndAgentTypeFromTheMesh)
{
    // The fit compares the mesh with the agent types of the project settings, so these have to be
    // in their slot first.
    ManagerInSlot<NavMeshProjectSettings> project(kNavMeshProjectSettingsSlot);
    const int32_t giant = project->CreateSettings().agentTypeID;
    // The settings hand their agent types out as read-only; the test changes the one it has just
    // created.
    NavMeshBuildSettings& giantType = const_cast<NavMeshBuildSettings&>(*project->GetSettingsByID(giant));
    giantType.agentRadius = 2.0f;
    giantType.agentHeight = 6.0f;
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);

    NavMeshAgent& bare = Agent(Vector3f(2, 0, 2));
    bare.SetBaseOffset(0.5f);
    bare.SetAgentTypeID(giant);
    // Without a mesh there is nothing to measure, so the fit returns the offset to 0 and the type
    // to the default.
    bare.FitToGameObject();
    EXPECT_EQ(bare.GetBaseOffset(), 0.0f);
    EXPECT_EQ(bare.GetAgentTypeID(), 0);

    GameObject& big = Make(Vector3f(6, 0, 6), {});
    // Centre and half size: the mesh reaches 3 units below its origin, hence the base offset of 3.
    // Its half width of 2 and full height of 6 are exactly the giant's radius and height.
    Object* mesh = ShowMeshOfBounds(big, AABB(Vector3f(0, 0, 0), Vector3f(2, 3, 2)));
    NavMeshAgent* agent = nullptr;
    {
        String error;
        // Make would add the agent at once, but here the mesh has to be on the object before the
        // agent's reset runs.
        agent = static_cast<NavMeshAgent*>(AddComponent(big, TypeOf<NavMeshAgent>(), nullptr, &error));
        ASSERT_NE(agent, nullptr) << error.CStr();
    }
    ASSERT_TRUE(agent->IsPlaced());
    // Added to an object with a mesh: its reset has fitted it already.
    EXPECT_EQ(agent->GetBaseOffset(), 3.0f);
    EXPECT_EQ(agent->GetAgentTypeID(), giant);
    const float radius = agent->GetRadius();
    agent->FitToGameObject();
    EXPECT_EQ(agent->GetBaseOffset(), 3.0f);
    EXPECT_EQ(agent->GetAgentTypeID(), giant);
    EXPECT_EQ(agent->GetRadius(), radius);
    // Placed: the transform stands the base offset above the agent's feet.
    EXPECT_NEAR(big.GetTransform()->GetPosition().y, 3.0f, 1e-4f);

    // A quarter of the size fits the humanoid better.
    big.GetTransform()->SetLocalScale(Vector3f(0.25f, 0.25f, 0.25f));
    // The scaled mesh has a half width of 0.5 and a height of 1.5, far from the giant's 2 and 6.
    agent->FitToGameObject();
    EXPECT_EQ(agent->GetAgentTypeID(), 0);
    DestroyObjectHierarchy(big);
    // Taken out of the list because it is destroyed already. The mesh belongs to the test and goes
    // after the object that showed it.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &big));
    DestroyObjectInstance(mesh);
}

TEST_F(NavigationSystemTest, AnAgentAndAnObstacleOnOneObjectWarnOnce)
{
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);
    LogCapture log;
    // The agent is added first and the obstacle second; the pair is reported once, not once by
    // each component.
    Make(Vector3f(1, 0, 1), {TypeOf<NavMeshAgent>(), TypeOf<NavMeshObstacle>()});
    EXPECT_EQ(log.Count("NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to "
                        "errorneous behavior."),
              1u);
}

TEST_F(NavigationSystemTest, ACarveOnlyStationaryObstacleIsACrowdObstacleWhileItMoves)
{
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);
    GameObject& holder = Make(Vector3f(5, 0, 5), {TypeOf<NavMeshObstacle>()});
    NavMeshObstacle& obstacle = *holder.FindComponent<NavMeshObstacle>();
    // Carving only at rest is not set here: it is how a new obstacle behaves.
    obstacle.SetCarving(true);
    Frame();
    Frame();
    EXPECT_TRUE(obstacle.CarvesNow());
    // A handle of 0 means that the obstacle is not in the crowd. Agents avoid it through the hole
    // in the mesh instead.
    EXPECT_EQ(System().GetObstacleCrowdHandle(0), 0u);
    // Kept to show that the switch from resting to moving raises the version.
    const int32_t resting = obstacle.GetCarveVersion();

    // Moving: out of the carving and in the crowd in the same frame.
    holder.GetTransform()->SetPosition(Vector3f(6, 0, 5));
    Frame();
    EXPECT_TRUE(obstacle.IsMoving());
    EXPECT_NE(System().GetObstacleCrowdHandle(0), 0u);
    EXPECT_GT(obstacle.GetCarveVersion(), resting);

    // Resting again once more than 0.5 s passed without moving: still moving
    // after 24 frames of 20 ms, resting within the next three.
    for (int frame = 0; frame < 24; ++frame)
        Frame();
    // 24 frames are 0.48 s, just short of the limit; three more make 0.54 s.
    EXPECT_TRUE(obstacle.IsMoving());
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_TRUE(obstacle.CarvesNow());
    EXPECT_EQ(System().GetObstacleCrowdHandle(0), 0u);
}

// The player loop's obstacle phase carves a resting carving obstacle out of
// the tile under it; the baked tile returns when it moves and when it goes.
// While the world plays, a pass scheduled in phase 57 lands in the next
// frame's phase 51.
TEST_F(NavigationSystemTest, ARestingCarvingObstacleCutsItsTileUntilItMovesOrGoes)
{
    NavMeshData& data = Data();
    const int32_t surface = System().AddNavMeshDataAtOwnPose(data);
    ASSERT_NE(surface, 0);
    // The mesh shows a baked tile straight from the data's blob, so comparing addresses tells the
    // baked tile from a carved one.
    const uint8_t* baked = data.GetNavMeshTiles()[0].m_MeshData.Data();
    auto tileData = [&]() -> const uint8_t*
    {
        // The reference is looked up at every call, since carving replaces the tile and an old
        // reference need not find the new one.
        const NavMeshTile* tile = System().GetMesh()->GetTileByRef(System().GetSurfaceTileRef(surface, 0));
        return tile != nullptr ? tile->data : nullptr;
    };
    QueryHit hit;
    const AreaFilter filter;
    GameObject& holder = Make(Vector3f(5, 0, 5), {TypeOf<NavMeshObstacle>()});
    NavMeshObstacle& obstacle = *holder.FindComponent<NavMeshObstacle>();
    obstacle.SetCarving(true);
    Frame();
    Frame();
    // A carving handle of -1 means that the obstacle cuts nothing.
    EXPECT_NE(System().GetObstacleCarvingHandle(0), -1);
    EXPECT_NE(tileData(), nullptr);
    EXPECT_NE(tileData(), baked);
    // The search radius of 0.3 is small enough to stay inside the hole, while the point near the
    // floor's corner is untouched by it.
    EXPECT_FALSE(System().SamplePosition(hit, Vector3f(5, 0, 5), filter, 0.3f));
    EXPECT_TRUE(System().SamplePosition(hit, Vector3f(1, 0, 1), filter, 0.3f));

    holder.GetTransform()->SetPosition(Vector3f(6, 0, 5));
    Frame();
    // The obstacle gives up its carving in the frame in which it moves, but the baked tile is back
    // only one frame later.
    EXPECT_EQ(System().GetObstacleCarvingHandle(0), -1);
    Frame();
    EXPECT_EQ(tileData(), baked);

    // 30 frames are 0.6 s, enough to pass the 0.5 s of rest and to let the new hole reach the
    // mesh.
    for (int frame = 0; frame < 30; ++frame)
        Frame();
    ASSERT_TRUE(obstacle.CarvesNow());
    EXPECT_NE(tileData(), baked);
    EXPECT_FALSE(System().SamplePosition(hit, Vector3f(6, 0, 5), filter, 0.3f));

    // Disabling works like moving away: one frame to schedule the change and one for the baked
    // tile to return.
    obstacle.SetEnabled(false);
    Frame();
    Frame();
    EXPECT_EQ(tileData(), baked);
    EXPECT_TRUE(System().SamplePosition(hit, Vector3f(6, 0, 5), filter, 0.3f));
}

// The crowd's radius and height follow the settings and the scale, never
// below 0.00001.
TEST_F(NavigationSystemTest, AgentCrowdSizesAreScaledAndFloored)
{
    const struct
    {
        Vector3f scale;
        // The radius takes the larger of the x and z scales without its sign, the height takes y.
        // For the scale (2, 3, -4), 0.5 times 4 gives 2 and 2 times 3 gives 6. In the last row
        // half of 0.00001 is raised back to the floor.
        float radius, height, crowdRadius, crowdHeight;
    } cases[] = {
        {Vector3f(2, 3, -4), 0.5f, 2.0f, 2.0f, 6.0f},
        {Vector3f(0, 0, 0), 0.5f, 2.0f, 0.00001f, 0.00001f},
        {Vector3f(0.5f, 0.5f, 0.5f), 0.00001f, 0.00001f, 0.00001f, 0.00001f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        NavMeshAgent& agent = Agent(Vector3f(1, 0, 1));
        agent.GetTransform()->SetLocalScale(c.scale);
        agent.SetRadius(c.radius);
        agent.SetHeight(c.height);
        // Asked for directly, so the sizes can be checked without a loaded mesh or a frame.
        const AgentParameters params = agent.MakeCrowdParameters();
        EXPECT_FLOAT_EQ(params.radius, c.crowdRadius);
        EXPECT_FLOAT_EQ(params.height, c.crowdHeight);
    }
}

TEST_F(NavigationSystemTest, ObstacleShapesAndSizesAreKeptInRange)
{
    NavMeshObstacle& obstacle = *Make(Vector3f(), {TypeOf<NavMeshObstacle>()}).FindComponent<NavMeshObstacle>();
    // Without a mesh a new shape takes the shape's default size.
    obstacle.SetShape(kObstacleShapeCapsule);
    // Extents are half sizes: the capsule has a radius of 0.5 and a height of 2.
    EXPECT_EQ(obstacle.GetExtents(), Vector3f(0.5f, 1.0f, 0.5f));
    obstacle.SetShape(kObstacleShapeBox);
    EXPECT_EQ(obstacle.GetExtents(), Vector3f(0.5f, 0.5f, 0.5f));
    obstacle.SetHeight(3.0f);
    // The height sets only y, to half its value: 3 becomes 1.5.
    EXPECT_EQ(obstacle.GetExtents().y, 1.5f);
    // The radius sets x and z together. A negative one is raised to the smallest size, so an
    // extent never reaches 0.
    obstacle.SetRadius(-1.0f);
    EXPECT_EQ(obstacle.GetExtents().x, 0.00001f);
    EXPECT_EQ(obstacle.GetExtents().z, 0.00001f);
    LogCapture log;
    obstacle.SetShape(7);
    EXPECT_EQ(log.Count("Unknown NavMeshObstacle shape"), 1u);
}

// ---------------------------------------------------------------------------
// Link components and link instances

TEST_F(NavigationSystemTest, AnOffMeshLinkOfTheNotWalkableAreaHasNoLinkUntilItsAreaChanges)
{
    NavMeshData& data = Data(1, 1, 10.0f);
    AddTile(data, MakeGridTile(1, 1, 10.0f, Vector3f(20, 0, 0), 2, 0));
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(data), 0);
    GameObject& start = Make(Vector3f(9.5f, 0, 5), {});
    GameObject& end = Make(Vector3f(20.5f, 0, 5), {});
    GameObject& holder = Make(Vector3f(), {});
    String error;
    OffMeshLink& link = *static_cast<OffMeshLink*>(AddComponent(holder, TypeOf<OffMeshLink>(), nullptr, &error));
    link.SetStartTransform(start.GetTransform());
    link.SetEndTransform(end.GetTransform());
    // Area 1 is "Not Walkable", so no link is made although both ends are on the mesh.
    link.SetArea(1);
    link.RebuildConnection();
    EXPECT_EQ(link.GetConnectionRef(), 0u);
    // Changing the area makes the link by itself, without another call to RebuildConnection.
    link.SetArea(0);
    const PolygonRef made = link.GetConnectionRef();
    ASSERT_NE(made, 0u);

    // With automatic updates the moved end transform re-makes the link.
    link.SetAutoUpdatePositions(true);
    end.GetTransform()->SetPosition(Vector3f(21.5f, 0, 5));
    Frame();
    // The link is made anew and not moved, so a reference taken before the update no longer names
    // it.
    EXPECT_NE(link.GetConnectionRef(), made);
    EXPECT_NEAR(link.GetPlacedEnd().x, 21.5f, 1e-4f);
}

// An area past the 32 that the area mask holds: an error and no link.
TEST_F(NavigationSystemTest, AnOffMeshLinkOfAnAreaPastThe32AreasHasNoLink)
{
    NavMeshData& data = Data(1, 1, 10.0f);
    AddTile(data, MakeGridTile(1, 1, 10.0f, Vector3f(20, 0, 0), 2, 0));
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(data), 0);
    GameObject& start = Make(Vector3f(9.5f, 0, 5), {});
    GameObject& end = Make(Vector3f(20.5f, 0, 5), {});
    GameObject& holder = Make(Vector3f(), {TypeOf<OffMeshLink>()});
    OffMeshLink& link = *holder.FindComponent<OffMeshLink>();
    link.SetStartTransform(start.GetTransform());
    link.SetEndTransform(end.GetTransform());
    link.RebuildConnection();
    // The link has to exist first, so that the 0 below is due to the area alone.
    ASSERT_NE(link.GetConnectionRef(), 0u);
    LogCapture log;
    // The areas run from 0 to 31. The change removes the existing link and puts none in its place.
    link.SetArea(40);
    EXPECT_EQ(link.GetConnectionRef(), 0u);
    EXPECT_TRUE(Contains(log, "OffMeshLink area 40 is not an area"));
}

TEST_F(NavigationSystemTest, AnAutomaticLinkOfAnAreaPastThe32AreasIsRefused)
{
    NavMeshData& data = Data(1, 1, 10.0f);
    AddTile(data, MakeGridTile(1, 1, 10.0f, Vector3f(20, 0, 0), 2, 0));
    AutoOffMeshLinkData good;
    good.m_Start = Vector3f(9.5f, 0, 5);
    good.m_End = Vector3f(20.5f, 0, 5);
    AutoOffMeshLinkData bad = good;
    // 32 is the first number past the last area.
    bad.m_Area = 32;
    // The bad link comes first, so the good one is found only if the refusal does not end the
    // loading of the rest.
    data.GetOffMeshLinks().push_back(bad);
    data.GetOffMeshLinks().push_back(good);
    LogCapture log;
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(data), 0);
    EXPECT_TRUE(Contains(log, "Automatic off-mesh link area 32 is not an area"));
    int links = 0;
    // Counts the links that the mesh really holds; the one expected is the good one.
    for (const OffMeshLinkSlot* slot = System().GetMesh()->GetFirstOffMeshLink(); slot != nullptr;
         slot = System().GetMesh()->GetNextOffMeshLink(slot))
        ++links;
    EXPECT_EQ(links, 1);
}

TEST_F(NavigationSystemTest, LinkInstanceHandlesCarryTheirSlotsVersion)
{
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);
    LinkInstanceParams params;
    params.start = Vector3f(1, 0, 1);
    params.end = Vector3f(8, 0, 8);
    const int32_t first = System().AddLink(params, Vector3f(), Quaternionf::Identity());
    // The version is in the upper 16 bits and the slot in the lower ones, so 0x10000 is version 1
    // of slot 0.
    EXPECT_EQ(first, 0x10000);
    System().RemoveLink(first);
    // Removing the link moves the slot's version on, which makes the old handle invalid before the
    // slot is used again.
    EXPECT_FALSE(System().IsValidLinkHandle(first));
    const int32_t second = System().AddLink(params, Vector3f(), Quaternionf::Identity());
    // The same slot 0 again, now with version 2.
    EXPECT_EQ(second, 0x20000);
    params.area = 1;
    // A link in the "Not Walkable" area is refused; 0 is free to say so because no version is ever
    // 0.
    EXPECT_EQ(System().AddLink(params, Vector3f(), Quaternionf::Identity()), 0);
    System().RemoveLink(second);
}

// A slot's version wraps within 1..0xFFFF: never 0, so every handle validates.
TEST_F(NavigationSystemTest, LinkSlotVersionsWrapPastZero)
{
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(Data()), 0);
    LinkInstanceParams params;
    params.start = Vector3f(1, 0, 1);
    params.end = Vector3f(8, 0, 8);
    const int32_t first = System().AddLink(params, Vector3f(), Quaternionf::Identity());
    // Every removal of slot 0 moves its version on: add and remove until the
    // slot hands out the last version before the wrap.
    System().RemoveLink(first);
    int32_t last = System().AddLink(params, Vector3f(), Quaternionf::Identity());
    // From version 2 it takes 0xFFFD rounds to reach 0xFFFF, so the limit of 0x10000 only ends a
    // loop that would never get there. The cast to unsigned matters: from version 0x8000 on the
    // handle is negative, and shifting it as signed would copy the sign into the version.
    for (int i = 0; i < 0x10000 && (uint32_t(last) >> 16) != 0xFFFFu; ++i)
    {
        System().RemoveLink(last);
        last = System().AddLink(params, Vector3f(), Quaternionf::Identity());
    }
    // As a signed number this handle is -65536, so a valid handle can be negative and must not be
    // tested with a greater-than-zero check.
    ASSERT_EQ(last, int32_t(0xFFFFu << 16));
    ASSERT_TRUE(System().IsValidLinkHandle(last));
    EXPECT_FALSE(System().IsValidLinkHandle(first));
    System().RemoveLink(last);
    const int32_t wrapped = System().AddLink(params, Vector3f(), Quaternionf::Identity());
    // The version after 0xFFFF is 1, skipping 0, which gives 0x10000 for slot 0.
    EXPECT_EQ(wrapped, 0x10000);
    EXPECT_TRUE(System().IsValidLinkHandle(wrapped));
    System().RemoveLink(wrapped);
}

// ---------------------------------------------------------------------------
// Paths and triangulation

TEST_F(NavigationSystemTest, APathsCornersAreThoseOfFindCornersOnItsCorridor)
{
    // An L of three quads (the one at +x +z left out): the straight line
    // from one end to the other crosses the gap, so the path turns.
    NavMeshData* data = Object::Produce<NavMeshData>();
    m_Data.push_back(data);
    TileBlobDescription tile = MakeGridTile(2, 2, 5.0f, Vector3f(), 0, 0);
    // Only the polygon is dropped; the vertices of the tile stay as they were.
    tile.polygons.pop_back();
    AddTile(*data, tile);
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(*data), 0);
    NavMeshPath path;
    AreaFilter filter;
    // The straight line passes through (6.5, 6.5), inside the missing quad, so the path has to
    // bend around the inner corner at (5, 5).
    const int32_t count = System().CalculatePath(path, Vector3f(9, 0, 4), Vector3f(4, 0, 9), filter);
    ASSERT_GT(count, 0);
    EXPECT_EQ(path.status, kPathComplete);
    Vector3f corners[8];
    const int32_t found = System().CalculatePathCorners(corners, 8, path);
    Vector3f expected[8];
    uint8_t flags[8];
    PolygonRef refs[8];
    int expectedCount = 0;
    // Uses the path's own end points and corridor, and the same limit of 8 corners, so both
    // results can be compared one by one.
    System().GetQuery()->FindCorners(path.sourcePosition, path.targetPosition, path.polygons.Data(), count, expected,
                                     flags, refs, expectedCount, 8);
    ASSERT_EQ(found, expectedCount);
    // The start, at least one turn and the end.
    EXPECT_GE(found, 3);
    for (int i = 0; i < found; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;

    // A target that is not finite leaves the path untouched.
    const int32_t stamp = path.stamp;
    // Refused with 0 before anything is written: the stamp, the status and the corridor below are
    // still those of the first path.
    EXPECT_EQ(System().CalculatePath(path, Vector3f(9, 0, 4), Vector3f(kNoValue, 0, 0), filter), 0);
    EXPECT_EQ(path.stamp, stamp);
    EXPECT_EQ(path.status, kPathComplete);
    EXPECT_EQ(int32_t(path.polygons.Size()), count);
}

TEST_F(NavigationSystemTest, TriangulationCopiesEachPolygonsVertices)
{
    NavMeshTriangulation triangles;
    // With nothing loaded the result is three empty lists.
    System().Triangulate(triangles);
    EXPECT_EQ(triangles.vertices.Size(), 0u);
    EXPECT_EQ(triangles.indices.Size(), 0u);
    EXPECT_EQ(triangles.areas.Size(), 0u);

    // Two quads sharing an edge (areas 3 and 4): 8 vertices, two fans.
    NavMeshData& data = Data(2, 1, 5.0f);
    TileBlobDescription tile = MakeGridTile(2, 1, 5.0f, Vector3f(), 0, 0);
    // Different areas show which polygon a triangle came from.
    tile.polygons[0].area = 3;
    tile.polygons[1].area = 4;
    // The tile made by Data is exchanged for the one with the changed areas, which has to happen
    // before loading.
    data.GetNavMeshTiles().clear();
    AddTile(data, tile);
    ASSERT_NE(System().AddNavMeshDataAtOwnPose(data), 0);
    System().Triangulate(triangles);
    // The two quads have only six different corners, but each polygon brings its own four.
    ASSERT_EQ(triangles.vertices.Size(), 8u);
    // Each quad is a fan around its first vertex: 0 1 2 and 0 2 3, then the same moved on by the
    // four vertices of the first quad.
    EXPECT_EQ(std::vector<int32_t>(triangles.indices.begin(), triangles.indices.end()),
              (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // One area for each triangle, not for each polygon, so both numbers appear twice.
    EXPECT_EQ(std::vector<int32_t>(triangles.areas.begin(), triangles.areas.end()), (std::vector<int32_t>{3, 3, 4, 4}));
    // The shared edge appears in both polygons' own copies.
    int shared = 0;
    // Compares each of the first quad's vertices with each of the second's; an equal pair adds 1,
    // and the two ends of the shared edge make 2.
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = 4; b < 8; ++b)
            shared += triangles.vertices[a] == triangles.vertices[b];
    EXPECT_EQ(shared, 2);
}
} // namespace
