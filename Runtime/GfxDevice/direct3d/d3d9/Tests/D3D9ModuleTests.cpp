/*
 * Checks InitD3D9, ReadD3D9Caps and ShutdownD3D9 from outside, through child processes. The parent
 * tests start the disabled child test by name with a scenario in its environment; the child runs
 * the module once and reports named values, and the parent compares them and searches the printed
 * log. A refused start is an ordinary reported value, so the child still exits with 0, and a
 * nonzero exit code means that the child's own assertions failed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/d3d9/D3D9Caps.h"
#include "Runtime/GfxDevice/direct3d/d3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/platform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

// What the parent asks of a child: InitD3D9 in the case named by
// SORVI_D3D12_SCENARIO, with what it printed on standard output.
TEST(D3D9ModuleChild, DISABLED_Scenario)
{
    // The variable is null when the disabled test is started by hand; the assertion then returns
    // before strcmp could read a null pointer.
    const char* scenario = getenv("SORVI_D3D12_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    EveryInstanceValidation hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ScopedPlatformModuleRemoval restore;
    // The scenario "hal" matches none of the comparisons, so it runs with the module and entry
    // point in place and the hardware device type.
    if (strcmp(scenario, "nomodule") == 0)
        RemovePlatformModule("d3d9.dll");
    if (strcmp(scenario, "noentry") == 0)
        RemovePlatformEntryPoint("d3d9.dll", "Direct3DCreate9");
    // An adapter the machine does not have.
    GetGfxDeviceSelection().adapterIndex = 5;
    const bool initialized = InitD3D9(strcmp(scenario, "ref") == 0 ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL);
    ReportGLChildValue("initialized", initialized ? 1 : 0);
    ReportGLChildValue("loaded", GetD3D9() != nullptr ? 1 : 0);
    // The details are reported only after a successful start, so a failed scenario yields just
    // "initialized", "loaded" and "shutDown".
    if (initialized)
    {
        ReportGLChildValue("adapter", static_cast<long long>(GetD3D9AdapterIndex()));
        ReportGLChildValue("preferred", static_cast<long long>(GetD3D9DeviceCombos().preferredDisplayFormat));
        GraphicsCaps caps;
        ReadD3D9Caps(caps);
        fflush(stdout);
        ReportGLChildValue("vendorID", caps.vendorID);
        // One string of nine numbers, in the order the parent's literal lists them; a field added
        // or moved here must change there too.
        ReportGLChildValue(
            "caps", std::to_string(caps.shaderCaps) + " " + std::to_string(caps.d3d9.hasVertexTextures) + " " +
                        std::to_string(caps.maxTextureSize) + " " +
                        std::to_string(caps.supportsRenderTextureFormat[7]) + " " + std::to_string(caps.d3d9.hasRESZ) +
                        " " + std::to_string(caps.d3d9.hasINTZ) + " " + std::to_string(caps.d3d9.maxVSyncCount) + " " +
                        std::to_string(caps.maxMRTs) + " " + std::to_string(caps.maxSimultaneousTextures));
        // The amount of memory depends on the machine, so only whether it reaches 32 MB is
        // reported.
        ReportGLChildValue("vram", caps.videoMemoryMB >= 32.0f ? 1 : 0);
    }
    // Runs after a failed start as well, so ShutdownD3D9 has to cope with a module that did not
    // load.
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
    // The value is reported in decimal, 65541 for 0x10005, while the log line checked below prints
    // the same id in hexadecimal.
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
    // Each case gets its own child, so a module or entry point removed for one cannot affect the
    // next.
    for (const auto& c : cases)
    {
        const GLChildResult r = Run(c.scenario);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Get("initialized"), "0") << c.scenario;
        EXPECT_EQ(r.Get("loaded"), "0") << c.scenario;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.scenario << ": " << r.output;
    }
}
