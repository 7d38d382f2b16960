// What binding render targets does to the Direct3D 9 device's clears, sRGB
// write and blend state, as the calls it makes on a recording native device.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/Tests/D3D9RecordingDevice.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"

namespace
{
using DescribedSurface = D3D9DescribedSurface;

// Entries are joined with + in the order the calls are expected, so a full comparison fails on a
// changed order too.
std::string Sent(D3DRENDERSTATETYPE state, DWORD value)
{
    return "RS " + std::to_string(state) + "=" + std::to_string(value) + ";";
}

// Sent prints this state as "RS 194=" followed by the value.
constexpr auto kSRGBWrite = static_cast<D3DRENDERSTATETYPE>(194);

// Render surfaces are made by the device and pointed at described native surfaces, then bound as
// targets. The tests look at what later clears, blend states and viewports send, or at the binding
// itself.
class GfxDeviceD3D9TargetStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_NativeSlot.emplace(&m_Native);
        m_PreviousReal = GetRealGfxDevice();
        SetRealGfxDevice(&m_Device);
        m_Device.InvalidateState();
        m_Native.log.clear();
    }
    // Surfaces are released first, while the device is still the real one and the native double is
    // still installed.
    void TearDown() override
    {
        for (RenderSurface* surface : m_Surfaces)
            m_Device.DeallocRenderSurface(surface);
        SetRealGfxDevice(m_PreviousReal);
        m_NativeSlot.reset();
    }
    std::string Take()
    {
        std::string log = m_Native.log;
        m_Native.log.clear();
        return log;
    }
    // The record comes from the device's own allocator, and its native surface is then filled in
    // directly, so no native creation call is needed. All start at 16 by 16; a test that needs
    // another size changes it before binding.
    RenderSurface* Surface(bool color, IDirect3DSurface9* native, int32_t flags = 0)
    {
        RenderSurface* surface = m_Device.AllocRenderSurface(color);
        static_cast<D3D9RenderSurface*>(surface)->surface = native;
        surface->flags = flags;
        surface->width = surface->height = 16;
        m_Surfaces.push_back(surface);
        return surface;
    }
    // Throws away the calls made by the binding, so the next Take shows only what follows. Tests
    // interested in those calls use SetRenderTargets directly.
    void Bind(RenderSurface* color, RenderSurface* depth)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        m_Device.SetRenderTargets(&setup);
        m_Native.log.clear();
    }
    // Asks for colour (1), depth (2) and stencil (4) together; the number logged is what the
    // device leaves of 7.
    std::string ClearAll()
    {
        const ColorRGBA red = {1.0f, 0.0f, 0.0f, 1.0f};
        m_Device.Clear(7, &red, 1.0f, 0);
        return Take();
    }

    D3D9RecordingDevice m_Native;
    GfxDeviceD3D9 m_Device{kMemGfxDevice};
    // Shared by the colour surfaces of all tests here, so differences between them come from flags
    // and size, not from the format.
    DescribedSurface m_Color{D3DFMT_A8R8G8B8};
    std::vector<RenderSurface*> m_Surfaces;

private:
    std::optional<ScopedD3D9NativeDevice> m_NativeSlot;
    GfxDevice* m_PreviousReal = nullptr;
};

TEST_F(GfxDeviceD3D9TargetStateTest, ClearsTakeOnlyWhatTheBoundSurfacesHold)
{
    // D16 and D24X8 have no stencil, so 7 loses 4 and becomes 3. INTZ is not a standard enumerator
    // and is expected to count as having stencil.
    DescribedSurface d16(D3DFMT_D16), d24s8(D3DFMT_D24S8), d24x8(D3DFMT_D24X8),
        intz(static_cast<D3DFORMAT>(kD3D9FourCCINTZ));
    RenderSurface* color = Surface(true, &m_Color);
    const struct
    {
        DescribedSurface* depth;
        const char* flags;
    } cases[] = {
        {&d16, "Clear 3;"}, {&d24x8, "Clear 3;"}, {&d24s8, "Clear 7;"}, {&intz, "Clear 7;"}, {nullptr, "Clear 1;"},
    };
    for (const auto& c : cases)
    {
        // A null depth entry binds colour alone, which leaves clear flag 1.
        Bind(color, c.depth != nullptr ? Surface(false, c.depth) : nullptr);
        EXPECT_EQ(ClearAll(), c.flags) << (c.depth != nullptr ? static_cast<UINT>(c.depth->desc.Format) : 0u);
    }
    // A target that takes no colour keeps only the depth clear.
    Bind(Surface(true, &m_Color, kSurfaceCreateNeverUsed), Surface(false, &d24s8));
    // The colour bit is dropped although a native colour surface is attached: 7 - 1 = 6.
    EXPECT_EQ(ClearAll(), "Clear 6;");
}

TEST_F(GfxDeviceD3D9TargetStateTest, RenderTexturesWithoutSRGBBlockSRGBWriteUntilTheBackBuffer)
{
    RenderSurface* linear = Surface(true, &m_Color);
    // Differs from the other surface only in flag 0x4, which marks it as sRGB.
    RenderSurface* sRGB = Surface(true, &m_Color, 0x4);
    m_Device.SetSRGBWrite(true);
    EXPECT_EQ(Take(), Sent(kSRGBWrite, 1));
    RenderTargetSetup setup = {};
    setup.color[0] = linear;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    m_Device.SetRenderTargets(&setup);
    // Searches the log because binding sends other calls as well.
    EXPECT_NE(Take().find(Sent(kSRGBWrite, 0)), std::string::npos);
    // The request stands: the getter answers it, and an sRGB target applies it.
    EXPECT_TRUE(m_Device.GetSRGBWrite());
    m_Device.SetSRGBWrite(true);
    // Repeating the request must not switch the state on while the linear target blocks it.
    EXPECT_EQ(Take(), "");
    setup.color[0] = sRGB;
    m_Device.SetRenderTargets(&setup);
    EXPECT_NE(Take().find(Sent(kSRGBWrite, 1)), std::string::npos);
    setup.color[0] = linear;
    m_Device.SetRenderTargets(&setup);
    Take();
    setup.color[0] = m_Device.GetBackBufferColorSurface().object;
    m_Device.SetRenderTargets(&setup);
    // The standing request is applied by the binding alone, with no further SetSRGBWrite.
    EXPECT_NE(Take().find(Sent(kSRGBWrite, 1)), std::string::npos);
}

TEST_F(GfxDeviceD3D9TargetStateTest, NewTargetsDeriveTheWriteMaskOfTheSameBlendStateAgain)
{
    RenderSurface* dummy = Surface(true, &m_Color, kSurfaceCreateNeverUsed);
    RenderSurface* normal = Surface(true, &m_Color);
    const DeviceBlendState* opaque = m_Device.CreateBlendState(BlendStateDesc());
    Bind(dummy, nullptr);
    m_Device.SetBlendState(opaque);
    // The default description asks for mask 15, but a target flagged as never used turns it into
    // 0.
    EXPECT_NE(Take().find(Sent(D3DRS_COLORWRITEENABLE, 0)), std::string::npos);
    // The same targets again change nothing: the handle stays in force.
    Bind(dummy, nullptr);
    m_Device.SetBlendState(opaque);
    EXPECT_EQ(Take(), "");
    Bind(normal, nullptr);
    m_Device.SetBlendState(opaque);
    // Bind dropped its own calls, so the mask comes from setting the same handle again. The blend
    // enable is unchanged and is not repeated.
    EXPECT_EQ(Take(), Sent(D3DRS_COLORWRITEENABLE, 15));
}
TEST_F(GfxDeviceD3D9TargetStateTest, AnExtraDisplaysSwapChainFlipsTheViewportAgainstItsOwnHeight)
{
    // A display's colour record: a swap chain's buffer of its own size.
    RenderSurface* display = Surface(true, &m_Color);
    // This mark makes the viewport flip, and the height set next is the one it flips against.
    display->backBuffer = 1;
    display->height = 100;
    Bind(display, nullptr);
    const RectInt rect = {0, 0, 40, 30};
    m_Device.SetViewport(&rect);
    // The top is 100 - 0 - 30 = 70, and the constants are -1/40 and 1/30.
    EXPECT_EQ(Take(), "VP 0,70,40,30;VSF 255,1 -0.025 0.0333333 0 0;");
}
} // namespace

TEST_F(GfxDeviceD3D9TargetStateTest, ADepthResolveDrawsAPointWithTheTextureThenSendsTheRequest)
{
    DescribedSurface d24s8(D3DFMT_D24S8);
    RenderSurface* depth = Surface(false, &d24s8);
    // Without a texture there is nothing to resolve into.
    m_Device.ResolveDepthIntoTexture({}, {depth});
    // The texture id is still unset, so the call returns without touching the native device.
    EXPECT_EQ(Take(), "");
    // No native texture is registered under this id in the test, which is why stage 0 receives
    // null below.
    depth->textureID = DeviceTextureId{90};
    m_Device.ResolveDepthIntoTexture({}, {depth});
    // State 154 is written twice: 0 before the draw, and the request after it, logged in decimal
    // as 2141212672. The request has to come last, once the texture is set and the point is drawn.
    EXPECT_EQ(Take(), Sent(static_cast<D3DRENDERSTATETYPE>(154), 0) + "SetTex 0,null;DrawUP 1,1,12;" +
                          Sent(static_cast<D3DRENDERSTATETYPE>(154), 0x7FA05000));
}
