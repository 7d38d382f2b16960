/*
 * Runs whole camera queries on small described scenes and compares object lists, cell groups,
 * depth grids, status codes and debug reports with known answers. SceneQuery turns a description
 * into bytes, loads them, and owns the workspace, lists and visibility buffer that RunCameraQuery
 * works on. Its Run can be repeated: portal states and the debug sink belong to the workspace and
 * carry over, while the lists start anew. Where an answer is hard to write down, two ways of
 * reaching the same result are compared, such as six merged jobs against one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/CellGroups.h"
#include "Runtime/Rendering/VisibilityQuery/ObjectRunBoxes.h"
#include "Runtime/Rendering/VisibilityQuery/PointLocation.h"
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
constexpr float kNear = 0.1f, kFar = 50.0f;

// A row-major clip matrix (clip z from 0 to w) of a camera at eye looking
// along +x, with +z to the right and +y up, 90 degrees wide.
void LookAlongX(const Vec3& eye, float* m)
{
    const float a = kFar / (kFar - kNear), b = kNear * kFar / (kFar - kNear);
    // With d = x - eye.x, clip z is a * d - b and w is d. At d = 0.1 clip z is 0, and at d = 50 it
    // equals w, so depth runs from 0 at the near plane to 1 at the far plane.
    const float rows[16] = {0, 0, 1, -eye.z, 0, 1, 0, -eye.y, a, 0, 0, -a * eye.x - b, 1, 0, 0, -eye.x};
    std::memcpy(m, rows, sizeof rows);
}

// Owns zeroed memory aligned to 16 bytes. The destructor frees it, so a block needs exactly one
// owner: keep it as a local or a member and do not copy it.
struct AlignedBlock
{
    explicit AlignedBlock(size_t size) : bytes(std::aligned_alloc(16, size)) { std::memset(bytes, 0, size); }
    ~AlignedBlock() { std::free(bytes); }
    void* bytes;
};

// A loaded scene with one workspace and one result of each list.
class SceneQuery
{
public:
    explicit SceneQuery(const VisibilityDataDescription& description, uint32_t capacity = 64)
        : m_Bytes(WriteVisibilityData(description)),
          m_Data(LoadVisibilityDataFromMemory(m_Bytes.data(), m_Bytes.size(), nullptr)),
          m_Workspace(kQueryWorkspaceBlockSize), m_Buffer(kVisibilityBufferBlockSize), m_ObjectItems(capacity),
          m_GroupItems(64)
    {
        workspace = CreateQueryWorkspace(m_Workspace.bytes, m_Data);
        objects = IndexList::Init(m_ObjectHandle, m_ObjectItems.data(), capacity, 0);
        groups = IndexList::Init(m_GroupHandle, m_GroupItems.data(), 64, 0);
        // The buffer is initialised in place before the result receives a pointer to it. The group
        // list is no argument of VisibilityResult::Init and is attached afterwards.
        VisibilityBuffer::Init(m_Buffer.bytes);
        result = VisibilityResult::Init(m_Result, objects, static_cast<VisibilityBuffer*>(m_Buffer.bytes));
        result->cellGroups = groups;
    }
    ~SceneQuery() { FreeVisibilityData(m_Data, nullptr); }

    // Builds a new camera for each call and returns the query's status, 0 for success. The
    // defaults run the whole view as a single job; with a larger jobCount the lists hold only the
    // share of jobIndex until MergeJobResults joins them.
    int Run(const Vec3& eye, uint32_t flags = kQueryNearPlaneStart, int jobIndex = 0, int jobCount = 1,
            int jobColumns = 0)
    {
        QueryCamera camera;
        camera.Init();
        float clip[16];
        LookAlongX(eye, clip);
        camera.SetMatrices(clip, eye, 0, 1);
        return RunCameraQuery(*workspace, flags, *result, camera, 0.0f, -1.0f, nullptr, jobIndex, jobCount, jobColumns);
    }
    std::vector<uint32_t> Objects() const
    {
        return std::vector<uint32_t>(objects->items, objects->items + objects->Size());
    }
    // The order in which a query lists objects depends on its traversal, so tests that care only
    // about which objects were found compare this sorted copy.
    std::vector<uint32_t> SortedObjects() const
    {
        std::vector<uint32_t> list = Objects();
        std::sort(list.begin(), list.end());
        return list;
    }
    const VisibilityData* Data() const { return m_Data; }
    VisibilityData* MutableData() { return m_Data; }
    void* Buffer() const { return m_Buffer.bytes; }

    QueryWorkspace* workspace = nullptr;
    IndexList* objects = nullptr;
    IndexList* groups = nullptr;
    VisibilityResult* result = nullptr;

private:
    // Members are initialised in declaration order, whatever the constructor's list says. m_Bytes
    // has to stay ahead of m_Data, which is loaded from it; the destructor frees m_Data while
    // m_Bytes still exists.
    std::vector<uint8_t> m_Bytes;
    VisibilityData* m_Data;
    AlignedBlock m_Workspace;
    AlignedBlock m_Buffer;
    std::vector<uint32_t> m_ObjectItems;
    std::vector<uint32_t> m_GroupItems;
    // These blocks lie inside the object, and objects, groups and result point into them. A
    // SceneQuery must therefore stay where it was constructed, which is why the job tests hold
    // theirs through unique_ptr instead of directly in a vector.
    alignas(16) uint8_t m_ObjectHandle[kIndexListBlockSize];
    alignas(16) uint8_t m_GroupHandle[kIndexListBlockSize];
    alignas(16) uint8_t m_Result[kVisibilityResultBlockSize];
};

TEST(CameraQueryTest, TheWallHidesWhatOnlyItsOpeningsDoNotShow)
{
    SceneQuery scene(DescribeWallWithOpenings());
    ASSERT_EQ(ValidateVisibilityData(scene.Data()), DataStatus::Ok);
    ASSERT_EQ(scene.Run({1, 1, 2}), 0);
    // Through the doorway object 0, through the open gate object 2; object 1
    // stands behind the wall, object 4 below the doorway's view.
    EXPECT_EQ(scene.SortedObjects(), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(scene.groups->Size(), 2);

    uint32_t gates[1] = {0};
    // Until states are set the gate counts as open, as the first run shows. A 0 in the array
    // closes it, and only object 2 drops out.
    SetPortalStates(*scene.workspace, gates);
    ASSERT_EQ(scene.Run({1, 1, 2}), 0);
    EXPECT_EQ(scene.SortedObjects(), (std::vector<uint32_t>{0, 3}));
}

TEST(CameraQueryTest, ACameraFacingTheWallSeesOnlyItsOwnRoom)
{
    SceneQuery scene(DescribeWallWithOpenings());
    // Beside the doorway, facing the solid wall at z = 0.5: the doorway and the
    // gated opening lie outside a narrow view, so room B adds nothing.
    ASSERT_EQ(scene.Run({3.0f, 1, 0.4f}), 0);
    // An empty list passes as well: the camera's own object 3 may be listed here but does not have
    // to be.
    for (uint32_t o : scene.Objects())
        EXPECT_EQ(o, 3u) << "object " << o << " of room B was listed through the wall";
}

TEST(CameraQueryTest, ARolledViewSeesOnlyThroughTheDoorwaysOwnOutline)
{
    // Object 5 stands in room B where the doorway's screen rectangle reaches,
    // but outside the doorway itself once the view is rolled by 45 degrees.
    VisibilityDataDescription d = DescribeWallWithOpenings();
    // Seen from (1, 1, 2), the box's centre is 4.05 ahead, 1.6 to the right and level with the
    // eye, so it projects to about (0.395, 0). The roll moves it to about (0.28, 0.28), while the
    // doorway's upright outline turns slanted and no longer fills its screen rectangle.
    const float box[6] = {5.0f, 0.95f, 3.55f, 5.1f, 1.05f, 3.65f};
    d.staticObjectIds.push_back(105);
    d.objectBounds.insert(d.objectBounds.end(), box, box + 6);
    // Cells name objects by their index in staticObjectIds and objectBounds, not by ID. The object
    // added above has ID 105 but index 5, and result lists use the index too.
    d.tiles[0].cells[1].objects.push_back(5);
    SceneQuery scene(d);
    uint32_t gates[1] = {0};
    // With the gate closed the doorway is the only way into room B, so object 5 could be listed
    // only through it.
    SetPortalStates(*scene.workspace, gates);
    const Vec3 eye = {1, 1, 2};
    float view[16], rolled[16];
    LookAlongX(eye, view);
    std::memcpy(rolled, view, sizeof view);
    const float s = 0.70710678f;
    // Mixes the x and y rows with the sine and cosine of 45 degrees, which are equal. The z and w
    // rows stay as they were, so depths do not change.
    for (int k = 0; k < 4; ++k)
        rolled[k] = (view[k] - view[4 + k]) * s, rolled[4 + k] = (view[k] + view[4 + k]) * s;
    QueryCamera camera;
    camera.Init();
    camera.SetMatrices(rolled, eye, 0, 1);
    ASSERT_EQ(RunCameraQuery(*scene.workspace, kQueryNearPlaneStart, *scene.result, camera, 0, -1, nullptr, 0, 1, 0),
              0);
    EXPECT_EQ(scene.SortedObjects(), (std::vector<uint32_t>{0, 3}));
}

TEST(CameraQueryTest, StatusesOfArgumentsDataAndBounds)
{
    SceneQuery scene(DescribeWallWithOpenings());
    struct Case
    {
        int jobIndex, jobCount, jobColumns, status;
    };
    // Status 3 rejects the job arguments: zero jobs, 17 jobs, an index equal to the count, and
    // splits such as 6 jobs in 4 columns. Eight jobs in 2 columns are accepted for both the first
    // index, 0, and the last, 7.
    const Case cases[] = {{0, 0, 0, 3},  {0, 17, 0, 3}, {0, 1, 5, 3}, {0, 6, 4, 3},
                          {0, 12, 2, 3}, {1, 1, 0, 3},  {7, 8, 2, 0}, {0, 8, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(scene.Run({1, 1, 2}, kQueryNearPlaneStart, c.jobIndex, c.jobCount, c.jobColumns), c.status)
            << c.jobIndex << " of " << c.jobCount << " in " << c.jobColumns;
    // The arguments are valid here, but x = -1 lies outside the rooms, so the query has no cell to
    // start from.
    EXPECT_EQ(scene.Run({-1, 1, 2}), 5);
}

TEST(CameraQueryTest, NoDataAndOrthographicRaycast)
{
    AlignedBlock block(kQueryWorkspaceBlockSize);
    QueryWorkspace* workspace = CreateQueryWorkspace(block.bytes, nullptr);
    QueryCamera camera;
    camera.Init();
    alignas(16) uint8_t resultBlock[kVisibilityResultBlockSize];
    VisibilityResult* result = VisibilityResult::Init(resultBlock, nullptr, nullptr);
    // Missing data gives 6 although the camera is still as Init left it, a state that gives 3 at
    // the end of this test. The result needs no lists or buffer for this.
    EXPECT_EQ(RunCameraQuery(*workspace, 2, *result, camera, 0, -1, nullptr, 0, 1, 0), 6);

    SceneQuery scene(DescribeWallWithOpenings());
    // The last row makes w a constant 1, so nothing shrinks with distance. The view covers z from
    // 0 to 4, y from -1 to 3 and x from 0 to 10; raycasting refuses such a matrix with 7.
    const float ortho[16] = {0, 0, 0.5f, -1, 0, 0.5f, 0, -0.5f, 0.1f, 0, 0, 0, 0, 0, 0, 1};
    camera.Init();
    camera.SetMatrices(ortho, {1, 1, 2}, 0, 1);
    EXPECT_EQ(RunCameraQuery(*scene.workspace, kQueryNearPlaneStart | kQueryRaycast, *scene.result, camera, 0, -1,
                             nullptr, 0, 1, 0),
              7);
    camera.Init(); // identity: no camera was given
    EXPECT_EQ(RunCameraQuery(*scene.workspace, kQueryNearPlaneStart, *scene.result, camera, 0, -1, nullptr, 0, 1, 0),
              3);
}

TEST(CameraQueryTest, SixJobsListWhatOneJobLists)
{
    SceneQuery single(DescribeWallWithOpenings());
    ASSERT_EQ(single.Run({1, 1, 2}), 0);
    SceneQuery merged(DescribeWallWithOpenings());
    std::vector<std::unique_ptr<SceneQuery>> jobs;
    std::vector<VisibilityResult*> results;
    for (int j = 0; j < 6; ++j)
    {
        // Each job gets its own scene, so no workspace, list or buffer is shared between jobs.
        jobs.push_back(std::make_unique<SceneQuery>(DescribeWallWithOpenings()));
        ASSERT_EQ(jobs.back()->Run({1, 1, 2}, kQueryNearPlaneStart, j, 6), 0);
        results.push_back(jobs.back()->result);
    }
    uint32_t scratch[4] = {};
    MergeJobResults(jobs[0]->Data(), results.data(), 6, scratch);
    // The merge gathers everything in the first result. Sorting keeps duplicates, so an object
    // that two jobs both listed and the merge kept twice would make the lists differ.
    EXPECT_EQ(jobs[0]->SortedObjects(), single.SortedObjects());
    std::vector<uint32_t> list = jobs[0]->Objects();
    EXPECT_EQ(std::unique(list.begin(), list.end()) - list.begin(), std::ptrdiff_t(list.size()));
}

// Grids reused from an earlier frame (here filled with a depth beyond any real one) merge
// into the same grid as fresh ones: every cell a job writes or the merge
// reads is cleared first.
TEST(CameraQueryTest, SixJobsMergeTheSameGridOverStaleOnes)
{
    auto mergedGrid = [](bool stale)
    {
        std::vector<std::unique_ptr<SceneQuery>> jobs;
        std::vector<VisibilityResult*> results;
        for (int j = 0; j < 6; ++j)
        {
            jobs.push_back(std::make_unique<SceneQuery>(DescribeWallWithOpenings()));
            // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and
            // cannot be used in a lambda that returns a vector.
            EXPECT_EQ(jobs.back()->Run({1, 1, 2}, kQueryNearPlaneStart, j, 6), 0);
            DepthGrid* grid = VisibilityBuffer::At(jobs.back()->Buffer())->grid;
            if (stale && grid != nullptr)
            {
                std::fill(std::begin(grid->cells), std::end(grid->cells), 2.0f);
                // The second run has to overwrite or clear the 2.0 values. Any that survived would
                // lie beyond the far depth of 1.0 and show up in the merged grid.
                EXPECT_EQ(jobs.back()->Run({1, 1, 2}, kQueryNearPlaneStart, j, 6), 0);
            }
            results.push_back(jobs.back()->result);
        }
        uint32_t scratch[4] = {};
        MergeJobResults(jobs[0]->Data(), results.data(), 6, scratch);
        const DepthGrid* grid = VisibilityBuffer::At(jobs[0]->Buffer())->grid;
        return grid != nullptr ? std::vector<float>(std::begin(grid->cells), std::end(grid->cells))
                               : std::vector<float>();
    };
    const std::vector<float> fresh = mergedGrid(false);
    ASSERT_EQ(fresh.size(), 64u * 64u);
    // Guards against a trivial match: two grids that were merely cleared would also be equal byte
    // for byte.
    EXPECT_GT(*std::max_element(fresh.begin(), fresh.end()), 0.0f);
    EXPECT_EQ(std::memcmp(fresh.data(), mergedGrid(true).data(), fresh.size() * sizeof(float)), 0);
}

// Counts draw calls and records reported statistics. Nothing resets between runs, so a test has to
// clear stats or compare with an earlier count.
class CountingSink final : public QueryDebugSink
{
public:
    void DrawLine(const Vec3&, const Vec3&, const Vec4&) override { ++lines; }
    void DrawBox(const Vec3&, const Vec3&, const Vec4&) override { ++boxes; }
    void DrawQuad(const Vec3*, const Vec4&) override { ++quads; }
    void ReportStat(const char* name, int value) override { stats.emplace_back(name, value); }
    std::vector<std::pair<std::string, int>> stats;
    int boxes = 0, lines = 0, quads = 0;
};

// Room B of the two rooms filled with a grid of 480 small boxes, numbered
// along z, then y, then x: long object runs, whose pieces lie wholly beside
// the doorway's view, across it or out of the frustum.
VisibilityDataDescription DescribeFilledRooms()
{
    VisibilityDataDescription d = DescribeWallWithOpenings();
    VisibilityCellDescription& b = d.tiles[0].cells[1];
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 20; ++z)
            {
                const float lo[3] = {4.3f + 0.45f * float(x), 0.2f + 1.2f * float(y), 0.05f + 0.195f * float(z)};
                const float box[6] = {lo[0], lo[1], lo[2], lo[0] + 0.1f, lo[1] + 0.3f, lo[2] + 0.1f};
                // The index is taken before the ID is appended, so size() is the position the new
                // object will get. With five objects already present, the first box becomes index
                // 5 with ID 205.
                b.objects.push_back(uint32_t(d.staticObjectIds.size()));
                d.staticObjectIds.push_back(uint32_t(200 + d.staticObjectIds.size()));
                d.objectBounds.insert(d.objectBounds.end(), box, box + 6);
            }
    return d;
}

TEST(CameraQueryTest, RunBoxesListAndCountWhatTheObjectsOneByOneDo)
{
    // Room for all 485 objects, the 480 boxes and the five of the original rooms, so neither list
    // can overflow and hide a difference.
    constexpr uint32_t kCapacity = 512;
    SceneQuery pieces(DescribeFilledRooms(), kCapacity), single(DescribeFilledRooms(), kCapacity);
    ASSERT_NE(GetObjectRunBoxes(pieces.Data()), nullptr);
    // Takes the run boxes away from one scene only, so that its query has to judge objects one by
    // one while the other can decide whole runs.
    ReleaseObjectRunBoxes(single.MutableData(), nullptr);
    ASSERT_EQ(GetObjectRunBoxes(single.Data()), nullptr);
    CountingSink sinks[2];
    SetDebugSink(*pieces.workspace, &sinks[0]);
    SetDebugSink(*single.workspace, &sinks[1]);
    // Six eyes, two flag sets, and the first and last of six jobs give 24 comparisons.
    const Vec3 eyes[] = {{1, 1, 2}, {1, 1, 0.5f}, {1, 0.6f, 3.5f}, {2.5f, 1.5f, 1.5f}, {3.5f, 1, 2}, {3.9f, 3, 0.2f}};
    for (const Vec3& eye : eyes)
        for (const uint32_t flags :
             {uint32_t(kQueryNearPlaneStart), uint32_t(kQueryNearPlaneStart | kQueryReportStats)})
            for (int job = 0; job < 6; job += 5)
            {
                SCOPED_TRACE(testing::Message()
                             << eye.x << " " << eye.y << " " << eye.z << " flags " << flags << " job " << job);
                // The sinks add to earlier reports, so without clearing, a mismatch in one case
                // would repeat in all later ones.
                sinks[0].stats.clear(), sinks[1].stats.clear();
                ASSERT_EQ(pieces.Run(eye, flags, job, 6), 0);
                ASSERT_EQ(single.Run(eye, flags, job, 6), 0);
                EXPECT_EQ(pieces.Objects(), single.Objects()); // the same objects in the same order
                EXPECT_EQ(sinks[0].stats, sinks[1].stats);
            }
    // The whole view from the doorway's side sees some of the boxes, not all.
    ASSERT_EQ(pieces.Run({1, 1, 2}), 0);
    // More than the five original objects, so boxes of the grid were listed, and well below 485,
    // so culling took place.
    EXPECT_GT(pieces.Objects().size(), 5u);
    EXPECT_LT(pieces.Objects().size(), 400u);
}

TEST(CameraQueryTest, StatisticsCountFromOne)
{
    SceneQuery scene(DescribeWallWithOpenings());
    CountingSink sink;
    SetDebugSink(*scene.workspace, &sink);
    ASSERT_EQ(scene.Run({1, 1, 2}, kQueryNearPlaneStart | kQueryReportStats | kQueryDrawStartCells), 0);
    auto find = [&](const char* name)
    {
        for (const auto& s : sink.stats)
            if (s.first == name)
                return s.second;
        // Tells a statistic that was not reported from any real count. CELL_REVISITS is expected
        // to be absent, not reported as 0.
        return -1;
    };
    // Both rooms are cells of a single tile, hence one tile but two cells.
    EXPECT_EQ(find("TILES_VISITED"), 1);
    EXPECT_EQ(find("CELLS_PROCESSED"), 2);
    EXPECT_EQ(find("CELL_REVISITS"), -1);
    EXPECT_GT(sink.boxes, 0);
    EXPECT_EQ(sink.lines, 0);
    EXPECT_EQ(sink.quads, 0);

    // The frustum (a closed far plane: 12 edges) and the depth surface.
    ASSERT_EQ(scene.Run({1, 1, 2}, kQueryNearPlaneStart | kQueryDrawFrustum | kQueryDrawRaysAndDepthGrid), 0);
    EXPECT_EQ(sink.lines, 12);
    EXPECT_GT(sink.quads, 63);
    // Without a sink the flags draw nothing (and nothing fails).
    SetDebugSink(*scene.workspace, nullptr);
    // Counts carry over from the run above, so the detached sink is checked for no change and not
    // for zero.
    const int quads = sink.quads;
    ASSERT_EQ(scene.Run({1, 1, 2}, kQueryNearPlaneStart | kQueryDrawFrustum | kQueryDrawRaysAndDepthGrid), 0);
    EXPECT_EQ(sink.quads, quads);
}

TEST(RaycastQueryTest, RaysListWhatTheirBeamsTouchInReachedCells)
{
    SceneQuery scene(DescribeWallWithOpenings());
    uint32_t gates[1] = {0};
    SetPortalStates(*scene.workspace, gates);
    ASSERT_EQ(scene.Run({1, 1, 2}, kQueryNearPlaneStart | kQueryRaycast), 0);
    // Through the doorway object 0, in the camera's room object 3; the walls
    // keep the rest of room B out with the gate closed.
    EXPECT_EQ(scene.SortedObjects(), (std::vector<uint32_t>{0, 3}));
    std::vector<uint32_t> list = scene.Objects();
    EXPECT_EQ(std::unique(list.begin(), list.end()) - list.begin(), std::ptrdiff_t(list.size()));
    EXPECT_EQ(scene.groups->Size(), 2);
    // No ray leaves the world: every depth stops short of the far plane, and
    // the rays through the doorway reach farther than those at the wall.
    const DepthGrid& grid = *static_cast<VisibilityBuffer*>(scene.Buffer())->grid;
    // A raycast stores its depths in an order of its own, so a ray's cell has to be found through
    // RayGridIndex.
    const float doorway = grid.cells[RayGridIndex(32, 32)], wall = grid.cells[RayGridIndex(32, 2)];
    EXPECT_GT(wall, 0.0f);
    EXPECT_LT(doorway, 1.0f);
    EXPECT_GT(doorway, wall);

    // Opening the gate lets every ray into room B.
    gates[0] = 1;
    // SetPortalStates is not called again: the workspace reads the caller's array during the
    // query. The array must therefore outlive every run that depends on it, and writing to it
    // takes effect in the next run.
    ASSERT_EQ(scene.Run({1, 1, 2}, kQueryNearPlaneStart | kQueryRaycast), 0);
    list = scene.SortedObjects();
    EXPECT_TRUE(std::find(list.begin(), list.end(), 2u) != list.end());

    EXPECT_EQ(scene.Run({-1, 1, 2}, kQueryNearPlaneStart | kQueryRaycast), 5);
}

TEST(RaycastQueryTest, RaysThroughAnOutsidePortalReachTheFarDepth)
{
    VisibilityDataDescription d = DescribeCellRow(2, 0, 0);
    VisibilityPortalDescription out;
    out.outside = true;
    out.face = 1;
    // Bounds hold the three minima and then the three maxima, so index 3 is the largest x: the end
    // of the row that the camera looks towards. The portal must be added before SceneQuery
    // serialises the description.
    out.plane = d.tiles[0].cells[1].bounds[3];
    out.rectangle[2] = 4, out.rectangle[3] = 4;
    d.tiles[0].cells[1].portals.push_back(out);
    SceneQuery scene(d);
    ASSERT_EQ(ValidateVisibilityData(scene.Data()), DataStatus::Ok);
    ASSERT_EQ(scene.Run({0.5f, 2, 2}, kQueryNearPlaneStart | kQueryRaycast), 0);
    const DepthGrid& grid = *static_cast<VisibilityBuffer*>(scene.Buffer())->grid;
    // Exactly 1.0, the depth of the far plane, since nothing stops a ray that leaves the world.
    EXPECT_EQ(grid.cells[RayGridIndex(32, 32)], 1.0f);
    // Without the outside portal the same ray stops at the last cell's end.
    SceneQuery closed(DescribeCellRow(2, 0, 0));
    ASSERT_EQ(closed.Run({0.5f, 2, 2}, kQueryNearPlaneStart | kQueryRaycast), 0);
    const float stopped = static_cast<VisibilityBuffer*>(closed.Buffer())->grid->cells[RayGridIndex(32, 32)];
    EXPECT_GT(stopped, 0.0f);
    EXPECT_LT(stopped, 1.0f);
}

TEST(RaycastQueryTest, ObjectsBelowTheSmallestScreenAreaStayHidden)
{
    SceneQuery scene(DescribeWallWithOpenings());
    QueryCamera camera;
    camera.Init();
    float clip[16];
    LookAlongX({1, 1, 2}, clip);
    camera.SetMatrices(clip, {1, 1, 2}, 0, 1);
    QueryOverride override = {{1, 1, 2}, 0.0f, 0, 0};
    const float large = 0.5f;
    // Copies the four bytes of the float unchanged, so value carries the bit pattern of 0.5 and
    // not a converted number.
    std::memcpy(&override.value, &large, 4);
    ASSERT_EQ(RunCameraQuery(*scene.workspace, kQueryNearPlaneStart | kQueryRaycast, *scene.result, camera, 0, -1,
                             &override, 0, 1, 0),
              0);
    EXPECT_TRUE(scene.Objects().empty());
}

// The two rooms baked as two tiles of one cell each, split at x = 4.
VisibilityDataDescription DescribeRoomsAsTiles()
{
    VisibilityDataDescription d = DescribeWallWithOpenings();
    // A copy, because the tile list is cleared below while its cells are still needed.
    VisibilityTileDescription rooms = d.tiles[0];
    // Node 0 splits along x at 4, and code 3 marks the two leaves. nodeTiles maps nodes to tiles:
    // none for the root, tile 0 for node 1 and tile 1 for node 2.
    d.tileTree.codes = {0, 3, 3};
    d.tileTree.splits = {4.0f, 0.0f, 0.0f};
    d.nodeTiles = {-1, 0, 1};
    d.tiles.clear();
    for (uint32_t t = 0; t < 2; ++t)
    {
        VisibilityTileDescription tile;
        VisibilityCellDescription cell = rooms.cells[t];
        std::copy(cell.bounds, cell.bounds + 6, tile.bounds);
        tile.cellTree.codes = {3};
        tile.cellTree.leafEntries = {0};
        tile.cellTree.leafWidth = 1;
        // Every portal joins the two rooms, so 1 - t names the other tile, whose single cell is 0.
        // Portals are redirected before the cell is copied into its tile.
        for (VisibilityPortalDescription& portal : cell.portals)
            portal.targetTile = 1 - t, portal.targetCell = 0;
        tile.cells = {cell};
        d.tiles.push_back(tile);
    }
    return d;
}

TEST(CameraQueryTest, RoomsBakedAsTwoTilesSeeEachOtherThroughTheirPortals)
{
    SceneQuery scene(DescribeRoomsAsTiles());
    ASSERT_EQ(ValidateVisibilityData(scene.Data()), DataStatus::Ok);
    const PointCell b = LocatePointCell(*scene.workspace, {6, 1, 2});
    // tileNode is a node of the tile tree and not a tile index: x = 6 falls into node 2, which
    // holds tile 1.
    EXPECT_EQ(b.tileNode, 2);
    EXPECT_EQ(b.cell, 0);
    EXPECT_EQ(LocatePointCell(*scene.workspace, {1, 1, 2}).tileNode, 1);

    CountingSink sink;
    SetDebugSink(*scene.workspace, &sink);
    ASSERT_EQ(scene.Run({1, 1, 2}, kQueryNearPlaneStart | kQueryReportStats), 0);
    EXPECT_EQ(scene.SortedObjects(), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(scene.groups->Size(), 2);
    for (const auto& stat : sink.stats)
        if (stat.first == "TILES_VISITED")
        {
            EXPECT_EQ(stat.second, 2);
        }
    SetDebugSink(*scene.workspace, nullptr);

    uint32_t gates[1] = {0};
    SetPortalStates(*scene.workspace, gates);
    ASSERT_EQ(scene.Run({1, 1, 2}), 0);
    EXPECT_EQ(scene.SortedObjects(), (std::vector<uint32_t>{0, 3}));
    // The raycast has to respect the closed gate across tiles just as the frustum query does.
    ASSERT_EQ(scene.Run({1, 1, 2}, kQueryNearPlaneStart | kQueryRaycast), 0);
    EXPECT_EQ(scene.SortedObjects(), (std::vector<uint32_t>{0, 3}));
    // Facing the wall beside the doorway (room A's object behind), room B's
    // tile adds nothing.
    ASSERT_EQ(scene.Run({3.0f, 1, 0.4f}), 0);
    EXPECT_TRUE(scene.Objects().empty());
}
} // namespace

TEST(PointLocationTest, PointsNameTheirCellAndRaysTheirGridFloat)
{
    SceneQuery scene(DescribeWallWithOpenings());
    struct Case
    {
        Vec3 point;
        int32_t tileNode, cell;
    };
    // A point on the shared plane x = 4 belongs to the cell on the larger side, cell 1. A point in
    // no tile gives -1 for both values.
    const Case cases[] = {{{6, 1, 2}, 0, 1}, {{1, 1, 2}, 0, 0}, {{4, 1, 2}, 0, 1}, {{9, 1, 2}, -1, -1}};
    for (const Case& c : cases)
    {
        const PointCell found = LocatePointCell(*scene.workspace, c.point);
        EXPECT_EQ(found.tileNode, c.tileNode) << c.point.x;
        EXPECT_EQ(found.cell, c.cell) << c.point.x;
    }
    // The index is not row-major: 6 * 64 + 5 would be 389.
    EXPECT_EQ(RayGridIndex(5, 6), 278);
}

TEST(CellGroupQueryTest, ObjectsCutOffFromEverySeenGroupAreCulled)
{
    SceneQuery scene(DescribeWallWithOpenings());
    // Spheres in room A, in room B, outside the world, and in room B again.
    const float spheres[4][4] = {{1, 1, 1, 0.2f}, {6, 1, 1, 0.2f}, {20, 1, 1, 0.2f}, {7, 1, 3, 0.2f}};
    uint32_t seenItems[1] = {0};
    alignas(16) uint8_t seenHandle[kIndexListBlockSize], outHandle[kIndexListBlockSize],
        candidateHandle[kIndexListBlockSize];
    // The arguments after the items are capacity and current count, so this list starts full while
    // the output list below starts empty.
    IndexList* seen = IndexList::Init(seenHandle, seenItems, 1, 1); // only room A's group
    uint32_t outItems[4] = {};
    IndexList* out = IndexList::Init(outHandle, outItems, 4, 0);
    ASSERT_EQ(CullObjectsByCells(*scene.workspace, *out, spheres, 4, *seen, nullptr), 0);
    // Spheres 1 and 3 lie in room B, whose group was not seen. Sphere 2 lies in no cell, so
    // nothing proves it hidden and it is kept.
    EXPECT_EQ(std::vector<uint32_t>(outItems, outItems + out->Size()), (std::vector<uint32_t>{0, 2}));

    uint32_t candidateItems[3] = {2, uint32_t(-1), 0};
    IndexList* candidates = IndexList::Init(candidateHandle, candidateItems, 3, 3);
    // Candidates are taken in order. Index 2 is written, the invalid -1 ends the call with status
    // 3, and 0 is not reached. The output also starts over, without the two entries of the first
    // call.
    EXPECT_EQ(CullObjectsByCells(*scene.workspace, *out, spheres, 4, *seen, candidates), 3);
    EXPECT_EQ(std::vector<uint32_t>(outItems, outItems + out->Size()), (std::vector<uint32_t>{2}));

    out = IndexList::Init(outHandle, outItems, 0, 0);
    // With no room for the one visible sphere the call returns 2, yet count still rises to 1, so
    // it tells how many entries were needed.
    EXPECT_EQ(CullObjectsByCells(*scene.workspace, *out, spheres, 1, *seen, nullptr), 2);
    EXPECT_EQ(out->count, 1u);
}
