#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Caps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/Tests/D3D9ForwardingDirect3D9.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"
#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Caps.def"
#include "Runtime/GfxDevice/Tests/CapsAnswerRows.h"

namespace
{
// The layer's IDirect3D9 that writes down the formats of its render-target
// texture checks and has no DF16 or INTZ depth textures.
class NoDepthTexturesDirect3D9 final : public ForwardingDirect3D9
{
public:
    using ForwardingDirect3D9::ForwardingDirect3D9;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                                D3DRESOURCETYPE resource, D3DFORMAT format) override
    {
        if (usage == D3DUSAGE_RENDERTARGET && resource == D3DRTYPE_TEXTURE)
            renderTargetChecks += std::to_string(static_cast<int32_t>(format)) + " ";
        if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0 && (format == kD3D9FourCCDF16 || format == kD3D9FourCCINTZ))
            return D3DERR_NOTAVAILABLE;
        return m_Inner->CheckDeviceFormat(adapter, type, adapterFormat, usage, resource, format);
    }
    static inline std::string renderTargetChecks;
};

IDirect3D9* STDMETHODCALLTYPE CreateNoDepthTexturesDirect3D9(UINT sdkVersion)
{
    IDirect3D9* inner = Direct3DCreate9(sdkVersion);
    return inner != nullptr ? new NoDepthTexturesDirect3D9(inner) : nullptr;
}
} // namespace

// What the device's list answers of each capability, for the check that its
// start-up keeps every default the list leaves.
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWER_ROW(GFX_D3D9_CAPS_, name)
const CapsAnswerRow kD3D9CapsAnswers[] = {
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"
};

// What the parent asks of a child: InitD3D9 in the case named by
// SORVI_D3D12_SCENARIO, with what it printed on standard output.
TEST(D3D9ModuleChild, DISABLED_Scenario)
{
    const char* scenario = getenv("SORVI_D3D12_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    EveryInstanceValidation hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ScopedPlatformModuleRemoval restore;
    if (strcmp(scenario, "nomodule") == 0)
        RemovePlatformModule("d3d9.dll");
    if (strcmp(scenario, "noentry") == 0)
        RemovePlatformEntryPoint("d3d9.dll", "Direct3DCreate9");
    if (strcmp(scenario, "nodepthtextures") == 0)
        ReplacePlatformEntryPoint("d3d9.dll", "Direct3DCreate9",
                                  reinterpret_cast<void*>(&CreateNoDepthTexturesDirect3D9));
    // An adapter the machine does not have.
    GetGfxDeviceSelection().adapterIndex = 5;
    const bool initialized = InitD3D9(strcmp(scenario, "ref") == 0 ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL);
    ReportGLChildValue("initialized", initialized ? 1 : 0);
    ReportGLChildValue("loaded", GetD3D9() != nullptr ? 1 : 0);
    if (initialized)
    {
        ReportGLChildValue("adapter", static_cast<long long>(GetD3D9AdapterIndex()));
        ReportGLChildValue("preferred", static_cast<long long>(GetD3D9DeviceCombos().preferredDisplayFormat));
        GraphicsCaps caps;
        ReadD3D9Caps(caps);
        fflush(stdout);
        ReportGLChildValue("writtenDefaults", CapsWrittenDespiteDefault(kD3D9CapsAnswers, caps));
        ReportGLChildValue("vendorID", caps.vendorID);
        ReportGLChildValue(
            "caps", std::to_string(caps.shaderCaps) + " " + std::to_string(caps.d3d9.hasVertexTextures) + " " +
                        std::to_string(caps.maxTextureSize) + " " +
                        std::to_string(caps.supportsRenderTextureFormat[7]) + " " + std::to_string(caps.d3d9.hasRESZ) +
                        " " + std::to_string(caps.d3d9.hasINTZ) + " " + std::to_string(caps.d3d9.maxVSyncCount) + " " +
                        std::to_string(caps.maxMRTs) + " " + std::to_string(caps.maxSimultaneousTextures));
        ReportGLChildValue("vram", caps.videoMemoryMB >= 32.0f ? 1 : 0);
        ReportGLChildValue("depthTextures", std::to_string(caps.supportsDepthTextures) + " " +
                                                std::to_string(caps.hasNativeDepthTexture));
        std::string renderTextures;
        for (int32_t format = 0; format < kGraphicsCapsRenderTextureFormatCount; ++format)
            renderTextures += caps.supportsRenderTextureFormat[format] ? "1" : "0";
        ReportGLChildValue("renderTextures", renderTextures);
        ReportGLChildValue("renderTargetChecks", NoDepthTexturesDirect3D9::renderTargetChecks);
    }
    ShutdownD3D9();
    ReportGLChildValue("shutDown", GetD3D9() == nullptr ? 1 : 0);
    ResetGfxDeviceSelection();
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

class D3D9ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE(); }
    static GLChildResult Run(const std::string& scenario)
    {
        return RunGLChildTest("D3D9ModuleChild.DISABLED_Scenario", D3D12Environment(scenario));
    }
};

TEST_F(D3D9ModuleTest, LoadsOnLavapipeFallsBackToAdapterZeroAndReportsTheAdapter)
{
    const GLChildResult r = Run("hal");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("initialized"), "1");
    EXPECT_EQ(r.Get("adapter"), "0");
    EXPECT_EQ(r.Get("preferred"), std::to_string(D3DFMT_X8R8G8B8));
    EXPECT_EQ(r.Get("vendorID"), std::to_string(0x10005));
    // Shader model 3 with vertex textures, 16384 textures, the render texture
    // every adapter has; no RESZ (no depth resolve beneath) but INTZ; vsync
    // one; four targets and eight textures.
    EXPECT_EQ(r.Get("caps"), "30 1 16384 1 0 1 1 4 8");
    EXPECT_EQ(r.Get("vram"), "1");
    EXPECT_NE(r.output.find("    VRAM:     "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Direct3D:\n    Version:  Direct3D 9.0c [libvkd3d.so.1 0.0.0.1]\n    Renderer: llvmpipe"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("    Vendor:   Unknown (ID=10005)\n"), std::string::npos) << r.output;
    // INTZ and DF16 depth textures, sampled as they are (so camera depth
    // textures and the deferred paths); the D16 shadow map; no NULL target.
    EXPECT_NE(r.output.find("\n    Caps:     Shader=30 DepthRT=1 NativeDepth=1 NativeShadow=1 DF16=1 INTZ=1 NULL=0 "
                            "RESZ=0 SlowINTZ=0 ATOC=1 BC4=1 BC5=1\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.Get("depthTextures"), "1 1");
    // What GfxDeviceD3D9Caps.def leaves at its default keeps it.
    EXPECT_EQ(r.Get("writtenDefaults"), "none");
    EXPECT_EQ(r.Get("shutDown"), "1");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D9ModuleTest, EachFailureSaysWhyAndLeavesNothingLoaded)
{
    const struct
    {
        const char* scenario;
        const char* message;
    } cases[] = {{"nomodule", "d3d: no D3D9 installed\n"},
                 {"noentry", "d3d: Direct3DCreate9 not found\n"},
                 // The layer has no reference rasterizer.
                 {"ref", "d3d: no support for this device type (accelerated/ref)\n"}};
    for (const auto& c : cases)
    {
        const GLChildResult r = Run(c.scenario);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Get("initialized"), "0") << c.scenario;
        EXPECT_EQ(r.Get("loaded"), "0") << c.scenario;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.scenario << ": " << r.output;
    }
}

TEST_F(D3D9ModuleTest, RenderTextureFormatsAreCheckedAsRenderTargetsExceptTheDepthAndAlwaysEntries)
{
    const GLChildResult r = Run("nodepthtextures");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.Get("initialized"), "1") << r.output;
    // Every entry but 3, 7 and 9, in order: the depth entry as R32F, and the
    // entries without a format as -1, which no adapter renders.
    EXPECT_EQ(r.Get("renderTargetChecks"), "21 114 113 23 26 25 35 36 116 115 112 114 111 50 -1 -1 -1 -1 -1 -1 34 ");
    // Without DF16 or INTZ the depth entry still stands by its R32F target;
    // entry 7 is always there, entry 9 never.
    const std::string formats = r.Get("renderTextures");
    ASSERT_EQ(formats.size(), size_t(kGraphicsCapsRenderTextureFormatCount)) << formats;
    EXPECT_EQ(formats[1], '1');
    EXPECT_EQ(formats[7], '1');
    EXPECT_EQ(formats[9], '0');
    // Nor the entries without a format, nor those beyond the table.
    EXPECT_EQ(formats.substr(17, 6), "000000");
    EXPECT_EQ(formats.find('1', 24), std::string::npos) << formats;
    // Its depth render textures are not depth surfaces sampled directly: the
    // device has no depth textures.
    EXPECT_NE(r.output.find("    Caps:     Shader=30 DepthRT=1 NativeDepth=0 NativeShadow=1 DF16=0 INTZ=0 "),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.Get("depthTextures"), "0 0");
}
