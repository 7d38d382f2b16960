// Occlusion culling in the frame: the cube scene through the player's display
// rendering on the logging device, a baked wall hiding 2,000 of its 2,048
// static cubes, against the same frame culled by the frustum only. (Apart
// from OcclusionBenchmarks.cpp: the runtime's own headers are not mixed with
// the engine's.)

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingModule.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"
#include "bench/CubeScene.h"

namespace
{
// The cube scene's 2,000 cubes (60 in front of the camera) behind a baked
// wall at z = 30 without an opening, and 48 more cubes in front of it; every
// cube is a static object of the data, in the cell of its centre.
constexpr float kWallZ = 30.0f;
constexpr int kFrontCubes = 48;

VisibilityDataDescription DescribeCubeWall(const std::vector<MeshRenderer*>& cubes)
{
    VisibilityDataDescription d;
    const float world[6] = {-200, -200, kWallZ - 200, 200, 200, kWallZ + 200};
    std::copy(world, world + 6, d.worldBounds);
    d.tileTree.codes = {3};
    d.tileTree.splits = {0.0f};
    d.nodeTiles = {0};
    VisibilityTileDescription tile;
    std::copy(world, world + 6, tile.bounds);
    tile.cellTree.codes = {2, 3, 3};
    tile.cellTree.splits = {kWallZ};
    tile.cellTree.leafEntries = {0, 1};
    tile.cellTree.leafWidth = 2;
    VisibilityCellDescription front, back;
    std::copy(world, world + 6, front.bounds);
    std::copy(world, world + 6, back.bounds);
    front.bounds[5] = back.bounds[2] = kWallZ;
    d.cellGroupCount = 2;
    front.cellGroups = {0};
    back.cellGroups = {1};
    for (uint32_t r = 0; r < cubes.size(); ++r)
    {
        const AABB box = cubes[r]->GetWorldAABB();
        const Vector3f min = box.GetMin(), max = box.GetMax();
        const float bounds[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
        d.objectBounds.insert(d.objectBounds.end(), bounds, bounds + 6);
        d.staticObjectIds.push_back(r);
        (box.m_Center.z < kWallZ ? front : back).objects.push_back(r);
    }
    tile.cells = {front, back};
    d.tiles.push_back(tile);
    return d;
}

// The renderer table of the bound data: the cubes' renderers in data order.
std::vector<int32_t> s_CubeTable;
const void* s_CubeData = nullptr;
bool BindCubeWall(OcclusionBindingInput& input)
{
    input.data = s_CubeData;
    for (int32_t id : s_CubeTable)
        input.rendererTable.PushBack(id);
    return s_CubeData != nullptr;
}

// The cube scene with the 48 front cubes, its data loaded by the occlusion
// module over the engine's runtime and bound to the renderer set.
struct WalledCubeScene
{
    WalledCubeScene()
    {
        if (!scene.error.empty())
        {
            error = scene.error;
            return;
        }
        for (int i = 0; i < kFrontCubes; ++i)
        {
            const Vector3f at((float(i % 12) - 6.0f) * 1.5f, (float(i / 12) - 2.0f) * 1.5f, 20.0f);
            if (scene.AddCube(at, "Front cube " + std::to_string(i)) == nullptr)
            {
                error = "a front cube could not be made";
                return;
            }
        }
        if (!OcclusionRuntimeSeam().IsInstalled())
            InstallOcclusionRuntime();
        CreateOcclusionCullingModule(OcclusionRuntimeSeam().Get());
        OcclusionCullingBackend* backend = GetOcclusionCullingInterface();
        const std::vector<MeshRenderer*>& cubes = scene.CubeRenderers();
        const std::vector<uint8_t> bytes = WriteVisibilityData(DescribeCubeWall(cubes));
        s_CubeData = backend != nullptr ? backend->LoadData(bytes.data(), bytes.size()) : nullptr;
        if (s_CubeData == nullptr)
        {
            error = "the cube wall's data did not load";
            return;
        }
        for (MeshRenderer* cube : cubes)
            s_CubeTable.push_back(cube->GetInstanceID());
        RendererSet::SetOcclusionSceneSource(&BindCubeWall);
        GetRendererSet()->BuildStaticOccluderMap();
        if (GetRendererSet()->GetStaticNodeCount() != int(cubes.size()))
            error = "the renderer set bound " + std::to_string(GetRendererSet()->GetStaticNodeCount()) + " cubes";
    }

    // One frame on the logging device, its log cleared after it.
    void RenderFrame(bool occlusion)
    {
        scene.MainCamera()->SetOcclusionCulling(occlusion);
        scene.RenderFrame(logging);
        logging.ClearLog();
    }
    // The cubes a check frame draws, alone or in a dynamic batch.
    int CubesDrawn(bool occlusion)
    {
        scene.MainCamera()->SetOcclusionCulling(occlusion);
        scene.RenderFrame(logging);
        const int cubes = logging.CountCalls(kGfxOp_DrawBuffers) + logging.CountCalls(kGfxOp_DynamicBatchMesh);
        logging.ClearLog();
        return cubes;
    }

    Bench::CubeScene scene;
    LoggingGfxDevice logging{&scene.NullDevice()};
    std::string error;
};

WalledCubeScene& CubeWall()
{
    static WalledCubeScene scene;
    return scene;
}

void RenderWalledCubes(benchmark::State& state, bool occlusion)
{
    WalledCubeScene& wall = CubeWall();
    if (!wall.error.empty())
        return Bench::Fail(state, wall.error);
    const int drawn = wall.CubesDrawn(occlusion), expected = occlusion ? kFrontCubes : Bench::kCubeCount + kFrontCubes;
    if (drawn != expected)
        return Bench::Fail(state, "a frame drew " + std::to_string(drawn) + " cubes, not " + std::to_string(expected));
    for (auto _ : state)
        wall.RenderFrame(occlusion);
}

const bool s_Registered = []
{
    const std::string frame = "Occlusion: a frame of 2048 static cubes, a baked wall hiding 2000, logging device";
    Bench::Register(frame, Bench::kOurs, [](benchmark::State& state) { RenderWalledCubes(state, true); });
    Bench::Register(
        frame, "the same frame culled by the frustum only",
        [](benchmark::State& state) { RenderWalledCubes(state, false); }, "<= 0.7");
    return true;
}();
} // namespace
