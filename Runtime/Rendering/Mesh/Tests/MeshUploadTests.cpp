/*
 * Checks how mesh data becomes graphics buffers and vertex declarations, by counting the calls
 * that reach a recording device and reading the buffer descriptions. The fixture makes a logging
 * device, backed by a null device, the current device of the thread, so uploads, snapshots and
 * buffer releases are seen without a GPU. A test clears the log, does one step and counts the
 * operations since then. Reference counts are checked beside the calls, because a buffer is
 * deleted when its last holder lets go. The vertex declaration test passes its own device instead
 * of using the fixture.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"

using namespace MeshTestSupport;

namespace
{
class MeshUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pending creations are run before the device is swapped, so that work queued earlier
        // doesn't land in this test's call counts.
        RunDeferredCreates();
        m_Saved = GetGfxDevice();
        SetGfxDeviceForThread(&device);
    }
    void TearDown() override { SetGfxDeviceForThread(m_Saved); }

    int Calls(GfxDeviceOperation op) const { return device.CountCalls(op); }

    // Declared before the logging device, which keeps its address: members are destroyed in
    // reverse order, so the target outlives the wrapper.
    NullGfxDevice null{kMemGfxDevice};
    LoggingGfxDevice device{&null};

private:
    GfxDevice* m_Saved = nullptr;
};

// The quad has 4 vertices of 32 bytes in one stream and 12 bytes of indices, hence two buffers,
// each created and named once. The low two mesh flags must be clear afterwards.
TEST_F(MeshUploadTest, UploadCreatesStreamAndIndexBuffersAndClearsTheFlags)
{
    MeshPtr mesh = NewQuad();
    device.ClearLog();
    mesh->UploadMeshData();
    EXPECT_EQ(Calls(kGfxOp_CreateBuffer), 2);
    EXPECT_EQ(Calls(kGfxOp_SetBufferName), 2);
    EXPECT_EQ(mesh->GetMeshFlags() & 3u, 0u);
    const MeshBuffers& buffers = mesh->GetMeshBuffers();
    ASSERT_NE(buffers.streams[0].buffer, nullptr);
    EXPECT_EQ(buffers.streams[0].buffer->GetDesc().size, 4u * 32u);
    EXPECT_EQ(buffers.streams[0].stride, 32u);
    EXPECT_EQ(buffers.indexBuffer->GetDesc().size, 12u);
    EXPECT_EQ(buffers.indexBuffer->GetDesc().target, 2u);

    // A static mesh gets new buffers on every upload; a dynamic one is updated in place.
    device.ClearLog();
    // Just the vertex data is marked dirty, so a single buffer is replaced: one delete and one
    // create, with the index buffer left alone.
    mesh->SetChannelsDirty(true, false);
    mesh->UploadMeshData();
    EXPECT_EQ(Calls(kGfxOp_DeleteBuffer), 1);
    EXPECT_EQ(Calls(kGfxOp_CreateBuffer), 1);
    mesh->MarkDynamic();
    // This upload settles the change to dynamic before the log is cleared, so buffers it may
    // recreate are not counted below.
    mesh->UploadMeshData();
    device.ClearLog();
    mesh->SetChannelsDirty(true, true);
    mesh->UploadMeshData();
    EXPECT_EQ(Calls(kGfxOp_UpdateBuffer), 2);
    EXPECT_EQ(Calls(kGfxOp_CreateBuffer), 0);

    // The log was last cleared before the in-place update, which deleted nothing, so the two
    // deletions counted here are the vertex and index buffers of the destroyed mesh.
    mesh.reset();
    EXPECT_EQ(Calls(kGfxOp_DeleteBuffer), 2) << "the buffers go with the mesh";
}

TEST_F(MeshUploadTest, EmptyMeshesAndTinyIndexData)
{
    MeshPtr empty = NewMesh();
    empty->UploadMeshData();
    EXPECT_EQ(Calls(kGfxOp_CreateBuffer), 0);
    MeshDrawBuffers buffers;
    // A mesh without data has nothing to draw, which the caller learns from the false result.
    EXPECT_FALSE(empty->GetMeshBuffers(buffers, 0, nullptr, false));

    MeshPtr mesh = NewQuad();
    const uint32_t one = 0;
    // A single index is the smallest non-empty index data and must still get a buffer. Taking it
    // away again, with a null pointer and count 0, must leave the mesh without an index buffer
    // after the next upload.
    mesh->SetIndices32(&one, 1, 0, kPrimitivePoints, true);
    mesh->UploadMeshData();
    ASSERT_NE(mesh->GetMeshBuffers().indexBuffer, nullptr);
    mesh->SetIndices32(nullptr, 0, 0, kPrimitivePoints, true);
    mesh->UploadMeshData();
    EXPECT_EQ(mesh->GetMeshBuffers().indexBuffer, nullptr);
}

TEST_F(MeshUploadTest, QuadsAndStripsGetTriangleListCopies)
{
    MeshPtr mesh = NewQuad();
    mesh->SetSubMeshCount(2, false);
    // Four indices make a quad, so the last two are left over and add nothing: one quad gives two
    // triangles, 6 indices.
    const uint32_t quads[6] = {0, 1, 2, 3, 0, 1};
    // Five strip indices span three triangles, but (0,1,1) and (1,1,2) repeat a vertex and are
    // dropped. That leaves (1,2,3), 3 indices.
    const uint32_t strip[5] = {0, 1, 1, 2, 3};
    mesh->SetIndices32(quads, 6, 0, kPrimitiveQuads, true);
    mesh->SetIndices32(strip, 5, 1, kPrimitiveTriangleStrip, true);
    mesh->UploadMeshData();
    const SubMesh& quad = mesh->GetSubMesh(0);
    const SubMesh& stripped = mesh->GetSubMesh(1);
    // The copies follow the original indices in the same buffer: 6 + 5 = 11 indices of 2 bytes put
    // the first copy at byte 22, and the 6 + 3 copied ones bring the total to 20 indices, 40
    // bytes.
    EXPECT_EQ(quad.triangleListFirstByte, 22u);
    EXPECT_EQ(quad.triangleListIndexCount, 6u);
    EXPECT_EQ(stripped.triangleListIndexCount, 3u);
    EXPECT_EQ(mesh->GetMeshBuffers().indexBuffer->GetDesc().size, (11u + 9u) * 2u);

    MeshRenderingData snapshot;
    snapshot.Init(*mesh, nullptr, 5, nullptr, nullptr);
    // The snapshot holds its own reference to the shared state from Init until Release, so Release
    // has to bring both counts back to 1.
    EXPECT_EQ(mesh->GetSharedState().GetRefCount(), 2);
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    ASSERT_TRUE(snapshot.PrepareSubMesh(buffers, 0, 0, range));
    EXPECT_EQ(range.topology, kPrimitiveTriangles) << "quads draw their triangle list";
    EXPECT_EQ(range.indexCount, 6u);
    // Submesh 7 doesn't exist and falls back to submesh 1. The strip is drawn as it is, with its 5
    // indices, although it has a triangle list copy too.
    ASSERT_TRUE(snapshot.PrepareSubMesh(buffers, 7, 0, range));
    EXPECT_EQ(range.topology, kPrimitiveTriangleStrip) << "beyond the last submesh draws the last";
    EXPECT_EQ(range.indexCount, 5u);
    EXPECT_EQ(buffers.streamCount, 1);
    snapshot.Release();
    EXPECT_EQ(mesh->GetSharedState().GetRefCount(), 1);
    EXPECT_EQ(mesh->GetMeshBuffers().GetRefCount(), 1);
}

TEST_F(MeshUploadTest, SkinBuffersAndTooManyStreams)
{
    MeshPtr skinned = NewQuad();
    BoneInfluence skin[4];
    for (BoneInfluence& b : skin)
        b.weight[0] = 1;
    skinned->SetBoneWeights(skin, 4);
    // Four influences take 4 weights and 4 indices of 4 bytes, 32 bytes a vertex or 128 for the
    // quad. With one bone a vertex needs just a 4-byte entry, so 16. A count of 3 has no buffer,
    // and asking again for 4 returns the one already made.
    GfxBuffer* full = skinned->GetSkinBuffer(4);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetDesc().size, 128u);
    EXPECT_EQ(skinned->GetSkinBuffer(4), full);
    EXPECT_EQ(skinned->GetSkinBuffer(1)->GetDesc().size, 16u);
    EXPECT_EQ(skinned->GetSkinBuffer(3), nullptr);

    MeshPtr extra = NewQuad();
    const ColorRGBA32 colors[4] = {};
    extra->SetColors32(colors, 4);
    skinned->UploadMeshData();
    extra->UploadMeshData();
    MeshRenderingData snapshot;
    snapshot.Init(*skinned, extra.get(), 0, nullptr, nullptr);
    MeshDrawBuffers buffers;
    LogCapture log;
    ASSERT_TRUE(snapshot.PrepareBuffers(buffers, 0, false));
    EXPECT_EQ(buffers.streamCount, 3);
    // Asking for the skin data as well would exceed the stream limit: the count stops at 4 and a
    // message is logged. The check accepts one message or more, so it doesn't matter whether the
    // second call repeats it.
    snapshot.PrepareBuffers(buffers, 0, true);
    snapshot.PrepareBuffers(buffers, 0, true);
    EXPECT_EQ(buffers.streamCount, 4);
    EXPECT_GE(log.Messages().size(), 1u);
    snapshot.Release();
}
} // namespace

#include "Runtime/Rendering/Mesh/Skinning.h"

namespace
{
// ReuseOrCreate and MakeUnique take over the caller's reference to the buffer passed in and hand
// back one reference, so the old pointer may be used afterwards only if another reference is held.
TEST_F(MeshUploadTest, SkinningOutputBuffersAreReusedWhileHeldOnce)
{
    GfxBufferDesc desc;
    desc.size = 400;
    desc.target = 1;
    MeshBuffer* holder = MeshBuffer::ReuseOrCreate(nullptr, desc, false);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(MeshBuffer::ReuseOrCreate(holder, desc, false), holder);
    GfxBufferDesc smaller = desc;
    smaller.size = 100;
    // With the last argument true a larger buffer will do, so 400 bytes serve a request for 100.
    // With false, further down, the same request replaces the buffer.
    EXPECT_EQ(MeshBuffer::ReuseOrCreate(holder, smaller, true), holder);
    // A second reference makes the buffer shared. MakeUnique then gives up one of the two and
    // returns a new buffer of the same size, leaving the count at 1.
    holder->Retain();
    MeshBuffer* shared = holder;
    MeshBuffer* unique = MeshBuffer::MakeUnique(holder);
    EXPECT_NE(unique, shared);
    EXPECT_EQ(unique->buffer->GetDesc().size, 400u);
    EXPECT_EQ(shared->GetRefCount(), 1);
    device.ClearLog();
    MeshBuffer* replaced = MeshBuffer::ReuseOrCreate(unique, smaller, false);
    EXPECT_NE(replaced, nullptr);
    EXPECT_EQ(Calls(kGfxOp_DeleteBuffer), 1) << "the last release deletes the buffer";
    replaced->Release();
    shared->Release();
    EXPECT_EQ(Calls(kGfxOp_DeleteBuffer), 3);
}

// A render job that frees its frame's data may hold the last reference: its
// thread has no device, so the buffer waits for the main thread's device.
TEST_F(MeshUploadTest, ABufferLetGoOfOnAThreadWithoutADeviceIsDeletedByTheMainThread)
{
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = 1;
    MeshBuffer* holder = MeshBuffer::ReuseOrCreate(nullptr, desc, false);
    ASSERT_NE(holder, nullptr);
    device.ClearLog();
    // Joining at once makes sure the release has happened before the calls are counted.
    std::thread([holder] { holder->Release(); }).join();
    EXPECT_EQ(Calls(kGfxOp_DeleteBuffer), 0);
    DeleteOrphanedMeshBuffers();
    EXPECT_EQ(Calls(kGfxOp_DeleteBuffer), 1);
    // The first call emptied the list of waiting buffers, so a second one must not delete the
    // buffer again.
    DeleteOrphanedMeshBuffers();
    EXPECT_EQ(Calls(kGfxOp_DeleteBuffer), 1);
}
} // namespace

namespace
{
// Keeps the last layout it was asked for, so that a test can look at what the declaration was
// built from.
class LayoutRecordingDevice : public LoggingGfxDevice
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        LoggingGfxDevice::GetVertexDeclaration(layout);
        last = layout;
        // The address serves as a non-null token only. It doesn't point to a real declaration and
        // must not be dereferenced.
        return reinterpret_cast<VertexDeclaration*>(&last);
    }
    VertexChannelLayout last{};
};

TEST(DynamicVertexDeclarationTest, ChunkLayoutsAreRestrictedToTheDrawnChannels)
{
    LayoutRecordingDevice device;
    const DynamicVertexLayout layout = GetImmediateVertexLayout();
    // Mask 0x5 has bits 0 and 2 set, so channels 0 and 2 stay while 1 and 3 get dimension 0, which
    // marks them absent. Channel 2 is expected at byte 24, its place in the layout passed in.
    EXPECT_NE(GetDynamicVertexDeclaration(device, layout, 0x5), nullptr);
    EXPECT_EQ(device.last.channels[0].dimension, 3);
    EXPECT_EQ(device.last.channels[1].dimension, 0);
    EXPECT_EQ(device.last.channels[2].offset, 24);
    EXPECT_EQ(device.last.channels[2].dimension, 4);
    EXPECT_EQ(device.last.channels[3].dimension, 0);
}
} // namespace
