/*
 * Checks the threaded graphics client from both ends: what reaches the real device, and what bytes
 * lie in the command ring. The fixture makes a client without a worker thread, installs it as the
 * thread's device and compares the calls logged by the test device beneath it. The wire tests
 * record on a client and read the ring back by hand, so each read must match the order and width
 * of the write. The chunked ring tests record on a secondary client, then execute its commands on
 * the calling thread through the main client's worker.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/threaded/CommandChunkPool.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/threaded/GfxJobDevices.h"
#include "Runtime/GfxDevice/threaded/Tests/ThreadedScript.h"
#include "Runtime/GfxDevice/threaded/Tests/ThreadedTestSupport.h"

namespace
{
// A client without a worker thread: calls go straight to the real device,
// display lists are recorded and replayed on the calling thread.
class ThreadedGfxDeviceTest : public ::testing::Test
{
protected:
    // The previous device is saved before the client replaces it, so that TearDown can put it
    // back. The log is cleared once the client exists, so calls made while creating it do not
    // count in a test's expectations.
    void SetUp() override
    {
        m_Client = MakeClient(0);
        ASSERT_NE(m_Client, nullptr);
        m_Real = ScopedTestRealDevice::Last();
        m_Real->ClearLog();
        m_Previous = GetGfxDevice();
        SetGfxDeviceForThread(m_Client);
    }
    // The thread's device is restored before the client is deleted; in the other order the thread
    // would still point at a deleted device.
    void TearDown() override
    {
        SetGfxDeviceForThread(m_Previous);
        DeleteGfxDevice(m_Client);
    }

    // A member rather than a local of SetUp, so it is constructed before SetUp makes the client
    // and destroyed only after TearDown has deleted it.
    ScopedTestRealDevice m_Creator;
    ThreadedGfxDevice* m_Client = nullptr;
    // Taken from ScopedTestRealDevice::Last() right after the client is made. TearDown deletes
    // only m_Client, so tests must not delete this pointer either.
    TestRealDevice* m_Real = nullptr;
    GfxDevice* m_Previous = nullptr;
};

// The same script object runs first on a bare test device and then through the client, and the two
// records must be equal. The check for two compute calls keeps the comparison from passing on two
// empty lists.
TEST_F(ThreadedGfxDeviceTest, WithoutWorkerTheClientGivesTheLogOfDirectCalls)
{
    EXPECT_FALSE(m_Client->IsThreaded());
    ThreadedScript script;
    TestRealDevice* direct = ScopedTestRealDevice::MakeDirect();
    script.Run(*direct);
    script.Run(*m_Client);
    EXPECT_EQ(m_Real->GetLog(), direct->GetLog());
    EXPECT_EQ(m_Real->checksums, direct->checksums);
    EXPECT_EQ(m_Real->computeCalls, direct->computeCalls);
    EXPECT_EQ(direct->computeCalls.size(), 2u);
    DeleteGfxDevice(direct);
}

TEST_F(ThreadedGfxDeviceTest, MirroredStateAndTheRenderTargetRecord)
{
    EXPECT_FALSE(m_Client->IsScissorEnabled()) << "not yet set";
    const RectInt scissor{1, 2, 3, 4};
    m_Client->SetScissorRect(&scissor);
    EXPECT_TRUE(m_Client->IsScissorEnabled());
    m_Client->DisableScissor();
    EXPECT_FALSE(m_Client->IsScissorEnabled());

    LogCapture log;
    RenderSurface* color = m_Client->AllocRenderSurface(true);
    RenderSurface* color2 = m_Client->AllocRenderSurface(true);
    RenderSurface* depth = m_Client->AllocRenderSurface(false);
    // Colour surfaces of 256 against a depth surface of 512 give the mismatch that the message
    // below reports. They also show where the target width comes from: 256 is the colour size, not
    // the depth size.
    color->width = color->height = color2->width = color2->height = 256;
    depth->width = depth->height = 512;
    RenderTargetSetup setup{};
    setup.color[0] = color;
    setup.color[1] = color2;
    // Slot 2 is filled although colorCount is 2, so that the null read back from it shows the
    // count decides, not the contents of the setup.
    setup.color[2] = color;
    setup.depth = depth;
    setup.colorCount = 2;
    m_Client->SetRenderTargets(&setup);
    EXPECT_EQ(m_Client->GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(1).object, color2);
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(2).object, nullptr) << "slots past the count are cleared";
    EXPECT_EQ(log.Count("Dimensions of color surface does not match dimensions of depth surface"), 1u);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_SetRenderTargets), 1) << "the targets are set anyway";
    EXPECT_EQ(m_Client->GetCurrentTargetWidth(), 256);

    // Slot 1 and the depth surface still differ in size, so only the proxy in slot 0 can suppress
    // the message. The log's count runs over the whole test: staying at 1 means that this second
    // call added nothing.
    setup.color[0] = m_Client->GetBackBufferColorProxy();
    m_Client->SetRenderTargets(&setup);
    EXPECT_EQ(log.Count("Dimensions of color surface does not match dimensions of depth surface"), 1u)
        << "a back-buffer colour surface skips the check";
    for (RenderSurface* s : {color, color2, depth})
        m_Client->DeallocRenderSurface(s);
}

// Render textures flip the client's projection only where the real device
// flips its own: the matrices the client packs must be the ones it draws with.
TEST(ThreadedProjectionTest, TheClientFlipsItsProjectionOnlyWhereTheRealDeviceDoes)
{
    for (const bool keeps : {false, true})
    {
        SCOPED_TRACE(keeps ? "real device keeps its projection" : "real device flips it");
        ScopedTestRealDevice creator;
        ScopedTestRealDevice::KeepProjection(keeps);
        ThreadedGfxDevice* client = MakeClient(0);
        ASSERT_NE(client, nullptr);
        TestRealDevice* real = ScopedTestRealDevice::Last();
        Matrix4x4f projection;
        projection.SetIdentity();
        // Elements 5 and 13 are the ones the flip negates. They get values other than those of the
        // identity because 13 would be zero there, and a negated zero compares equal to zero. With
        // a flip, 2.0 and 0.5 become -2.0 and -0.5.
        projection[5] = 2.0f;
        projection[13] = 0.5f;
        client->SetProjectionMatrix(&projection);
        client->SetInvertProjectionMatrix(true);
        EXPECT_EQ(client->GetInvertProjectionMatrix(), !keeps);
        EXPECT_EQ(client->GetInvertProjectionMatrix(), real->GetInvertProjectionMatrix());
        const Matrix4x4f& packed = client->GetBuiltinParamValues().matrices[kBuiltinMatrixProjection];
        EXPECT_EQ(packed[5], keeps ? 2.0f : -2.0f);
        EXPECT_EQ(packed[13], keeps ? 0.5f : -0.5f);
        // Switching the flip off must bring back the 2.0 that was set, whether or not the device
        // flipped it before.
        client->SetInvertProjectionMatrix(false);
        EXPECT_EQ(client->GetBuiltinParamValues().matrices[kBuiltinMatrixProjection][5], 2.0f);
        DeleteGfxDevice(client);
    }
}

// Callers find the back buffer through the client: its proxy, flagged as the
// back buffer and as large as the real one (viewports are read from it).
TEST_F(ThreadedGfxDeviceTest, TheBackBufferIsTheClientsProxyWithTheRealSize)
{
    const RenderSurfaceHandle back = m_Client->GetBackBufferColorSurface();
    ASSERT_EQ(back.object, m_Client->GetBackBufferColorProxy());
    EXPECT_EQ(back.object->backBuffer, 1);
    EXPECT_EQ(m_Client->GetBackBufferDepthSurface().object, m_Client->GetBackBufferDepthProxy());

    RenderSurface* real = m_Real->GetBackBufferColorSurface().object;
    ASSERT_NE(real, nullptr);
    // The surface belongs to the real device, so its size is saved here and restored at the end of
    // the test.
    const int32_t savedWidth = real->width, savedHeight = real->height;
    real->width = 320;
    real->height = 240;
    // The handle fetched earlier points at the proxy itself, so it shows the new 320 by 240
    // without being fetched again.
    m_Client->MirrorBackBufferSize();
    EXPECT_EQ(back.object->width, 320);
    EXPECT_EQ(back.object->height, 240);
    real->width = savedWidth;
    real->height = savedHeight;
}

TEST_F(ThreadedGfxDeviceTest, StateObjectsAreInternedByDescription)
{
    BlendStateDesc a;
    BlendStateDesc b;
    // The two descriptions differ in this one field. Of the three creations below, for a, a and b,
    // only two may reach the real device, because the repeated a returns the first pointer.
    b.rt[0].writeMask = 3;
    const DeviceBlendState* first = m_Client->CreateBlendState(a);
    EXPECT_EQ(m_Client->CreateBlendState(a), first);
    EXPECT_NE(m_Client->CreateBlendState(b), first);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_CreateBlendState), 2);
}

TEST_F(ThreadedGfxDeviceTest, DisplayListOfStateCommandsReplaysEachCall)
{
    ASSERT_TRUE(m_Client->BeginDisplayList());
    const RectInt viewport{0, 0, 10, 20};
    m_Client->SetViewport(&viewport);
    m_Client->DrawNullGeometry(0, 3, 1);
    EXPECT_EQ(m_Real->GetLog().size(), 0u) << "recorded, not run";
    DisplayList* list = nullptr;
    // Ending the list also executes it. With the two calls that follow, the pair of commands runs
    // three times, which gives the six log entries expected below.
    ASSERT_TRUE(m_Client->EndDisplayList(&list, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_SetViewport), 1) << "ending runs the list once";
    list->Call(nullptr);
    list->Call(nullptr);
    const std::vector<std::string> expected = {"SetViewport({0, 0, 10, 20})", "DrawNullGeometry(0, 3, 1)",
                                               "SetViewport({0, 0, 10, 20})", "DrawNullGeometry(0, 3, 1)",
                                               "SetViewport({0, 0, 10, 20})", "DrawNullGeometry(0, 3, 1)"};
    EXPECT_EQ(m_Real->GetLog(), expected);
    list->Release();
}

TEST_F(ThreadedGfxDeviceTest, DisplayListReplaysAChangedFloatPropertyEachTime)
{
    FloatPatchPass pass;
    DisplayList* list = pass.Record(*m_Client);
    ASSERT_NE(list, nullptr);
    FloatPatchPass::CallWithFade(*list, 0.25f);
    FloatPatchPass::CallWithFade(*list, 0.75f);
    // A null sheet has no value for the property, and the 0.75 of the call before must not linger:
    // the device sees 0. Together with the run made when the list was ended, that makes four
    // values and four draws.
    list->Call(nullptr);
    EXPECT_EQ(m_Real->shaderFloats, (std::vector<float>{0.0f, 0.25f, 0.75f, 0.0f}))
        << "the recorded default first, then each call's value; a missing one replays as zero";
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 4);
    EXPECT_TRUE(m_Client->IsShaderActive(kShaderStageVertex)) << "the list's stage flags";
    EXPECT_FALSE(m_Client->IsShaderActive(kShaderStageFragment));
    list->Release();
}

TEST_F(ThreadedGfxDeviceTest, EndingAListRunsItWithTheSheetGiven)
{
    FloatPatchPass pass;
    PropertySheetData fade;
    FloatPatchPass::AddFade(fade, 1.0f);
    DisplayList* list = pass.Record(*m_Client, FloatPatchPass::Sheet(fade));
    ASSERT_NE(list, nullptr);
    // The sheet given when the list was ended applies to that one run. It is not kept in the list,
    // so this call without a sheet yields 0 and not 1.
    list->Call(nullptr);
    EXPECT_EQ(m_Real->shaderFloats, (std::vector<float>{1.0f, 0.0f}));
    list->Release();
}

TEST_F(ThreadedGfxDeviceTest, SetShadersOutsideAListPacksFromTheSheetAndTheFallback)
{
    FloatPatchPass pass;
    PropertySheetData global;
    const float fade = 0.5f;
    // The test puts 0.5 into the global sheet only, the last argument of SetShadersMainThread, so
    // a 0.5 at the device shows that the fallback was consulted.
    global.AddProperty(kShaderPropFloat, TestPropertyId("_Float"), &fade, 0);
    m_Client->SetShadersMainThread(pass.programs, FloatPatchPass::Sheet(pass.material), FloatPatchPass::Sheet(global));
    EXPECT_EQ(m_Real->shaderFloats, (std::vector<float>{0.5f}));
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_SetShaders), 1);
}

TEST_F(ThreadedGfxDeviceTest, DisplayListWithAnUploadIsRunOnceAndNotKept)
{
    // 1024 * 1280 * 4 bytes is exactly 5 MiB, so the size passed agrees with the dimensions in the
    // upload.
    std::vector<uint8_t> texels(5 * 1024 * 1024, 9);
    ASSERT_TRUE(m_Client->BeginDisplayList());
    m_Client->UploadTexture2D(DeviceTextureId{4}, 2, texels.data(), texels.size(), 1024, 1280, 4, 1, 0, 0, 0);
    // A non-null address that is never dereferenced. It lets the null check below prove that
    // EndDisplayList writes the pointer even when it returns false; there is then no list to
    // release.
    DisplayList* list = reinterpret_cast<DisplayList*>(&texels);
    EXPECT_FALSE(m_Client->EndDisplayList(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_UploadTexture2D), 1);
    ASSERT_EQ(m_Real->checksums.size(), 1u);
    EXPECT_EQ(m_Real->checksums[0], TestRealDevice::Checksum(texels.data(), texels.size()))
        << "inline inside the list, intact";
}

// The first list draws, and each later one only calls the list before it, so ending level n
// replays a chain of n lists. Levels 1 to 4 each reach the draw once. At level 5 the chain is one
// too long: the message is logged and no draw happens, though the list itself is still created.
TEST_F(ThreadedGfxDeviceTest, DisplayListsNestFourDeepAndTheFifthLevelIsSkipped)
{
    LogCapture log;
    std::vector<DisplayList*> lists;
    for (int level = 0; level < 5; ++level)
    {
        ASSERT_TRUE(m_Client->BeginDisplayList());
        if (lists.empty())
            m_Client->DrawNullGeometry(0, 3, 1);
        else
            lists.back()->Call(nullptr);
        DisplayList* list = nullptr;
        ASSERT_TRUE(m_Client->EndDisplayList(&list, nullptr));
        lists.push_back(list);
    }
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 4) << "levels 1 to 4 drew when they were ended";
    EXPECT_EQ(log.Count("Display list nesting is too deep; the call is skipped"), 1u);
    // The fourth list called on its own is within the limit again, so it draws once more and the
    // count goes from 4 to 5.
    lists[3]->Call(nullptr);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 5);
    for (DisplayList* list : lists)
        list->Release();
}

TEST(ThreadedWireTest, LargeUploadIsStreamedInPiecesWithMarkers)
{
    // A threaded client whose worker never runs: the ring is read back here,
    // so it must hold the whole upload.
    ThreadedGfxDevice client(kMemGfxDevice, true, kGfxCreateThreaded, 8 * 1024 * 1024);
    std::vector<uint8_t> texels(5 * 1024 * 1024);
    // The streaming piece size, 4096, is a multiple of 256, so i * 31 alone would give every piece
    // the same bytes. The term i >> 12 goes up by one per piece, which makes swapped or repeated
    // neighbouring pieces show up.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    client.UploadTexture2D(DeviceTextureId{9}, 2, texels.data(), texels.size(), 1024, 1280, 4, 1, 0, 0, 0);

    CommandRingBuffer& ring = client.GetCurrentRing();
    EXPECT_EQ(GfxWire::ReadWord(ring), kGfxCmd_UploadTexture2D);
    // One block of the arguments without the data's address: the texture, the
    // dimension, the size (8 bytes) and seven words.
    using Arguments = GfxOperation<kGfxOp_UploadTexture2D>::Arguments;
    static_assert(GfxWire::BlockSizeWithout<2, Arguments>() == 4 + 4 + 8 + 7 * 4);
    // Argument 2, the data address, is left out of the block, but the tuple keeps its numbering:
    // the size is still element 3 and the last word element 10.
    auto args = GfxWire::ReadRealBlockWithout<2, Arguments>(ring);
    EXPECT_EQ(std::get<0>(args).m_ID, 9);
    EXPECT_EQ(std::get<1>(args), 2);
    EXPECT_EQ(std::get<3>(args), texels.size());
    EXPECT_EQ(std::get<4>(args), 1024);
    EXPECT_EQ(std::get<10>(args), 0);
    EXPECT_EQ(GfxWire::ReadWord(ring), texels.size()) << "the size word follows the block";
    size_t pieces = 0;
    bool intact = true;
    // 5 MiB in pieces of 4096 bytes makes 1280 pieces. Each is followed by a marker word, the last
    // one included, so the marker has to be read on every pass or the next piece would be read
    // from the wrong place.
    for (size_t offset = 0; offset < texels.size(); offset += 4096, ++pieces)
    {
        const void* piece = GfxWire::ReadBytes(ring, 4096);
        intact = intact && piece != nullptr && memcmp(piece, texels.data() + offset, 4096) == 0;
        EXPECT_EQ(GfxWire::ReadWord(ring), CommandRingBuffer::kStreamingMarker);
    }
    EXPECT_EQ(pieces, 1280u);
    EXPECT_TRUE(intact);
    EXPECT_EQ(ring.GetReadPosition(), ring.GetWritePosition()) << "nothing else was written";
}

TEST(ThreadedWireTest, SmallTransfersAreStreamedOnTheMainRingAndPointersStayWhole)
{
    ThreadedGfxDevice client(kMemGfxDevice, true, kGfxCreateThreaded, kGfxThreadedRingSize);
    uint8_t data[16];
    for (int i = 0; i < 16; ++i)
        data[i] = static_cast<uint8_t>(i);
    // The value needs more than 32 bits: a handle written as one word would keep 0x56789ABC and
    // lose the 0x1234 above it. The pointer is only compared, never followed.
    const ComputeBufferHandle buffer{reinterpret_cast<void*>(uintptr_t{0x123456789ABCull})};
    client.SetComputeBufferData(buffer, data, sizeof(data));
    CommandRingBuffer& ring = client.GetCurrentRing();
    EXPECT_EQ(GfxWire::ReadWord(ring), kGfxCmd_SetComputeBufferData);
    EXPECT_EQ(GfxWire::ReadValue<ComputeBufferHandle>(ring).object, buffer.object) << "pointer-sized, not cut";
    EXPECT_EQ(GfxWire::ReadValue<size_t>(ring), 16u);
    // The size appears twice, first as the size_t argument of the command and then as the word
    // that opens the streamed data. Even 16 bytes take this form here, while a job's ring carries
    // small uploads inline.
    EXPECT_EQ(GfxWire::ReadWord(ring), 16u);
    EXPECT_EQ(memcmp(GfxWire::ReadBytes(ring, 16), data, 16), 0);
    EXPECT_EQ(GfxWire::ReadWord(ring), 1234u);
}

TEST(CommandChunkPoolTest, ChunksArePooledAndLargerBlocksAreNot)
{
    CommandChunkPool pool;
    size_t allocated = 0;
    // A request for 0 bytes still yields a full chunk of 131072 bytes. A request for exactly that
    // size fits one too, and a single byte more gives a block of 262144.
    void* a = pool.Allocate(0, &allocated);
    EXPECT_EQ(allocated, 131072u);
    void* b = pool.Allocate(131072, &allocated);
    EXPECT_EQ(allocated, 131072u);
    void* block = pool.Allocate(131073, &allocated);
    EXPECT_EQ(allocated, 262144u);
    EXPECT_FALSE(CommandChunkPool::IsPooledSize(131073));
    pool.Free(block, 262144);
    EXPECT_EQ(pool.GetFreeChunkCount(), 0u) << "a block is not pooled";
    // The order of these two calls matters: b is freed last, so b must be the one handed out next.
    pool.Free(a, 131072);
    pool.Free(b, 131072);
    EXPECT_EQ(pool.GetFreeChunkCount(), 2u);
    EXPECT_EQ(pool.Allocate(100, nullptr), b) << "last in, first out";
    // Returns the chunk taken by the check above, so both chunks are back in the pool when it is
    // destroyed.
    pool.Free(b, 131072);
}

TEST(ThreadedPresentWaitTest, OnlyDirect3DInExclusiveModePumpsWindowMessages)
{
    // A row gives an API, a fullscreen mode and the expected answer. Mode 0 is the exclusive one.
    // Both conditions are varied: Direct3D 11 and 12 fail in mode 1, and the other APIs fail even
    // in mode 0.
    struct Case
    {
        GraphicsApiKind api;
        int32_t fullscreenMode;
        bool pumps;
    };
    const Case cases[] = {{kGfxApiD3D11, 0, true},   {kGfxApiD3D12, 0, true},      {kGfxApiD3D11, 1, false},
                          {kGfxApiD3D12, 1, false},  {kGfxApiD3D9, 0, false},      {kGfxApiNull, 0, false},
                          {kGfxApiVulkan, 0, false}, {kGfxApiOpenGLCore, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ShouldPumpMessagesWhileWaitingForPresent(c.api, c.fullscreenMode), c.pumps)
            << c.api << " mode " << c.fullscreenMode;
}

TEST(ThreadedCommandListTest, CatalogueIdsAndFlags)
{
    EXPECT_EQ(kGfxCmd_Clear, 10003u);
    EXPECT_EQ(kGfxCmd_SyncAsyncResourceUpload, 10181u);
    // Most of these ids lie between the known 10003 and 10181, so IsKnownGfxCommand cannot be a
    // plain range check. 10000 and 10182 test the outside of the range.
    for (uint32_t unknown : {10043u, 10111u, 10119u, 10126u, 10132u, 10140u, 10166u, 10000u, 10182u})
        EXPECT_FALSE(IsKnownGfxCommand(unknown)) << unknown;
    EXPECT_EQ(GetGfxCommandFlags(kGfxCmd_CaptureScreenshot) &
                  (GfxCommandFlags::S | GfxCommandFlags::R | GfxCommandFlags::W),
              GfxCommandFlags::S | GfxCommandFlags::R | GfxCommandFlags::W);
    EXPECT_STREQ(GetGfxCommandName(kGfxCmd_Quit), "Quit");
}
} // namespace

namespace
{
TEST_F(ThreadedGfxDeviceTest, ChunkedRingContinuesInNewChunksAndReadsBackInOrder)
{
    ThreadedGfxDevice* job = CreateSecondaryGfxClient(*m_Client);
    PrepareChunkedRing(*job);
    CommandRingBuffer& ring = job->GetCurrentRing();
    void* first = ring.GetWriteBuffer();
    // Going by the figure in the upload test below, about 127 KiB for 5400 draws, these take
    // roughly 705 KiB, more than five chunks of 128 KiB. The loop index in each draw lets the last
    // log entry show where the replay stopped.
    for (int i = 0; i < 30000; ++i)
        job->DrawNullGeometry(0, i, 1);
    job->Submit();
    EXPECT_NE(ring.GetWriteBuffer(), first) << "the ring moved on to further chunks";
    const size_t end = ring.GetWritePosition();
    int executed = 0;
    // Positions are relative to a chunk, so the reader has arrived only when it is in the writer's
    // chunk and at the end position. The position alone could match in an earlier chunk. The bound
    // of 40000 stops the loop if draws keep coming past the 30000 expected.
    while (!(ring.GetReadBuffer() == ring.GetWriteBuffer() && ring.GetReadPosition() >= end) && executed < 40000)
        executed += m_Client->GetWorker()->ExecuteCommand(ring) == kGfxCmd_DrawNullGeometry ? 1 : 0;
    EXPECT_EQ(executed, 30000);
    ASSERT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 30000);
    EXPECT_EQ(m_Real->GetLog().back(), "DrawNullGeometry(0, 29999, 1)");
    // The ring is detached from its last chunk before the client is deleted. The chunk goes back
    // to the pool while the ring still knows its address and size, and the write buffer is cleared
    // after that, so the ring does not keep a freed chunk.
    ring.SetReadBuffer(nullptr, 0, 0, 0);
    GetCommandChunkPool().Free(ring.GetWriteBuffer(), ring.GetWriteBufferSize());
    ring.SetWriteBuffer(nullptr, 0, 0, 0);
    DeleteGfxDevice(job);
}
} // namespace

namespace
{
// Runs a job client's chunked ring on this thread until the reader meets the
// writer's last position.
int32_t ReplayChunkedRing(GfxDeviceWorker& worker, CommandRingBuffer& ring)
{
    // The end is sampled once, so commands recorded after this call need another replay. The cap
    // counts every executed command and must stay above what a test records; the largest user here
    // has 20407 draws, uploads and buffer creations.
    const size_t end = ring.GetWritePosition();
    int32_t executed = 0;
    while (!(ring.GetReadBuffer() == ring.GetWriteBuffer() && ring.GetReadPosition() >= end) && executed < 100000)
    {
        worker.ExecuteCommand(ring);
        ++executed;
    }
    return executed;
}

// Call this only after the ring has been replayed to its end: it frees the chunk being written,
// and whatever is unread in it is lost. It also deletes the client, so neither job nor its ring
// may be used afterwards.
void ReleaseChunkedRing(ThreadedGfxDevice* job)
{
    CommandRingBuffer& ring = job->GetCurrentRing();
    ring.SetReadBuffer(nullptr, 0, 0, 0);
    GetCommandChunkPool().Free(ring.GetWriteBuffer(), ring.GetWriteBufferSize());
    ring.SetWriteBuffer(nullptr, 0, 0, 0);
    DeleteGfxDevice(job);
}

// Gives the same bytes for the same size and seed. The product repeats every 256 bytes, so i >> 9
// is mixed in to tell later blocks apart: with seed 5, byte 0 is 5 and byte 512 is 5 ^ 1 = 4.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 131 + seed) ^ (i >> 9));
    return bytes;
}

// Uploads of every form on a job's chunked ring, after an unsubmitted tail
// of about 128 KiB: each arrives once and intact, and the commands around
// them replay in order.
TEST_F(ThreadedGfxDeviceTest, UploadsOnAChunkedRingArriveOnceAndIntactAcrossChunkSwitches)
{
    ThreadedGfxDevice* job = CreateSecondaryGfxClient(*m_Client);
    PrepareChunkedRing(*job);
    CommandRingBuffer& ring = job->GetCurrentRing();
    for (int i = 0; i < 5400; ++i) // about 127 KiB of draws, none submitted
        job->DrawNullGeometry(0, i, 1);
    // 64 KiB is the largest upload a job's ring carries inline, and one byte more is streamed. 200
    // KiB and 5 MiB exceed a whole chunk, and 16 bytes checks that a small upload still works
    // after a large one.
    const std::vector<size_t> sizes = {64 * 1024, 64 * 1024 + 1, 200 * 1024, 16, 5 * 1024 * 1024};
    std::vector<std::vector<uint8_t>> uploads;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        // The data is kept until the checksums are compared after the replay. Growing the outer
        // vector moves the inner ones, which leaves their bytes at the same address.
        uploads.push_back(Pattern(sizes[i], static_cast<uint32_t>(i)));
        job->UploadTexture2D(DeviceTextureId{static_cast<int32_t>(i + 1)}, 2, uploads.back().data(),
                             uploads.back().size(), 4, 4, 4, 1, 0, 0, 0);
        // About 70 KiB of draws separate the uploads, so each upload starts at a different place
        // in its chunk. The first argument, 1, tells these draws from the 0 used before the
        // uploads and the 2 used after them.
        for (int d = 0; d < 3000; ++d)
            job->DrawNullGeometry(1, d, 1);
    }
    GfxBufferDesc desc;
    desc.size = 200 * 1024;
    const std::vector<uint8_t> bufferData = Pattern(desc.size, 77);
    GfxBuffer* buffer = job->CreateBuffer(desc, bufferData.data(), 0);
    job->DrawNullGeometry(2, 1, 1);
    job->Submit();

    ReplayChunkedRing(*m_Client->GetWorker(), ring);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_UploadTexture2D), static_cast<int>(sizes.size()));
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_CreateBuffer), 1);
    EXPECT_EQ(m_Real->CountCalls(kGfxOp_DrawNullGeometry), 5400 + 3000 * static_cast<int>(sizes.size()) + 1);
    // Fatal on mismatch, because the loop below indexes checksums by upload. The buffer creation
    // adds no entry, so the sizes must be equal.
    ASSERT_EQ(m_Real->checksums.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(m_Real->checksums[i], TestRealDevice::Checksum(uploads[i].data(), uploads[i].size())) << i;
    EXPECT_EQ(m_Real->GetLog().back(), "DrawNullGeometry(2, 1, 1)");
    // The deletion is recorded like other commands, so it needs its own submit and replay before
    // the ring is released.
    job->DeleteBuffer(buffer);
    job->Submit();
    ReplayChunkedRing(*m_Client->GetWorker(), ring);
    ReleaseChunkedRing(job);
}
} // namespace

namespace
{
// The next command id of a chunked ring, following jumps to further chunks.
uint32_t ReadCommandId(CommandRingBuffer& ring)
{
    uint32_t id = GfxWire::ReadWord(ring);
    while (id == kGfxCmd_ContinueInNextChunk)
    {
        // The jump holds the chunk's address, its start, its size and one more word that is not
        // used here. All four are read before the switch, because afterwards reads come from the
        // new chunk. SetReadBuffer takes the size before the start, the reverse of the order in
        // the ring.
        void* chunk = GfxWire::ReadValue<void*>(ring);
        const uint32_t start = GfxWire::ReadWord(ring);
        const uint32_t size = GfxWire::ReadWord(ring);
        GfxWire::ReadWord(ring);
        ring.SetReadBuffer(chunk, size, start, start);
        id = GfxWire::ReadWord(ring);
    }
    return id;
}

// The threaded device made for the player records into a main ring of 8 MiB.
TEST(ThreadedWireTest, TheMadeClientsMainRingHoldsEightMebibytes)
{
    ScopedTestRealDevice creator;
    ThreadedGfxDevice* client = MakeClient(kGfxCreateThreaded);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetCurrentRing().GetWriteBufferSize(), size_t{0x800000});
    DeleteGfxDevice(client);
}

TEST(ThreadedWireTest, JobRingCarriesHalfAChunkInlineAndStreamsMore)
{
    ScopedTestRealDevice creator;
    ThreadedGfxDevice* client = MakeClient(0);
    ThreadedGfxDevice* job = CreateSecondaryGfxClient(*client);
    PrepareChunkedRing(*job);
    CommandRingBuffer& ring = job->GetCurrentRing();
    for (size_t size : {size_t{64 * 1024}, size_t{64 * 1024 + 1}})
    {
        const std::vector<uint8_t> texels = Pattern(size, 5);
        job->UploadTexture2D(DeviceTextureId{3}, 2, texels.data(), size, 4, 4, 4, 1, 0, 0, 0);
        job->Submit();
        ASSERT_EQ(ReadCommandId(ring), kGfxCmd_UploadTexture2D);
        // The arguments are not checked here; reading them moves the reader on to the data.
        GfxWire::ReadRealBlockWithout<2, GfxOperation<kGfxOp_UploadTexture2D>::Arguments>(ring);
        if (size == 64 * 1024)
        {
            EXPECT_EQ(memcmp(GfxWire::ReadBytes(ring, size), texels.data(), size), 0) << "inline";
            // The inline form has neither a size word nor markers, so reading on would consume the
            // next command.
            continue;
        }
        EXPECT_EQ(GfxWire::ReadWord(ring), size) << "the size word of the streamed form";
        for (size_t offset = 0; offset < size; offset += 4096)
        {
            // For 65537 bytes the pieces are 16 of 4096 and a last one of 1 byte, which also has
            // its marker.
            const size_t n = size - offset < 4096 ? size - offset : 4096;
            EXPECT_EQ(memcmp(GfxWire::ReadBytes(ring, n), texels.data() + offset, n), 0);
            EXPECT_EQ(GfxWire::ReadWord(ring), CommandRingBuffer::kStreamingMarker);
        }
    }
    // A 200 KiB buffer is reserved in one piece: the ring moves to a block.
    GfxBufferDesc desc;
    desc.size = 200 * 1024;
    const std::vector<uint8_t> data = Pattern(desc.size, 8);
    GfxBuffer* buffer = job->CreateBuffer(desc, data.data(), 0);
    // 200 KiB is 204800 bytes, more than a chunk of 131072, so the pool supplies a block of
    // 262144.
    EXPECT_EQ(ring.GetWriteBufferSize(), 262144u);
    // The reads above consumed both uploads completely, so the worker takes over at the next
    // command and replays the buffer creation.
    ReplayChunkedRing(*client->GetWorker(), ring);
    job->DeleteBuffer(buffer);
    job->Submit();
    ReplayChunkedRing(*client->GetWorker(), ring);
    ReleaseChunkedRing(job);
    DeleteGfxDevice(client);
}
} // namespace
