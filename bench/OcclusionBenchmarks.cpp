// Occlusion culling: one camera query of six jobs over a scene where a wall
// with a doorway hides 2,000 of 2,048 static cubes, against the brute-force
// loop a frustum-only cull runs (every cube's box against the frustum's
// planes). The frame rows of a walled cube scene are in
// OcclusionFrameBenchmarks.cpp.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kHidden = 2000, kInFront = 48, kObjects = kHidden + kInFront, kJobs = 6;

// Room A (x 0..4) holds the camera and 48 cubes; room B (x 4..68) behind the
// wall 2,000 cubes in a grid. The doorway (z 34..36, y 0..2), at the view's
// right edge, joins them.
VisibilityDataDescription DescribeWalledScene()
{
    VisibilityDataDescription d;
    const float world[6] = {0, 0, 0, 68, 4, 64};
    std::copy(world, world + 6, d.worldBounds);
    d.tileTree.codes = {3};
    d.tileTree.splits = {0.0f};
    d.nodeTiles = {0};
    VisibilityCellDescription a, b;
    const float boundsA[6] = {0, 0, 0, 4, 4, 64}, boundsB[6] = {4, 0, 0, 68, 4, 64};
    std::copy(boundsA, boundsA + 6, a.bounds);
    std::copy(boundsB, boundsB + 6, b.bounds);
    d.cellGroupCount = 2;
    a.cellGroups = {0};
    b.cellGroups = {1};
    // Room B's cubes stand on a grid outside what the doorway shows (seen
    // from the camera, z - 32 between 0.5 and 1.5 times x - 1).
    std::vector<std::pair<float, float>> places;
    for (int o = 0; o < kInFront; ++o)
        places.push_back({3.0f, 8.0f + float(o)});
    for (int i = 0; i < 40 && int(places.size()) < kObjects; ++i)
        for (int j = 0; j < 60 && int(places.size()) < kObjects; ++j)
        {
            const float x = 6.0f + float(i) * 1.5f, z = 1.0f + float(j) * 1.05f, slope = (z - 32.0f) / (x - 1.0f);
            if (slope < 0.5f || slope > 1.5f)
                places.push_back({x, z});
        }
    for (uint32_t o = 0; o < uint32_t(kObjects); ++o)
    {
        const float x = places[o].first, z = places[o].second;
        const float box[6] = {x - 0.25f, 0.5f, z - 0.25f, x + 0.25f, 1.0f, z + 0.25f};
        d.objectBounds.insert(d.objectBounds.end(), box, box + 6);
        d.staticObjectIds.push_back(o + 1);
        (o < uint32_t(kInFront) ? a : b).objects.push_back(o);
    }
    VisibilityPortalDescription door;
    door.targetCell = 1;
    door.face = 1;
    door.plane = 4;
    door.rectangle[0] = 0, door.rectangle[1] = 34, door.rectangle[2] = 2, door.rectangle[3] = 36;
    a.portals.push_back(door);
    VisibilityPortalDescription back = door;
    back.targetCell = 0;
    back.face = 0;
    b.portals.push_back(back);
    VisibilityTileDescription tile;
    std::copy(world, world + 6, tile.bounds);
    tile.cellTree.codes = {0, 3, 3};
    tile.cellTree.splits = {4.0f};
    tile.cellTree.leafEntries = {0, 1};
    tile.cellTree.leafWidth = 2;
    tile.cells = {a, b};
    d.tiles.push_back(tile);
    return d;
}

// Looking along +x from eye, 90 degrees wide, clip z from 0 to w.
void LookAlongX(const Vec3& eye, float* m)
{
    const float n = 0.1f, f = 100.0f, a = f / (f - n), b = n * f / (f - n);
    const float rows[16] = {0, 0, 1, -eye.z, 0, 1, 0, -eye.y, a, 0, 0, -a * eye.x - b, 1, 0, 0, -eye.x};
    std::memcpy(m, rows, sizeof rows);
}

struct Aligned
{
    explicit Aligned(size_t size) : bytes(std::aligned_alloc(16, size)) { std::memset(bytes, 0, size); }
    ~Aligned() { std::free(bytes); }
    Aligned(const Aligned&) = delete;
    Aligned& operator=(const Aligned&) = delete;
    void* bytes;
};

// The scene's data with one workspace and one result per job.
struct WalledScene
{
    WalledScene()
        : bytes(WriteVisibilityData(DescribeWalledScene())),
          data(LoadVisibilityDataFromMemory(bytes.data(), bytes.size(), nullptr)), items(kJobs)
    {
        LookAlongX(eye, clip);
        for (int j = 0; j < kJobs; ++j)
        {
            workspaces.emplace_back(std::make_unique<Aligned>(kQueryWorkspaceBlockSize));
            buffers.emplace_back(std::make_unique<Aligned>(kVisibilityBufferBlockSize));
            workspaceOf.push_back(CreateQueryWorkspace(workspaces.back()->bytes, data));
            items[size_t(j)].assign(kObjects, 0);
            lists.push_back(IndexList::Init(handles[j], items[size_t(j)].data(), kObjects, 0));
            VisibilityBuffer::Init(buffers.back()->bytes);
            results.push_back(VisibilityResult::Init(resultBlocks[j], lists.back(),
                                                     static_cast<VisibilityBuffer*>(buffers.back()->bytes)));
        }
        scratch.assign((kObjects + 31) / 32, 0);
    }
    ~WalledScene() { FreeVisibilityData(data, nullptr); }

    // The six jobs one after another and their merge; the objects listed.
    int Query()
    {
        for (int j = 0; j < kJobs; ++j)
        {
            QueryCamera camera;
            camera.Init();
            camera.SetMatrices(clip, eye, 0, 1);
            if (RunCameraQuery(*workspaceOf[size_t(j)], kQueryNearPlaneStart, *results[size_t(j)], camera, 0.0f, -1.0f,
                               nullptr, j, kJobs, 0) != 0)
                return -1;
        }
        MergeJobResults(data, results.data(), kJobs, scratch.data());
        return int(lists[0]->Size());
    }

    Vec3 eye = {1, 1, 32};
    float clip[16];
    std::vector<uint8_t> bytes;
    VisibilityData* data;
    std::vector<std::unique_ptr<Aligned>> workspaces, buffers;
    std::vector<QueryWorkspace*> workspaceOf;
    std::vector<std::vector<uint32_t>> items;
    std::vector<IndexList*> lists;
    std::vector<VisibilityResult*> results;
    std::vector<uint32_t> scratch;
    alignas(16) uint8_t handles[kJobs][kIndexListBlockSize];
    alignas(16) uint8_t resultBlocks[kJobs][kVisibilityResultBlockSize];
};

WalledScene& Scene()
{
    static WalledScene scene;
    return scene;
}

void QueryOurs(benchmark::State& state)
{
    WalledScene& scene = Scene();
    if (scene.data == nullptr)
        return Bench::Fail(state, "the walled scene's data did not load");
    const int seen = scene.Query();
    if (seen < 0 || seen > kInFront)
        return Bench::Fail(state, "the query listed " + std::to_string(seen) + " objects");
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Query());
}

// Every box against the six planes of the camera's clip matrix.
void FrustumLoop(benchmark::State& state)
{
    WalledScene& scene = Scene();
    const float* m = scene.clip;
    float planes[6][4];
    for (int k = 0; k < 4; ++k)
    {
        planes[0][k] = m[12 + k] + m[k], planes[1][k] = m[12 + k] - m[k];
        planes[2][k] = m[12 + k] + m[4 + k], planes[3][k] = m[12 + k] - m[4 + k];
        planes[4][k] = m[8 + k], planes[5][k] = m[12 + k] - m[8 + k];
    }
    const std::vector<float> boxes = DescribeWalledScene().objectBounds;
    std::vector<uint32_t> visible(kObjects);
    for (auto _ : state)
    {
        uint32_t count = 0;
        for (uint32_t o = 0; o < uint32_t(kObjects); ++o)
        {
            const float* b = &boxes[size_t(o) * 6];
            bool inside = true;
            for (const float* p : planes)
            {
                const float x = p[0] >= 0 ? b[3] : b[0], y = p[1] >= 0 ? b[4] : b[1], z = p[2] >= 0 ? b[5] : b[2];
                inside = inside && p[0] * x + p[1] * y + p[2] * z + p[3] >= 0.0f;
            }
            if (inside)
                visible[count++] = o;
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::DoNotOptimize(count);
    }
}

const bool s_Registered = []
{
    const std::string name = "Occlusion: one 6-job camera query, a wall hiding 2000 of 2048 static cubes";
    Bench::Register(name, Bench::kOurs, &QueryOurs);
    Bench::Register(name, "brute-force frustum loop over every box", &FrustumLoop, "<= 1.0");
    return true;
}();
} // namespace
