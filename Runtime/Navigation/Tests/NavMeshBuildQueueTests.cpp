// Asynchronous navigation-mesh updates through the navigation system's build
// queue: superseding, cancelling, unchanged tiles, and data that goes away
// while its update is planned, with the main job queue on 0 and 8 workers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Navigation/Builder/NavMeshBuildQueue.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/BaseObject.h"

namespace
{
// Centre and half-extents: the box reaches from -50 to 50 on each axis, so a 20-unit floor centred
// at 20 still lies inside.
const AABB kBounds(Vector3f(0, 0, 0), Vector3f(50, 50, 50));

// Callers pass a centre at y = -0.5; with a thickness of 1 that puts the walkable top face at y =
// 0.
NavMeshBuildSource Floor(const Vector3f& centre)
{
    NavMeshBuildSource floor;
    floor.transform.SetTranslate(centre);
    floor.size = Vector3f(20, 1, 20);
    floor.shape = kShapeBox;
    return floor;
}

// At the default cell size of 1/6 a tile of 64 voxels is about 10.7 units wide, so the 20-unit
// floor needs more than one tile. 64 also differs from the default of 256, which lets a test see
// that an update stored its own settings.
NavMeshBuildSettings SmallTiles()
{
    NavMeshBuildSettings settings;
    settings.manualTileSize = true;
    settings.tileSize = 64;
    return settings;
}

// The hashes come in tile order, so comparing two lists checks the number and order of the tiles
// as well as their content.
std::vector<Hash128> Hashes(const NavMeshData& data)
{
    std::vector<Hash128> hashes;
    for (const NavMeshTileData& tile : data.GetNavMeshTiles())
        hashes.push_back(tile.m_Hash);
    return hashes;
}

// The navigation module (started unless the program's start-up did), the
// job system with the parameter's worker count, and the test's data.
class NavMeshBuildQueueTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // With 0 workers no job system is started here; with 8 the call gets 9, one more than the
        // worker count.
        if (GetParam() > 0)
            InitializeJobSystem(GetParam() + 1);
        // Remembers who started the module, so that TearDown cleans it up only if this fixture
        // did.
        m_Started = GetNavigationSystem() == nullptr;
        if (m_Started)
            InitializeNavigationModule();
        ASSERT_NE(GetNavigationSystem(), nullptr);
    }
    // Undoes SetUp in reverse. The pending count has to be read before the module is cleaned up,
    // because Queue() goes through the navigation system, and the job system goes last, after its
    // users.
    void TearDown() override
    {
        for (NavMeshBuildOperation* operation : m_Operations)
            operation->Release();
        for (NavMeshData* data : m_Data)
            DestroyObjectInstance(data);
        EXPECT_EQ(Queue().GetPendingCount(), 0u);
        if (m_Started)
            CleanupNavigationModule();
        if (GetParam() > 0)
            ShutdownJobSystem();
    }

    static NavMeshBuildQueue& Queue() { return GetNavigationSystem()->GetBuildQueue(); }
    // The reference is to the object and not to the vector's element, so it stays good when later
    // calls make m_Data grow. TearDown destroys the object.
    NavMeshData& Data()
    {
        m_Data.push_back(Object::Produce<NavMeshData>());
        return *m_Data.back();
    }
    // Hands the operation's reference to m_Operations, which TearDown releases; a test must not
    // release it too. Some tests pass a temporary source that ends with the call, so they count on
    // the builder not keeping the pointer.
    NavMeshBuildOperation& Start(NavMeshData& data, const NavMeshBuildSource& source)
    {
        NavMeshBuildOperation* operation =
            RuntimeNavMeshBuilder::UpdateNavMeshDataAsync(&Queue(), data, SmallTiles(), &source, 1, kBounds);
        EXPECT_NE(operation, nullptr);
        m_Operations.push_back(operation);
        return *operation;
    }
    // Polls for up to 20000 sleeps of 500 microseconds, at least 10 seconds, before giving up. It
    // doesn't run the system's Update, so an operation has to become done without it.
    static void WaitUntilDone(const NavMeshBuildOperation& operation)
    {
        for (int i = 0; i < 20000 && !operation.IsDone(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        ASSERT_TRUE(operation.IsDone());
    }

    bool m_Started = false;
    std::vector<NavMeshData*> m_Data;
    std::vector<NavMeshBuildOperation*> m_Operations;
};

TEST_P(NavMeshBuildQueueTest, ASecondUpdateInOneFrameSupersedesTheFirst)
{
    // The reference result is built synchronously from the second source alone, with the same
    // settings and bounds.
    NavMeshData& expected = Data();
    const NavMeshBuildSource there = Floor(Vector3f(20, -0.5f, 20));
    ASSERT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(expected, SmallTiles(), &there, 1, kBounds));

    NavMeshData& data = Data();
    NavMeshBuildOperation& first = Start(data, Floor(Vector3f(0, -0.5f, 0)));
    NavMeshBuildOperation& second = Start(data, there);
    ASSERT_NE(Queue().GetScheduler(), nullptr);
    EXPECT_STREQ(Queue().GetScheduler()->GetQueueName(), "NavMesh Builder");
    EXPECT_STREQ(Queue().GetScheduler()->GetThreadName(), "Worker Thread");
    // The builder's scheduler has one thread of its own, whether the main job queue runs on 0 or 8
    // workers.
    EXPECT_EQ(Queue().GetScheduler()->GetThreadCount(), 1);
    // Superseding detaches the first operation from the data at once, yet it must still become
    // done.
    EXPECT_EQ(first.GetData(), nullptr);
    EXPECT_EQ(second.GetData(), &data);

    WaitUntilDone(first);
    WaitUntilDone(second);
    GetNavigationSystem()->Update();
    // The second was planned against the empty data: tiles of the first
    // applied as well would stay beside its own.
    EXPECT_EQ(Hashes(data), Hashes(expected));
    EXPECT_EQ(data.GetSourceBounds().m_Center, kBounds.m_Center);
    EXPECT_EQ(data.GetBuildSettings().tileSize, 64);
    EXPECT_EQ(second.GetProgress(), 1.0f);
    EXPECT_EQ(second.GetState(), AsyncOperation::kStateComplete);
}

TEST_P(NavMeshBuildQueueTest, AnUpdateOfUnchangedTilesIsDoneOncePlanned)
{
    NavMeshData& data = Data();
    const NavMeshBuildSource floor = Floor(Vector3f(0, -0.5f, 0));
    ASSERT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(data, SmallTiles(), &floor, 1, kBounds));
    const std::vector<Hash128> before = Hashes(data);

    // Same source, settings and bounds as the build above, so planning finds no tile to rebuild.
    NavMeshBuildOperation& again = Start(data, floor);
    // Waits for the planning step instead of completion, so that the check of IsDone shows that
    // planning alone finished the operation.
    for (int i = 0; i < 20000 && !again.IsPrepared(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_TRUE(again.IsPrepared());
    EXPECT_TRUE(again.IsDone());
    EXPECT_EQ(again.GetProgress(), 1.0f);
    GetNavigationSystem()->Update();
    EXPECT_EQ(Queue().GetPendingCount(), 0u);
    EXPECT_EQ(Hashes(data), before);
}

// A tile whose Recast run fails is applied with a zero hash and counted.
TEST_P(NavMeshBuildQueueTest, AFailedTileIsCountedByItsOperation)
{
    NavMeshData& data = Data();
    // Set before the update starts and reset after it is done, so that the tile builds in between
    // see the failure and later tests don't.
    RuntimeNavMeshBuilder::SetRecastAllocationFailureAfter(0);
    NavMeshBuildOperation& operation = Start(data, Floor(Vector3f(0, -0.5f, 0)));
    WaitUntilDone(operation);
    RuntimeNavMeshBuilder::SetRecastAllocationFailureAfter(-1);
    GetNavigationSystem()->Update();
    EXPECT_EQ(operation.GetFailedTileCount(), 1);
    size_t zero = 0;
    for (const Hash128& hash : Hashes(data))
        zero += hash == Hash128() ? 1 : 0;
    EXPECT_EQ(zero, 1u);
}

TEST_P(NavMeshBuildQueueTest, ACancelledUpdateCompletesWithoutTouchingItsData)
{
    NavMeshData& data = Data();
    NavMeshBuildOperation& operation = Start(data, Floor(Vector3f(0, -0.5f, 0)));
    Queue().Cancel(data);
    // The data is detached as soon as Cancel returns, while the operation itself may still have to
    // finish.
    EXPECT_EQ(operation.GetData(), nullptr);
    WaitUntilDone(operation);
    GetNavigationSystem()->Update();
    EXPECT_EQ(Queue().GetPendingCount(), 0u);
    EXPECT_TRUE(data.GetNavMeshTiles().empty());
}

// Destroying the data cancels its update; with the cancel just before, both
// wait for the planning step and nothing reads the data afterwards.
TEST_P(NavMeshBuildQueueTest, DataDestroyedWhileItsUpdateIsPlannedLeavesACleanOperation)
{
    for (bool cancelFirst : {true, false})
    {
        // Kept out of m_Data because the test destroys it itself; TearDown would otherwise destroy
        // it a second time.
        NavMeshData* data = Object::Produce<NavMeshData>();
        NavMeshBuildOperation& operation = Start(*data, Floor(Vector3f(0, -0.5f, 0)));
        if (cancelFirst)
            Queue().Cancel(*data);
        DestroyObjectInstance(data);
        EXPECT_EQ(operation.GetData(), nullptr);
        WaitUntilDone(operation);
        GetNavigationSystem()->Update();
        EXPECT_EQ(Queue().GetPendingCount(), 0u);
    }
}

// An operation the script side still holds outlives the system's queue.
TEST_P(NavMeshBuildQueueTest, APendingOperationOutlivesTheQueue)
{
    NavMeshData& data = Data();
    NavMeshBuildSource floor = Floor(Vector3f(0, -0.5f, 0));
    // A separate queue, so that it can be deleted with its update pending while the system's queue
    // lives on. The operation is not put in m_Operations, since it is released below.
    auto* queue = new NavMeshBuildQueue();
    NavMeshBuildOperation* operation =
        RuntimeNavMeshBuilder::UpdateNavMeshDataAsync(queue, data, SmallTiles(), &floor, 1, kBounds);
    ASSERT_NE(operation, nullptr);
    delete queue;
    EXPECT_TRUE(data.GetNavMeshTiles().empty());
    operation->Release();
    // Without a queue no operation is created, so there is nothing to release.
    EXPECT_EQ(RuntimeNavMeshBuilder::UpdateNavMeshDataAsync(nullptr, data, SmallTiles(), &floor, 1, kBounds), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Workers, NavMeshBuildQueueTest, ::testing::Values(0, 8));
} // namespace
