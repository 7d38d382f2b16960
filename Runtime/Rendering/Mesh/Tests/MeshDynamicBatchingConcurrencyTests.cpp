#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/Core/GfxDeviceBatching.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Rendering/Mesh/MeshDynamicBatching.h"

namespace
{
constexpr int32_t kMeshVertices = 24;

// A mesh of 24 vertices with the channels of one layout (the others absent),
// every value different, and 36 triangle indices (or 26 strip indices).
struct BatchMesh
{
    std::vector<uint8_t> data;
    std::vector<uint16_t> indices;
    DynamicBatchVertexSource source{};

    // Channel c at offset[c] inside one interleaved stream (-1: absent).
    BatchMesh(const int (&offset)[8], uint32_t stride, bool strip)
    {
        static const MeshChannel kFormats[8] = {{0, 0, 0, 3}, {0, 0, 0, 3}, {0, 0, 2, 4}, {0, 0, 0, 2},
                                                {0, 0, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, 4}};
        data.resize(size_t(stride) * kMeshVertices);
        for (size_t i = 0; i < data.size() / 4; ++i)
        {
            const float value = 0.25f * float(i % 97) - 7.0f;
            memcpy(data.data() + 4 * i, &value, 4);
        }
        for (int c = 0; c < 8; ++c)
            if (offset[c] >= 0)
            {
                source.channels[c] = kFormats[c];
                source.channels[c].offset = uint8_t(offset[c]);
                source.streams[0].channelMask |= 1u << c;
            }
        source.streams[0].stride = stride;
        source.data = data.data();
        source.vertexCount = kMeshVertices;
        source.dataSize = uint32_t(data.size());
        for (int i = 0; i < (strip ? 26 : 36); ++i)
            indices.push_back(uint16_t((i * 7 + i / 5) % kMeshVertices));
    }
};

// The mesh code's vertex copy, counting its calls.
std::atomic<int> s_Copies{0};
int32_t CountedCopy(const DynamicBatchVertexSource* source, uint32_t channelMask, uint8_t* destination,
                    const Matrix4x4f& matrix, int32_t firstVertex, int32_t vertexCount, uint32_t flags, int32_t color)
{
    ++s_Copies;
    return CopyVerticesForDynamicBatch(source, channelMask, destination, matrix, firstVertex, vertexCount, flags,
                                       color);
}

struct BatchCase
{
    const char* name;
    int offsets[8];
    uint32_t sourceStride;
    uint32_t channelMask;
    uint32_t flags;
    int32_t outputStride;
    bool strip;
    int meshes;
    // Room reserved, in meshes; fewer than meshes leaves the last ones out.
    int room;
    // Vertices each mesh draws (from 0, or from 4 for every third mesh).
    int32_t drawn;
};

struct BatchResult
{
    int copiesBeforeEnd;
    RecordingGeometryBuffer::Draw draw;
};

// One batch of the case's meshes, each moved, turned and scaled its own way,
// every other one a second mesh of the same layout.
BatchResult RunBatch(const BatchCase& c)
{
    const BatchMesh first(c.offsets, c.sourceStride, c.strip);
    BatchMesh second(c.offsets, c.sourceStride, c.strip);
    for (uint8_t& byte : second.data)
        byte = uint8_t(byte ^ 0x01);
    BufferedLoggingGfxDevice device;
    const int32_t indexCount = int32_t(first.indices.size()) + (c.strip ? 3 : 0);
    device.BeginDynamicBatching(c.channelMask, nullptr, c.outputStride, nullptr, c.room * c.drawn, c.room * indexCount,
                                c.strip ? kTopologyTriangleStrip : kTopologyTriangles);
    s_Copies = 0;
    // As the mesh code does, one source record filled anew for each mesh.
    DynamicBatchVertexSource reused{};
    for (int m = 0; m < c.meshes; ++m)
    {
        const BatchMesh& mesh = m % 2 == 0 ? first : second;
        reused = mesh.source;
        Matrix4x4f world;
        world.SetTRS(Vector3f(float(m), 0.5f * float(m % 7), -2.0f),
                     Normalize(Quaternionf(0.1f * float(m % 5), 0.2f, 0.3f, 1)),
                     Vector3f(1.0f + 0.25f * float(m % 3), 1, 2));
        const int32_t firstVertex = m % 3 == 2 ? 4 : 0;
        const int32_t count = std::min(c.drawn, kMeshVertices - firstVertex);
        std::vector<uint16_t> indices = mesh.indices;
        for (uint16_t& index : indices)
            index = uint16_t(firstVertex + index % count);
        device.DynamicBatchMesh(&world, &reused, firstVertex, count, indices.data(), int32_t(indices.size()), c.flags,
                                int32_t(0x11223344 + m));
    }
    const int before = s_Copies;
    device.EndDynamicBatching(0);
    EXPECT_EQ(device.Buffer().draws.size(), 1u) << c.name;
    return BatchResult{before,
                       device.Buffer().draws.empty() ? RecordingGeometryBuffer::Draw{} : device.Buffer().draws[0]};
}

// A batch whose vertices are copied on jobs writes exactly the vertices and
// indices of the same batch copied mesh by mesh as it is added, for every
// layout, for one job's share or several, and when the reserved room runs out.
TEST(MeshDynamicBatchingConcurrencyTest, JobCopiesWriteWhatTheCallingThreadWrites)
{
    if (IsJobSystemCreated())
        GTEST_SKIP() << "the copies on the calling thread need a process without a job system";
    ScopedVertexCopy copy{&CountedCopy};
    // Channel offsets in the mesh's one stream (-1 absent), its stride, the
    // channels copied, the copy's flags, the written stride, strips, meshes
    // added, meshes of room.
    const BatchCase cases[] = {
        {"positions", {0, -1, -1, -1, -1, -1, -1, -1}, 12, 0x1, 0, 12, false, 120, 120, 24},
        {"normals, colours, uvs", {0, 12, 24, 28, -1, -1, -1, -1}, 36, 0xF, 0x10, 36, false, 90, 90, 24},
        {"normals, uvs, tangents", {0, 12, -1, 24, -1, -1, -1, 32}, 48, 0x8B, 0, 48, false, 300, 300, 24},
        {"made normals, colour", {0, -1, -1, -1, -1, -1, -1, -1}, 16, 0x1, 0x3, 28, false, 200, 200, 24},
        {"strips", {0, 12, -1, -1, -1, -1, -1, -1}, 24, 0x3, 0, 24, true, 150, 150, 24},
        {"many small meshes", {0, 12, -1, -1, -1, -1, -1, -1}, 24, 0x3, 0, 24, false, 700, 700, 4},
        {"more than the room", {0, 12, -1, -1, -1, -1, -1, -1}, 24, 0x3, 0, 24, false, 170, 120, 24},
        {"too small for jobs", {0, 12, -1, -1, -1, -1, -1, -1}, 24, 0x3, 0, 24, false, 100, 100, 24},
    };
    std::vector<BatchResult> calling;
    for (const BatchCase& c : cases)
        calling.push_back(RunBatch(c));

    CurrentThread::SetAsMainThread();
    InitializeJobSystem(4);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const BatchCase& c = cases[i];
        const BatchResult jobs = RunBatch(c);
        const RecordingGeometryBuffer::Draw& expected = calling[i].draw;
        // Batches of 64 KiB of vertices or more go to jobs, unless the vertices
        // are positions alone.
        const bool onJobs = c.room * c.drawn * c.outputStride >= 65536 && c.outputStride > 12;
        EXPECT_GT(calling[i].copiesBeforeEnd, 0) << c.name << ": copied as added without jobs";
        // On jobs the last share waits for the end of the batch.
        if (onJobs)
            EXPECT_LT(jobs.copiesBeforeEnd, calling[i].copiesBeforeEnd) << c.name;
        else
            EXPECT_EQ(jobs.copiesBeforeEnd, calling[i].copiesBeforeEnd) << c.name;
        EXPECT_EQ(jobs.draw.vertexCount, expected.vertexCount) << c.name;
        EXPECT_EQ(jobs.draw.indexCount, expected.indexCount) << c.name;
        EXPECT_EQ(jobs.draw.vertices, expected.vertices) << c.name;
        EXPECT_EQ(jobs.draw.indices, expected.indices) << c.name;
        EXPECT_GT(expected.vertexCount, 0) << c.name;
    }
    ShutdownJobSystem();
}
} // namespace
