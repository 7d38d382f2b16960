#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TexelText.h"

// Mips of volumes: the layer's GenerateMips draws each depth slice of a
// level from the level above, and a 3D render texture with automatic mips
// gets them once it is left.

namespace
{
// A 4 x 4 x 4 RGBA volume whose red follows the depth slice (0, 40, 200,
// 240), green the column (0, 20, 60, 100) and blue the row (10, 30, 50,
// 70). Its 2 x 2 x 2 level averages pairs: red 20 / 220, green 10 / 80,
// blue 20 / 60; its 1 x 1 x 1 level is 120 45 40.
constexpr uint8_t kRedBySlice[4] = {0, 40, 200, 240};
constexpr uint8_t kGreenByColumn[4] = {0, 20, 60, 100};
constexpr uint8_t kBlueByRow[4] = {10, 30, 50, 70};

std::vector<uint8_t> GradedVolume()
{
    std::vector<uint8_t> texels;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels.insert(texels.end(), {kRedBySlice[z], kGreenByColumn[x], kBlueByRow[y], 255});
    return texels;
}

// The expected levels of GradedVolume: texels slice by slice, row by row.
const char* const kGradedLevel1 = "20 10 20 255 | 20 80 20 255 | 20 10 60 255 | 20 80 60 255 | "
                                  "220 10 20 255 | 220 80 20 255 | 220 10 60 255 | 220 80 60 255";
const char* const kGradedLevel2 = "120 45 40 255";
} // namespace

TEST(D3D11VolumeMipsChild, DISABLED_Volumes)
{
    D3D11ChildDevice child;
    GfxDeviceD3D11* made = child.Get();
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *made;

    // The layer's own: a graded volume of three levels, and the same without
    // the flag that allows GenerateMips (its levels keep what they hold).
    ID3D11Device* layer = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    D3D11_TEXTURE3D_DESC desc = {4,
                                 4,
                                 4,
                                 3,
                                 DXGI_FORMAT_R8G8B8A8_UNORM,
                                 D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                 0,
                                 D3D11_RESOURCE_MISC_GENERATE_MIPS};
    ID3D11Texture3D* volume = nullptr;
    ID3D11Texture3D* unflagged = nullptr;
    layer->CreateTexture3D(&desc, nullptr, &volume);
    desc.MiscFlags = 0;
    layer->CreateTexture3D(&desc, nullptr, &unflagged);
    const std::vector<uint8_t> graded = GradedVolume();
    const std::vector<uint8_t> sevens(2 * 2 * 2 * 4, 7);
    ID3D11ShaderResourceView* views[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        ID3D11Texture3D* target = i == 0 ? volume : unflagged;
        context->UpdateSubresource(target, 0, nullptr, graded.data(), 16, 64);
        context->UpdateSubresource(target, 1, nullptr, sevens.data(), 8, 16);
        layer->CreateShaderResourceView(target, nullptr, &views[i]);
        context->GenerateMips(views[i]);
    }
    ReportGLChildValue("layerLevel1", D3D11TexelText(volume, 1));
    ReportGLChildValue("layerLevel2", D3D11TexelText(volume, 2));
    ReportGLChildValue("unflagged", FirstTexel(D3D11TexelText(unflagged, 1)));
    // A view from level 1 on leaves level 1 as it is and draws level 2 from
    // it.
    context->UpdateSubresource(volume, 1, nullptr, sevens.data(), 8, 16);
    D3D11_SHADER_RESOURCE_VIEW_DESC fromOne = {};
    fromOne.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    fromOne.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
    fromOne.Texture3D = {1, 2};
    ID3D11ShaderResourceView* lower = nullptr;
    layer->CreateShaderResourceView(volume, &fromOne, &lower);
    context->GenerateMips(lower);
    ReportGLChildValue("fromLevel1", FirstTexel(D3D11TexelText(volume, 1)) + " / " + D3D11TexelText(volume, 2));
    for (IUnknown* object :
         {static_cast<IUnknown*>(lower), static_cast<IUnknown*>(views[0]), static_cast<IUnknown*>(views[1]),
          static_cast<IUnknown*>(volume), static_cast<IUnknown*>(unflagged)})
        object->Release();

    // A 3D render texture with automatic mips: each slice cleared through
    // its own binding to the graded red, its levels drawn once another
    // target replaces it.
    RenderSurfaceHandle automatic = device.CreateRenderColorSurface(DeviceTextureId{60}, 4, 4, 1, 4, 3, 0, 0x82);
    RenderSurfaceHandle plain = device.CreateRenderColorSurface(DeviceTextureId{61}, 4, 4, 1, 1, 2, 0, 0);
    RenderTargetSetup setup = {};
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    for (int32_t slice = 0; slice < 4; ++slice)
    {
        setup.color[0] = automatic.object;
        setup.depthSlice = slice;
        device.SetRenderTargets(&setup);
        const ColorRGBA color = {kRedBySlice[slice] / 255.0f, 0, 0, 1};
        device.Clear(1, &color, 1, 0);
    }
    const std::string whileBound = D3D11TexelText(D3D11ResourceOf(DeviceTextureId{60}), 2);
    setup.color[0] = plain.object;
    setup.depthSlice = 0;
    device.SetRenderTargets(&setup);
    const std::string level1 = D3D11TexelText(D3D11ResourceOf(DeviceTextureId{60}), 1);
    ReportGLChildValue("surfaceLevels", std::to_string(whileBound != "120 0 0 255") + " " + FirstTexel(level1) + " " +
                                            LastTexel(level1) + " / " +
                                            D3D11TexelText(D3D11ResourceOf(DeviceTextureId{60}), 2));
    for (RenderSurfaceHandle* handle : {&automatic, &plain})
        device.DestroyRenderSurface(handle);
}

TEST(D3D11VolumeMipsTest, LevelsAreDrawnSliceBySliceFromTheLevelAbove)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunCleanD3D11DeviceChild("D3D11VolumeMipsChild.DISABLED_Volumes", "volumes");
    EXPECT_EQ(r.Get("layerLevel1"), kGradedLevel1);
    EXPECT_EQ(r.Get("layerLevel2"), kGradedLevel2);
    EXPECT_EQ(r.Get("unflagged"), "7 7 7 7");
    EXPECT_EQ(r.Get("fromLevel1"), "7 7 7 7 / 7 7 7 7");
    // Level 1's first and last texels: slices 0 and 1 average 0 and 40,
    // slices 2 and 3 200 and 240.
    EXPECT_EQ(r.Get("surfaceLevels"), "1 20 0 0 255 220 0 0 255 / 120 0 0 255");
}
