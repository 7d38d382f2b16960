// Terrain height edits: SetHeights of a whole 513 x 513 map, with the
// refresh of its error and bounds tables at every level, against a direct
// loop quantising the same floats into an array of samples. Terrain drawing:
// one camera's pass over a 1025 x 1025 terrain on the null device (level
// selection, neighbour constraint, patch buffers made current, one draw per
// drawn patch) against issuing the same patch draws from a prebuilt list.
// The camera stands still, as in most frames, so after the first pass the
// renderer draws its kept list; every check a repeated frame makes (view
// unchanged, no neighbours, buffers not lost) is part of the measured pass.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainIndexLists.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kSide = 513;

const std::vector<float>& Heights()
{
    static const std::vector<float> heights = []
    {
        Bench::Random random(513);
        std::vector<float> values(size_t(kSide) * kSide);
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
                values[size_t(z) * kSide + size_t(x)] =
                    0.5f + 0.25f * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.03f) + 0.01f * random.Unit();
        return values;
    }();
    return heights;
}

void SetHeightsOurs(benchmark::State& state)
{
    TerrainData data(kMemBaseObject, kCreateObjectDefault);
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(kSide);
    const std::vector<float>& values = Heights();
    if (!heightmap.SetHeights(0, 0, kSide, kSide, values.data(), false) ||
        heightmap.GetSample(100, 200) != Heightmap::QuantiseHeight(values[200 * kSide + 100]))
        return Bench::Fail(state, "the heightmap does not hold the quantised heights");
    for (auto _ : state)
    {
        heightmap.SetHeights(0, 0, kSide, kSide, values.data(), false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void QuantiseDirect(benchmark::State& state)
{
    const std::vector<float>& values = Heights();
    std::vector<int16_t> samples(values.size());
    for (auto _ : state)
    {
        for (int x = 0; x < kSide; ++x)
            for (int z = 0; z < kSide; ++z)
            {
                const float t = values[size_t(z) * kSide + size_t(x)] * 32766.0f + 0.5f;
                samples[size_t(x) * kSide + size_t(z)] = int16_t(std::clamp(std::floor(t), 0.0f, 32766.0f));
            }
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

constexpr int kDrawSide = 1025;

// The terrain to draw, its renderer and the null device, made once.
struct DrawScene
{
    NullGfxDevice device{kMemGfxDevice};
    TerrainData* data = nullptr;
    TerrainRenderer* renderer = nullptr;
    Vector3f camera{300.0f, 120.0f, 200.0f};
};

DrawScene& GetDrawScene()
{
    static DrawScene* s_Scene = []
    {
        SetUpEngineTestTypeSystem();
        DrawScene* scene = new DrawScene;
        scene->data = Object::Produce<TerrainData>();
        scene->data->Reset();
        Heightmap& heights = scene->data->GetHeightmap();
        heights.SetResolution(kDrawSide);
        heights.SetSize(Vector3f(2048.0f, 300.0f, 2048.0f));
        std::vector<float> values(size_t(kDrawSide) * kDrawSide);
        for (int z = 0; z < kDrawSide; ++z)
            for (int x = 0; x < kDrawSide; ++x)
                values[size_t(z) * kDrawSide + size_t(x)] =
                    0.5f + 0.3f * std::sin(float(x) * 0.02f) * std::cos(float(z) * 0.017f);
        heights.SetHeights(0, 0, kDrawSide, kDrawSide, values.data(), false);
        scene->renderer = new TerrainRenderer(scene->data->GetInstanceID(), heights.GetLevels(), Vector3f(0, 0, 0));
        return scene;
    }();
    SetGfxDeviceForThread(&s_Scene->device);
    return *s_Scene;
}

void DrawPatch(GfxDevice& device, const QuadTreeNode& node)
{
    const VertexStreamSource stream{node.vertexBuffer->buffer, TerrainRenderer::kStride};
    DrawBuffersRange range;
    range.indexCount = uint32_t(TerrainIndexLists::GetTriangles(node.edgeMask < 0 ? 15 : node.edgeMask).size());
    range.vertexCount = TerrainIndexLists::kPatchVertexCount;
    device.DrawBuffers(node.indexBuffer->buffer, &stream, 1, &range, 1, nullptr, 27);
}

// One camera's pass: the levels chosen, the neighbours constrained, every
// drawn patch's buffers made current and drawn.
int DrawTerrainPass(DrawScene& scene)
{
    TerrainRenderer& renderer = *scene.renderer;
    renderer.SetupForView(scene.camera, 0.3f, 60.0f, 1080.0f, 0, 5.0f, 1000.0f);
    renderer.EnforceNeighborConstraint(renderer.GetRoot());
    int drawn = 0;
    renderer.RenderPatches(
        [&](QuadTreeNode& node)
        {
            DrawPatch(scene.device, node);
            ++drawn;
        });
    return drawn;
}

void DrawTerrainOurs(benchmark::State& state)
{
    DrawScene& scene = GetDrawScene();
    if (DrawTerrainPass(scene) < 16)
        return Bench::Fail(state, "the terrain drew fewer patches than its root's children");
    int drawn = 0;
    for (auto _ : state)
    {
        drawn = DrawTerrainPass(scene);
        benchmark::DoNotOptimize(drawn);
    }
    state.SetItemsProcessed(state.iterations() * drawn);
}

void DrawTerrainDirect(benchmark::State& state)
{
    DrawScene& scene = GetDrawScene();
    DrawTerrainPass(scene);
    std::vector<const QuadTreeNode*> list;
    for (const QuadTreeNode& node : scene.renderer->GetNodes())
        if (node.state == QuadTreeNode::kDrawn)
            list.push_back(&node);
    for (auto _ : state)
    {
        for (const QuadTreeNode* node : list)
            DrawPatch(scene.device, *node);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(list.size()));
}

const bool s_Registered = []
{
    const char* draw = "terrain: cull and draw 1025 x 1025 for one camera";
    Bench::Register(draw, Bench::kOurs, DrawTerrainOurs);
    Bench::Register(draw, "prebuilt patch draw list", DrawTerrainDirect, "<= 1.5");
    const char* name = "terrain: SetHeights 513 x 513 with table refresh";
    Bench::Register(name, Bench::kOurs, SetHeightsOurs);
    Bench::Register(name, "direct quantising loop", QuantiseDirect, "<= 4");
    return true;
}();
} // namespace
