// Texture views and samplers bound per stage by the Direct3D 11 device, in a
// child process on lavapipe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
std::string PixelStageRecords(const GfxDeviceD3D11& device)
{
    std::string text;
    for (int32_t slot = 0; slot < 3; ++slot)
        text += (slot > 0 ? " " : "") + std::to_string(device.GetBoundTexture(kShaderStageFragment, slot));
    return text;
}

std::string SamplerAt(const GfxDeviceD3D11& device, int32_t slot)
{
    ID3D11SamplerState* sampler = device.GetStageSampler(kShaderStageFragment, slot);
    if (sampler == nullptr)
        return "none";
    D3D11_SAMPLER_DESC desc = {};
    sampler->GetDesc(&desc);
    return std::to_string(desc.Filter) + " " + std::to_string(desc.AddressU);
}
} // namespace

TEST(D3D11TextureBindingChild, DISABLED_Bindings)
{
    D3D11ChildDevice child;
    GfxDeviceD3D11* device = child.Get();
    if (device == nullptr)
        return;
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    device->UploadTexture2D(DeviceTextureId{40}, 2, pixels.data(), pixels.size(), 4, 4, 4, 1, 0, 0, 0);
    RenderSurfaceHandle target = device->CreateRenderColorSurface(DeviceTextureId{41}, 4, 4, 1, 1, 2, 0, 0);
    // A plain texture, a render texture, an unknown id.
    const GfxTextureBinding bindings[] = {
        {0, 0, DeviceTextureId{40}}, {1, 1, DeviceTextureId{41}}, {2, -1, DeviceTextureId{99}}};
    device->SetTextures(kShaderStageFragment, 3, bindings);
    ReportGLChildValue("bound", PixelStageRecords(*device) + " | " + SamplerAt(*device, 0));

    // Drawing into the render texture unbinds it; read while it is the
    // colour target, it binds a null view.
    RenderTargetSetup setup = {};
    setup.color[0] = target.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(&setup);
    ReportGLChildValue("targetSet", PixelStageRecords(*device));
    device->SetTextures(kShaderStageFragment, 3, bindings);
    ReportGLChildValue("targetRead", PixelStageRecords(*device));

    // New sampling settings unbind the texture; the next binding applies them.
    device->SetTextureParams(DeviceTextureId{40}, 2, 1, 1, 1, 1, true, 1, 0.0f);
    ReportGLChildValue("unbound", PixelStageRecords(*device));
    device->SetTextures(kShaderStageFragment, 1, bindings);
    ReportGLChildValue("rebound", PixelStageRecords(*device) + " | " + SamplerAt(*device, 0));

    // A deleted texture leaves no binding behind.
    device->DeleteTexture(DeviceTextureId{40});
    ReportGLChildValue("deleted", PixelStageRecords(*device));
    device->DestroyRenderSurface(&target);
}

TEST(D3D11TextureBindingTest, TexturesBindWithTheirSamplersExceptTheColourTarget)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r =
        RunGLChildTest("D3D11TextureBindingChild.DISABLED_Bindings", D3D12Environment("bindings", ""));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    // Point filtering and repeat of a fresh texture; the unknown id gets a
    // null view (recorded as 0), and so does the colour target.
    EXPECT_EQ(r.Get("bound"), "40 41 0 | 0 1");
    EXPECT_EQ(r.Get("targetSet"), "40 -1 0");
    EXPECT_EQ(r.Get("targetRead"), "40 0 0");
    EXPECT_EQ(r.Get("unbound"), "-1 0 0");
    // Bilinear (MIN_MAG_LINEAR_MIP_POINT) and clamp.
    EXPECT_EQ(r.Get("rebound"), "40 0 0 | 20 3");
    EXPECT_EQ(r.Get("deleted"), "-1 0 0");
    EXPECT_EQ(r.Get("cleaned"), "1");
}
