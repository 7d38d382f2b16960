/*
 * Checks the life of a canvas batch renderer: it is linked into a list of users, collects
 * sub-batches, and turns them into a render node that a later call draws. Renderer and node each
 * hold their own references to the buffers and property sheets, so the tests compare reference
 * counts before and after each step. Draws go through a logging device wrapped around one that
 * records ranges and strides.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/DrawRangeDevice.h"
#include "Runtime/Rendering/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
DrawBuffersRange Range(uint32_t firstByte, uint32_t count)
{
    DrawBuffersRange range;
    range.firstIndexByte = firstByte;
    range.indexCount = count;
    return range;
}

class CanvasBatchTest : public ::testing::Test
{
protected:
    // The list head must be set up before a renderer links itself to it; an empty list points back
    // at the head. The thread's previous device is kept so that TearDown can put it back.
    void SetUp() override
    {
        m_Saved = GetGfxDevice();
        SetGfxDeviceForThread(&logging);
        users.InitSentinel();
        vertices = NewRefCounted<MeshBuffer>(kMemGeometry, nullptr);
        indices = NewRefCounted<MeshBuffer>(kMemGeometry, nullptr);
        sheet = new PropertyValueSheet(kMemTempAlloc);
    }
    // Drops the fixture's own references while the test device is still the thread's device, and
    // only then restores the old one.
    void TearDown() override
    {
        sheet->Release();
        vertices->Release();
        indices->Release();
        SetGfxDeviceForThread(m_Saved);
    }
    // The tests look for these arguments again later: 24 as the stride of each draw, canvasValue
    // as the node's batch order and 5 as its layer.
    void Init(CanvasBatchIntermediateRenderer& renderer, uint16_t canvasValue)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        renderer.Initialize(&users, vertices, 24, nullptr, indices, identity, canvasValue,
                            AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0)), 0, 5, 0, false);
    }

    DrawRangeDevice device;
    LoggingGfxDevice logging{&device};
    ListNode users;
    MeshBuffer* vertices = nullptr;
    MeshBuffer* indices = nullptr;
    PropertyValueSheet* sheet = nullptr;

private:
    GfxDevice* m_Saved = nullptr;
};
} // namespace

TEST_F(CanvasBatchTest, NodeDrawsEverySubBatchWithItsValuesAndHoldsItsOwnReferences)
{
    CanvasBatchIntermediateRenderer renderer;
    Init(renderer, 17);
    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(1);
    EXPECT_EQ(renderer.AddAsRenderNode(queue, {&renderer, 0.0f, 0}), -1) << "no sub-batches, no node";

    renderer.AddSubBatch(Range(0, 6), nullptr);
    renderer.AddSubBatch(Range(12, 3), sheet);
    // Counted after the sub-batches were added, so the renderer's references are already included
    // and the extra one seen below is the node's.
    const int32_t vertexRefs = vertices->GetRefCount(), sheetRefs = sheet->GetRefCount();
    ASSERT_EQ(renderer.AddAsRenderNode(queue, {&renderer, 0.0f, 0}), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.batchOrder, 17);
    EXPECT_EQ(node.layer, 5);
    EXPECT_EQ(vertices->GetRefCount(), vertexRefs + 1);
    EXPECT_EQ(sheet->GetRefCount(), sheetRefs + 1);

    node.draw(queue, 0, 0, nullptr);
    ASSERT_EQ(device.ranges.size(), 2u);
    EXPECT_EQ(device.ranges[1].firstIndexByte, 12u);
    EXPECT_EQ(device.IndexCounts(), (std::vector<uint32_t>{6, 3}));
    EXPECT_EQ(device.strides, (std::vector<uint32_t>{24, 24}));
    EXPECT_EQ(logging.CountCalls(kGfxOp_ApplyShaderProperties), 1) << "only the sub-batch with values";

    // Clearing the queue gives back the node's references; the renderer's remain, so the counts
    // return to the values taken before the node was added.
    queue.Clear();
    EXPECT_EQ(vertices->GetRefCount(), vertexRefs);
    EXPECT_EQ(sheet->GetRefCount(), sheetRefs);
}

TEST_F(CanvasBatchTest, CanvasDataGoingFirstReleasesSubBatchesAndBuffers)
{
    // Counted before Init, unlike in the test above, so the extra reference below is the
    // renderer's own.
    const int32_t vertexRefs = vertices->GetRefCount(), sheetRefs = sheet->GetRefCount();
    auto* renderer = new CanvasBatchIntermediateRenderer();
    Init(*renderer, 0);
    renderer->AddSubBatch(Range(0, 6), sheet);
    EXPECT_EQ(vertices->GetRefCount(), vertexRefs + 1);
    // The renderer outlives this call, but without sub-batches, buffers or a place in the list,
    // and it adds no node from then on.
    ReleaseCanvasBatchUsers(users);
    EXPECT_EQ(users.next, &users) << "unlinked";
    EXPECT_EQ(renderer->GetSubBatchCount(), 0);
    EXPECT_EQ(vertices->GetRefCount(), vertexRefs);
    EXPECT_EQ(sheet->GetRefCount(), sheetRefs);
    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(1);
    EXPECT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), -1);
    delete renderer;
    // The destructor must not release the buffers a second time, so the count stays at the
    // fixture's own value.
    EXPECT_EQ(vertices->GetRefCount(), vertexRefs);
}
