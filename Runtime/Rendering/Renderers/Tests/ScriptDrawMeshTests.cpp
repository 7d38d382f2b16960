/*
 * Checks that a scripted mesh draw turns into an intermediate renderer that the render loops can
 * draw. A record and a mesh go into Internal_DrawMeshMatrix, which puts a node on the renderer
 * set's global list; the first test then adds the renderer to a RenderNodeQueue, builds the opaque
 * list and calls the node's draw function. Two chained devices log the draw call and keep its
 * index count. The fixture sets up the renderer set and the thread's device around a test, and
 * tests that queue draws empty the list themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/DrawRangeDevice.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/ScriptDrawMesh.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

using namespace MeshTestSupport;

namespace
{
// Submesh 0 holds two triangles, submeshes 1 and 2 one each.
MeshPtr ThreeSubmeshQuad()
{
    MeshPtr mesh = NewQuad();
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetSubMeshCount(3, true);
    mesh->SetTrianglesImpl(triangle, 3, 1, true);
    mesh->SetTrianglesImpl(triangle, 3, 2, true);
    return mesh;
}

ScriptDrawMeshMatrixRecord Record(int layer, int subMesh)
{
    ScriptDrawMeshMatrixRecord record{};
    record.layer = layer;
    record.subMeshIndex = subMesh;
    // Steps of 5 reach elements 0, 5, 10 and 15, the diagonal of the 4x4 matrix, so it is the
    // identity before the translation goes in.
    for (int i = 0; i < 4; ++i)
        record.matrix[i * 5] = 1.0f;
    record.matrix[12] = 4.0f; // translation x
    record.castShadows = 1;
    record.receiveShadows = 1;
    return record;
}

class ScriptDrawMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        CreateRendererSet();
        // The old device is kept so that TearDown can put it back; otherwise the thread would go
        // on pointing at a member of a destroyed fixture.
        m_Saved = GetGfxDevice();
        SetGfxDeviceForThread(&m_Logging);
    }
    void TearDown() override
    {
        DestroyRendererSet();
        SetGfxDeviceForThread(m_Saved);
    }
    IntermediateRendererList& GlobalList() { return GetRendererSet()->GetIntermediateRenderers(); }

    DrawRangeDevice m_Counting;
    // Wraps m_Counting, so one draw is logged here and its range is recorded there. Members are
    // built in declaration order, so m_Counting has to stay above this line.
    LoggingGfxDevice m_Logging{&m_Counting};
    GfxDevice* m_Saved = nullptr;
};
} // namespace

TEST_F(ScriptDrawMeshTest, DrawsTheChosenSubmeshOnTheChosenLayerThroughTheLoopsSubmeshRule)
{
    MeshPtr mesh = ThreeSubmeshQuad();
    struct Case
    {
        int subMesh, layer, expectedLayer;
        uint32_t expectedIndexCount;
    };
    // Submesh 7 does not exist in a mesh of three and ends up drawing submesh 0's 6 indices, while
    // layer 40 becomes 0. Submesh 2 and layer 5 pass through unchanged with 3 indices, and 31 is
    // still accepted as a layer.
    for (const Case& c : {Case{7, 40, 0, 6}, Case{2, 5, 5, 3}, Case{0, 31, 31, 6}})
    {
        m_Counting.ranges.clear();
        m_Logging.ClearLog();
        MeshIntermediateRenderer* renderer =
            Internal_DrawMeshMatrix(Record(c.layer, c.subMesh), nullptr, nullptr, mesh.get(), nullptr);
        ASSERT_NE(renderer, nullptr);
        // Exactly one node is expected in each round, which relies on the list being cleared at
        // the end of the previous one.
        ASSERT_EQ(GlobalList().nodes.Size(), 1u);
        EXPECT_EQ(GlobalList().nodes[0].source, renderer);
        EXPECT_EQ(GlobalList().nodes[0].layer, c.expectedLayer) << c.layer;
        // The record moves the mesh by 4 along x, so the world bounds must be the mesh's own
        // bounds shifted by that much.
        EXPECT_FLOAT_EQ(renderer->GetNodeData().worldAABB.m_Center.x, mesh->GetBounds().m_Center.x + 4.0f);

        // The node goes through the render loops' object list, which picks the submesh.
        RenderNodeQueue queue(kMemTempAlloc);
        queue.ResizeNodes(1);
        ASSERT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), 0);
        ObjectListInput input;
        input.queue = &queue;
        input.worldToCamera.SetIdentity();
        DynamicArray<VisibleObjectEntry> opaque(kMemTempAlloc), transparent(kMemTempAlloc);
        BuildOpaqueAndTransparentLists(input, opaque, transparent);
        ASSERT_EQ(opaque.Size(), 1u);
        const RenderNode& node = queue.GetNode(0);
        // Draws with the index the object list chose, not the one in the record, so the index
        // count below tests that choice.
        node.draw(queue, 0, opaque[0].subMeshIndex, nullptr);
        EXPECT_EQ(m_Logging.CountCalls(kGfxOp_DrawBuffers), 1);
        EXPECT_EQ(m_Counting.IndexCounts(), std::vector<uint32_t>{c.expectedIndexCount}) << c.subMesh;
        queue.Clear();
        GlobalList().Clear();
    }
    mesh->DeleteDeviceBuffers();
}

TEST_F(ScriptDrawMeshTest, ProbeAnchorLightProbesAndPropertiesReachTheRenderer)
{
    MeshPtr mesh = ThreeSubmeshQuad();
    ScriptDrawMeshMatrixRecord plain = Record(0, 0);
    MeshIntermediateRenderer* a = Internal_DrawMeshMatrix(plain, nullptr, nullptr, mesh.get(), nullptr);
    ASSERT_NE(a, nullptr);
    // This record leaves the probe anchor and the light probe switch unset, so both flag groups
    // must be empty and no property block may appear.
    EXPECT_EQ(a->GetNodeData().flags & RendererFlags::kReflectionProbeMask, 0u);
    EXPECT_EQ(a->GetNodeData().flags & RendererFlags::kLightProbeMask, 0u);
    EXPECT_EQ(a->GetNodeData().propertyBlock, nullptr);

    ScriptDrawMeshMatrixRecord probed = Record(0, 0);
    probed.probeAnchor = 1234;
    probed.useLightProbes = 1;
    PropertyValueSheet properties(kMemTempAlloc);
    FastPropertyName color;
    color.Init("_Color");
    properties.SetVector(color, Vector4f(1, 0, 0, 1));
    MeshIntermediateRenderer* b = Internal_DrawMeshMatrix(probed, &properties, nullptr, mesh.get(), nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetNodeData().flags & RendererFlags::kReflectionProbeMask, RendererFlags::kReflectionProbeMask);
    // Shifting the masked bits down gives the light probe setting as a plain number, here 1 from
    // useLightProbes.
    EXPECT_EQ((b->GetNodeData().flags & RendererFlags::kLightProbeMask) >> RendererFlags::kLightProbeShift, 1u);
    EXPECT_EQ(b->GetProbeAnchor().GetInstanceID(), 1234);
    ASSERT_NE(b->GetNodeData().propertyBlock, nullptr);
    EXPECT_NE(b->GetNodeData().propertyBlock, &properties) << "the values are copied";
    // The list was not cleared between the two draws, so both nodes are still queued.
    EXPECT_EQ(GlobalList().nodes.Size(), 2u);
    GlobalList().Clear();
}

TEST_F(ScriptDrawMeshTest, WithoutARendererSetNothingIsMadeOrLeaked)
{
    MeshPtr mesh = ThreeSubmeshQuad();
    DestroyRendererSet();
    EXPECT_EQ(Internal_DrawMeshMatrix(Record(0, 0), nullptr, nullptr, mesh.get(), nullptr), nullptr);
    // Makes a new set because TearDown destroys one after this test as well.
    CreateRendererSet();
}
