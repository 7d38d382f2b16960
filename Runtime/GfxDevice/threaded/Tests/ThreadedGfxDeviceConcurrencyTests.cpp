/*
 * Drives a threaded client whose worker thread replays the recorded commands on a TestRealDevice,
 * then checks what that device received. A typical test records through m_Client, calls Finish so
 * that the worker has run what was submitted, and then reads the log, counts and captured values
 * of m_Real. Reading them earlier is meaningful only where a call waits for its answer or the
 * worker has nothing to do yet. Several tests overwrite the caller's memory after recording to
 * show that commands carry copies, and gates on the real device hold the worker back where the
 * order of the two threads matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "Tools/Testing/InactiveVRDevice.h"
#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxJobDevices.h"
#include "Runtime/GfxDevice/threaded/ThreadedPropertySheet.h"
#include "Runtime/GfxDevice/threaded/Tests/ThreadedScript.h"
#include "Runtime/GfxDevice/threaded/Tests/ThreadedTestSupport.h"

namespace
{
// A threaded client with its worker thread over a TestRealDevice; the log
// starts empty once creation has handed the device to the worker.
class ThreadedGfxDeviceConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Client = MakeClient(kGfxCreateThreaded);
        ASSERT_NE(m_Client, nullptr);
        m_Real = ScopedTestRealDevice::Last();
        m_Client->Finish();
        m_Real->ClearLog();
    }
    void TearDown() override { DeleteGfxDevice(m_Client); }

    // Built with the fixture, before SetUp, so it is in place when MakeClient needs a real device,
    // and destroyed after TearDown has deleted the client.
    ScopedTestRealDevice m_Creator;
    ThreadedGfxDevice* m_Client = nullptr;
    TestRealDevice* m_Real = nullptr;
};

TEST_F(ThreadedGfxDeviceConcurrencyTest, ReplayGivesTheLogOfDirectCalls)
{
    ThreadedScript script;
    TestRealDevice* direct = ScopedTestRealDevice::MakeDirect();
    script.Run(*direct);
    script.Run(*m_Client);
    // Comparing the full logs checks arguments and order as well as counts. The log of the device
    // called directly is the reference, and the later check for more than 40 lines keeps two
    // nearly empty logs from passing as equal.
    EXPECT_EQ(m_Real->GetLog(), direct->GetLog());
    EXPECT_EQ(m_Real->checksums, direct->checksums) << "data arrives intact";
    EXPECT_EQ(m_Real->computeCalls, direct->computeCalls) << "compute resources element by element";
    EXPECT_EQ(m_Real->checksums.size(), 4u) << "two uploads, the program and the constants";
    EXPECT_GT(direct->GetLog().size(), 40u);
    DeleteGfxDevice(direct);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, DisplayListOnTheWorkerReplaysAChangedFloatPropertyEachTime)
{
    FloatPatchPass pass;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDeviceForThread(m_Client); // lists are called on the thread's device
    DisplayList* list = pass.Record(*m_Client);
    ASSERT_NE(list, nullptr);
    for (float fade : {0.25f, 0.5f, 0.75f})
        FloatPatchPass::CallWithFade(*list, fade);
    m_Client->Finish();
    SetGfxDeviceForThread(previous);
    // Three calls give 0.25, 0.5 and 0.75; the leading 0.0 comes from recording the pass, which
    // reaches the real device too. A list that replayed the value it was recorded with would show
    // 0.0 four times.
    EXPECT_EQ(m_Real->shaderFloats, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    list->Release();
}

// Shared values with an atomic count, as the hooks see them.
struct CountedSheet : PropertySheetData
{
    // Starts at 1 for the test's own reference. Release only counts down and deletes nothing,
    // because the sheets live on the test's stack.
    std::atomic<int32_t> references{1};
};
class CountedSheets final : public SharedPropertyValuesInterface
{
public:
    void AddRef(SharedPropertyValues* values) override
    {
        // The cast goes straight from the opaque pointer to CountedSheet, while the test converts
        // from PropertySheetData; the two agree only as long as that base lies at the start of the
        // struct.
        reinterpret_cast<CountedSheet*>(values)->references.fetch_add(1);
    }
    void Release(SharedPropertyValues* values) override
    {
        reinterpret_cast<CountedSheet*>(values)->references.fetch_sub(1);
    }
};

TEST_F(ThreadedGfxDeviceConcurrencyTest, SharedValuesAreHeldUntilTheWorkerOrTheListIsDone)
{
    CountedSheets counts;
    ScopedSeamInstall<SharedPropertyValuesInterface> installed(SharedPropertyValuesSeam(), &counts);
    InstallTestPropertyNames();
    CountedSheet sheet;
    const float one = 1.0f;
    sheet.AddProperty(kShaderPropFloat, TestPropertyId("_Float"), &one, 0);
    auto* values = reinterpret_cast<SharedPropertyValues*>(static_cast<PropertySheetData*>(&sheet));
    CountedSheet empty;
    m_Client->ApplyShaderPropertiesShared(values);
    m_Client->ApplyShaderPropertiesShared(values);
    m_Client->ApplyShaderPropertiesShared(
        reinterpret_cast<SharedPropertyValues*>(static_cast<PropertySheetData*>(&empty)));
    m_Client->Finish();
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_ApplyShaderPropertiesShared), 2) << "an empty sheet is not recorded";
    // Two recorded calls raised the count from 1 to 3 and their replays brought it back to 1. The
    // reference keeps the values alive while a command waits in the ring.
    EXPECT_EQ(sheet.references.load(), 1) << "the worker dropped each recorded reference";

    GfxDevice* previous = GetGfxDevice();
    SetGfxDeviceForThread(m_Client);
    ASSERT_TRUE(m_Client->BeginDisplayList());
    m_Client->ApplyShaderPropertiesShared(values);
    DisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndDisplayList(&list, nullptr));
    list->Call(nullptr);
    list->Call(nullptr);
    m_Client->Finish();
    // 2 calls from before, 1 while the list was recorded and 2 from calling it make 5.
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_ApplyShaderPropertiesShared), 5);
    EXPECT_EQ(sheet.references.load(), 2) << "the list holds one for all its replays";
    list->Release();
    EXPECT_EQ(sheet.references.load(), 1);
    SetGfxDeviceForThread(previous);
    RemoveTestPropertyNames();
}

// The getter is answered from the client's own copy of the state, so it needs no round trip. The
// count of 0 holds because nothing has submitted the command; a Flush in between would let the
// worker run it and make that check a matter of timing.
TEST_F(ThreadedGfxDeviceConcurrencyTest, MirroredStateAnswersBeforeTheWorkerRuns)
{
    const RectInt viewport{3, 4, 50, 60};
    m_Client->SetViewport(&viewport);
    RectInt seen;
    m_Client->GetViewport(&seen);
    EXPECT_EQ(seen.x, 3);
    EXPECT_EQ(seen.width, 50);
    EXPECT_EQ(seen.height, 60);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_SetViewport), 0) << "not submitted yet";
    m_Client->Finish();
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_SetViewport), 1);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, UnknownCommandIsLoggedAndTheWorkerGoesOn)
{
    LogCapture log;
    m_Client->Flush();
    // Writes an id without a payload for which the worker has no handler. The worker must go on
    // right behind the id, where the draw starts; skipping further would lose the draw as well.
    m_Client->BeginCommand(10043);
    m_Client->DrawNullGeometry(0, 3, 1);
    m_Client->Finish();
    EXPECT_EQ(log.Count("Gfx command not handled: 10043 (Last command: 10084)"), 1u);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 1);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, IllegalBufferWriteIsRefusedAndTheStreamStaysInStep)
{
    LogCapture log;
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = m_Client->CreateBuffer(desc, nullptr, 0);
    // Offset 0 ends exactly at 64 and is accepted; offset 1 would end at 65, one byte past the
    // buffer. The refused write still hands out staging memory for the caller to fill, and
    // whatever it recorded must be consumed or the draw after it would be misread.
    for (size_t offset : {size_t{0}, size_t{1}})
    {
        void* staging = m_Client->BeginBufferWrite(buffer, offset, 64);
        ASSERT_NE(staging, nullptr);
        memset(staging, 0xAB, 64);
        m_Client->EndBufferWrite(buffer, 64);
    }
    m_Client->DrawNullGeometry(0, 6, 2);
    m_Client->DeleteBuffer(buffer);
    m_Client->Finish();
    EXPECT_EQ(log.Count("Illegal offset/size in BeginBufferWrite()"), 1u);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_BeginBufferWrite), 1) << "offset 0 with the full size is accepted";
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 1);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, AWriteLargerThanItsStagingSendsWhatWasStaged)
{
    GfxBufferDesc desc;
    desc.size = 256;
    GfxBuffer* buffer = m_Client->CreateBuffer(desc, nullptr, 0);
    void* staging = m_Client->BeginBufferWrite(buffer, 0, 100);
    ASSERT_NE(staging, nullptr);
    memset(staging, 0x5C, 100);
    // Asks for 5000 bytes although 100 were staged. The size is cut to the 100 staged bytes;
    // sending more would read past the staging memory and overrun the 256-byte buffer.
    m_Client->EndBufferWrite(buffer, 5000);
    m_Client->DrawNullGeometry(0, 6, 2);
    m_Client->DeleteBuffer(buffer);
    m_Client->Finish();
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_BeginBufferWrite), 1);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 1);
    std::string written;
    for (const std::string& line : m_Real->GetLog())
        if (line.rfind("BeginBufferWrite(", 0) == 0)
            written = line;
    EXPECT_NE(written.find(", 0, 100)"), std::string::npos) << "the size written is the size staged: " << written;
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, MalformedStreamsAreLoggedAndTheirCommandSkipped)
{
    uint8_t data[16] = {1, 2, 3};
    struct Case
    {
        size_t statedSize; // the size the command's payload gives
        uint32_t marker;   // the marker after the one piece
    } cases[] = {{64, CommandRingBuffer::kStreamingMarker}, {16, 999}};
    // The first case promises 64 bytes but sends a single piece of 16; the second states the right
    // size but follows the piece with a marker other than kStreamingMarker.
    for (const Case& c : cases)
    {
        LogCapture log;
        m_Client->Flush();
        // Builds the command by hand, in the order it is read back: id, handle, stated size, then
        // the piece as its length, its bytes and a marker.
        m_Client->BeginCommand(kGfxCmd_SetComputeBufferData);
        m_Client->Write(ComputeBufferHandle{data});
        m_Client->Write(c.statedSize);
        CommandRingBuffer& ring = m_Client->GetCurrentRing();
        GfxWire::WriteWord(ring, sizeof(data));
        GfxWire::WriteBytes(ring, data, sizeof(data));
        GfxWire::WriteWord(ring, c.marker);
        m_Client->Submit();
        m_Client->DrawNullGeometry(0, 3, 1);
        m_Client->Finish();
        EXPECT_EQ(log.Count("Gfx command 10143 carries malformed streamed data; the command is skipped"), 1u)
            << c.statedSize;
    }
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_SetComputeBufferData), 0);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 2) << "the stream stays in step";
}

// CaptureScreenshot returns the real device's answer, so it has to block until the worker has run
// it. That is also why screenshotAnswer can be changed between the calls without Finish: the
// worker has answered the first request by then.
TEST_F(ThreadedGfxDeviceConcurrencyTest, WaitingCommandsReturnTheWorkersAnswer)
{
    uint8_t pixels[16] = {};
    m_Real->screenshotAnswer = true;
    EXPECT_TRUE(m_Client->CaptureScreenshot(0, 0, 2, 2, pixels));
    m_Real->screenshotAnswer = false;
    EXPECT_FALSE(m_Client->CaptureScreenshot(0, 0, 2, 2, pixels));
    NullGfxDevice null(kMemGfxDevice);
    const SparseTextureInfo expected = null.CreateSparseTexture(DeviceTextureId{3}, 64, 64, 4, 1);
    const SparseTextureInfo info = m_Client->CreateSparseTexture(DeviceTextureId{3}, 64, 64, 4, 1);
    EXPECT_EQ(info.tileWidth, expected.tileWidth) << "the real device's answer, written by the worker";
    EXPECT_EQ(info.tileHeight, expected.tileHeight);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_CreateSparseTexture), 1);
}

// GetNextCPUFence only looks ahead: it gives 1 and the insertion after it gives the same 1. From
// 0xFFFFFFFF the increment wraps to 0, which is passed over, so the next fence is 1 again. Fence 5
// has not been inserted when it is waited for, so the wait logs and returns instead of blocking
// for good, and the counter goes on with 2.
TEST_F(ThreadedGfxDeviceConcurrencyTest, FenceCounterSkipsZero)
{
    EXPECT_EQ(m_Client->GetNextCPUFence(), 1u);
    EXPECT_EQ(m_Client->InsertCPUFence(), 1u);
    m_Client->WaitOnCPUFence(1);
    m_Client->SetLastCPUFence(0xFFFFFFFFu);
    EXPECT_EQ(m_Client->GetNextCPUFence(), 1u);
    EXPECT_EQ(m_Client->InsertCPUFence(), 1u);
    LogCapture log;
    m_Client->WaitOnCPUFence(5);
    EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 1u);
    EXPECT_EQ(m_Client->InsertCPUFence(), 2u);
    m_Client->WaitOnCPUFence(2);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, NestedOwnershipHandsTheDeviceOverOnce)
{
    m_Client->AcquireThreadOwnership();
    m_Client->AcquireThreadOwnership();
    EXPECT_FALSE(m_Client->IsRecording());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    m_Client->SetWireframe(true); // straight to the real device
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_SetWireframe), 1);
    m_Client->ReleaseThreadOwnership();
    EXPECT_FALSE(m_Client->IsRecording()) << "only the last release gives the device back";
    m_Client->ReleaseThreadOwnership();
    EXPECT_TRUE(m_Client->IsRecording());
    m_Client->Finish();
    // Two hand-overs, each a release followed by an acquire: worker to client at the first
    // acquire, client to worker at the last release. The inner pair adds none, so both counts are
    // 2.
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_AcquireThreadOwnership), 2) << "the client once, the worker once";
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_ReleaseThreadOwnership), 2);
    EXPECT_TRUE(m_Client->GetWorker()->OwnsDevice());
}

// A mesh of eight vertices in two streams: positions (x = 10 × vertex) in
// stream 0, colours (vertex number in every byte) in stream 1.
struct TwoStreamMesh
{
    float positions[8 * 3] = {};
    uint8_t colors[8 * 4] = {};
    std::vector<uint8_t> data;
    DynamicBatchVertexSource source{};

    // Positions take 8 * 12 = 96 bytes and colours 8 * 4 = 32, so data holds 128 bytes and stream
    // 1 starts at offset 96. Channel 0 reads stream 0 and channel 2 reads stream 1.
    TwoStreamMesh()
    {
        for (int v = 0; v < 8; ++v)
        {
            positions[3 * v] = 10.0f * float(v);
            // The byte is the vertex index plus one: vertex 5 carries 6, and a colour is never
            // zero, so zeroed memory that was not written stands out.
            memset(colors + 4 * v, v + 1, 4);
        }
        data.resize(sizeof(positions) + sizeof(colors));
        memcpy(data.data(), positions, sizeof(positions));
        memcpy(data.data() + sizeof(positions), colors, sizeof(colors));
        source.channels[0] = MeshChannel{0, 0, 0, 3};
        source.channels[2] = MeshChannel{1, 0, 2, 4};
        source.streams[0] = {1u, 0, 12};
        source.streams[1] = {4u, uint32_t(sizeof(positions)), 4};
        // Points into this object's own vector; a copied mesh would still read the memory of the
        // one it was copied from.
        source.data = data.data();
        source.vertexCount = 8;
        source.dataSize = uint32_t(data.size());
    }
};

// The batch layout of the test copier: position moved by the matrix, then colour.
int32_t CopyTwoStreamVertices(const DynamicBatchVertexSource* source, uint32_t, uint8_t* destination,
                              const Matrix4x4f& m, int32_t firstVertex, int32_t count, uint32_t, int32_t)
{
    // Vertices are read from firstVertex on but written from the start of destination, 16 bytes
    // each: 12 of position and 4 of colour. For vertex 5 the position lies at 5 * 12 = 60 and the
    // colour at 96 + 5 * 4 = 116.
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t v = firstVertex + i;
        float p[3];
        for (int c : {0, 2})
        {
            const MeshChannel& channel = source->channels[c];
            const DynamicBatchVertexSource::Stream& stream = source->streams[channel.stream];
            const uint8_t* at = source->data + stream.offset + size_t(v) * stream.stride + channel.offset;
            if (c == 0)
                memcpy(p, at, 12);
            else
                memcpy(destination + 16 * i + 12, at, 4);
        }
        // Adds just the translation in elements 12 to 14; that suffices because the matrices
        // batched in these tests are the identity, with or without a move.
        for (int k = 0; k < 3; ++k)
            p[k] += m[12 + k];
        memcpy(destination + 16 * i, p, 12);
    }
    return count;
}

// Two strip meshes from vertex 2 and vertex 5, then the caller's memory is
// scribbled over before the batch ends.
void BatchTwoStrips(GfxDevice& device, const std::function<void()>& beforeEnd)
{
    TwoStreamMesh mesh;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix[13] = 1.5f;
    uint16_t first[4] = {2, 3, 4, 5};
    uint16_t second[3] = {5, 6, 7};
    device.BeginDynamicBatching(0x5, nullptr, 16, nullptr, 64, 64, kTopologyTriangleStrip);
    device.DynamicBatchMesh(&matrix, &mesh.source, 2, 4, first, 4, 0, -1);
    device.DynamicBatchMesh(&matrix, &mesh.source, 5, 3, second, 3, 0, -1);
    // From here on a command that kept a pointer instead of a copy would see 0xEE bytes, an
    // emptied source or a move of -100. beforeEnd runs after this and before the batch ends, which
    // lets the caller release a waiting worker at that moment.
    memset(mesh.data.data(), 0xEE, mesh.data.size());
    mesh.source = DynamicBatchVertexSource{};
    memset(first, 0xEE, sizeof(first));
    memset(second, 0xEE, sizeof(second));
    matrix[13] = -100.0f;
    beforeEnd();
    device.EndDynamicBatching(0);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, BatchedMeshesTravelAsCopiesAndFillTheChunkAsDirectCalls)
{
    ScopedVertexCopy copier(&CopyTwoStreamVertices);
    TestRealDevice* direct = ScopedTestRealDevice::MakeDirect();
    BatchTwoStrips(*direct, [] {});
    // The worker waits at the batch's start until the caller's memory is gone.
    Semaphore gate;
    // Without the gate the worker could finish reading before the memory is overwritten, and a
    // command that wrongly kept pointers would still pass. The lambda holds a reference to the
    // local semaphore, so it is cleared again before the test returns.
    m_Real->batchingGate = [&gate] { gate.WaitForSignal(); };
    BatchTwoStrips(*m_Client, [&gate] { gate.Signal(); });
    m_Client->Finish();

    const TestDynamicBuffer& real = m_Real->GetTestDynamicBuffer();
    ASSERT_EQ(real.released.size(), 1u);
    EXPECT_EQ(real.released, direct->GetTestDynamicBuffer().released);
    EXPECT_EQ(real.indices, direct->GetTestDynamicBuffer().indices);
    float p[3];
    // The first strip put 4 vertices of 16 bytes in front, so this one starts at byte 64. Its x is
    // 10 * 5 = 50 and its y is the 1.5 the matrix held at the time of the call, not the later
    // -100.
    memcpy(p, real.vertices.data() + 16 * 4, 12); // vertex 5 of the mesh, first of the second strip
    EXPECT_EQ(p[0], 50.0f);
    EXPECT_EQ(p[1], 1.5f);
    EXPECT_EQ(real.vertices[16 * 4 + 12], 6) << "its colour, from the second stream";
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(real.indices.data());
    // Indices are rebased to the batch: 2..5 less 2 give 0..3, and 5..7 less 5 plus 4 give 4..6.
    // The repeated 3 and 4 join the strips with triangles of no area, and one more 6 follows the
    // three-index strip, ten indices in all.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 10), (std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 6}));
    m_Real->batchingGate = nullptr;
    DeleteGfxDevice(direct);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, BatchedMeshOutsideItsDataIsRefusedAndTheStreamStaysInStep)
{
    ScopedVertexCopy copier(&CopyTwoStreamVertices);
    LogCapture log;
    TwoStreamMesh mesh;
    // 128 bytes become 127. Vertices 5 to 7 need data up to 96 + 8 * 4 = 128 and are refused;
    // vertices 4 to 6 need 96 + 7 * 4 = 124 and fit. The third call has no source and gets the
    // other message.
    mesh.source.dataSize -= 1; // the last colour is cut short
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const uint16_t indices[3] = {5, 6, 7};
    m_Client->BeginDynamicBatching(0x5, nullptr, 16, nullptr, 64, 64, kTopologyTriangles);
    m_Client->DynamicBatchMesh(&matrix, &mesh.source, 5, 3, indices, 3, 0, -1);
    m_Client->DynamicBatchMesh(&matrix, &mesh.source, 4, 3, indices, 3, 0, -1);
    m_Client->DynamicBatchMesh(&matrix, nullptr, 0, 3, indices, 3, 0, -1);
    m_Client->EndDynamicBatching(0);
    m_Client->DrawNullGeometry(0, 3, 1);
    m_Client->Finish();
    EXPECT_EQ(log.Count("DynamicBatchMesh names vertices outside the mesh's data; the mesh is not batched"), 1u);
    EXPECT_EQ(log.Count("DynamicBatchMesh needs a matrix, vertices and indices; the mesh is not batched"), 1u);
    const TestDynamicBuffer& real = m_Real->GetTestDynamicBuffer();
    ASSERT_EQ(real.released.size(), 1u) << "the mesh that fits is batched";
    const uint16_t* batched = reinterpret_cast<const uint16_t*>(real.indices.data());
    EXPECT_EQ(std::vector<uint16_t>(batched, batched + 3), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 1);
}

struct SkinOwner
{
    std::atomic<int> releases{0};
    std::thread::id thread;
};
void ReleaseSkinOwner(void* owner)
{
    auto* o = static_cast<SkinOwner*>(owner);
    // The thread id is a plain field, so the test may read it only after Finish has waited for the
    // worker that writes it.
    o->thread = std::this_thread::get_id();
    o->releases.fetch_add(1);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, SkinSourceTravelsByValueAndTheWorkersDeviceDropsTheReference)
{
    GpuSkinningInfo* info = m_Client->CreateGpuSkinningInfo();
    Matrix4x4f matrices[3];
    for (Matrix4x4f& m : matrices)
        m.SetIdentity();
    matrices[0][12] = 4.0f;
    SkinOwner owner;
    SkinSourceData source;
    source.boneCount = 3;
    source.boneMatrices = matrices;
    source.release = &ReleaseSkinOwner;
    source.owner = &owner;
    m_Client->UpdateSkinSourceData(info, &source);
    EXPECT_EQ(info->GetBoneCount(), 3) << "answered before the worker runs";
    source = SkinSourceData{}; // the descriptor is the caller's again at once
    m_Client->Finish();
    EXPECT_EQ(m_Real->skinSourceInfo, RealOf<GpuSkinningInfo*>::Get(info));
    EXPECT_EQ(m_Real->skinSourceBones, 3);
    EXPECT_EQ(m_Real->skinSourceFirst, 4.0f);
    EXPECT_EQ(owner.releases.load(), 1);
    EXPECT_NE(owner.thread, std::this_thread::get_id()) << "dropped by the worker's device";
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_UpdateSkinSourceData), 1);
    m_Client->DeleteGpuSkinningInfo(info);
}

// A VR device that paces frames itself, or not.
class FakeVRDevice : public InactiveVRDevice
{
public:
    bool DevicePacesFrames() override { return paces; }
    bool paces = true;
};

class ScopedVRDevice
{
public:
    explicit ScopedVRDevice(VRDeviceInterface* device) { SetVRDeviceInterface(device); }
    // Clears the interface instead of restoring an earlier one, so these scopes do not nest.
    // Declared after the device it installs, the scope lets go of it before it is destroyed.
    ~ScopedVRDevice() { SetVRDeviceInterface(nullptr); }
};

TEST_F(ThreadedGfxDeviceConcurrencyTest, AVRDeviceThatPacesFramesLetsTheClientRunAhead)
{
    FakeVRDevice vr;
    ScopedVRDevice installed(&vr);
    m_Client->PresentFrame();
    m_Client->Finish();
    // One present leaves one signal. While paces is true BeginFrame leaves it alone and the count
    // stays 1; with paces false the next BeginFrame takes it and the count falls to 0.
    ASSERT_EQ(m_Client->GetWorker()->GetPendingPresentSignals(), 1);
    m_Client->BeginFrame();
    m_Client->EndFrame();
    m_Client->Finish();
    EXPECT_EQ(m_Client->GetWorker()->GetPendingPresentSignals(), 1) << "the client did not wait";
    vr.paces = false;
    m_Client->BeginFrame();
    m_Client->EndFrame();
    m_Client->Finish();
    EXPECT_EQ(m_Client->GetWorker()->GetPendingPresentSignals(), 0) << "a device that does not pace: the client waits";
}

// A VR device that writes down each render-thread event with the thread it
// ran on.
class RenderThreadVRDevice : public InactiveVRDevice
{
public:
    struct Event
    {
        int event;
        uint32_t value;
        std::thread::id thread;
    };
    void OnRenderThreadEvent(int event, uint32_t value) override
    {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back({event, value, std::this_thread::get_id()});
    }
    std::mutex lock;
    std::vector<Event> events;
};

// The VR layer's render-thread events are recorded and replayed by the
// worker in their order; a CPU fence inserted after them is passed only once
// they ran.
TEST_F(ThreadedGfxDeviceConcurrencyTest, VREventsRunOnTheWorkerInOrderBeforeTheFenceAfterThemIsPassed)
{
    RenderThreadVRDevice vr;
    ScopedVRDevice installed(&vr);
    for (int event = 0; event < 4; ++event)
        EXPECT_EQ(m_Client->ForwardToVRDevice(event, reinterpret_cast<void*>(uintptr_t(10 + event))), nullptr);
    // Used instead of Finish: passing the fence alone must prove that the events before it ran, so
    // a fence signalled too early could show up as fewer than four entries.
    m_Client->WaitOnCPUFence(m_Client->InsertCPUFence());
    std::lock_guard<std::mutex> hold(vr.lock);
    ASSERT_EQ(vr.events.size(), 4u);
    for (int event = 0; event < 4; ++event)
    {
        EXPECT_EQ(vr.events[size_t(event)].event, event);
        EXPECT_EQ(vr.events[size_t(event)].value, uint32_t(10 + event));
        EXPECT_NE(vr.events[size_t(event)].thread, std::this_thread::get_id()) << "on the worker";
    }
}

std::atomic<int> s_Pumps{0};

// Counts the pumps, and whether any ran off the thread that waits.
class CountingMessagePump final : public GfxWindowMessagePumpInterface
{
public:
    // Construction starts the count again at 0, so a test sees the pumps made while its own pump
    // object exists.
    CountingMessagePump() : m_Install(GfxWindowMessagePumpSeam(), this) { s_Pumps = 0; }
    bool PumpsMessages() override { return true; }
    void PumpMessages() override
    {
        if (std::this_thread::get_id() != m_Waiter)
            pumpedElsewhere = true;
        s_Pumps.fetch_add(1);
    }
    std::atomic<bool> pumpedElsewhere{false};

private:
    std::thread::id m_Waiter = std::this_thread::get_id();
    ScopedSeamInstall<GfxWindowMessagePumpInterface> m_Install;
};

TEST_F(ThreadedGfxDeviceConcurrencyTest, WaitingForAPresentPumpsWindowMessagesUntilItIsSignalled)
{
    CountingMessagePump pump;
    // The worker's present goes on only once the waiting client has pumped
    // three times (bounded, so a fault fails instead of hanging).
    m_Real->presentGate = []
    {
        // Blocks the worker inside its present, so no signal can arrive before three pumps. A
        // client that waited without pumping would let the 20 seconds run out and fail the count
        // below.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (s_Pumps.load() < 3 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    };
    m_Client->PresentFrame();
    m_Client->GetWorker()->WaitForPresent(true);
    EXPECT_GE(s_Pumps.load(), 3);
    EXPECT_FALSE(pump.pumpedElsewhere.load()) << "messages are pumped on the waiting thread";
    EXPECT_EQ(m_Client->GetWorker()->GetPendingPresentSignals(), 0);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, PresentingTwiceAsksForOneSignal)
{
    m_Client->PresentFrame();
    m_Client->PresentFrame();
    m_Client->Finish();
    // The second present finds a signal already pending and adds none, while the frame number
    // still goes up to 2. Two signals would leave one over after the BeginFrame below and let a
    // later wait pass too early.
    EXPECT_EQ(m_Client->GetWorker()->GetPendingPresentSignals(), 1);
    EXPECT_EQ(m_Client->GetWorker()->GetLastPresentedFrame(), 2);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_PresentFrame), 2) << "value -1 presents with PresentFrame";
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_PresentFrameEx), 0);
    CountingMessagePump pump;
    m_Client->BeginFrame(); // takes the signal
    m_Client->EndFrame();
    m_Client->Finish();
    EXPECT_EQ(m_Client->GetWorker()->GetPendingPresentSignals(), 0);
    EXPECT_EQ(s_Pumps.load(), 0) << "the null API waits plainly";
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, ProxiesAreFilledByTheWorker)
{
    RenderSurface* surface = m_Client->AllocRenderSurface(true);
    m_Client->Finish();
    // The surface the client got is a proxy; its real counterpart is filled in when the worker
    // runs the allocation, hence the Finish before it is looked up.
    EXPECT_NE(m_Client->GetRealRenderSurface(surface), nullptr);
    EXPECT_NE(m_Client->GetRealRenderSurface(surface), surface);
    EXPECT_TRUE(m_Client->CreateColorRenderSurfacePlatform(surface, 4));
    // The API object query reaches the real device for a surface, never for null.
    m_Client->GetUnderlyingObject(surface);
    EXPECT_EQ(m_Client->GetUnderlyingObject(nullptr), nullptr);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_GetUnderlyingObject), 1);
    // So does the query of the API's device objects.
    GfxNativeDeviceHandles handles;
    EXPECT_FALSE(m_Client->GetNativeDeviceHandles(&handles)) << "the null API has none";
    EXPECT_FALSE(m_Client->GetNativeDeviceHandles(nullptr));
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_GetNativeDeviceHandles), 1);
    m_Client->DeallocRenderSurface(surface);

    uint32_t sizes[2] = {16, 32};
    ComputeConstantBufferHandle buffers[2];
    m_Client->CreateComputeConstantBuffers(2, sizes, buffers);
    // Checked without Finish: the handle already has its object when the call returns, even if the
    // worker has not created the real buffer yet.
    EXPECT_NE(buffers[0].object, nullptr);
    m_Client->DestroyComputeConstantBuffers(2, buffers);
    EXPECT_EQ(buffers[0].object, nullptr) << "cleared also when recording";
    EXPECT_EQ(buffers[1].object, nullptr);

    ComputeProgramHandle none;
    m_Client->DestroyComputeProgram(&none);
    m_Client->Finish();
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DestroyComputeProgram), 0);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, ProgramCreationWaitsForItsRequest)
{
    GpuProgram* program = m_Client->CreateGpuProgram(1, "source", nullptr);
    // The count is 1 without a Finish, so creation must have waited for the worker; the
    // destruction below is checked after a Finish.
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_CreateGpuProgram), 1);
    m_Client->DestroyGpuProgram(program);
    m_Client->Finish();
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DestroyGpuProgram), 1);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, DynamicGeometryChunksTravelToTheRealBuffer)
{
    DynamicGeometryBuffer* buffer = m_Client->GetDynamicGeometryBuffer();
    ASSERT_NE(buffer, nullptr);
    TestDynamicBuffer& real = m_Real->GetTestDynamicBuffer();
    DynamicGeometryChunkHandle chunk;
    ASSERT_TRUE(buffer->GetChunk(16, 10, 6, 0, &chunk));
    std::vector<uint8_t> vertices(160), indices(12);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = static_cast<uint8_t>(i * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i + 1);
    memcpy(chunk.vertexData, vertices.data(), vertices.size());
    memcpy(chunk.indexData, indices.data(), indices.size());
    buffer->ReleaseChunk(chunk, 10, 6);
    buffer->DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);

    DynamicGeometryChunkHandle empty;
    ASSERT_TRUE(buffer->GetChunk(16, 10, 0, 0, &empty));
    buffer->ReleaseChunk(empty, 0, 0); // no vertices: nothing recorded

    m_Client->Finish();
    // Set after Finish, since the worker's side reads the flag. The worker must still step over
    // the 4 vertices it cannot place, or the draw that follows would be decoded out of their
    // bytes; the released list stays at one entry.
    real.fail = true; // the real chunk cannot be had: its data is dropped
    DynamicGeometryChunkHandle dropped;
    ASSERT_TRUE(buffer->GetChunk(16, 4, 0, 0, &dropped));
    buffer->ReleaseChunk(dropped, 4, 0);
    m_Client->DrawNullGeometry(0, 3, 1);
    m_Client->Finish();

    std::vector<uint8_t> expectedVertices = vertices;
    ASSERT_EQ(real.released.size(), 1u);
    EXPECT_EQ(real.released[0], TestDynamicBuffer::Sum(expectedVertices) ^ (TestDynamicBuffer::Sum(indices) << 1));
    EXPECT_EQ(real.drawn, std::vector<int32_t>{100});
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 1) << "the stream stayed in step";
}

// A 32-byte channel description whose first byte is tag.
struct TestChannelLayout
{
    alignas(4) uint8_t bytes[32] = {};
    explicit TestChannelLayout(uint8_t tag) { bytes[0] = tag; }
    const VertexChannelLayout& Get() const { return *reinterpret_cast<const VertexChannelLayout*>(bytes); }
};

TEST_F(ThreadedGfxDeviceConcurrencyTest, VertexDeclarationsAreSharedProxiesMadeOnTheWorker)
{
    const TestChannelLayout first(3), second(5);
    ThreadedGfxDevice* job = CreateSecondaryGfxClient(*m_Client);
    ASSERT_NE(job, nullptr);
    // Both clients miss at the same time: one proxy per description.
    VertexDeclaration* fromJob = nullptr;
    // Two threads ask for the same description at once, and the join comes before the comparison
    // because fromJob is written by the other thread.
    std::thread other([&] { fromJob = job->GetVertexDeclaration(first.Get()); });
    VertexDeclaration* a = m_Client->GetVertexDeclaration(first.Get());
    other.join();
    EXPECT_EQ(a, fromJob);
    m_Client->EndGraphicsJobsFrame(); // the pending proxies move to the lock-free map
    EXPECT_EQ(job->GetVertexDeclaration(first.Get()), a);
    VertexDeclaration* b = m_Client->GetVertexDeclaration(second.Get());
    EXPECT_NE(a, b);
    EXPECT_EQ(m_Real->DeclarationIndex(a), -1) << "a proxy, not the real declaration";
    DeleteGfxDevice(job);

    const DrawBuffersRange range{};
    m_Client->DrawBuffers(nullptr, nullptr, 0, &range, 1, a, 1);
    m_Client->DrawBuffers(nullptr, nullptr, 0, &range, 1, b, 1);
    m_Client->DrawBuffers(nullptr, nullptr, 0, &range, 1, a, 1);
    m_Client->DrawBuffers(nullptr, nullptr, 0, &range, 1, nullptr, 1);
    m_Client->Finish();
    // Three draws show the tags 3, 5 and 3, and the draw without a declaration shows as -1. The
    // first declaration is drawn with twice but made once, which gives two real ones.
    EXPECT_EQ(m_Real->drawnDeclarations, (std::vector<int32_t>{3, 5, 3, -1}));
    ASSERT_EQ(m_Real->declarationThreads.size(), 2u) << "each real declaration is made once";
    for (std::thread::id thread : m_Real->declarationThreads)
        EXPECT_NE(thread, std::this_thread::get_id()) << "made on the worker";
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, AppliedSheetsTravelFlatAndKeepTheirValuesOfTheMoment)
{
    PropertySheetData sheet;
    const float first = 2.5f;
    const float colour[4] = {0.25f, 0, 0, 1};
    const float array[3] = {7, 8, 9};
    const int32_t single = sheet.AddProperty(kShaderPropFloat, 11, &first, 0);
    sheet.AddProperty(kShaderPropVector, 12, colour, 0);
    sheet.AddProperty(kShaderPropFloat, 13, array, 3);
    const auto* asSheet = reinterpret_cast<const PropertyValueSheet*>(&sheet);
    m_Client->ApplyShaderProperties(asSheet);
    const float second = 3.5f;
    // Overwrites the float from 2.5 to 3.5 between the calls; a command holding a pointer to the
    // sheet could show 3.5 both times.
    memcpy(sheet.GetMutableValue(single), &second, 4); // the first call already holds its copy
    m_Client->ApplyShaderProperties(asSheet);
    PropertySheetData empty;
    m_Client->ApplyShaderProperties(reinterpret_cast<const PropertyValueSheet*>(&empty)); // records nothing
    m_Client->Finish();
    // Both floats come before the vector although 12 was added before 13. The array and the vector
    // show their first element, 7 and 0.25, and the empty sheet leaves no third entry.
    EXPECT_EQ(m_Real->appliedSheets, (std::vector<std::string>{"11=2.500000 13=7.000000 12=0.250000 ",
                                                               "11=3.500000 13=7.000000 12=0.250000 "}));
}

TEST(FlatPropertySheetTest, AttachRefusesAHeaderOrValuesBeyondTheBytes)
{
    PropertySheetData sheet;
    const float values[2] = {1, 2};
    sheet.AddProperty(kShaderPropFloat, 3, values, 2);
    std::vector<uint8_t> flat(GetFlatSheetSize(sheet));
    WriteFlatSheet(sheet, flat.data());
    FlatPropertySheet attached;
    ASSERT_TRUE(attached.Attach(flat.data(), flat.size()));
    EXPECT_EQ(attached.GetPropertyCount(), 1);
    EXPECT_EQ(PropertySheetData::DescriptorArraySize(attached.GetDescriptor(0)), 2);
    // Four bytes are one float, so the second array element no longer fits. A refused Attach also
    // drops what was attached before, which is why the count then reads 0.
    EXPECT_FALSE(attached.Attach(flat.data(), flat.size() - 4)) << "the array's last element is cut off";
    EXPECT_EQ(attached.GetPropertyCount(), 0);
    std::vector<uint8_t> lying = flat;
    // Changes the property count stored in the header to more than the bytes can hold. The last
    // call offers 8 bytes, fewer than the header itself needs.
    lying[20] = 200; // claims 200 properties
    EXPECT_FALSE(attached.Attach(lying.data(), lying.size()));
    EXPECT_FALSE(attached.Attach(flat.data(), 8));
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, SkinningReachesTheDeviceWithRealObjects)
{
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffers[3] = {m_Client->CreateBuffer(desc, nullptr, 0), m_Client->CreateBuffer(desc, nullptr, 0),
                             m_Client->CreateBuffer(desc, nullptr, 0)};
    GpuSkinningInfo* info = m_Client->CreateGpuSkinningInfo();
    SkinOnGpuSource source{buffers[0], 40};
    m_Client->SkinOnGpu(&source, buffers[1], info, buffers[2], 10, 4, 2, true);
    source = SkinOnGpuSource{}; // the command carries its own copy
    m_Client->Finish();
    // The client handed out proxies, so the device must be given their real members. Those are
    // read after Finish, because the worker fills them in.
    EXPECT_EQ(m_Real->skinned, (std::vector<GfxBuffer*>{static_cast<ThreadedGfxBuffer*>(buffers[0])->real,
                                                        static_cast<ThreadedGfxBuffer*>(buffers[1])->real,
                                                        static_cast<ThreadedGfxBuffer*>(buffers[2])->real}));
    EXPECT_EQ(m_Real->skinnedInfo, RealOf<GpuSkinningInfo*>::Get(info));
    EXPECT_EQ(m_Real->skinnedStride, 40u);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_SkinOnGpu), 1);
    m_Client->DeleteGpuSkinningInfo(info);
    for (GfxBuffer* buffer : buffers)
        m_Client->DeleteBuffer(buffer);
}

std::atomic<int> s_BatchJobs{0};
void FillBatchRecord(void* data)
{
    auto* record = static_cast<DynamicBatchRecord*>(data);
    memset(record->output[0], 0xAB, record->vertexSize);
    memset(record->output[1], 0xCD, record->indexSize);
    s_BatchJobs.fetch_add(1);
}

TEST_F(ThreadedGfxDeviceConcurrencyTest, BatchDrawsMapRealBuffersUntilTheirChannelEnds)
{
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* vertices = m_Client->CreateBuffer(desc, nullptr, 0);
    GfxBuffer* indices = m_Client->CreateBuffer(desc, nullptr, 0);
    m_Client->Finish();
    m_Real->batchScratch = true;
    s_BatchJobs = 0;
    // The record is copied but the outputs array it points to is not, so the array has to outlive
    // Finish; the mapped addresses are put into it.
    void* outputs[2] = {};
    DynamicBatchRecord record{7 | (1 << 24), vertices, 0, 32, indices, 0, 16, outputs};
    m_Client->DynamicBatchDraw(&FillBatchRecord, &record, 1, false);
    record = DynamicBatchRecord{};                   // the worker and the jobs read their own copy
    m_Client->DynamicBatchEndChannel(7 | (2 << 24)); // the same channel: the low 24 bits name it
    m_Client->DynamicBatchEndChannel(7);             // already ended: nothing recorded
    m_Client->DynamicBatchEndChannel(9);             // never live
    m_Client->Finish();

    GfxBuffer* realVertices = static_cast<ThreadedGfxBuffer*>(vertices)->real;
    GfxBuffer* realIndices = static_cast<ThreadedGfxBuffer*>(indices)->real;
    EXPECT_EQ(s_BatchJobs.load(), 1);
    EXPECT_EQ(m_Real->mappedBuffers, (std::vector<GfxBuffer*>{realVertices, realIndices}));
    // Ending the channel unmaps both buffers once. The calls for the ended channel and for 9 add
    // nothing, so endedChannels holds a single 7.
    EXPECT_EQ(m_Real->unmappedBuffers, (std::vector<GfxBuffer*>{realVertices, realIndices}));
    EXPECT_EQ(m_Real->endedChannels, std::vector<int32_t>{7});
    EXPECT_EQ(outputs[0], m_Real->batchMemory[0]);
    EXPECT_EQ(m_Real->batchMemory[0][31], 0xAB);
    EXPECT_EQ(m_Real->batchMemory[0][32], 0) << "only the record's size is written";
    EXPECT_EQ(m_Real->batchMemory[1][15], 0xCD);
    m_Real->batchScratch = false;
    m_Client->DeleteBuffer(vertices);
    m_Client->DeleteBuffer(indices);
}

TEST(ThreadedGfxDeviceCreationConcurrencyTest, FailingRealDeviceLeavesThreadingModeZero)
{
    ScopedTestRealDevice creator(true);
    // Set beforehand, so that the direct mode read at the end shows that the failed creation reset
    // it.
    SetGfxThreadingMode(kGfxThreadingThreaded);
    EXPECT_EQ(CreateThreadedGfxDevice(kGfxApiNull, kGfxCreateThreaded), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
}
} // namespace
