/*
 * Checks instanced and indirect mesh drawing from the draw call down to what the device receives.
 * A draw call puts a renderer on the camera's intermediate list, Drawn reads that list back,
 * AddNode turns a renderer into a queue node, and the node's draw or batchDraw function issues the
 * device calls. CapturingDevice records the arguments of those calls and passes them on to the
 * logging base. Its records add up over all draws of a test, so expected lists cover everything
 * drawn up to that point.
 */
#include <vector>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"

#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/ScriptInstancedDrawing.h"
#include "Runtime/Rendering/Renderers/Tests/RenderTargetTestSupport.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

using namespace MeshTestSupport;

namespace
{
// Sheets are searched by id, not by text. The id comes from the shared name table, so a name
// spelled the same way here and in the renderer leads to the same property.
FastPropertyName Named(const char* name)
{
    FastPropertyName id;
    id.index = GetPropertyIDFromString(name);
    return id;
}

// Keeps what instanced drawing hands the device.
class CapturingDevice : public LoggingGfxDevice
{
public:
    using LoggingGfxDevice::LoggingGfxDevice;
    void ApplyShaderProperties(const PropertyValueSheet* sheet) override
    {
        // A sheet without the property is recorded as -1. The tests expect 0, so a sheet applied
        // without a base instance shows up as a wrong entry and not as a silent gap.
        const int32_t at = sheet->Find(kShaderPropFloat, Named("sorvi_BaseInstanceID"));
        baseInstanceIds.push_back(at >= 0 ? sheet->GetFloat(at) : -1.0f);
        LoggingGfxDevice::ApplyShaderProperties(sheet);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        // Keeps the first range of the call only, so the size of the record is the number of
        // device calls.
        ranges_.push_back(ranges[0]);
        LoggingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                             VertexDeclaration* declaration, uint32_t channelMask, int32_t topology,
                             DeviceBufferId argsBuffer, uint32_t argsOffset) override
    {
        // The buffer is stored as its bare id, so that an expected entry can be written as plain
        // numbers and compared with the defaulted operator==.
        indirect.push_back({topology, argsBuffer.m_ID, argsOffset});
        LoggingGfxDevice::DrawBuffersIndirect(indexBuffer, streams, streamCount, declaration, channelMask, topology,
                                              argsBuffer, argsOffset);
    }
    struct Indirect
    {
        int32_t topology, buffer;
        uint32_t offset;
        bool operator==(const Indirect&) const = default;
    };
    std::vector<float> baseInstanceIds;
    std::vector<DrawBuffersRange> ranges_;
    std::vector<Indirect> indirect;
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    // The matrix is stored column by column, so the fourth column, which holds the translation,
    // starts at element 4 * 3 = 12.
    m[12] = x;
    return m;
}

class ScriptInstancedDrawingTest : public RenderTargetTest
{
protected:
    void SetUp() override
    {
        RunDeferredCreates(); // the vertex formats and the renderer pools
        RenderTargetTest::SetUp();
        SetGfxDeviceForThread(&capture);
        camera = Object::Produce<Camera>();
    }
    void TearDown() override
    {
        // The queue goes first because its nodes hold references to the renderers' data, as the
        // reference counts in the first test show. The camera's list is then cleared while the
        // camera still exists.
        queue.Clear();
        ClearCameraIntermediateRendererList(*camera);
        DestroyObjectInstance(camera);
        RenderTargetTest::TearDown();
    }
    // The renderers drawn for the camera.
    std::vector<MeshIntermediateRenderer*> Drawn() const
    {
        std::vector<MeshIntermediateRenderer*> out;
        if (IntermediateRendererList* list = GetCameraIntermediateRenderers(*camera))
            for (const SceneNode& node : list->nodes)
                out.push_back(static_cast<MeshIntermediateRenderer*>(node.source));
        return out;
    }
    // Grows the queue by one slot and offers that slot to the renderer. With n nodes the new index
    // is n. A renderer that has nothing to draw returns -1, although the slot has been added by
    // then.
    int32_t AddNode(MeshIntermediateRenderer* renderer)
    {
        const int32_t index = queue.GetNodeCount();
        queue.ResizeNodes(index + 1);
        return renderer->AddAsRenderNode(queue, {renderer, 0.0f, index});
    }
    // Draws the nodes as one batch through the function of the first node, so the list must not be
    // empty and its nodes should be of the same kind. The layout pointer is passed on as it is,
    // and null is a valid case.
    void DrawBatch(const std::vector<int32_t>& nodes, const InstancingLayout* layout, uint32_t channels = 0x19)
    {
        std::vector<RenderNodePair> pairs;
        for (int32_t node : nodes)
            pairs.push_back({node, 0});
        const RenderNodeBatch batch{pairs.data(), int32_t(pairs.size()), false, layout};
        queue.GetNode(nodes[0]).batchDraw(queue, batch, channels);
    }

    CapturingDevice capture{&nullDevice};
    RenderNodeQueue queue{kMemTempAlloc};
    Camera* camera = nullptr;
};

TEST_F(ScriptInstancedDrawingTest, InstancesShareOneValueSheetAtTheCentreOfTheirWorldBox)
{
    MeshPtr mesh = NewQuad();
    // The unit quads cover x 0..1 and 10..11, together 0..11. That gives the centre 11 / 2 = 5.5
    // and the same value as half extent.
    const Matrix4x4f matrices[2] = {Translation(0), Translation(10)};
    PropertyValueSheet block(kMemShader);
    block.SetVector(Named("_Color"), Vector4f(1, 0, 0, 1));
    DrawMeshInstanced(mesh.get(), 0, nullptr, 1, true, 4, camera, matrices, 2, &block);

    ASSERT_EQ(Drawn().size(), 1u);
    auto* renderer = static_cast<InstancedMeshIntermediateRenderer*>(Drawn()[0]);
    // The quad spans 0..1; the instances 0..11 on x.
    const RendererNodeData& data = renderer->GetNodeData();
    EXPECT_FLOAT_EQ(data.worldMatrix[12], 5.5f);
    EXPECT_FLOAT_EQ(data.worldMatrix[13], 0.5f);
    // The world matrix already carries the centre, so the local box has to sit at the origin. A
    // local centre of 5.5 would move the box twice.
    EXPECT_EQ(data.localAABB.m_Center, Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(data.localAABB.m_Extent.x, 5.5f);
    EXPECT_FLOAT_EQ(data.worldAABB.m_Center.x, 5.5f);
    EXPECT_EQ(renderer->GetLayer(), 4);

    PropertyValueSheet* values = renderer->GetInstanceValues();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->GetRefCount(), 1) << "held by the renderer alone";
    EXPECT_GE(values->Find(kShaderPropVector, Named("_Color")), 0) << "the block is copied";
    const int32_t worlds = values->Find(kShaderPropMatrix, Named("sorvi_ObjectToWorldArray"));
    ASSERT_GE(worlds, 0);
    int32_t length = 0;
    const Matrix4x4f* stored = static_cast<const Matrix4x4f*>(values->GetArray(worlds, &length));
    ASSERT_EQ(length, 2);
    // The array holds the caller's matrices unchanged: the second instance is still at x 10, not
    // at 10 - 5.5 relative to the shared centre.
    EXPECT_EQ(stored[1][12], 10.0f);

    const int32_t node = AddNode(renderer);
    ASSERT_EQ(node, 0);
    EXPECT_EQ(queue.GetNode(node).customDrawKind, kCustomDrawInstancedMesh);
    EXPECT_EQ(queue.GetNode(node).geometryKey, int32_t(mesh->GetUniqueID()));
    EXPECT_EQ(values->GetRefCount(), 2) << "the node holds its own reference";
    queue.Clear();
    EXPECT_EQ(values->GetRefCount(), 1);

    mesh.reset();
    EXPECT_EQ(AddNode(renderer), -1) << "a renderer whose mesh is gone adds nothing";
}

TEST_F(ScriptInstancedDrawingTest, NothingIsDrawnWithoutMeshMatricesOrArgumentsBuffer)
{
    MeshPtr mesh = NewQuad();
    const Matrix4x4f one = Translation(0);
    // Each call breaks one condition: no mesh, a matrix count of zero, a null matrix array with a
    // count of 3, and a default buffer id for the arguments.
    DrawMeshInstanced(nullptr, 0, nullptr, 1, true, 0, camera, &one, 1, nullptr);
    DrawMeshInstanced(mesh.get(), 0, nullptr, 1, true, 0, camera, &one, 0, nullptr);
    DrawMeshInstanced(mesh.get(), 0, nullptr, 1, true, 0, camera, nullptr, 3, nullptr);
    DrawMeshInstancedIndirect(mesh.get(), 0, nullptr, AABB(), DeviceBufferId{}, 0, nullptr, 1, true, 0, camera);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ScriptInstancedDrawingTest, BatchDrawSplitsTheInstancesByTheLayout)
{
    MeshPtr mesh = NewQuad();
    const Matrix4x4f matrices[3] = {Translation(0), Translation(2), Translation(4)};
    DrawMeshInstanced(mesh.get(), 0, nullptr, 1, true, 0, camera, matrices, 3, nullptr);
    DrawMeshInstanced(mesh.get(), 0, nullptr, 1, true, 0, camera, matrices, 1, nullptr);
    ASSERT_EQ(Drawn().size(), 2u);
    const int32_t first = AddNode(Drawn()[0]);
    const int32_t second = AddNode(Drawn()[1]);

    DrawBatch({first, second}, nullptr);
    EXPECT_TRUE(capture.ranges_.empty()) << "without a layout the pass is not instanced";

    InstancingLayout layout;
    layout.maxInstances = 2;
    layout.hasObjectToWorld = true;
    // With at most 2 instances per draw, the renderer with 3 gives draws of 2 and 1, and the
    // renderer with 1 gives a draw of 1. Instances of different renderers are not merged, which
    // would have given 2 and 2.
    DrawBatch({first, second}, &layout);
    ASSERT_EQ(capture.ranges_.size(), 3u);
    std::vector<uint32_t> instances;
    for (const DrawBuffersRange& range : capture.ranges_)
    {
        EXPECT_EQ(range.indexCount, 6u);
        // The instance count travels in the first reserved word of the range.
        instances.push_back(range.reserved[0]);
    }
    EXPECT_EQ(instances, (std::vector<uint32_t>{2, 1, 1}));
    // Three draws but two entries: the base instance is set once for each node, not again for the
    // second part of a split node.
    EXPECT_EQ(capture.baseInstanceIds, (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(ScriptInstancedDrawingTest, IndirectNodesDrawWithTheirArgumentsAfterOneBaseInstanceReset)
{
    MeshPtr mesh = NewQuad();
    // The strip gets its own sub-mesh with another topology, so the recorded topology tells which
    // sub-mesh was drawn.
    const uint32_t strip[4] = {0, 1, 3, 2};
    mesh->SetSubMeshCount(2, false);
    mesh->SetIndicesImpl(strip, 4, 1, kTopologyTriangleStrip, false);
    PropertyValueSheet block(kMemShader);
    block.SetFloat(Named("_Glow"), 2.0f);
    const AABB bounds(Vector3f(3, 4, 5), Vector3f(1, 2, 3));
    DrawMeshInstancedIndirect(mesh.get(), 1, nullptr, bounds, DeviceBufferId{7}, 16, &block, 0, false, 2, camera);
    DrawMeshInstancedIndirect(mesh.get(), 0, nullptr, bounds, DeviceBufferId{8}, 0, nullptr, 0, false, 2, camera);
    ASSERT_EQ(Drawn().size(), 2u);
    auto* renderer = static_cast<IndirectMeshIntermediateRenderer*>(Drawn()[0]);
    EXPECT_EQ(renderer->GetSubsetIndex(0), 1);
    // The matrix is placed at the centre of the given bounds, here y 4, while the local box keeps
    // the extent.
    EXPECT_EQ(renderer->GetNodeData().worldMatrix[13], 4.0f);
    EXPECT_EQ(renderer->GetNodeData().localAABB.m_Extent, Vector3f(1, 2, 3));
    ASSERT_NE(renderer->GetNodeData().propertyBlock, nullptr) << "the block is copied into the renderer";
    EXPECT_NE(renderer->GetNodeData().propertyBlock, &block);

    const int32_t first = AddNode(Drawn()[0]);
    const int32_t second = AddNode(Drawn()[1]);
    EXPECT_EQ(queue.GetNode(first).customDrawKind, kCustomDrawIndirectMesh);
    uint32_t channels = 0x19;
    queue.GetNode(first).draw(queue, first, 1, &channels);
    EXPECT_TRUE(capture.baseInstanceIds.empty()) << "a single draw sets no base instance";

    // Each pair names its own node and sub-mesh, so one batch can mix the strip of the first
    // renderer with the triangles of the second.
    std::vector<RenderNodePair> pairs = {{first, 1}, {second, 0}};
    queue.GetNode(first).batchDraw(queue, RenderNodeBatch{pairs.data(), 2, false, nullptr}, channels);
    EXPECT_EQ(capture.baseInstanceIds, (std::vector<float>{0.0f}));
    using I = CapturingDevice::Indirect;
    // The first entry is from the single draw above, the other two are from the batch. Each keeps
    // its own buffer and offset.
    EXPECT_EQ(
        capture.indirect,
        (std::vector<I>{{kTopologyTriangleStrip, 7, 16}, {kTopologyTriangleStrip, 7, 16}, {kTopologyTriangles, 8, 0}}));
}

TEST_F(ScriptInstancedDrawingTest, RenderersReturnToTheirPoolWhenTheFrameIsDone)
{
    MeshPtr mesh = NewQuad();
    const Matrix4x4f one = Translation(0);
    DrawMeshInstanced(mesh.get(), 0, nullptr, 1, true, 0, camera, &one, 1, nullptr);
    ASSERT_EQ(Drawn().size(), 1u);
    // The pointer is kept for its address only. After the list is cleared it no longer refers to a
    // live renderer and must not be followed.
    MeshIntermediateRenderer* before = Drawn()[0];
    ClearCameraIntermediateRendererList(*camera);
    DrawMeshInstanced(mesh.get(), 0, nullptr, 1, true, 0, camera, &one, 1, nullptr);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_EQ(Drawn()[0], before) << "the freed block is handed out again";
    mesh.reset();
    EXPECT_EQ(Drawn()[0]->GetMesh(), nullptr) << "destroying the mesh clears the reference";
}
} // namespace
