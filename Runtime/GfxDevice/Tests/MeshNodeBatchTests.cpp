/*
 * Runs DrawMeshNodeBatch over small hand-built meshes and checks which path the nodes take: merged
 * static ranges, one instanced draw, geometry joined by jobs, or single draws. TestMeshQueue
 * answers the batcher's questions from plain records and notes the single draws.
 * RangeRecordingDevice notes the ranges of buffer draws, while its geometry buffer keeps the
 * joined vertices and indices. The fixture makes that device current for the thread during a test.
 * The last test checks the mask, layout and size rules without a device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
// One mesh: vertices at x = their index, a run of indices per submesh.
struct TestMesh
{
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    std::vector<SubMeshInfo> submeshes;
    TestVertices vertices{nullptr};
    MeshNodeMeshData data{};

    // One submesh of the topology over vertexCount vertices with indexCount indices.
    TestMesh(int32_t topology, uint32_t vertexCount, uint32_t indexCount, uint32_t firstByte = 0)
    {
        // Three floats per vertex. The new elements are zero, so y and z stay 0 once x is set.
        positions.resize(size_t(vertexCount) * 3);
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[3 * v] = float(v);
        // firstByte is a byte offset and an index takes two bytes, so firstByte 600 puts 300
        // unused zero indices in front of the submesh.
        indices.resize(firstByte / 2 + indexCount);
        for (uint32_t i = 0; i < indexCount; ++i)
            indices[firstByte / 2 + i] = uint16_t(i % vertexCount);
        submeshes.push_back(SubMeshInfo{0, 0, firstByte, indexCount, topology, 0, vertexCount});
        // One channel of three components at offset 0, so a vertex is 12 bytes long.
        data.channels[0] = MeshChannel{0, 0, 0, 3};
        data.channelsPresent = 1;
        data.batchableLayout = true;
        Refresh();
    }
    // Must run again after the vectors change: data holds raw pointers into them, which a resize
    // or push_back can leave pointing at freed memory, and its counts are copies.
    void Refresh()
    {
        vertices.positions = positions.data();
        data.submeshes = submeshes.data();
        data.submeshCount = int32_t(submeshes.size());
        data.indexData = reinterpret_cast<const uint8_t*>(indices.data());
        data.indexBytes = indices.size() * 2;
        // The pointer really leads to a TestVertices, so only a copy function that knows this may
        // read through it. The fixture installs one.
        data.vertexSource = reinterpret_cast<const DynamicBatchVertexSource*>(&vertices);
    }
};

// A reference-counted stand-in for a mesh's shared state.
class SharedMeshState : public RefCounted
{
public:
    using RefCounted::RefCounted;
};

// Plays the part of a render queue. Node numbers are indices into nodes, and the answers come
// straight from the record, so a test shapes a case by changing fields after Add.
class TestMeshQueue : public MeshNodeSource
{
public:
    struct Node
    {
        // May be null: GetNodeMeshData then reports no mesh data for the node.
        TestMesh* mesh = nullptr;
        const TestMesh* additional = nullptr;
        // Returned as the static batch's submesh count. Tests of the dynamic path leave it at 0.
        uint16_t staticBatch = 0;
        uint32_t identity = 0;
        uint32_t flags = 0;
        Matrix4x4f world;
        // A made-up address that only has to be non-null, because PrepareDrawBuffers reports
        // failure for a null index buffer.
        GfxBuffer* indexBuffer = reinterpret_cast<GfxBuffer*>(0x1000);
    };

    // Keeps only the pointer, so the mesh must outlive its use in the queue. The result is the
    // node number that the render pairs refer to.
    int32_t Add(TestMesh* mesh)
    {
        Node node;
        node.mesh = mesh;
        node.world.SetIdentity();
        nodes.push_back(node);
        return int32_t(nodes.size()) - 1;
    }

    InstancingNodeKeys GetKeys(int32_t node) const override
    {
        // Only the identity differs between nodes, so nodes of equal identity give equal keys.
        return InstancingNodeKeys{1, 0, nodes[size_t(node)].identity, 0};
    }
    const PropertySheetData* GetRendererSheet(int32_t) const override { return nullptr; }
    const Matrix4x4f& GetWorldMatrix(int32_t node) const override { return nodes[size_t(node)].world; }
    uint32_t GetTransformFlags(int32_t node) const override { return nodes[size_t(node)].flags; }
    float GetLODFade(int32_t) const override { return 0.0f; }
    bool GetSpriteData(int32_t, float*, bool&, bool&) const override { return false; }
    bool PrepareSubMesh(int32_t, int32_t, InstancedDraw&) override { return true; }
    void ApplySheet(GfxDevice&, const PropertySheetData&, bool) override {}
    void GetNodeMeshData(int32_t node, const MeshNodeMeshData** shared,
                         const MeshNodeMeshData** additional) const override
    {
        const Node& n = nodes[size_t(node)];
        *shared = n.mesh != nullptr ? &n.mesh->data : nullptr;
        *additional = n.additional != nullptr ? &n.additional->data : nullptr;
    }
    bool PrepareDrawBuffers(int32_t node, uint32_t, MeshDrawBuffers& out) override
    {
        out.indexBuffer = nodes[size_t(node)].indexBuffer;
        out.streamCount = 1;
        return out.indexBuffer != nullptr;
    }
    uint16_t GetStaticBatchSubmeshCount(int32_t node) const override { return nodes[size_t(node)].staticBatch; }
    uint32_t GetMeshIdentity(int32_t node) const override { return nodes[size_t(node)].identity; }
    void DrawSingle(int32_t node, uint32_t, int32_t) override { singles.push_back(node); }

    std::vector<Node> nodes;
    // Grows over the draws of a test, as nothing in the queue or in Draw clears it.
    std::vector<int32_t> singles;
};

// Copies the ranges of a DrawBuffers call, since they belong to the caller and need not outlive
// the call. One entry in draws is one call.
class RangeRecordingDevice : public BufferedLoggingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        // Keeps the call in the log as well, so that counting calls still works.
        LoggingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
        draws.emplace_back(ranges, ranges + rangeCount);
    }
    std::vector<std::vector<DrawBuffersRange>> draws;
};

class MeshNodeBatchTest : public ::testing::Test
{
protected:
    // DrawMeshNodeBatch takes no device argument, so the device has to be set for the thread
    // before any draw.
    void SetUp() override { SetGfxDeviceForThread(&m_Device); }
    // Keeps the thread from pointing at m_Device after the fixture is destroyed.
    void TearDown() override { SetGfxDeviceForThread(nullptr); }
    // Stays installed for the life of the fixture, because the meshes here supply TestVertices as
    // their vertex source.
    ScopedVertexCopy m_Copy{&CopyTestPositions};
    // Draws submesh 0 of every node as one batch. Pass dynamic as false to rule out joining by
    // jobs. A test that needs other submeshes fills m_Pairs itself.
    void Draw(uint32_t mask, bool dynamic = true, const InstancingLayout* instancing = nullptr)
    {
        m_Pairs.clear();
        for (int32_t i = 0; i < int32_t(m_Queue.nodes.size()); ++i)
            m_Pairs.push_back(RenderNodePair{i, 0});
        DrawMeshNodeBatch(m_Queue, RenderNodeBatch{m_Pairs.data(), int32_t(m_Pairs.size()), dynamic, instancing}, mask);
    }
    RangeRecordingDevice m_Device;
    TestMeshQueue m_Queue;
    std::vector<RenderNodePair> m_Pairs;
};

TEST_F(MeshNodeBatchTest, TouchingStaticSubmeshesMergeIntoOneRange)
{
    TestMesh combined(kTopologyTriangles, 120, 450);
    // The first submesh has 300 indices from byte 0 over vertices 0 to 99. The second starts at
    // byte 600, which is 300 × 2, and uses vertices 100 to 119. They touch, so one range of 450
    // indices and 120 vertices covers both.
    combined.submeshes[0] = SubMeshInfo{0, 0, 0, 300, kTopologyTriangles, 0, 100};
    combined.submeshes.push_back(SubMeshInfo{0, 0, 600, 150, kTopologyTriangles, 100, 20});
    combined.Refresh();
    for (int i = 0; i < 2; ++i)
    {
        const int32_t node = m_Queue.Add(&combined);
        m_Queue.nodes[size_t(node)].staticBatch = 2;
        m_Queue.nodes[size_t(node)].identity = 7;
    }
    // Written by hand because Draw would give both nodes submesh 0.
    m_Pairs = {{0, 0}, {1, 1}};
    DrawMeshNodeBatch(m_Queue, RenderNodeBatch{m_Pairs.data(), 2, true, nullptr}, 1);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    ASSERT_EQ(m_Device.draws[0].size(), 1u);
    const DrawBuffersRange& range = m_Device.draws[0][0];
    EXPECT_EQ(range.indexCount, 450u);
    EXPECT_EQ(range.firstIndexByte, 0u);
    EXPECT_EQ(range.firstVertex, 0u);
    EXPECT_EQ(range.vertexCount, 120u);
    EXPECT_TRUE(m_Queue.singles.empty());
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_SetCurrentBatchKind), 2);
}

TEST_F(MeshNodeBatchTest, StaticRunsStopAtAnotherMeshOrTheIndexLimit)
{
    TestMesh big(kTopologyTriangles, 100, 40000);
    // Nodes 0 and 1 share an identity, so only the index limit parts them. Node 2 would start a
    // new run by its identity alone.
    for (uint32_t identity : {1u, 1u, 2u})
    {
        const int32_t node = m_Queue.Add(&big);
        m_Queue.nodes[size_t(node)].staticBatch = 1;
        m_Queue.nodes[size_t(node)].identity = identity;
    }
    Draw(1);
    // 40000 + 40000 is past 64000: every node is a run of its own.
    EXPECT_EQ(m_Device.draws.size(), 3u);
}

TEST_F(MeshNodeBatchTest, MeshesThatCannotBeBatchedAreDrawnSingly)
{
    // One vertex more than the 300 that a mesh may have for dynamic batching.
    TestMesh large(kTopologyTriangles, 301, 30);
    TestMesh wide(kTopologyTriangles, 200, 30);
    TestMesh small(kTopologyTriangles, 10, 30);
    TestMesh extra(kTopologyTriangles, 10, 30);
    m_Queue.Add(&large);
    m_Queue.Add(&wide);
    const int32_t mirrored = m_Queue.Add(&small);
    // The mesh itself would pass, with 10 × 5 = 50 under 900. The transform flag alone sends this
    // node to a single draw.
    m_Queue.nodes[size_t(mirrored)].flags = 4;
    const int32_t withStreams = m_Queue.Add(&small);
    m_Queue.nodes[size_t(withStreams)].additional = &extra;
    m_Queue.Add(nullptr);
    // Five channels: 200 × 5 > 900.
    Draw(0x1F);
    // Node 4 has no mesh and is skipped altogether, so it is missing from the single draws too.
    EXPECT_EQ(m_Queue.singles, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(m_Device.Buffer().draws.empty());
}

TEST_F(MeshNodeBatchTest, InstancedBatchesSkipTheOtherPaths)
{
    TestMesh small(kTopologyTriangles, 10, 30);
    m_Queue.Add(&small);
    m_Queue.Add(&small);
    InstancingLayout layout;
    layout.maxInstances = 10;
    Draw(1, true, &layout);
    EXPECT_TRUE(m_Queue.singles.empty());
    ASSERT_EQ(m_Device.draws.size(), 1u);
    // The first reserved word carries the number of instances: both nodes fit under maxInstances
    // and share one draw.
    EXPECT_EQ(m_Device.draws[0][0].reserved[0], 2u);
}

TEST_F(MeshNodeBatchTest, SmallMeshesAreBatchedByJobs)
{
    TestMesh a(kTopologyTriangleStrip, 6, 10);
    TestMesh b(kTopologyTriangleStrip, 5, 8);
    // The test owns the one reference it gets here and gives it up itself later. The pointers in
    // the mesh data add none.
    RefCounted* shared = NewRefCounted<SharedMeshState>(kMemTempAlloc);
    ASSERT_NE(shared, nullptr);
    a.data.reference = shared;
    b.data.reference = shared;
    m_Queue.Add(&a);
    m_Queue.Add(&b);
    m_Queue.nodes[1].world[12] = 100.0f;
    Draw(1);
    const RecordingGeometryBuffer& buffer = m_Device.Buffer();
    ASSERT_EQ(buffer.draws.size(), 1u);
    const RecordingGeometryBuffer::Draw& draw = buffer.draws[0];
    ASSERT_EQ(draw.ranges.size(), 1u);
    EXPECT_EQ(draw.ranges[0].vertexCount, 11);
    // 10, then 2 joining + 8: the reserved count is exactly what the jobs wrote.
    EXPECT_EQ(draw.ranges[0].indexCount, 20);
    // The first strip ends with index 9 % 6 = 3. The join repeats that 3 and then the next strip's
    // first index, 0 rebased by 6 vertices. The second strip ends with 7 % 5 = 2, also rebased,
    // giving 8.
    ASSERT_EQ(draw.indices.size(), 20u);
    EXPECT_EQ(draw.indices[9], 3);
    EXPECT_EQ(draw.indices[10], 3);
    EXPECT_EQ(draw.indices[11], 6);
    EXPECT_EQ(draw.indices[19], 6 + 2);
    float x;
    // The vertices are raw bytes, hence the memcpy. Byte 12 × 6 = 72 starts the second mesh's
    // first vertex, whose x of 0 is moved to 100 by its world matrix.
    memcpy(&x, draw.vertices.data() + 12 * 6, 4);
    EXPECT_EQ(x, 100.0f);
    EXPECT_TRUE(m_Queue.singles.empty());
    // The references the jobs needed were all given back.
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->Release();
    // Without dynamic batching both draw singly.
    Draw(1, false);
    EXPECT_EQ(m_Queue.singles.size(), 2u);
}

TEST_F(MeshNodeBatchTest, JobBatchesSplitIntoRecordsAndDrawGroups)
{
    // 100 nodes of 8 vertices and 24 indices give 800 and 2400. Node 70 starts at vertex 70 × 8 =
    // 560, so its second index, 1 in the mesh, must become 561.
    TestMesh mesh(kTopologyTriangles, 8, 24);
    for (int i = 0; i < 100; ++i)
        m_Queue.Add(&mesh);
    Draw(1);
    ASSERT_EQ(m_Device.Buffer().draws.size(), 1u);
    const RecordingGeometryBuffer::Draw& draw = m_Device.Buffer().draws[0];
    EXPECT_EQ(draw.ranges[0].indexCount, 2400);
    EXPECT_EQ(draw.ranges[0].vertexCount, 800);
    // Node 70 sits in the second record: its indices are rebased onto vertex 560.
    EXPECT_EQ(draw.indices[70 * 24 + 1], 561);

    // Quads count 6 indices for each 4 and are expanded by the jobs.
    TestMeshQueue quads;
    TestMesh quad(kTopologyQuads, 8, 400);
    for (uint32_t i = 0; i < 400; ++i)
        quad.indices[i] = uint16_t(i % 8);
    // Replaces the 100 nodes with an empty queue. The device keeps its earlier draw, so the quads
    // appear as draw 1.
    m_Queue = quads;
    m_Queue.Add(&quad);
    m_Queue.Add(&quad);
    Draw(1);
    ASSERT_EQ(m_Device.Buffer().draws.size(), 2u);
    // 400 quad indices are 100 quads, or 600 triangle indices, and there are two nodes.
    EXPECT_EQ(m_Device.Buffer().draws[1].ranges[0].indexCount, 1200);
}

TEST_F(MeshNodeBatchTest, IndexLimitsCutRunsAndDrawGroups)
{
    // Two nodes of 16000 indices make one run (32000 is allowed) but two draw
    // groups (a group stops before reaching 32000).
    TestMesh half(kTopologyTriangles, 100, 16000);
    m_Queue.Add(&half);
    m_Queue.Add(&half);
    Draw(1);
    // 16000 + 16000 reaches 32000, so the second node opens a group of its own.
    ASSERT_EQ(m_Device.Buffer().draws.size(), 2u);
    EXPECT_EQ(m_Device.Buffer().draws[1].ranges[0].indexCount, 16000);
    EXPECT_TRUE(m_Queue.singles.empty());

    // Three of 12000: the run takes two (36000 is past the limit), the third draws singly.
    TestMesh third(kTopologyTriangles, 100, 12000);
    // Only the nodes are cleared. The two earlier draws still count, which makes the next one
    // number 2.
    m_Queue.nodes.clear();
    for (int i = 0; i < 3; ++i)
        m_Queue.Add(&third);
    Draw(1);
    ASSERT_EQ(m_Device.Buffer().draws.size(), 3u);
    EXPECT_EQ(m_Device.Buffer().draws[2].ranges[0].indexCount, 24000);
    EXPECT_EQ(m_Queue.singles, (std::vector<int32_t>{2}));
}

TEST(MeshNodeBatchRulesTest, MasksLayoutsAndFormats)
{
    // Bits 2 and 4 enclose bit 3, which gets filled in. In the next case bits 2 to 5 are filled
    // but bit 1 stays clear, and 0x83 comes back unchanged although bits 2 to 6 lie open inside
    // it.
    EXPECT_EQ(FillChannelMaskGaps((1u << 2) | (1u << 4)), 0x1Cu);
    EXPECT_EQ(FillChannelMaskGaps((1u << 2) | (1u << 5) | 1u), 0x3Du);
    EXPECT_EQ(FillChannelMaskGaps(0x83u), 0x83u);

    MeshChannel channels[8] = {};
    channels[0] = {0, 0, 0, 3};
    channels[3] = {0, 12, 1, 2};
    EXPECT_TRUE(IsBatchableVertexLayout(channels));
    // The offsets show the component sizes: format 1 takes two bytes (two fill 12 to 16) and
    // format 2 takes one (four fill 16 to 20). This channel is therefore one byte long and the
    // later rejected one six, neither a multiple of four.
    channels[4] = {0, 16, 2, 1};
    EXPECT_FALSE(IsBatchableVertexLayout(channels));
    // Repairs channel 4 first, so that channel 1 is the only reason for the next refusal.
    channels[4] = {0, 16, 2, 4};
    channels[1] = {0, 20, 1, 3};
    EXPECT_FALSE(IsBatchableVertexLayout(channels));

    MeshNodeMeshData mesh{};
    mesh.indexBytes = 6;
    mesh.batchableLayout = true;
    // Three channels × 300 vertices is exactly 900, and the limit itself is still allowed.
    EXPECT_TRUE(CanDynamicBatchMesh(0x7, 300, mesh));
    EXPECT_FALSE(CanDynamicBatchMesh(0x7, 301, mesh));
    EXPECT_FALSE(CanDynamicBatchMesh(0x1F, 200, mesh));
    mesh.batchableLayout = false;
    EXPECT_FALSE(CanDynamicBatchMesh(0x1, 10, mesh));

    MeshChannel formats[8] = {};
    formats[3] = {0, 0, 0, 2};
    MeshNodeMeshData other{};
    other.channels[3] = {0, 0, 1, 2};
    // Filling the gap between bits 2 and 5 brings in channel 3, where the formats are 0 and 1.
    // With bit 2 alone that channel is not compared, so the same pair matches.
    EXPECT_FALSE(ChannelFormatsMatch(other, FillChannelMaskGaps((1u << 2) | (1u << 5)), formats));
    EXPECT_TRUE(ChannelFormatsMatch(other, 1u << 2, formats));
}
} // namespace
