/*
 * Checks the device that draws nothing: the capabilities its creation writes, its render target
 * bookkeeping, and the fixed answers and placeholder objects it gives in place of real ones.
 * Capabilities are shared by the whole process, so the fixture saves them before a test and puts
 * them back after it. The surface tests follow records from creation through binding to
 * destruction, with the device's own back buffer as the fallback when no target is bound. The last
 * test allocates ids from several threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDeviceCaps.def"
#include "Runtime/GfxDevice/Tests/CapsAnswerRows.h"

namespace
{
class NullGfxDeviceTest : public ::testing::Test
{
protected:
    // A copy by value. GetGraphicsCaps returns a reference to shared state, which device creation
    // and some tests here change.
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }

    GraphicsCaps m_SavedCaps;
    NullGfxDevice m_Device{kMemGfxDevice};
};

TEST_F(NullGfxDeviceTest, CreationFillsTheFixedCaps)
{
    fflush(stdout);
    GfxDevice* device = CreateNullGfxDevice();
    ASSERT_NE(device, nullptr);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_STREQ(caps.rendererString.CStr(), "Null Device");
    EXPECT_STREQ(caps.vendorString.CStr(), kNullGfxDeviceVendor);
    EXPECT_STREQ(caps.driverVersionString.CStr(), "1.0");
    EXPECT_STREQ(caps.fixedVersionString.CStr(), "NULL 1.0 [1.0]");
    EXPECT_STREQ(caps.driverLibraryString.CStr(), "(null)");
    EXPECT_FLOAT_EQ(caps.videoMemoryMB, 128.0f);
    EXPECT_EQ(caps.shaderCaps, 30);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxRenderTextureSize, 4096);
    EXPECT_EQ(caps.maxCubeMapSize, 512);
    EXPECT_EQ(caps.maxSimultaneousTextures, 8);
    EXPECT_EQ(caps.maxTexUnits, 16);
    // Formats 0 and 61 are sampled here. For render textures, format 0 is supported and format 1
    // is not.
    EXPECT_TRUE(caps.supportsTextureFormat[0] && caps.supportsTextureFormat[61]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
    EXPECT_TRUE(caps.hasSeparateAlphaBlend && caps.hasSeparateMRTBlend);
    EXPECT_FALSE(caps.has3DTexture || caps.hasAnisoFilter);
    EXPECT_EQ(device->GetMaxQueuedFrames(), -1);
    DeleteGfxDevice(device);
}

// Turns each entry of the capability list into one table row by joining the prefix to the entry's
// name. Type and value go unused, and a capability added to the list gets its row without a change
// here.
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWER_ROW(GFX_NULL_CAPS_, name)
const CapsAnswerRow kNullCapsAnswers[] = {
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"
};

TEST_F(NullGfxDeviceTest, CreationKeepsTheDefaultOfEveryCapabilityItsListLeaves)
{
    // Starts from the defaults so that values left by an earlier device creation cannot pass for
    // ones written by this creation.
    GetGraphicsCaps() = GraphicsCaps();
    fflush(stdout);
    GfxDevice* device = CreateNullGfxDevice();
    ASSERT_NE(device, nullptr);
    const std::string written = CapsWrittenDespiteDefault(kNullCapsAnswers, GetGraphicsCaps());
    DeleteGfxDevice(device);
    // Guards the next check, which would also pass if no capability at all were marked as left at
    // its default.
    EXPECT_GT(CapsAnsweredDefault(kNullCapsAnswers), 0u);
    EXPECT_EQ(written, "none") << "marked CAPS_DEFAULT in NullGfxDeviceCaps.def but written";
}

TEST_F(NullGfxDeviceTest, RenderTargetsFallBackToTheStaticBackBuffer)
{
    // Nothing has been bound yet, so slot 0 answers with the device's own back buffer record.
    RenderSurface* backColor = m_Device.GetActiveRenderColorSurface(0).object;
    ASSERT_NE(backColor, nullptr);
    EXPECT_EQ(backColor, m_Device.GetBackBufferColorSurface().object);
    EXPECT_EQ(backColor->backBuffer, 1);
    EXPECT_EQ(backColor->colorSurface, 1);
    EXPECT_EQ(backColor->samples, 1);
    EXPECT_EQ(backColor->dim, 2);
    EXPECT_EQ(m_Device.GetActiveRenderDepthSurface().object->colorSurface, 0);
    EXPECT_EQ(m_Device.GetActiveRenderTargetCount(), 1);

    RenderSurfaceHandle a = m_Device.CreateRenderColorSurface(DeviceTextureId{1}, 64, 32, 1, 1, 2, 0, 0);
    RenderSurfaceHandle b = m_Device.CreateRenderColorSurface(DeviceTextureId{2}, 16, 16, 1, 1, 2, 0, 0);
    RenderSurfaceHandle d = m_Device.CreateRenderDepthSurface(DeviceTextureId{}, 64, 32, 1, 1, 2, 1, 0);
    RenderTargetSetup setup{};
    // Fills every slot, so slots 2 to 7 hold a surface although colorCount is 2. The device has to
    // go by the count and must not take these over.
    for (RenderSurface*& color : setup.color)
        color = a.object;
    setup.color[1] = b.object;
    setup.depth = d.object;
    setup.colorCount = 2;
    setup.mipLevel = 3;
    setup.cubemapFace = 1;
    m_Device.SetRenderTargetsAndRecord(&setup);
    EXPECT_EQ(m_Device.GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0).object, a.object);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(1).object, b.object);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(m_Device.GetActiveRenderColorSurface(i).object, backColor) << "slot " << i << " is cleared";
    EXPECT_EQ(m_Device.GetActiveRenderDepthSurface().object, d.object);
    // The size is that of color slot 0, not of the 16 × 16 surface in slot 1, and it is not
    // reduced for mip level 3.
    EXPECT_EQ(m_Device.GetCurrentTargetWidth(), 64);
    EXPECT_EQ(m_Device.GetCurrentTargetHeight(), 32);
    EXPECT_EQ(m_Device.GetRenderTargetWords().mipLevel, 3);
    EXPECT_EQ(m_Device.GetRenderTargetWords().cubemapFace, 1);

    // A count of 1 with a null surface in slot 0 is the way back to the back buffer.
    RenderTargetSetup none{};
    none.colorCount = 1;
    m_Device.SetRenderTargets(&none);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0).object, backColor);
    EXPECT_EQ(m_Device.GetCurrentTargetWidth(), 0) << "the null back buffer has width 0";
    // The three surfaces are destroyed only after the setup above has unbound them.
    m_Device.DestroyRenderSurface(&a);
    m_Device.DestroyRenderSurface(&b);
    m_Device.DestroyRenderSurface(&d);
    // Destroying an ordinary surface also clears the caller's handle.
    EXPECT_EQ(a.object, nullptr);
}

TEST_F(NullGfxDeviceTest, PlaceholderObjectsAndFixedAnswers)
{
    // Two calls give the same pointer, so a state object from this device is a shared placeholder
    // and cannot tell one creation from another.
    EXPECT_EQ(m_Device.CreateBlendState(BlendStateDesc{}), m_Device.CreateBlendState(BlendStateDesc{}));
    EXPECT_NE(m_Device.CreateDepthState(DepthStateDesc{}), nullptr);
    EXPECT_NE(m_Device.CreateStencilState(StencilStateDesc{}), nullptr);
    EXPECT_NE(m_Device.CreateRasterState(RasterStateDesc{}), nullptr);
    // The program type is not checked: even -5 yields an object, which the caller has to destroy.
    for (int type : {0, 3, 17, -5})
    {
        GpuProgram* program = m_Device.CreateGpuProgram(type, "", nullptr);
        EXPECT_NE(program, nullptr);
        m_Device.DestroyGpuProgram(program);
    }
    GfxBufferDesc desc;
    desc.size = 256;
    desc.mode = 1;
    GfxBuffer* buffer = m_Device.CreateBuffer(desc, nullptr, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetDesc().mode, 1u);
    // There is no memory behind the buffer, so a caller must be ready for null even when the
    // buffer itself was created.
    EXPECT_EQ(m_Device.BeginBufferWrite(buffer, 0, 16), nullptr);
    m_Device.DeleteBuffer(buffer);

    // Filled with 5 so that the zero position below can only come from the call.
    RectInt rect{5, 5, 5, 5};
    m_Device.GetViewport(&rect);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.width, 1);
    EXPECT_EQ(rect.height, 1);
    m_Device.GetScissorRect(&rect);
    EXPECT_EQ(rect.width, 1);
    EXPECT_FALSE(m_Device.IsScissorEnabled() || m_Device.GetWireframe() || m_Device.GetSRGBWrite() ||
                 m_Device.IsShaderActive(2) || m_Device.HasRandomWriteTargets() || m_Device.IsThreaded());
    EXPECT_TRUE(m_Device.IsValidState() && m_Device.HandleInvalidState());
    EXPECT_EQ(m_Device.RenderSurfaceStructMemorySize(true), 32);
    EXPECT_EQ(m_Device.GetRenderer(), kGfxApiNull);
    // No API objects to hand to a library outside the engine.
    GfxNativeDeviceHandles handles;
    EXPECT_FALSE(m_Device.GetNativeDeviceHandles(&handles));
    // After a refusal the handles still read as zero, so a caller that looks at them finds no
    // device.
    EXPECT_EQ(handles.device, 0u);

    m_Device.BeginFrame();
    EXPECT_TRUE(m_Device.IsInsideFrame());
    m_Device.EndFrame();
    EXPECT_FALSE(m_Device.IsInsideFrame());

    m_Device.SetUserBackfaceMode(true);
    EXPECT_TRUE(m_Device.GetUserBackfaceMode());
    // Invalidating the state also drops the user's backface mode, so code that relies on it has to
    // set it again.
    m_Device.InvalidateState();
    EXPECT_FALSE(m_Device.GetUserBackfaceMode());
    // The null device does not invert its projection.
    m_Device.SetInvertProjectionMatrix(true);
    EXPECT_FALSE(m_Device.GetInvertProjectionMatrix());
}

TEST_F(NullGfxDeviceTest, ScreenshotsAndReadbacksAnswerZeros)
{
    // Room for 3 × 2 pixels of 4 bytes. The filler is not zero, so the comparison proves that all
    // 24 bytes were written.
    std::vector<uint8_t> pixels(4 * 3 * 2, 0xAB);
    EXPECT_TRUE(m_Device.CaptureScreenshot(0, 0, 3, 2, pixels.data()));
    EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0));

    std::vector<uint8_t> image(16 * 4, 0xCD);
    // 4 pixels of 4 bytes make rows of 16 bytes, and 4 rows fill the 64 bytes exactly.
    GfxImageDestination destination{image.data(), 4, 4, 16, 4};
    EXPECT_TRUE(m_Device.ReadbackImage(&destination, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0));
    // A null destination is accepted and still reported as success.
    EXPECT_TRUE(m_Device.CaptureScreenshot(0, 0, 3, 2, nullptr));
}

// Makes the platform step of color surface creation fail, to show what the shared creation code
// around it returns in that case.
class FailingSurfaceDevice : public NullGfxDevice
{
public:
    using NullGfxDevice::NullGfxDevice;
    bool CreateColorRenderSurfacePlatform(RenderSurface*, int32_t) override { return false; }
};

TEST_F(NullGfxDeviceTest, SurfaceRecordsAndBackBuffers)
{
    FailingSurfaceDevice failing(kMemGfxDevice);
    // The failure does not reach the caller as null. It gets a record with its texture id and its
    // requested flag 0x2, to which the never-used flag has been added.
    RenderSurfaceHandle dummy = failing.CreateRenderColorSurface(DeviceTextureId{4}, 8, 8, 1, 1, 2, 0, 0x2);
    ASSERT_NE(dummy.object, nullptr);
    EXPECT_EQ(dummy.object->flags, 0x2 | kSurfaceCreateNeverUsed);
    EXPECT_EQ(dummy.object->textureID.m_ID, 4);
    EXPECT_EQ(dummy.object->colorSurface, 1);
    failing.DestroyRenderSurface(&dummy);

    RenderSurfaceHandle back = m_Device.GetBackBufferColorSurface();
    // Destroying through a copy leaves the handle in back untouched for the comparison.
    RenderSurfaceHandle copy = back;
    m_Device.DestroyRenderSurface(&copy);
    EXPECT_EQ(copy.object, back.object) << "a back buffer is never destroyed";
    EXPECT_EQ(back.object->backBuffer, 1);

    // A new back buffer is aliased over the records and stays a back buffer.
    RenderSurfaceHandle shown = m_Device.CreateRenderColorSurface(DeviceTextureId{}, 800, 600, 1, 1, 2, 0, 0);
    m_Device.SetBackBufferColorDepthSurface(shown.object, nullptr);
    // back was fetched before the change and still sees the new width: the contents of the record
    // are replaced, while its address stays the same.
    EXPECT_EQ(back.object->width, 800);
    EXPECT_EQ(back.object->backBuffer, 1);
    // No target is bound, so the current width follows the back buffer.
    EXPECT_EQ(m_Device.GetCurrentTargetWidth(), 800);
    // The twin is a record of its own with the same size but another texture, and it is given back
    // separately from its source.
    RenderSurface* twin = m_Device.CreateRenderSurfaceCopyWithTexture(DeviceTextureId{9}, shown.object);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->width, 800);
    EXPECT_EQ(twin->textureID.m_ID, 9);
    m_Device.DeallocRenderSurface(twin);
    m_Device.DestroyRenderSurface(&shown);

    // Lowers the shared limit directly, and TearDown restores it. The limit is inclusive: 1024
    // passes, while 1025 in either direction fails.
    GetGraphicsCaps().maxRenderTextureSize = 1024;
    EXPECT_TRUE(m_Device.IsTextureSizeSupported(1024, 1024, 0, 0));
    EXPECT_FALSE(m_Device.IsTextureSizeSupported(1025, 8, 7, 7));
    EXPECT_FALSE(m_Device.IsTextureSizeSupported(8, 1025, 0, 0));
}

TEST(DeviceIdConcurrencyTest, ThreadsAllocateDistinctTextureIds)
{
    NullGfxDevice device(kMemGfxDevice);
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    // One list per thread, sized before the threads start, so they share nothing but the device
    // and the lists need no lock.
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&device, &ids, t]
            {
                for (int i = 0; i < kEach; ++i)
                    ids[t].push_back(device.AllocateTextureID().m_ID);
            });
    // Joining first makes it valid to read the lists from this thread.
    for (std::thread& thread : threads)
        thread.join();
    std::set<int32_t> all;
    for (const std::vector<int32_t>& list : ids)
        all.insert(list.begin(), list.end());
    // A set drops duplicates, so it holds 4 × 2000 = 8000 entries only if no id was handed out
    // twice.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    // The set is sorted, so checking its first element covers every id.
    EXPECT_GT(*all.begin(), 0) << "0 always means no texture";
    EXPECT_GT(device.AllocateDeviceBufferId().m_ID, 0);
}
} // namespace
