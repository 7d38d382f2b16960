// Terrain height edits: SetHeights of a whole 513 x 513 map, with the
// refresh of its error and bounds tables at every level, against a direct
// loop quantising the same floats into an array of samples. Terrain drawing:
// one camera's pass over a 1025 x 1025 terrain on the null device (level
// selection, neighbour constraint, patch buffers made current, one draw per
// drawn patch) against issuing the same patch draws from a prebuilt list.
// The camera stands still, as in most frames, so after the first pass the
// renderer draws its kept list; every check a repeated frame makes (view
// unchanged, no neighbours, buffers not lost) is part of the measured pass.
// Tree drawing: 10,000 trees of one mesh prototype on a 1000 x 1000 terrain
// for one camera looking down on all of them (the near ones meshes, the rest
// billboards), against filling the same billboard quads (corner positions,
// colours, both uv sets) with a direct loop. The null device renders no
// imposter atlas, so the drawer's own per-frame work is measured: its LOD
// parameters and reference refresh, the cell traversal, the camera's culling
// entries with the wind records, and the frame's billboard mesh of the trees
// in cells not drawn whole (far cells keep the mesh they built once, as in
// every frame of a camera that stands still).

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainIndexLists.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Landscape/Terrain/TreeRenderer.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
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

constexpr int kTreeSide = 100; // 100 x 100 trees, 10 apart

// The forest, its drawer and the looking-down camera, made once.
struct TreeScene
{
    NullGfxDevice device{kMemGfxDevice};
    TerrainData* data = nullptr;
    TreeDrawer* drawer = nullptr;
    Camera* camera = nullptr;
    Mesh* quads = nullptr;
    std::vector<CullingEntry> entries;
    std::vector<AABB> bounds;
};

TreeScene& GetTreeScene()
{
    static TreeScene* s_Scene = []
    {
        SetUpEngineTestTypeSystem();
        TreeScene* scene = new TreeScene;
        SetGfxDeviceForThread(&scene->device);
        scene->data = Object::Produce<TerrainData>();
        scene->data->Reset();
        scene->data->GetHeightmap().SetResolution(33);
        scene->data->GetHeightmap().SetSize(Vector3f(1000.0f, 10.0f, 1000.0f));
        // The prototype: a unit box standing on its pivot, one material.
        Mesh* mesh = Object::Produce<Mesh>();
        mesh->SetBounds(AABB(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f)));
        Material* material = Material::CreateMaterial(nullptr, 0);
        GameObject* prefab = CreateGameObject("Pine", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        prefab->FindComponent<MeshFilter>()->SetSharedMesh(mesh);
        MeshRenderer& renderer = *prefab->FindComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAtIndex(material->GetInstanceID(), 0);
        TreeDatabase& database = scene->data->GetTreeDatabase();
        TreePrototype prototype;
        prototype.prefab = PPtr<GameObject>(prefab);
        database.SetTreePrototypes({prototype});
        std::vector<TreeInstance> trees(size_t(kTreeSide) * kTreeSide);
        for (size_t i = 0; i < trees.size(); ++i)
            trees[i].position =
                Vector3f((float(i % kTreeSide) + 0.5f) / kTreeSide, 0.0f, (float(i / kTreeSide) + 0.5f) / kTreeSide);
        database.SetTreeInstances(trees);
        scene->drawer = new TreeDrawer(&database, Vector3f(1000.0f, 10.0f, 1000.0f), Vector3f(0, 0, 0));
        GameObject* eye = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        eye->GetTransform()->SetPosition(Vector3f(500.0f, 900.0f, 500.0f));
        eye->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(1.5707963f, 0, 0), kOrderZXY));
        scene->camera = eye->FindComponent<Camera>();
        scene->quads = Object::Produce<Mesh>();
        scene->quads->MarkDynamic();
        return scene;
    }();
    SetGfxDeviceForThread(&s_Scene->device);
    return *s_Scene;
}

// The trees the last draw showed as billboards: every tree not near.
std::vector<int> BillboardTrees(const TreeScene& scene)
{
    std::vector<bool> near(size_t(kTreeSide) * kTreeSide, false);
    for (int tree : scene.drawer->GetNearTrees())
        near[size_t(tree)] = true;
    std::vector<int> billboards;
    for (size_t i = 0; i < near.size(); ++i)
        if (!near[i])
            billboards.push_back(int(i));
    return billboards;
}

// One camera's draw: tree distance 2000, billboards from 50, fading over 5.
void DrawTrees(TreeScene& scene)
{
    TreeDrawer& drawer = *scene.drawer;
    drawer.UpdateLODParameters(0);
    drawer.RefreshWindAssets();
    drawer.RefreshBillboardAssets();
    drawer.RefreshMeshes();
    Plane planes[6];
    ExtractProjectionPlanes(scene.camera->GetWorldToClipMatrix(), planes);
    drawer.TraverseCells(planes, scene.camera->GetTransform()->GetPosition(),
                         ComputeTreeDrawDistances(2000.0f, 50.0f, 5.0f));
    scene.entries.clear();
    scene.bounds.clear();
    drawer.AppendCullingEntries(scene.entries, scene.bounds);
    drawer.BuildBillboardMesh(*scene.quads, drawer.GetBillboardTrees(), true);
}

void DrawTreesOurs(benchmark::State& state)
{
    TreeScene& scene = GetTreeScene();
    if (scene.drawer->GetCells() == nullptr)
        return Bench::Fail(state, "the drawer has no cells");
    DrawTrees(scene);
    const size_t near = scene.drawer->GetNearTrees().size();
    if (near == 0 || near > 200 || scene.entries.size() != near)
        return Bench::Fail(state, "the camera does not see its near trees and the others' billboards");
    for (auto _ : state)
    {
        DrawTrees(scene);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kTreeSide) * kTreeSide);
}

void FillTreeQuadsDirect(benchmark::State& state)
{
    TreeScene& scene = GetTreeScene();
    DrawTrees(scene);
    const std::vector<int> trees = BillboardTrees(scene);
    const auto& instances = scene.data->GetTreeDatabase().GetInstances();
    std::vector<Vector3f> positions(4 * trees.size());
    std::vector<ColorRGBA> colors(4 * trees.size());
    std::vector<float> uv0(8 * trees.size()), uv1(8 * trees.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < trees.size(); ++i)
        {
            const TreeInstance& tree = instances[size_t(trees[i])];
            const Vector3f at(tree.position.x * 1000.0f, tree.position.y * 10.0f, tree.position.z * 1000.0f);
            const float half = 0.5f * tree.widthScale, top = tree.heightScale;
            const ColorRGBA color(tree.color.r / 255.0f, tree.color.g / 255.0f, tree.color.b / 255.0f, 1.0f);
            const float first[8] = {0, -half, 1, -half, 0, half, 1, half};
            const float second[8] = {-half, 0, half, 0, -half, top, half, top};
            for (size_t c = 0; c < 4; ++c)
            {
                positions[4 * i + c] = at;
                colors[4 * i + c] = color;
            }
            std::copy(first, first + 8, uv0.begin() + std::ptrdiff_t(8 * i));
            std::copy(second, second + 8, uv1.begin() + std::ptrdiff_t(8 * i));
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(uv1.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kTreeSide) * kTreeSide);
}

const bool s_Registered = []
{
    const char* trees = "trees: draw 10,000 (mesh and billboard) for one camera";
    Bench::Register(trees, Bench::kOurs, DrawTreesOurs);
    Bench::Register(trees, "direct billboard quad fill", FillTreeQuadsDirect, "<= 2");
    const char* draw = "terrain: cull and draw 1025 x 1025 for one camera";
    Bench::Register(draw, Bench::kOurs, DrawTerrainOurs);
    Bench::Register(draw, "prebuilt patch draw list", DrawTerrainDirect, "<= 1.5");
    const char* name = "terrain: SetHeights 513 x 513 with table refresh";
    Bench::Register(name, Bench::kOurs, SetHeightsOurs);
    Bench::Register(name, "direct quantising loop", QuantiseDirect, "<= 4");
    return true;
}();
} // namespace
