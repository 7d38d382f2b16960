// The carving manager over a mesh of the tests' own: which tiles get jobs,
// what each job holds, and what the results do to the mesh.
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Navigation/Carving/CarveTile.h"
#include "Runtime/Navigation/Carving/Tests/CarvingTestSupport.h"

namespace
{
// Two 10-unit tiles side by side (A at x 0..10, B at x 10..20), 2 x 2 quads each.
struct TwoTiles
{
    // The order of the members matters: carving keeps hold of access, so access must be built
    // first and destroyed last. The tiles are added in order too, which gives a index 0 and b
    // index 1.
    TestCarvingAccess access;
    ObstacleCarving carving{access};
    int32_t a = access.AddBakedTile(WriteTileBlob(MakeGridTile(2, 2, 5.0f, Vector3f(0, 0, 0), 0, 0)));
    int32_t b = access.AddBakedTile(WriteTileBlob(MakeGridTile(2, 2, 5.0f, Vector3f(10, 0, 0), 1, 0)));

    // Stops short of applying, so that a test can look at the jobs before Apply changes the mesh.
    void Pass()
    {
        carving.UpdateCarving();
        carving.ScheduleCarving();
    }
    void Apply() { carving.ApplyCarveResults(); }
};

// The box spans heights -0.5 to 1.5, so it cuts through ground at height 0. The extent is a half
// size: Box(5, 5) covers 4..6 in x and z, well inside tile A even when widened by the agent radius
// of 0.5.
CarveShape Box(float x, float z, float extent = 1.0f)
{
    return MakeBoxShape(Vector3f(x, 0.5f, z), Vector3f(extent, 1, extent));
}

TEST(ObstacleCarvingTest, AnObstacleMovingToTheNextTileRestoresTheFirstAndCutsTheSecond)
{
    TwoTiles t;
    TestObstacle obstacle(Box(5, 5));
    int32_t handle = -1;
    t.carving.AddObstacle(&obstacle, handle);
    EXPECT_EQ(handle, 0);
    t.Pass();
    ASSERT_EQ(t.carving.GetJobs().size(), 1u);
    EXPECT_EQ(t.carving.GetJobs()[0].tileIndex, t.a);
    t.Apply();
    EXPECT_FALSE(t.access.UsesBaked(t.a));
    ASSERT_NE(t.access.Tile(t.a), nullptr);
    // The baked tile has 2 x 2 = 4 polygons, and a hole around their common corner leaves more
    // pieces than that.
    EXPECT_GT(t.access.Tile(t.a)->header->polygonCount, 4);

    // The box now covers x 14..16, inside B alone. A still needs a job, because the obstacle was
    // there in the last pass; its empty shape list means that the baked tile is to be put back.
    obstacle.MoveTo(Vector3f(15, 0.5f, 5));
    t.Pass();
    ASSERT_EQ(t.carving.GetJobs().size(), 2u);
    EXPECT_EQ(t.carving.GetJobs()[0].tileIndex, t.a);
    EXPECT_TRUE(t.carving.GetJobs()[0].shapes.Empty());
    EXPECT_EQ(t.carving.GetJobs()[1].tileIndex, t.b);
    EXPECT_EQ(t.carving.GetJobs()[1].shapes.Size(), 1u);
    t.Apply();
    EXPECT_TRUE(t.access.UsesBaked(t.a));
    EXPECT_FALSE(t.access.UsesBaked(t.b));

    // Nothing changed: no jobs.
    t.Pass();
    EXPECT_TRUE(t.carving.GetJobs().empty());
    t.Apply();
}

TEST(ObstacleCarvingTest, ObstaclesOverOneTileShareOneJobInCentreOrderLargerFirst)
{
    TwoTiles t;
    // The obstacles are added in the reverse of the expected order, so a list left in order of
    // adding would fail. Centre x = 3 comes before 4, and of the two at 3 the one with extent 1.0
    // comes before 0.5.
    TestObstacle right(Box(4, 5, 0.5f)), small(Box(3, 5, 0.5f)), large(Box(3, 5, 1.0f));
    int32_t handles[3] = {-1, -1, -1};
    t.carving.AddObstacle(&right, handles[0]);
    t.carving.AddObstacle(&small, handles[1]);
    t.carving.AddObstacle(&large, handles[2]);
    t.Pass();
    ASSERT_EQ(t.carving.GetJobs().size(), 1u);
    const DynamicArray<CarveShape>& shapes = t.carving.GetJobs()[0].shapes;
    ASSERT_EQ(shapes.Size(), 3u);
    EXPECT_EQ(shapes[0].extents.x, 1.0f);
    EXPECT_EQ(shapes[1].centre.x, 3.0f);
    EXPECT_EQ(shapes[1].extents.x, 0.5f);
    EXPECT_EQ(shapes[2].centre.x, 4.0f);
    t.Apply();
}

TEST(ObstacleCarvingTest, ARemovedObstaclesSlotIsReusedAndItsTilesComeBack)
{
    TwoTiles t;
    TestObstacle first(Box(5, 5)), second(Box(15, 5));
    int32_t handle = -1;
    t.carving.AddObstacle(&first, handle);
    t.Pass();
    t.Apply();
    ASSERT_FALSE(t.access.UsesBaked(t.a));

    // The slot is taken again before the next pass runs, so the tiles cut by the first obstacle
    // must be remembered apart from what the slot now holds. That gives two jobs: an empty one for
    // A and a cutting one for B.
    t.carving.RemoveObstacle(handle);
    EXPECT_EQ(handle, -1);
    t.carving.AddObstacle(&second, handle);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(t.carving.GetSlotCount(), 1u);
    t.Pass();
    ASSERT_EQ(t.carving.GetJobs().size(), 2u);
    EXPECT_TRUE(t.carving.GetJobs()[0].shapes.Empty());
    t.Apply();
    EXPECT_TRUE(t.access.UsesBaked(t.a));
    EXPECT_FALSE(t.access.UsesBaked(t.b));
}

TEST(ObstacleCarvingTest, MarkedSurfacesWaitForAnObstacleAndAnAddedAndRemovedOneCutsNothing)
{
    TwoTiles t;
    t.carving.MarkSurfaceForCarving(t.access.surface);
    // Marking the same surface twice must be harmless.
    t.carving.MarkSurfaceForCarving(t.access.surface);
    t.Pass();
    EXPECT_TRUE(t.carving.GetJobs().empty());
    // While no obstacle has been added, a pass leaves the mark in place for later.
    EXPECT_TRUE(t.carving.IsSurfaceMarked(t.access.surface));

    TestObstacle passing(Box(5, 5));
    int32_t handle = -1;
    t.carving.AddObstacle(&passing, handle);
    t.carving.RemoveObstacle(handle);
    t.Pass(); // the marked surface has no live obstacle over it
    EXPECT_TRUE(t.carving.GetJobs().empty());
    // This pass did look at the surface, so the mark is used up although no job came of it.
    EXPECT_FALSE(t.carving.IsSurfaceMarked(t.access.surface));
    t.Apply();
    EXPECT_TRUE(t.access.UsesBaked(t.a));
}

TEST(ObstacleCarvingTest, UnreadableTilesAreRemovedWithoutBeingRead)
{
    TestCarvingAccess access;
    // Without this the access would leave the two short blobs out of its list, and they would get
    // no jobs.
    access.listShortTiles = true;
    ObstacleCarving carving(access);
    const int32_t good = access.AddBakedTile(WriteTileBlob(MakeGridTile(2, 2, 5.0f, Vector3f(), 0, 0)));
    // 40 bytes are too few for a header, so neither this blob nor the empty one is ever added to
    // the mesh.
    const int32_t short40 = access.AddBakedTile(std::vector<uint8_t>(40, 0));
    const int32_t empty = access.AddBakedTile({});
    TestObstacle obstacle(Box(5, 5, 100.0f)); // over every tile
    int32_t handle = -1;
    carving.AddObstacle(&obstacle, handle);
    carving.UpdateCarving();
    ASSERT_EQ(carving.GetJobs().size(), 3u);
    carving.ScheduleCarving();
    carving.ApplyCarveResults();
    EXPECT_EQ(access.Tile(good), nullptr); // covered whole: a hole
    EXPECT_EQ(access.Tile(short40), nullptr);
    EXPECT_EQ(access.Tile(empty), nullptr);
    // The count is of calls, so it includes the two tiles that had no ref to remove.
    EXPECT_EQ(access.removals, 3);
    EXPECT_EQ(access.replacements, 0);
}

TEST(ObstacleCarvingTest, ATileThatCannotBeWrittenKeepsItsBakedDataAndSaysSoOnce)
{
    TwoTiles t;
    // An allocator that returns null makes the job fail at the point where it needs memory for the
    // new tile.
    t.carving.SetTileAllocator([](size_t) -> uint8_t* { return nullptr; });
    TestObstacle obstacle(Box(5, 5));
    int32_t handle = -1;
    t.carving.AddObstacle(&obstacle, handle);
    const std::string failed =
        "Carving tile 0 of surface " + std::to_string(t.access.surface) + " failed; the baked tile is kept.";
    // The capture has to exist before the first pass, or the message could be missed.
    LogCapture log;
    t.Pass();
    t.Apply();
    EXPECT_TRUE(t.access.UsesBaked(t.a));
    EXPECT_EQ(t.access.replacements, 0);
    EXPECT_EQ(log.Count(failed), 1u);
    // The obstacle has not changed, so the second pass must not try the tile again and repeat the
    // message.
    t.Pass();
    t.Apply();
    EXPECT_EQ(log.Count(failed), 1u);
}
} // namespace
