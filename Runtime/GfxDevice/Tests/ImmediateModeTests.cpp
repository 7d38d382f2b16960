/*
 * Sends primitives through the immediate-mode calls of a device with a recording geometry buffer,
 * then checks the chunks that were requested, drawn and released. ImmediateBegin opens a
 * primitive, each ImmediateVertex stores a position with the current colour, normal and texture
 * coordinates, and ImmediateEnd draws what is left. A chunk holds 768 vertices, so longer
 * primitives are split on the way.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
const char kNoPass[] = "GL.End requires material.SetPass before!";

// The recorded vertices are raw bytes, so one is copied out by its offset rather than read through
// a cast pointer.
ImmediateVertexData VertexAt(const RecordingGeometryBuffer::Draw& draw, int index)
{
    ImmediateVertexData v;
    memcpy(&v, draw.vertices.data() + size_t(index) * kImmediateVertexSize, sizeof(v));
    return v;
}

// Each vertex has its own index as x, which lets the tests tell which vertex landed where.
void Submit(GfxDevice& device, int32_t topology, int count)
{
    device.ImmediateBegin(topology, -1);
    for (int i = 0; i < count; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
}

TEST(ImmediateModeTest, StripsContinueAcrossChunks)
{
    BufferedLoggingGfxDevice device;
    Submit(device, kTopologyTriangleStrip, 1000);
    const RecordingGeometryBuffer& buffer = device.Buffer();
    ASSERT_EQ(buffer.draws.size(), 2u);
    // The full chunk of 768 vertices gives 766 triangles. The second repeats the last two vertices
    // and adds the other 232, so its 234 vertices give 232 triangles: 998 in all, as one strip of
    // 1000 would.
    EXPECT_EQ(GetPrimitiveCount(kTopologyTriangleStrip, buffer.draws[0].vertexCount), 766);
    EXPECT_EQ(GetPrimitiveCount(kTopologyTriangleStrip, buffer.draws[1].vertexCount), 232);
    // The second chunk starts with vertices 767 and 768 again.
    EXPECT_EQ(VertexAt(buffer.draws[1], 0).position[0], 766.0f);
    EXPECT_EQ(VertexAt(buffer.draws[1], 1).position[0], 767.0f);
    EXPECT_EQ(VertexAt(buffer.draws[1], 2).position[0], 768.0f);
    EXPECT_EQ(VertexAt(buffer.draws[1], 233).position[0], 999.0f);
    // The mask of -1 passed by Submit arrives as the seven channel bits.
    EXPECT_EQ(buffer.draws[0].channelMask, 127u);
    ASSERT_EQ(buffer.requests.size(), 2u);
    EXPECT_EQ(buffer.requests[0].stride, 88);
    EXPECT_EQ(buffer.requests[0].maxVertices, 768);
    EXPECT_EQ(buffer.requests[0].maxIndices, 0);
    EXPECT_EQ(buffer.requests[0].primitive, kTopologyTriangleStrip);
}

TEST(ImmediateModeTest, TrianglesFillWholeChunks)
{
    BufferedLoggingGfxDevice device;
    Submit(device, kTopologyTriangles, 769);
    const RecordingGeometryBuffer& buffer = device.Buffer();
    ASSERT_EQ(buffer.draws.size(), 1u);
    EXPECT_EQ(GetPrimitiveCount(kTopologyTriangles, buffer.draws[0].vertexCount), 256);
    // The 769th vertex started a chunk of its own: released, too few to draw.
    ASSERT_EQ(buffer.released.size(), 2u);
    // The first value of a released entry is the number of vertices written to that chunk.
    EXPECT_EQ(buffer.released[1].first, 1);
    EXPECT_EQ(VertexAt(buffer.draws[0], 767).position[0], 767.0f);
}

TEST(ImmediateModeTest, EndWithoutAPassLogsAndReleases)
{
    BufferedLoggingGfxDevice device;
    // With no pass active the 8 vertices are still collected; ImmediateEnd then logs once and
    // gives the chunk back undrawn.
    device.shaderActive = false;
    LogCapture log;
    Submit(device, kTopologyQuads, 8);
    EXPECT_EQ(log.Count(kNoPass), 1u);
    EXPECT_TRUE(device.Buffer().draws.empty());
    ASSERT_EQ(device.Buffer().released.size(), 1u);
    EXPECT_EQ(device.Buffer().released[0].first, 8);
}

TEST(ImmediateModeTest, CallsOutsideAPrimitiveAndVertexChannels)
{
    BufferedLoggingGfxDevice device;
    // A vertex or an end without a begin must not even request a chunk.
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateEnd();
    EXPECT_TRUE(device.Buffer().requests.empty());

    device.ImmediateBegin(kTopologyLines, 5);
    // A second begin is ignored: the lines stay lines.
    device.ImmediateBegin(kTopologyPoints, -1);
    device.ImmediateColor(0.5f, 0.25f, 0.0f, 1.0f);
    device.ImmediateNormal(0.0f, 1.0f, 0.0f);
    device.ImmediateTexCoordAll(0.1f, 0.2f, 0.3f);
    device.ImmediateTexCoord(1, 9.0f, 8.0f, 7.0f);
    // Unit 4 must not spill into the others: unit 3 keeps the 0.1 set for all units, while unit 1
    // has its own 9.0.
    device.ImmediateTexCoord(4, 5.0f, 5.0f, 5.0f);
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateVertex(4.0f, 5.0f, 6.0f);
    device.ImmediateEnd();
    const RecordingGeometryBuffer& buffer = device.Buffer();
    ASSERT_EQ(buffer.requests.size(), 1u);
    EXPECT_EQ(buffer.requests[0].primitive, kTopologyLines);
    ASSERT_EQ(buffer.draws.size(), 1u);
    EXPECT_EQ(buffer.draws[0].channelMask, 5u);
    // The attributes were set once before both vertices, so the second one must carry them too.
    const ImmediateVertexData v = VertexAt(buffer.draws[0], 1);
    EXPECT_EQ(v.position[2], 6.0f);
    EXPECT_EQ(v.color[1], 0.25f);
    EXPECT_EQ(v.normal[1], 1.0f);
    EXPECT_EQ(v.texCoords[0][2], 0.3f);
    EXPECT_EQ(v.texCoords[1][0], 9.0f);
    EXPECT_EQ(v.texCoords[3][0], 0.1f);

    // A new primitive starts from the default vertex.
    device.ImmediateBegin(kTopologyPoints, -1);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    const ImmediateVertexData fresh = VertexAt(device.Buffer().draws[1], 0);
    EXPECT_EQ(fresh.color[0], 1.0f);
    EXPECT_EQ(fresh.texCoords[1][0], 0.0f);
}

TEST(ImmediateModeTest, AFailedChunkLeavesNoPrimitiveOpen)
{
    BufferedLoggingGfxDevice device;
    // When the request fails there is no chunk to release, and the primitive must be closed. Were
    // it left open, the next begin would be ignored.
    device.Buffer().failRequests = true;
    Submit(device, kTopologyTriangles, 3);
    EXPECT_TRUE(device.Buffer().released.empty());
    device.Buffer().failRequests = false;
    Submit(device, kTopologyTriangles, 3);
    EXPECT_EQ(device.Buffer().draws.size(), 1u);
}

TEST(ImmediateModeTest, PrimitiveCountsByTopology)
{
    // For 12 vertices: 4 triangles, 10 in a strip, 3 quads, 6 lines, 11 in a line strip and 12
    // points.
    const int32_t expected[] = {4, 10, 3, 6, 11, 12};
    for (int32_t topology = 0; topology < 6; ++topology)
        EXPECT_EQ(GetPrimitiveCount(topology, 12), expected[topology]) << topology;
    // A topology outside the known range counts as no primitives.
    EXPECT_EQ(GetPrimitiveCount(6, 12), 0);
}
} // namespace
