#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TexelText.h"
#include "Tools/Testing/InactiveVRDevice.h"

// What the Direct3D 11 device asks of the VR device: the textures of eye
// surfaces and whether the VR device presents frames itself.

namespace
{
// A VR runtime that declines an eye texture, makes one on the device it is
// given (handing over a reference), or says it made one and gives none; it
// counts what it is asked and may pace frames itself.
class EyeTextures final : public InactiveVRDevice
{
public:
    enum class Answer
    {
        kDecline,
        kMake,
        kNone
    };
    ~EyeTextures() override
    {
        if (texture != nullptr)
            texture->Release();
    }
    bool CreateEyeSurface(void* device, void*, const VREyeSurfaceDescription& description, bool*, void* native) override
    {
        ++asked;
        onDevice += device == GetD3D11Device() ? 1 : 0;
        if (answer == Answer::kDecline)
            return false;
        if (answer == Answer::kMake && texture == nullptr)
        {
            const D3D11_TEXTURE2D_DESC desc = {UINT(description.width),
                                               UINT(description.height),
                                               1,
                                               1,
                                               DXGI_FORMAT_R8G8B8A8_TYPELESS,
                                               {1, 0},
                                               D3D11_USAGE_DEFAULT,
                                               D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                               0,
                                               0};
            static_cast<ID3D11Device*>(device)->CreateTexture2D(&desc, nullptr, &texture);
        }
        ID3D11Resource* given = answer == Answer::kMake ? texture : nullptr;
        if (given != nullptr)
            given->AddRef();
        *static_cast<ID3D11Resource**>(native) = given;
        return true;
    }
    bool DestroyEyeSurface(void*) override
    {
        ++released;
        return true;
    }
    bool DevicePacesFrames() override { return paces; }
    int GetEyeDepthFormat() override { return depthFormat; }

    Answer answer = Answer::kDecline;
    bool paces = false;
    int depthFormat = 2;
    int asked = 0, onDevice = 0, released = 0;
    ID3D11Texture2D* texture = nullptr;
};

uint32_t LastSyncInterval(GfxDeviceD3D11& device)
{
    DXGISwapChainRecord record;
    return GetDXGISwapChainRecord(GetD3D11InnerSwapChain(device.GetSwapChain()), record) ? record.lastSyncInterval
                                                                                         : 99u;
}
} // namespace

TEST(D3D11VRDeviceChild, DISABLED_EyeTexturesAndPresents)
{
    D3D11ChildDevice child;
    GfxDeviceD3D11* made = child.Get();
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *made;
    EyeTextures vr;
    VRDeviceInterface* previous = GetVRDeviceInterface();
    SetVRDeviceInterface(&vr);

    // Declined: the device makes the texture. Made: the surface draws into
    // the runtime's texture. Said made but none given: the surface fails.
    // A surface not marked for VR never asks.
    RenderSurfaceHandle own = device.CreateRenderColorSurface(DeviceTextureId{70}, 16, 16, 1, 1, 2, 0, 0x400);
    vr.answer = EyeTextures::Answer::kMake;
    RenderSurfaceHandle runtime = device.CreateRenderColorSurface(DeviceTextureId{71}, 16, 16, 1, 1, 2, 0, 0x400);
    vr.answer = EyeTextures::Answer::kNone;
    RenderSurfaceHandle none = device.CreateRenderColorSurface(DeviceTextureId{72}, 16, 16, 1, 1, 2, 0, 0x400);
    RenderSurfaceHandle plain = device.CreateRenderColorSurface(DeviceTextureId{73}, 16, 16, 1, 1, 2, 0, 0);
    RenderTargetSetup setup = {};
    setup.color[0] = runtime.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(&setup);
    const ColorRGBA cyan = {0, 1, 1, 1};
    device.Clear(1, &cyan, 1, 0);
    setup.color[0] = device.GetBackBufferColorSurface().object;
    device.SetRenderTargets(&setup);
    ReportGLChildValue("eyes", std::to_string(vr.asked) + " " + std::to_string(vr.onDevice) + " " +
                                   std::to_string(D3D11ResourceOf(DeviceTextureId{70}) != nullptr) + " " +
                                   std::to_string(D3D11ResourceOf(DeviceTextureId{71}) == vr.texture) + " " +
                                   std::to_string((none.object->flags & 0x40) != 0));
    ReportGLChildValue("runtimeTexels", LastTexel(D3D11TexelText(vr.texture, 0)));
    for (RenderSurfaceHandle* handle : {&own, &runtime, &none, &plain})
        device.DestroyRenderSurface(handle);
    ReportGLChildValue("released", vr.released);

    // Presents: a vertical sync of 1 and the latency limiter's query, unless
    // the VR device presents frames itself.
    SwapChainParams params;
    params.width = params.windowWidth = 640;
    params.height = params.windowHeight = 480;
    params.vSyncCount = 1;
    int32_t values[3] = {};
    device.SetWindowSwapChain(&params, values);
    device.PresentFrame();
    const std::string alone =
        std::to_string(LastSyncInterval(device)) + std::to_string(device.GetPendingFrameQueryCount());
    vr.paces = true;
    device.PresentFrame();
    device.PresentFrame();
    ReportGLChildValue("presents", alone + " " + std::to_string(LastSyncInterval(device)) +
                                       std::to_string(device.GetPendingFrameQueryCount()));

    // The back buffer's depth takes the VR device's eye depth format: 16-bit,
    // none, and 24-bit with stencil (the format without a VR device).
    std::string depths;
    for (int format : {1, 0, -1})
    {
        vr.depthFormat = format;
        SetVRDeviceInterface(format >= 0 ? &vr : previous);
        params.width = params.windowWidth = 320 + format;
        device.SetWindowSwapChain(&params, values);
        D3D11_TEXTURE2D_DESC desc = {};
        if (ID3D11Texture2D* depth = device.GetBackBufferDepthTexture())
            depth->GetDesc(&desc);
        depths += std::to_string(int(desc.Format)) + " ";
    }
    ReportGLChildValue("depths", depths);
    SetVRDeviceInterface(previous);
}

TEST(D3D11VRDeviceTest, EyeTexturesComeFromTheRuntimeAndItsPresentsSkipTheSyncAndLimiter)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunCleanD3D11DeviceChild("D3D11VRDeviceChild.DISABLED_EyeTexturesAndPresents", "vr");
    // Three asked, each with the device; the runtime's texture is the
    // surface's; the one given none failed.
    EXPECT_EQ(r.Get("eyes"), "3 3 1 1 1");
    EXPECT_EQ(r.Get("runtimeTexels"), "0 255 255 255");
    EXPECT_NE(r.output.find("InitD3D11RenderColorSurface: VRDevice said it created a texture, but the texture is "
                            "NULL. VR platform drivers may be running with elevated privileges."),
              std::string::npos);
    // Every surface marked for VR is handed back, the failed one too.
    EXPECT_EQ(r.Get("released"), "3");
    EXPECT_EQ(r.Get("presents"), "11 01");
    // DXGI_FORMAT_D16_UNORM, none, DXGI_FORMAT_D32_FLOAT_S8X24_UINT.
    EXPECT_EQ(r.Get("depths"), "55 0 20 ");
}
