#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Landscape/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Landscape/Terrain/TerrainIndexLists.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Landscape/Terrain/TerrainPatchMeshes.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshIndexUtility.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Landscape/Terrain/Tests/TerrainTestSupport.h"

namespace
{
using namespace TerrainIndexLists;

struct GridPoint
{
    float x, y;
};
GridPoint At(uint16_t index)
{
    return {static_cast<float>(index / kPatchVertexSide), static_cast<float>(index % kPatchVertexSide)};
}

TEST(TerrainIndexListTest, EveryMaskCoversTheCellsOnceClockwiseAndStitchesWithEvenVertices)
{
    for (int mask = 0; mask < kMaskCount; ++mask)
    {
        SCOPED_TRACE(mask);
        const std::vector<uint16_t>& triangles = GetTriangles(mask);
        ASSERT_EQ(triangles.size() % 3, 0u);
        int stitchedEdges = 0;
        for (int edge = 0; edge < 4; ++edge)
            stitchedEdges += (mask & (1 << edge)) == 0;
        EXPECT_EQ(triangles.size() / 3, 512u - 8u * stitchedEdges);

        double area = 0.0;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const GridPoint a = At(triangles[t]), b = At(triangles[t + 1]), c = At(triangles[t + 2]);
            // Negative cross product: clockwise with X right and Y up.
            const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            ASSERT_LT(cross, 0.0f) << "triangle " << t / 3;
            area += -cross * 0.5;
        }
        EXPECT_DOUBLE_EQ(area, 256.0);

        // Each cell's centre lies in exactly one triangle.
        for (int cx = 0; cx < 16; ++cx)
            for (int cy = 0; cy < 16; ++cy)
            {
                const GridPoint p{cx + 0.37f, cy + 0.61f};
                int hits = 0;
                for (size_t t = 0; t < triangles.size(); t += 3)
                {
                    const GridPoint v[3] = {At(triangles[t]), At(triangles[t + 1]), At(triangles[t + 2])};
                    bool inside = true;
                    for (int e = 0; e < 3; ++e)
                    {
                        const GridPoint a = v[e], b = v[(e + 1) % 3];
                        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) > 0.0f)
                            inside = false;
                    }
                    hits += inside;
                }
                EXPECT_EQ(hits, 1) << "cell " << cx << "," << cy;
            }

        // A stitched edge references only its even vertices.
        for (uint16_t index : triangles)
        {
            const int x = index / kPatchVertexSide, y = index % kPatchVertexSide;
            const bool onEdge[4] = {x == 0, x == 16, y == 16, y == 0};
            const int along[4] = {y, y, x, x};
            for (int edge = 0; edge < 4; ++edge)
                if ((mask & (1 << edge)) == 0 && onEdge[edge])
                {
                    EXPECT_EQ(along[edge] % 2, 0) << "vertex " << x << "," << y;
                }
        }
    }
    EXPECT_EQ(GetTriangles(15).size(), 1536u);
    EXPECT_EQ(GetTriangles(0).size(), 480u * 3u);
}

class TerrainRendererTest : public TerrainDataTest
{
protected:
    // A terrain of 16 x 2^levels + 1 samples, one unit a sample step.
    TerrainRenderer& MakeRenderer(int resolution, const Vector3f& position = Vector3f(0, 0, 0))
    {
        TerrainData& data = NewTerrainData(resolution);
        const Heightmap& heights = data.GetHeightmap();
        data.GetHeightmap().SetSize(Vector3f(float(heights.GetWidth() - 1), 10.0f, float(heights.GetHeight() - 1)));
        m_Renderers.push_back(
            std::make_unique<TerrainRenderer>(data.GetInstanceID(), data.GetHeightmap().GetLevels(), position));
        return *m_Renderers.back();
    }
    void SetUp() override
    {
        TerrainDataTest::SetUp();
        m_PreviousDevice = GetGfxDevice();
        SetGfxDeviceForThread(&m_Device);
    }
    void TearDown() override
    {
        // The objects go while this device is current: their meshes hand
        // their buffers back to it.
        m_Renderers.clear();
        TerrainDataTest::TearDown();
        SetGfxDeviceForThread(m_PreviousDevice);
    }
    static std::multiset<int> DrawnLevels(TerrainRenderer& renderer)
    {
        std::multiset<int> levels;
        for (const QuadTreeNode& node : renderer.GetNodes())
            if (node.state == QuadTreeNode::kDrawn)
                levels.insert(node.level);
        return levels;
    }
    static void Select(TerrainRenderer& renderer, const Vector3f& camera, int maxLOD, float pixelError = 5.0f)
    {
        renderer.SetupForView(camera, 0.3f, 60.0f, 600.0f, maxLOD, pixelError, 1000.0f);
        renderer.EnforceNeighborConstraint(renderer.GetRoot());
    }
    std::vector<std::unique_ptr<TerrainRenderer>> m_Renderers;
    NullGfxDevice m_Device{kMemGfxDevice};
    GfxDevice* m_PreviousDevice = nullptr;
};

TEST_F(TerrainRendererTest, MaxLODClampsToTheLevels)
{
    TerrainRenderer& renderer = MakeRenderer(129); // 3 levels
    ASSERT_EQ(renderer.GetLevels(), 3);
    // Every patch is marked (error +infinity) so only the max level stops splitting.
    for (QuadTreeNode& node : renderer.GetNodes())
        node.error = std::numeric_limits<float>::infinity();
    const struct
    {
        int maxLOD;
        int maxLevel;
        std::multiset<int> drawn;
    } cases[] = {
        {3, 3, {3}},
        {7, 3, {3}},
        {2, 2, {2, 2, 2, 2}},
        {-2, 0, std::multiset<int>{}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maxLOD);
        Select(renderer, Vector3f(64, 5, 64), c.maxLOD);
        EXPECT_EQ(renderer.GetMaxLevel(), c.maxLevel);
        const std::vector<int> finest(64, 0);
        const std::multiset<int> expected =
            c.maxLevel == 0 ? std::multiset<int>(finest.begin(), finest.end()) : c.drawn;
        EXPECT_EQ(DrawnLevels(renderer), expected);
    }
}

TEST_F(TerrainRendererTest, TheErrorFactorTurnsWorldErrorIntoADistance)
{
    TerrainRenderer& renderer = MakeRenderer(65);
    // 600 pixels high, 90 degrees, 5 pixels of error: 600 / (2 x 5 x tan 45).
    renderer.SetupForView(Vector3f(0, 100, 0), 0.3f, 90.0f, 600.0f, 0, 5.0f, 3.0f);
    EXPECT_NEAR(renderer.GetErrorFactor(), 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(renderer.GetSplatDistanceSquared(), 9.0f);
    // The largest float as splat distance makes every drawn patch near.
    renderer.SetupForView(Vector3f(0, 100, 0), 0.3f, 90.0f, 600.0f, 0, 5.0f, 3.4028235e38f);
    for (const QuadTreeNode& node : renderer.GetNodes())
    {
        if (node.state == QuadTreeNode::kDrawn)
        {
            EXPECT_TRUE(node.flags & QuadTreeNode::kNear);
        }
    }
}

TEST_F(TerrainRendererTest, ACameraInsideAPatchSplitsItToMaxLevel)
{
    TerrainRenderer& renderer = MakeRenderer(129);
    // A flat terrain has zero error, so only the camera being inside the
    // bounds (distance 0, which is not above 0) refines.
    Select(renderer, Vector3f(8, 0, 8), 0);
    const QuadTreeNode* corner = renderer.FindNode(0, 0, 0);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->state, QuadTreeNode::kDrawn);
    // The far corner stays coarse.
    EXPECT_EQ(renderer.FindNode(1, 1, 2)->state, QuadTreeNode::kDrawn);
    // One patch of each finer level beside the path, three at each level.
    EXPECT_EQ(DrawnLevels(renderer), (std::multiset<int>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2}));
}

TEST_F(TerrainRendererTest, ACoarserNeighbourIsForceSplitToOneLevelApart)
{
    TerrainRenderer& left = MakeRenderer(129);
    TerrainRenderer& right = MakeRenderer(129, Vector3f(128, 0, 0));
    left.SetNeighbors(nullptr, &right, nullptr, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    // The left terrain is refined to level 0 along its right border, the
    // right one would draw only its root.
    left.SetupForView(Vector3f(127, 0, 8), 0.3f, 60.0f, 600.0f, 0, 5.0f, 10.0f);
    right.SetupForView(Vector3f(127, 0, 8), 0.3f, 60.0f, 600.0f, 3, 5.0f, 10.0f);
    ASSERT_EQ(right.GetRoot().state, QuadTreeNode::kDrawn);
    ASSERT_EQ(left.FindNode(7, 0, 0)->state, QuadTreeNode::kDrawn);
    left.EnforceNeighborConstraint(left.GetRoot());
    right.EnforceNeighborConstraint(right.GetRoot());
    // Across the border beside the level-0 patch now lies a level-1 patch.
    EXPECT_EQ(right.FindNode(0, 0, 1)->state, QuadTreeNode::kDrawn);
    EXPECT_EQ(right.GetRoot().state, QuadTreeNode::kSplit);
    // The level-1 patch meets finer patches, so its left edge stays full;
    // the left terrain's level-0 patch is stitched on its right edge.
    EXPECT_EQ(right.ComputeEdgeMask(*right.FindNode(0, 0, 1)) & 1, 1);
    EXPECT_EQ(left.ComputeEdgeMask(*left.FindNode(7, 0, 0)) & 2, 0);
    // Over both terrains, no two adjacent drawn patches are two levels apart.
    for (TerrainRenderer* r : {&left, &right})
        for (QuadTreeNode& node : r->GetNodes())
        {
            if (node.state != QuadTreeNode::kDrawn)
                continue;
            for (int d = 0; d < 4; ++d)
            {
                TerrainRenderer* owner = nullptr;
                QuadTreeNode* nb = r->GetNeighborNode(node, d, owner);
                if (nb == nullptr || nb->state != QuadTreeNode::kHidden || nb->level >= owner->GetLevels())
                    continue;
                QuadTreeNode* parent = owner->FindNode(nb->x / 2, nb->y / 2, nb->level + 1);
                EXPECT_NE(parent->state, QuadTreeNode::kHidden) << node.x << "," << node.y << "," << node.level;
            }
        }
}

TEST_F(TerrainRendererTest, FindNodeStepsIntoNeighboursAndRefusesNegativeLevels)
{
    TerrainRenderer& a = MakeRenderer(65);
    TerrainRenderer& b = MakeRenderer(65);
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(nullptr, nullptr, nullptr, &a);
    TerrainRenderer* owner = nullptr;
    EXPECT_EQ(a.FindNodeWithOwner(1, 4, 0, owner), b.FindNode(1, 0, 0));
    EXPECT_EQ(owner, &b);
    EXPECT_EQ(b.FindNode(2, -1, 0), a.FindNode(2, 3, 0));
    EXPECT_EQ(a.FindNode(-1, 0, 0), nullptr);
    EXPECT_EQ(a.FindNode(0, 0, -1), nullptr);
    EXPECT_EQ(a.FindNode(0, 0, 3), nullptr);
}

TEST_F(TerrainRendererTest, ASplittingPatchReturnsItsBufferAndTheChildrenTakeFromTheFreeList)
{
    TerrainRenderer& renderer = MakeRenderer(65); // 2 levels
    for (QuadTreeNode& node : renderer.GetNodes())
        node.error = std::numeric_limits<float>::infinity();
    int emitted = 0;
    const auto emit = [&](QuadTreeNode&) { ++emitted; };
    Select(renderer, Vector3f(100, 50, 100), 2);
    renderer.RenderPatches(emit);
    ASSERT_EQ(emitted, 1);
    MeshBuffer* rootBuffer = renderer.GetRoot().vertexBuffer;
    ASSERT_NE(rootBuffer, nullptr);
    EXPECT_EQ(renderer.GetRoot().edgeMask, 15);
    EXPECT_TRUE(renderer.GetFreeVertexBuffers().Empty());

    // Max level 1 splits the root: its buffer goes to the free list and the
    // first child to build vertices takes it back.
    emitted = 0;
    Select(renderer, Vector3f(100, 50, 100), 1);
    renderer.RenderPatches(emit);
    EXPECT_EQ(emitted, 4);
    EXPECT_EQ(renderer.GetRoot().vertexBuffer, nullptr);
    EXPECT_EQ(renderer.GetChild(renderer.GetRoot(), 0).vertexBuffer, rootBuffer);
    EXPECT_TRUE(renderer.GetFreeVertexBuffers().Empty());

    // Back to the root: the four children's buffers return, the root takes one.
    Select(renderer, Vector3f(100, 50, 100), 2);
    renderer.RenderPatches(emit);
    EXPECT_EQ(renderer.GetFreeVertexBuffers().Size(), 3u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(renderer.GetChild(renderer.GetRoot(), i).vertexBuffer, nullptr);
}

// An unchanged view draws the same patches again without walking the tree;
// a changed camera, changed errors or a neighbour walk it again.
TEST_F(TerrainRendererTest, AnUnchangedViewDrawsLastPassesPatchesAgain)
{
    TerrainRenderer& renderer = MakeRenderer(129);
    const auto setErrors = [&](float error)
    {
        for (QuadTreeNode& node : renderer.GetNodes())
            node.error = error;
    };
    // Patches within about 26 units of the camera split.
    setErrors(0.05f);
    std::vector<const QuadTreeNode*> drawn;
    const auto emit = [&](QuadTreeNode& node) { drawn.push_back(&node); };
    const auto pass = [&](const Vector3f& camera)
    {
        drawn.clear();
        Select(renderer, camera, 0, 1.0f);
        const bool reused = renderer.IsReusingSelection();
        renderer.RenderPatches(emit);
        return reused;
    };
    EXPECT_FALSE(pass(Vector3f(10, 5, 10)));
    const std::vector<const QuadTreeNode*> first = drawn;
    ASSERT_GT(first.size(), 1u);
    EXPECT_TRUE(pass(Vector3f(10, 5, 10)));
    EXPECT_EQ(drawn, first);

    EXPECT_FALSE(pass(Vector3f(120, 5, 120)));
    EXPECT_NE(drawn, first);
    EXPECT_TRUE(pass(Vector3f(120, 5, 120)));
    const std::vector<const QuadTreeNode*> far = drawn;

    // Errors made infinite: the same camera now splits to the finest level;
    // the flat heightmap's own errors draw the root alone.
    setErrors(std::numeric_limits<float>::infinity());
    EXPECT_FALSE(pass(Vector3f(120, 5, 120)));
    EXPECT_EQ(drawn.size(), 64u);
    setErrors(0.05f);
    EXPECT_FALSE(pass(Vector3f(120, 5, 120)));
    EXPECT_EQ(drawn, far);
    renderer.RefreshErrors();
    EXPECT_FALSE(pass(Vector3f(120, 5, 120)));
    EXPECT_EQ(drawn.size(), 1u);

    TerrainRenderer& other = MakeRenderer(129, Vector3f(128, 0, 0));
    renderer.SetNeighbors(nullptr, &other, nullptr, nullptr);
    EXPECT_FALSE(pass(Vector3f(120, 5, 120)));
    EXPECT_FALSE(pass(Vector3f(120, 5, 120)));
}

// A device whose buffers lose their contents together, as a device reset
// does; writing a buffer fills it again.
class LosingDevice : public NullGfxDevice
{
public:
    LosingDevice() : NullGfxDevice(kMemGfxDevice) {}
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void*, uint32_t) override
    {
        m_Buffers.push_back(new LosingBuffer(desc));
        return m_Buffers.back();
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        m_Buffers.erase(std::find(m_Buffers.begin(), m_Buffers.end(), buffer));
        delete buffer;
    }
    void UpdateBuffer(GfxBuffer* buffer, const void*, uint32_t) override
    {
        static_cast<LosingBuffer*>(buffer)->lost = false;
    }
    void Reset()
    {
        for (LosingBuffer* buffer : m_Buffers)
            buffer->lost = true;
    }

private:
    struct LosingBuffer final : GfxBuffer
    {
        using GfxBuffer::GfxBuffer;
        bool IsContentsLost() const override { return lost; }
        bool lost = false;
    };
    std::vector<LosingBuffer*> m_Buffers;
};

// A kept patch list after a device reset draws every patch from buffers
// filled again, its vertices and its index list alike.
TEST_F(TerrainRendererTest, AKeptPatchListRefillsWhatADeviceResetLost)
{
    LosingDevice device;
    SetGfxDeviceForThread(&device);
    {
        TerrainRenderer& renderer = MakeRenderer(129);
        for (QuadTreeNode& node : renderer.GetNodes())
            node.error = 0.05f;
        std::vector<QuadTreeNode*> drawn;
        const auto emit = [&](QuadTreeNode& node) { drawn.push_back(&node); };
        const auto pass = [&]
        {
            drawn.clear();
            Select(renderer, Vector3f(10, 5, 10), 0, 1.0f);
            const bool reused = renderer.IsReusingSelection();
            renderer.RenderPatches(emit);
            return reused;
        };
        EXPECT_FALSE(pass());
        const std::vector<QuadTreeNode*> first = drawn;
        ASSERT_GT(first.size(), 1u);
        device.Reset();
        EXPECT_TRUE(pass());
        EXPECT_EQ(drawn, first);
        for (const QuadTreeNode* node : drawn)
        {
            ASSERT_TRUE(node->vertexBuffer != nullptr && node->indexBuffer != nullptr);
            EXPECT_FALSE(node->vertexBuffer->buffer->IsContentsLost()) << node->x << " " << node->y;
            EXPECT_FALSE(node->indexBuffer->buffer->IsContentsLost()) << node->x << " " << node->y;
        }
        m_Renderers.clear();
    }
    SetGfxDeviceForThread(&m_Device);
}

TEST_F(TerrainRendererTest, PatchVerticesAreScaledHeightsWithNormalisedTextureCoordinates)
{
    TerrainData& data = NewTerrainData(65);
    Heightmap& heights = data.GetHeightmap();
    heights.SetSize(Vector3f(128, 20, 64));
    std::vector<float> ones(65 * 65, 0.5f);
    ASSERT_TRUE(heights.SetHeights(0, 0, 65, 65, ones.data(), false));
    TerrainRenderer renderer(data.GetInstanceID(), heights.GetLevels(), Vector3f(0, 0, 0));
    std::vector<uint8_t> block(TerrainRenderer::kStride * kPatchVertexCount);
    renderer.FillPatchVertices(block.data(), block.data() + 12, block.data() + 24, 32, 1, 0, 1);
    const auto read = [&](int vertex, int offset, int component)
    {
        float v;
        std::memcpy(&v, block.data() + vertex * 32 + offset + component * 4, 4);
        return v;
    };
    // Vertex (16, 16) of patch (1, 0) at level 1 is sample (64, 32).
    const int last = 17 * 16 + 16;
    EXPECT_FLOAT_EQ(read(last, 0, 0), 64 * 2.0f);
    EXPECT_NEAR(read(last, 0, 1), 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(read(last, 0, 2), 32 * 1.0f);
    EXPECT_FLOAT_EQ(read(last, 24, 0), 1.0f);
    EXPECT_FLOAT_EQ(read(last, 24, 1), 0.5f);
    EXPECT_FLOAT_EQ(read(0, 24, 0), 0.5f);
    EXPECT_NEAR(read(0, 12, 1), 1.0f, 1e-5f);
}
} // namespace

namespace
{
class TerrainPatchMeshTest : public TerrainRendererTest
{
};

TEST_F(TerrainPatchMeshTest, CreatePatchMeshesNamesEachLevelZeroPatchXFirst)
{
    TerrainData& data = NewTerrainData(65);
    data.SetName("Hill");
    TerrainRenderer renderer(data.GetInstanceID(), data.GetHeightmap().GetLevels(), Vector3f(0, 0, 0));
    std::vector<Mesh*> meshes;
    CreatePatchMeshes(renderer, meshes);
    ASSERT_EQ(meshes.size(), 16u);
    for (Mesh* mesh : meshes)
        m_Objects.push_back(mesh);
    EXPECT_STREQ(meshes[0]->GetName(), "Hill[0][0]");
    EXPECT_STREQ(meshes[1]->GetName(), "Hill[1][0]");
    EXPECT_STREQ(meshes[4]->GetName(), "Hill[0][1]");
    EXPECT_STREQ(meshes[15]->GetName(), "Hill[3][3]");
    EXPECT_EQ(meshes[5]->GetVertexCount(), 289u);
    EXPECT_EQ(meshes[5]->GetSubMesh(0).topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(meshes[5]->GetHideFlags(), 61u);
    // The strip holds the 512 full-resolution triangles.
    EXPECT_EQ(CountTrianglesInStrip(GetStrip(15).data(), GetStrip(15).size()), 512);
}

TEST_F(TerrainPatchMeshTest, PatchMeshDataInABoxHoldsOnlyTheMeetingPatchesPositionsAndTheStrip)
{
    // 65 samples: 4 x 4 level-0 patches of 16 units; the terrain sits at x = 100.
    TerrainRenderer& renderer = MakeRenderer(65, Vector3f(100, 0, 0));
    std::vector<MeshSharedState*> found;
    // Meets patches x 0..1 of row 1 (z 16..32) only.
    CollectPatchMeshDataInBounds(renderer, found, AABB(Vector3f(114, 5, 24), Vector3f(4, 50, 2)));
    ASSERT_EQ(found.size(), 2u);
    const MeshSharedState& second = *found[1];
    EXPECT_EQ(second.vertexData.GetVertexCount(), 289u);
    EXPECT_EQ(second.vertexData.GetChannelMask(), 1u);
    ASSERT_EQ(second.subMeshes.Size(), 1u);
    EXPECT_EQ(second.subMeshes[0].topology, kPrimitiveTriangleStrip);
    EXPECT_EQ(second.subMeshes[0].indexCount, GetStrip(15).size());
    EXPECT_EQ(second.indexBuffer.Size(), GetStrip(15).size() * 2);
    // The bounds are the node's world bounds; the positions stay terrain-local.
    EXPECT_FLOAT_EQ(second.subMeshes[0].localAABB.m_Center.x, 124.0f);
    Vector3f first;
    std::memcpy(&first, second.vertexData.GetChannelPointer(0), sizeof(first));
    EXPECT_FLOAT_EQ(first.x, 16.0f);
    EXPECT_FLOAT_EQ(first.z, 16.0f);
    for (MeshSharedState* shared : found)
        shared->Release();
    found.clear();
    CollectPatchMeshDataInBounds(renderer, found, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_TRUE(found.empty());
}
} // namespace

namespace
{
TEST_F(TerrainRendererTest, NearPatchesEmitOneRendererPerSplatMaterialFarOnesTheBaseMap)
{
    const bool ownSet = GetRendererSet() == nullptr;
    if (ownSet)
        CreateRendererSet();
    IntermediateRendererList& list = GetRendererSet()->GetIntermediateRenderers();
    const size_t before = list.nodes.Size();
    TerrainRenderer& renderer = MakeRenderer(65, Vector3f(10, 0, 0));
    const int32_t splats[2] = {101, 102};
    TerrainPatchDrawSettings settings;
    settings.splatMaterialIDs = splats;
    settings.splatMaterialCount = 2;
    settings.baseMapMaterialID = 200;
    settings.layer = 4;

    // Camera in the first patch, splat distance 20: the near corner draws
    // with both splat materials.
    renderer.SetupForView(Vector3f(12, 0, 2), 0.3f, 60.0f, 600.0f, 0, 5.0f, 20.0f);
    renderer.EnforceNeighborConstraint(renderer.GetRoot());
    int near = 0, far = 0;
    for (const QuadTreeNode& node : renderer.GetNodes())
        if (node.state == QuadTreeNode::kDrawn)
            ((node.flags & QuadTreeNode::kNear) ? near : far) += 1;
    ASSERT_GT(near, 0);
    ASSERT_GT(far, 0);
    EXPECT_EQ(RenderTerrainPatches(renderer, settings), near * 2 + far);
    ASSERT_EQ(list.nodes.Size(), before + size_t(near * 2 + far));
    auto* first = static_cast<QuadTreeNodeRenderer*>(list.nodes[before].source);
    EXPECT_EQ(first->GetLayer(), 4);
    EXPECT_EQ(first->GetTerrainRenderer(), &renderer);
    // Local bounds are the patch's bounds without the terrain position.
    EXPECT_EQ(first->GetNodeData().localAABB.m_Center + Vector3f(10, 0, 0), first->GetNode()->bounds.m_Center);
    int splatCount = 0;
    for (size_t i = before; i < list.nodes.Size(); ++i)
        splatCount += list.nodes[i].source->GetMaterial(0).GetInstanceID() != 200;
    EXPECT_EQ(splatCount, near * 2);
    list.ClearFrom(before);
    if (ownSet)
        DestroyRendererSet();
}
} // namespace
