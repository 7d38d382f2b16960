#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Rendering/Mesh/GenericDynamicGeometryBuffer.h"

namespace
{
// A device that makes plain buffers, reports a bound pass and records the
// ranges it draws.
class DrawCountingDevice : public LoggingGfxDevice
{
public:
    ~DrawCountingDevice() override { DestroyDynamicGeometryBuffer(); }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, uint32_t flags) override
    {
        LoggingGfxDevice::CreateBuffer(desc, data, flags);
        return new GfxBuffer(desc);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        LoggingGfxDevice::DeleteBuffer(buffer);
        delete buffer;
    }
    bool IsShaderActive(int32_t) override { return true; }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override
    {
        return CreateGenericDynamicGeometryBuffer(this, 1, 0, 0);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        LoggingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
        drawn.push_back(ranges[0]);
        indexed.push_back(indexBuffer != nullptr);
    }
    std::vector<DrawBuffersRange> drawn;
    std::vector<bool> indexed;
};

TEST(GenericDynamicGeometryBufferTest, ImmediateModeDrawsThroughTheDevice)
{
    DrawCountingDevice device;
    device.ImmediateBegin(kTopologyTriangles, -1);
    for (int i = 0; i < 6; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(device.drawn.size(), 1u);
    EXPECT_EQ(device.drawn[0].vertexCount, 6u);
    EXPECT_EQ(device.drawn[0].topology, kTopologyTriangles);
    EXPECT_FALSE(device.indexed[0]);
    // The vertex buffer is kept for the next chunk of the same size.
    device.ImmediateBegin(kTopologyTriangles, -1);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    EXPECT_EQ(device.CountCalls(kGfxOp_CreateBuffer), 1);
    EXPECT_EQ(device.CountCalls(kGfxOp_UpdateBuffer), 1);
}

TEST(GenericDynamicGeometryBufferTest, RangesAndRefusedChunks)
{
    DrawCountingDevice device;
    GenericDynamicGeometryBuffer buffer(&device);
    DynamicGeometryChunkHandle chunk;
    EXPECT_FALSE(buffer.GetChunk(0, 4, 6, 0, &chunk));
    ASSERT_TRUE(buffer.GetChunk(12, 4, 6, kTopologyTriangles, &chunk));
    // More than the chunk holds is never drawn.
    buffer.ReleaseChunk(chunk, 9, 6);
    const DynamicGeometryDrawRange range{12, 1, 3, 3, 3};
    buffer.DrawChunk(chunk, 1, 1, nullptr, &range, 1);
    ASSERT_EQ(device.drawn.size(), 1u);
    EXPECT_EQ(device.drawn[0].firstIndexByte, 6u);
    EXPECT_EQ(device.drawn[0].indexCount, 3u);
    EXPECT_TRUE(device.indexed[0]);
    EXPECT_EQ(device.CountCalls(kGfxOp_CreateBuffer), 2);
}
} // namespace
