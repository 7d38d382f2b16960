/*
 * Checks the start-up, capability report and device object of the Direct3D 11 layer by running it
 * in child processes on Lavapipe, the software Vulkan driver. The two disabled tests are the child
 * bodies: they apply the command line, create the device, report named values and shut down. The
 * fixture's tests launch a child with a scenario and arguments, then compare its reported values
 * and log text. A key or digit string reported in a child therefore has to change together with
 * the expectation that reads it. Two plain tests at the end of the capability and format code need
 * no device and run in the parent process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Caps.def"
#include "Runtime/GfxDevice/Tests/CapsAnswerRows.h"

namespace
{
// The levels of every creation call, and a runtime that knows no 11_1.
std::string s_AskedLevels;

// Takes the place of D3D11CreateDevice in the "runtime110" scenario. It has to keep the exact
// signature and calling convention of the real function, because it is installed through a void
// pointer that the compiler can't check.
HRESULT STDMETHODCALLTYPE OnlyElevenZeroRuntime(IUnknown* adapter, D3D_DRIVER_TYPE driverType, void* software,
                                                UINT flags, const D3D_FEATURE_LEVEL* levels, UINT count, UINT sdk,
                                                ID3D11Device** device, D3D_FEATURE_LEVEL* granted,
                                                ID3D11DeviceContext** context)
{
    // The list is recorded before it is judged, so refused calls show up in "asked" as well.
    for (UINT i = 0; i < count; ++i)
        s_AskedLevels += std::to_string(levels[i]) + " ";
    // The bar closes one call, which lets the parent count attempts: two lists mean one refusal
    // and one retry.
    s_AskedLevels += "| ";
    // 11_1 is refused wherever it stands in the list, as a runtime that doesn't know the value
    // rejects the whole call instead of skipping the entry.
    for (UINT i = 0; i < count; ++i)
        if (levels[i] == D3D_FEATURE_LEVEL_11_1)
            return E_INVALIDARG;
    // This reaches the linked function, not the replaced entry point. The parent's expected
    // "asked" text, with one list for each attempt, would show any re-entry.
    return D3D11CreateDevice(adapter, driverType, software, flags, levels, count, sdk, device, granted, context);
}
} // namespace

// What the parent asks of a child: the scenario named by SORVI_D3D12_SCENARIO.
// What the device's list answers of each capability, for the check that its
// start-up keeps every default the list leaves.
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWER_ROW(GFX_D3D11_CAPS_, name)
// The table is built by including the capability list with GRAPHICS_CAP defined as a row. A
// capability added to that list through the macro gets its row here without an edit.
const CapsAnswerRow kD3D11CapsAnswers[] = {
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"
};

// GoogleTest skips names with the DISABLED_ prefix in an ordinary run, so this body waits for the
// parent to ask for it. It needs its own process because it changes platform entry points and
// creates the global device.
TEST(D3D11BootstrapChild, DISABLED_Scenario)
{
    // The arguments have to be applied before the level list, the GPU count and the device are
    // asked for, since options such as -force-feature-level-10-0 change their results.
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    const char* scenario = getenv("SORVI_D3D12_SCENARIO");
    // Without the variable the test ends here, before strcmp would read a null pointer.
    ASSERT_NE(scenario, nullptr);
    D3D12ValidationHook hook;
    // The hook is in place before any device exists, so messages from creation are counted too.
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ScopedPlatformModuleRemoval restore;
    // "device" matches no branch and runs on the unchanged platform. Any other unlisted name does
    // the same, so a new scenario needs its branch here.
    if (strcmp(scenario, "nomodule") == 0)
        RemovePlatformModule("d3d11.dll");
    else if (strcmp(scenario, "nofactory1") == 0)
        RemovePlatformEntryPoint("dxgi.dll", "CreateDXGIFactory1");
    else if (strcmp(scenario, "nofactory") == 0)
    {
        // Both entry points have to go, because start-up falls back from the first to the second,
        // as "nofactory1" shows.
        RemovePlatformEntryPoint("dxgi.dll", "CreateDXGIFactory1");
        RemovePlatformEntryPoint("dxgi.dll", "CreateDXGIFactory");
    }
    else if (strcmp(scenario, "runtime110") == 0)
        ReplacePlatformEntryPoint("d3d11.dll", "D3D11CreateDevice", reinterpret_cast<void*>(&OnlyElevenZeroRuntime));
    // Eight slots leave room beyond the four levels that the parent expects.
    D3D_FEATURE_LEVEL levels[8] = {};
    const int count = BuildD3D11FeatureLevelList(true, levels);
    std::string list;
    for (int i = 0; i < count; ++i)
        list += std::to_string(levels[i]) + " ";
    // The list and the GPU count are reported ahead of creation, so they reach the parent even
    // when start-up fails. The multi-GPU test relies on this.
    ReportGLChildValue("list", list);
    ReportGLChildValue("gpus", ReadD3D11GpuCount());
    const bool initialized = InitializeD3D11();
    ReportGLChildValue("initialized", initialized ? 1 : 0);
    // Everything in this block needs a live device; after a failed start the getter gives nothing
    // to call.
    if (initialized)
    {
        ReportGLChildValue("level", static_cast<long long>(GetD3D11Device()->GetFeatureLevel()));
        ReportGLChildValue("flags", GetD3D11Device()->GetCreationFlags());
        ReportGLChildValue("driverType", static_cast<long long>(GetD3D11DriverType()));
        ReportGLChildValue("adapter", GetD3D11Adapter() != nullptr ? 1 : 0);
        ReportGLChildValue("context", GetD3D11Context() != nullptr ? 1 : 0);
        InitD3D11FormatTable();
        FillD3D11GraphicsCaps(GetGraphicsCaps());
        // Compares the filled capabilities with the answer table; the parent expects the text
        // "none".
        ReportGLChildValue("writtenDefaults", CapsWrittenDespiteDefault(kD3D11CapsAnswers, GetGraphicsCaps()));
        std::string textures;
        // One digit for each format, in the order of this list: "01111" means that format 0 is
        // missing and 4, 10, 14 and 20 are supported.
        for (int f : {0, 4, 10, 14, 20})
            textures += GetGraphicsCaps().supportsTextureFormat[f] ? "1" : "0";
        ReportGLChildValue("textures", textures);
        std::string targets;
        // Read the same way, "110011" means that formats 0, 1, 10 and 23 can be rendered to, while
        // 4 and 7 can't.
        for (int f : {0, 1, 4, 7, 10, 23})
            targets += GetGraphicsCaps().supportsRenderTextureFormat[f] ? "1" : "0";
        ReportGLChildValue("targets", targets);
        ReportGLChildValue("class", GetD3D11Caps().featureLevelClass);
        const GraphicsCaps& caps = GetGraphicsCaps();
        std::string masks;
        // In these masks bit n stands for n samples, so 4 samples give 1 << 4 = 16. Each colour
        // format reports its linear and sRGB mask, and depth entries 0 and 2 follow.
        for (int f : {0, 7, 20})
            masks += std::to_string(caps.renderTextureSampleMask[f]) + "/" +
                     std::to_string(caps.renderTextureSampleMaskSRGB[f]) + " ";
        masks += std::to_string(caps.depthSampleMask[0]) + " " + std::to_string(caps.depthSampleMask[2]);
        ReportGLChildValue("masks", masks);
        // Packs many values into one string, so the order of the terms is the contract with the
        // parent. In "000 31 142 11011 2048 211 8 1" the group 211 is npot 2, cubemap arrays 1 and
        // 3D render textures 1.
        ReportGLChildValue(
            "fixed", std::to_string(caps.hasTimerQuery) + std::to_string(caps.supportsSparseTextures) +
                         std::to_string(caps.hasStereoscopic3D) + " " + std::to_string(caps.copyTextureSupport) + " " +
                         std::to_string(caps.requiredVertexChannels) + " " +
                         std::to_string(caps.hasSeparateAlphaBlend) + std::to_string(caps.hasSRGB) +
                         std::to_string(GetD3D11Caps().belowLevel10Caps) + std::to_string(caps.depthFormatCapsA) +
                         std::to_string(caps.shadowMapFormatCapsB) + " " + std::to_string(caps.maxTextureArraySlices) +
                         " " + std::to_string(caps.npot) + std::to_string(caps.supportsCubemapArrayTextures) +
                         std::to_string(caps.supports3DRenderTextures) + " " +
                         std::to_string(caps.maxRandomWriteTargets) + " " + std::to_string(caps.hasRenderToMipmaps));
        // For "2 01111 50" the lone 0 is hasBlendLogicOps, the first digit of the middle group,
        // and 50 is the shader level.
        ReportGLChildValue("targetCaps",
                           std::to_string(caps.npotRenderTextureSupport) + " " + std::to_string(caps.hasBlendLogicOps) +
                               std::to_string(caps.hasRenderToCubemap) + std::to_string(caps.supports3DRenderTextures) +
                               std::to_string(caps.hasRenderToMipmaps) + std::to_string(caps.supportsDepthTextures) +
                               " " + std::to_string(caps.shaderLevel));
        ReportGLChildValue("shadowCaps", std::to_string(caps.hasNativeShadowMap) +
                                             std::to_string(caps.hasRenderToCubemap) +
                                             std::to_string(caps.hasHalfFloatFiltering));
        ReportGLChildValue("renderer", GetGraphicsCaps().rendererString.CStr());
        ReportGLChildValue("vram", static_cast<long long>(GetGraphicsCaps().videoMemoryMB));
        ReportGLChildValue("maxTexture", GetGraphicsCaps().maxTextureSize);
        // A second creation while one exists fails and keeps the first.
        ReportGLChildValue("again", InitializeD3D11() ? 1 : 0);
        // An index past the last adapter gives null. An adapter that is returned carries a
        // reference which the caller has to release.
        IDXGIAdapter* second = GetD3D11AdapterByIndex(5);
        ReportGLChildValue("adapter5", second != nullptr ? 1 : 0);
        if (second != nullptr)
            second->Release();
    }
    // Reported outside the block, since the forced 11_1 run fails to start and its attempts still
    // matter. It stays empty unless the scenario is "runtime110".
    ReportGLChildValue("asked", s_AskedLevels);
    // Shutdown also runs after a failed start and has to leave no device or factory behind.
    ShutdownD3D11();
    ReportGLChildValue("cleaned", GetD3D11Device() == nullptr && GetD3D11Factory() == nullptr ? 1 : 0);
    // Checked after shutdown, so that messages raised while objects are destroyed count as well.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

// The device object: a red clear of the back buffer read back, the GPU index
// of each present and the frame queries left queued.
TEST(D3D11BootstrapChild, DISABLED_Device)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    GfxDevice* made = CreateD3D11GfxDevice();
    ReportGLChildValue("made", made != nullptr ? 1 : 0);
    // The parent asserts "made" first, so a failed creation is reported there instead of as a
    // crash here.
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *static_cast<GfxDeviceD3D11*>(made);
    const ColorRGBA red = {1, 0, 0, 1};
    device.Clear(1, &red, 1, 0);
    uint8_t pixel[4] = {};
    ReportGLChildValue("captured", device.CaptureScreenshot(0, 0, 1, 1, pixel) ? 1 : 0);
    ReportGLChildValue("pixel", std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " +
                                    std::to_string(pixel[2]) + " " + std::to_string(pixel[3]));
    // Column 1 plus width 640 ends at 641, one past the 640 wide back buffer. The refusal has to
    // come before any write, as the array holds a single pixel.
    ReportGLChildValue("outside", device.CaptureScreenshot(1, 0, 640, 1, pixel) ? 1 : 0);
    std::string gpus = std::to_string(device.GetGpuCount()) + ":";
    for (int i = 0; i < 4; ++i)
    {
        // The index is read before the present that advances it. Four rounds over three GPUs give
        // 0 1 2 0, which shows the wrap.
        gpus += " " + std::to_string(device.GetCurrentGpuIndex());
        device.PresentFrame();
    }
    ReportGLChildValue("gpus", gpus);
    ReportGLChildValue("queued", static_cast<long long>(device.GetPendingFrameQueryCount()));
    // -1 lifts the limit. The next present adds no query and the two already waiting stay, so the
    // count remains 2.
    device.SetMaxBufferedFrames(-1);
    device.PresentFrame();
    ReportGLChildValue("unlimited", static_cast<long long>(device.GetPendingFrameQueryCount()));
    // A resize makes new buffers of the new size; an empty size is refused.
    std::vector<uint8_t> rows(640 * 480 * 4);
    const SwapChainParams headless = {nullptr, 0, 320, 200, 320, 200};
    int32_t values[3] = {};
    // The expected "0110 4" reads: empty size refused, 320 x 200 accepted, a capture of the new
    // size works, a capture of the old size fails, and values[0] is 4.
    const bool emptyResized = device.ResizeWindowSwapChain(0, 200);
    const bool resized = device.SetWindowSwapChain(&headless, values);
    const bool inside = device.CaptureScreenshot(0, 0, 320, 200, rows.data());
    const bool old = device.CaptureScreenshot(0, 0, 640, 480, rows.data());
    ReportGLChildValue("resize", std::to_string(emptyResized) + std::to_string(resized) + std::to_string(inside) +
                                     std::to_string(old) + " " + std::to_string(values[0]));
    std::string samples;
    // With 4 samples as the one multisample count on Lavapipe, requests of 8, 4, 2 and 1 give 4,
    // 4, 1 and 1: a request drops to the next lower count that works.
    for (int requested : {8, 4, 2, 1})
        samples += std::to_string(ChooseD3D11RenderTextureSampleCount(*GetD3D11Device(), DXGI_FORMAT_R8G8B8A8_UNORM,
                                                                      requested, 64, 64)) +
                   " ";
    ReportGLChildValue("samples", samples);
    // Ends the life of the object behind the device reference, so nothing below may use it.
    DeleteGfxDevice(made);
    ReportGLChildValue("cleaned", GetD3D11Device() == nullptr ? 1 : 0);
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

// Base of the tests that need the Lavapipe driver; SetUp skips them where it is absent. Each Run
// starts a fresh child, so no device or replaced entry point carries over between scenarios.
class D3D11BootstrapTest : public ::testing::Test
{
protected:
    void SetUp() override { SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE(); }
    static GLChildResult Run(const std::string& scenario, const std::string& arguments = "")
    {
        return RunGLChildTest("D3D11BootstrapChild.DISABLED_Scenario", D3D12Environment(scenario, arguments));
    }
};

TEST_F(D3D11BootstrapTest, LavapipeGetsAnElevenZeroDeviceOnTheFirstAdapter)
{
    struct Case
    {
        const char* arguments;
        const char* flags;
        const char* driverType;
        const char* list;
    };
    // Creation flag 1 is single-threaded and 8 prevents internal threading, so -nothreads gives 1
    // + 8 = 9 and -no-singlethreaded gives 0. Driver type 0 is unknown, 1 hardware and 5 WARP. In
    // the lists 45312 is 0xb100, level 11_1. A forced level replaces the first entry, which is why
    // 40960 appears twice for 10_0.
    const Case cases[] = {
        {"", "1", "0", "45312 45056 41216 40960 "},
        {"-force-d3d11-nothreads", "9", "0", "45312 45056 41216 40960 "},
        {"-force-d3d11-no-singlethreaded", "0", "0", "45312 45056 41216 40960 "},
        {"-force-driver-type-warp", "1", "5", "45312 45056 41216 40960 "},
        {"-force-feature-level-10-0", "1", "0", "40960 45056 41216 40960 "},
        // No adapter 1: the runtime's default adapter, hardware.
        {"-gpu 1", "1", "1", "45312 45056 41216 40960 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const GLChildResult r = Run("device", c.arguments);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Get("list"), c.list);
        EXPECT_EQ(r.Get("initialized"), "1");
        // The runtime grants the first level in the list that it supports. The default list starts
        // with 11_1 yet ends at 0xb000, while a forced 10_0 comes first and wins over the higher
        // levels behind it.
        EXPECT_EQ(r.GetInt("level"), strcmp(c.arguments, "-force-feature-level-10-0") == 0 ? 0xa000 : 0xb000);
        EXPECT_EQ(r.Get("flags"), c.flags);
        EXPECT_EQ(r.Get("driverType"), c.driverType);
        // Direct3D 11 accepts an explicit adapter only with the unknown driver type, so an adapter
        // is held exactly when the type is 0.
        EXPECT_EQ(r.Get("adapter"), strcmp(c.driverType, "0") == 0 ? "1" : "0");
        EXPECT_EQ(r.Get("context"), "1");
        EXPECT_EQ(r.Get("again"), "0");
        EXPECT_EQ(r.Get("adapter5"), "0");
        EXPECT_EQ(r.Get("cleaned"), "1");
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    }
}

TEST_F(D3D11BootstrapTest, TheCapabilitiesDescribeTheVulkanDeviceAndLogTheDirect3DBlock)
{
    const GLChildResult r = Run("device");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("class"), "5");
    EXPECT_EQ(r.Get("maxTexture"), "16384");
    // Unknown (0) has no format; BGRA32 (14) goes through its substitute.
    EXPECT_EQ(r.Get("textures"), "01111");
    // Class 5: no 11_1 formats (4), never 7.
    EXPECT_EQ(r.Get("targets"), "110011");
    const std::string renderer = r.Get("renderer");
    EXPECT_NE(renderer.find("llvmpipe"), std::string::npos);
    // The block is assembled from the renderer and memory values that the child reported, so the
    // log and the capabilities have to agree.
    const std::string block = "Direct3D:\n    Version:  Direct3D 11.0 [level 11.0]\n    Renderer: " + renderer +
                              " (ID=0x0)\n    Vendor:   Unknown (ID=10005)\n    VRAM:     " + r.Get("vram") + " MB\n";
    EXPECT_NE(r.output.find(block), std::string::npos) << r.output;
    // 128 MB is the floor that GetD3D11VideoMemoryMB gives when the adapter reports no memory.
    EXPECT_GE(r.GetInt("vram"), 128);
    // Only 4 samples (bit 4) on lavapipe; a format with no DXGI equivalent
    // (7) never multisamples; depth entry 0 allows every count.
    EXPECT_EQ(r.Get("masks"), "16/16 0/0 16/16 4294967295 16");
    // No timestamps, tiled resources or stereo; every copy kind; the fixed flags of level 11.0.
    EXPECT_EQ(r.Get("fixed"), "000 31 142 11011 2048 211 8 1");
    // Render textures of any size; no logic operations (vkd3d draws none);
    // cube, 3D and mip targets and depth textures as the layer's formats
    // report them; shader model 5.
    EXPECT_EQ(r.Get("targetCaps"), "2 01111 50");
    // Shadow maps of the native format and cube targets: the renderer draws
    // shadows; the half-float format filters, so shadow maps keep their
    // bilinear comparison.
    EXPECT_EQ(r.Get("shadowCaps"), "111");
    // What GfxDeviceD3D11Caps.def leaves at its default keeps it.
    EXPECT_EQ(r.Get("writtenDefaults"), "none");
}

TEST_F(D3D11BootstrapTest, TheDeviceClearsPresentsOverItsGpusAndReadsBack)
{
    const GLChildResult r =
        RunGLChildTest("D3D11BootstrapChild.DISABLED_Device", D3D12Environment("device", "-force-multigpu 3"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("captured"), "1");
    EXPECT_EQ(r.Get("pixel"), "255 0 0 255");
    // A read that reaches past the back buffer reads nothing.
    EXPECT_EQ(r.Get("outside"), "0");
    EXPECT_EQ(r.Get("gpus"), "3: 0 1 2 0");
    // At most two frames ahead; without a limit no query is queued.
    EXPECT_EQ(r.Get("queued"), "2");
    EXPECT_EQ(r.Get("unlimited"), "2");
    EXPECT_EQ(r.Get("resize"), "0110 4");
    // Lavapipe makes 4 samples only: 8 falls to 4 and 2 to 1, each logged.
    EXPECT_EQ(r.Get("samples"), "4 4 1 1 ");
    EXPECT_NE(r.output.find("RenderTexture's (64 x 64) anti-aliasing changed from 8 to 4 due hardware limitations."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("anti-aliasing changed from 2 to 1"), std::string::npos);
    EXPECT_EQ(r.output.find("anti-aliasing changed from 4"), std::string::npos);
    EXPECT_EQ(r.Get("cleaned"), "1");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST(D3D11CapsTest, VideoMemoryAndVendorNames)
{
    // The fields hold bytes and the result is in MB, hence the shift by 20. The ull suffix is
    // needed: 4096 << 20 is 2^32 and would overflow 32 bits.
    DXGI_ADAPTER_DESC desc = {};
    desc.DedicatedVideoMemory = 256ull << 20;
    desc.SharedSystemMemory = 2048ull << 20;
    // 256 MB dedicated plus 1024 of the 2048 MB shared gives 1280.
    EXPECT_EQ(GetD3D11VideoMemoryMB(desc), 1280);
    desc.DedicatedVideoMemory = 1024ull << 20;
    // With 1024 MB dedicated, the shared memory adds nothing.
    EXPECT_EQ(GetD3D11VideoMemoryMB(desc), 1024);
    desc = {};
    EXPECT_EQ(GetD3D11VideoMemoryMB(desc), 128);
    desc.SharedSystemMemory = 4096ull << 20;
    // With no dedicated memory, all 4096 MB of shared memory count.
    EXPECT_EQ(GetD3D11VideoMemoryMB(desc), 4096);
    // Room for the text of an unlisted vendor: "Unknown (ID=10005)" takes 19 bytes with its
    // terminator. The ID is printed in hexadecimal without a prefix.
    char unknown[32];
    EXPECT_STREQ(GetD3D11VendorName(0x1414, unknown, sizeof(unknown)), "Microsoft");
    EXPECT_STREQ(GetD3D11VendorName(0x10005, unknown, sizeof(unknown)), "Unknown (ID=10005)");
    EXPECT_EQ(GetD3D11FeatureLevelClass(D3D_FEATURE_LEVEL_10_1), 4);
    // A level outside the known ones falls to class 0, not to the highest class.
    EXPECT_EQ(GetD3D11FeatureLevelClass(D3D_FEATURE_LEVEL_12_0), 0);
}

TEST(D3D11FormatTest, UploadEntriesSubstitutesAndRenderTextureFormats)
{
    // The class is global to the process, so it is put back at the end. The checks use EXPECT,
    // which carries on after a failure and so reaches that restore.
    const int saved = GetD3D11Caps().featureLevelClass;
    InitD3D11FormatTable();
    struct Case
    {
        int featureClass;
        int format;
        D3D11UploadFormat expected;
    };
    // Each row gives the class, the format and the expected entry. Format 1 becomes 65 at class 5
    // but 28 at class 2, and format 0 has no entry, shown by -1.
    const Case cases[] = {
        {5, 1, {1, 65, 65}},   {2, 1, {1, 28, 28}},   {5, 9, {9, 56, 56}},   {0, 9, {9, 28, 28}},
        {5, 14, {14, 87, 87}}, {5, 25, {25, 98, 99}}, {5, 10, {10, 71, 72}}, {5, 0, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // The table was filled once above, yet the results follow the class set here, so the
        // lookup itself has to take the current class into account.
        GetD3D11Caps().featureLevelClass = c.featureClass;
        const D3D11UploadFormat& entry = GetUploadFormat(c.format);
        EXPECT_EQ(entry.textureFormat, c.expected.textureFormat) << c.format;
        EXPECT_EQ(entry.linearFormat, c.expected.linearFormat) << c.format;
        EXPECT_EQ(entry.srgbFormat, c.expected.srgbFormat) << c.format;
    }
    GetD3D11Caps().featureLevelClass = 5;
    // The second argument picks the sRGB variant: format 20 gives 91 with it and 87 without.
    EXPECT_EQ(GetD3D11RenderTextureDXGIFormat(0, true), 29);
    EXPECT_EQ(GetD3D11RenderTextureDXGIFormat(20, true), 91);
    EXPECT_EQ(GetD3D11RenderTextureDXGIFormat(20, false), 87);
    EXPECT_EQ(GetD3D11RenderTextureDXGIFormat(7, false), -1);
    EXPECT_EQ(GetD3D11RenderTextureSRVFormat(1, false), 21);
    EXPECT_EQ(GetD3D11RenderTextureSRVFormat(3, false), 56);
    GetD3D11Caps().featureLevelClass = 2;
    // The same depth format 1 is read as 21 at class 5 and as 46 at class 2.
    EXPECT_EQ(GetD3D11RenderTextureSRVFormat(1, false), 46);
    GetD3D11Caps().featureLevelClass = saved;
}

TEST_F(D3D11BootstrapTest, TheMultiGpuOptionGivesOneToFourGpus)
{
    // The count is clamped to the range 1 to 4, so 7 becomes 4 and 0 becomes 1.
    const std::pair<const char*, const char*> cases[] = {
        {"", "1"}, {"-force-multigpu 7", "4"}, {"-force-multigpu 0", "1"}, {"-force-multigpu 3", "3"}};
    for (const auto& [arguments, gpus] : cases)
    {
        // "nomodule" is enough because the count comes from the option and is reported before the
        // device is tried.
        const GLChildResult r = Run("nomodule", arguments);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Get("gpus"), gpus) << arguments;
    }
}

TEST_F(D3D11BootstrapTest, EachMissingPieceLogsItsLineAndAnOldRuntimeIsAskedAgainWithout11_1)
{
    const GLChildResult missing = Run("nomodule");
    ASSERT_EQ(missing.exitCode, 0) << missing.output;
    EXPECT_EQ(missing.Get("initialized"), "0");
    // Adjacent literals join into one string, so the two log lines have to follow each other with
    // nothing between them.
    EXPECT_NE(missing.output.find("d3d11: could not load dd3d11.dll, probably D3D11 is not installed.\n"
                                  "d3d11: failed to load directx dlls (80029c4a).\n"),
              std::string::npos)
        << missing.output;
    EXPECT_EQ(missing.Get("cleaned"), "1");

    const GLChildResult fallback = Run("nofactory1");
    ASSERT_EQ(fallback.exitCode, 0) << fallback.output;
    EXPECT_NE(
        fallback.output.find("d3d11: CreateDXGIFactory1(...) not found, fallbacking to CreateDXGIFactory(...).\n"),
        std::string::npos);
    EXPECT_EQ(fallback.Get("initialized"), "1");

    const GLChildResult noFactory = Run("nofactory");
    ASSERT_EQ(noFactory.exitCode, 0) << noFactory.output;
    EXPECT_NE(noFactory.output.find("d3d11: CreateDXGIFactory(...) not found.\n"
                                    "d3d11: failed to create factory (80004005).\n"),
              std::string::npos)
        << noFactory.output;
    EXPECT_EQ(noFactory.Get("initialized"), "0");

    const GLChildResult old = Run("runtime110");
    ASSERT_EQ(old.exitCode, 0) << old.output;
    EXPECT_NE(old.output.find("d3d11: D3D_FEATURE_LEVEL_11_1 not-recognized (only 11.0 runtime installed?)\n"),
              std::string::npos);
    EXPECT_EQ(old.Get("initialized"), "1");
    EXPECT_EQ(old.GetInt("level"), 0xb000);
    // The first call offers 11_1 and is refused; the second offers the same list without 45312 and
    // gets 11.0.
    EXPECT_EQ(old.Get("asked"), "45312 45056 41216 40960 | 45056 41216 40960 | ");

    // A forced 11_1 stays in the retry list, so the retry fails too.
    const GLChildResult forced = Run("runtime110", "-force-feature-level-11-1");
    ASSERT_EQ(forced.exitCode, 0) << forced.output;
    EXPECT_EQ(forced.Get("initialized"), "0");
    // 80070057 is E_INVALIDARG, the very result that OnlyElevenZeroRuntime returns, passed through
    // to the log.
    EXPECT_NE(forced.output.find("d3d11: failed to create device and context (80070057).\n"), std::string::npos)
        << forced.output;
    EXPECT_EQ(forced.Get("cleaned"), "1");
}
