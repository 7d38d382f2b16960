/*
 * Tests Direct3D 12 start-up, adapter answers and heap choice on lavapipe, with each run in a
 * child process. The parent passes a scenario name and command line; the child installs the
 * matching fakes, calls InitializeD3D12, reports named values and cleans up. The parent tests then
 * compare those values and the log text. A value checked in the parent must therefore be reported
 * by the child under the same name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Caps.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12Caps.def"
#include "Runtime/GfxDevice/Tests/CapsAnswerRows.h"

namespace
{
// Stands for a machine without the library: Open returns null, which the "nolib" scenario expects
// to end start-up.
class FailingD3D12Library final : public D3D12LibraryInterface
{
public:
    void* Open(const char*) override { return nullptr; }
    void* Resolve(void*, const char*) override { return nullptr; }
    void Close(void*) override {}
};

// Fails the feature level query alone. Start-up is expected to go on at level 11.0, so the queues
// must still be granted.
class RefusedFeatureLevels final : public D3D12DeviceAnswersInterface
{
public:
    HRESULT FeatureLevelQueryResult() override { return E_FAIL; }
    HRESULT CommandQueueResult(D3D12_COMMAND_LIST_TYPE) override { return S_OK; }
};

// Refuses just the copy queue, so the direct queue succeeds and start-up has to clean up from a
// half-made state.
class RefusedCopyQueue final : public D3D12DeviceAnswersInterface
{
public:
    HRESULT FeatureLevelQueryResult() override { return S_OK; }
    HRESULT CommandQueueResult(D3D12_COMMAND_LIST_TYPE type) override
    {
        return type == D3D12_COMMAND_LIST_TYPE_COPY ? E_OUTOFMEMORY : S_OK;
    }
};

// A budget of 1000 MiB with 900 MiB in use.
class InjectedBudget final : public DXGIVideoMemoryInterface
{
public:
    bool QueryLocalMemory(uint32_t, DXGI_QUERY_VIDEO_MEMORY_INFO& info) override
    {
        info.Budget = 1000ull << 20;
        info.CurrentUsage = 900ull << 20;
        return true;
    }
};

// D3D12 requires this shape of a buffer: height, depth and mips of 1, one sample, row-major layout
// and the zero (unknown) format. Only the width carries the size.
D3D12_RESOURCE_DESC BufferDesc(uint64_t size)
{
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Width = size;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    return desc;
}

// Joins all five fields so that one string comparison catches a change in any of them. "1,0,0,1,1"
// is a default heap with unknown page property and pool and both node masks 1.
std::string HeapText(const D3D12_HEAP_PROPERTIES& p)
{
    return std::to_string(p.Type) + "," + std::to_string(p.CPUPageProperty) + "," +
           std::to_string(p.MemoryPoolPreference) + "," + std::to_string(p.CreationNodeMask) + "," +
           std::to_string(p.VisibleNodeMask);
}

// What the adapter says, beside what the Vulkan loader says of the same device.
void ReportAdapter()
{
    DXGI_ADAPTER_DESC desc = {};
    GetDXGIAdapter()->GetDesc(&desc);
    {
        IDXGIAdapter* first = nullptr;
        GetDXGIFactory()->EnumAdapters(0, &first);
        ReportGLChildValue("firstIsOurs", first != nullptr ? 1 : 0);
        if (first != nullptr)
            first->Release();
        // Starts as a non-null dummy, so a null afterwards proves that EnumAdapters wrote it on
        // failure.
        IDXGIAdapter* beyond = reinterpret_cast<IDXGIAdapter*>(1);
        // The cast to uint32_t keeps the failing HRESULT from being widened to a negative number;
        // 0x887A0002 is reported as 2289696770.
        ReportGLChildValue("beyond",
                           static_cast<long long>(static_cast<uint32_t>(GetDXGIFactory()->EnumAdapters(9, &beyond))));
        ReportGLChildValue("beyondNull", beyond == nullptr ? 1 : 0);
    }
    std::string name;
    for (int i = 0; desc.Description[i] != 0; ++i)
        name += static_cast<char>(desc.Description[i]);
    ReportGLChildValue("description", name);
    ReportGLChildValue("dedicated", static_cast<long long>(desc.DedicatedVideoMemory));
    ReportGLChildValue("shared", static_cast<long long>(desc.SharedSystemMemory));
    DXGI_QUERY_VIDEO_MEMORY_INFO memory = {};
    GetDXGIAdapter()->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &memory);
    ReportGLChildValue("budget", static_cast<long long>(memory.Budget));
    ReportGLChildValue("reservation", static_cast<long long>(memory.CurrentReservation));
    IDXGIAdapter* warp = nullptr;
    ReportGLChildValue(
        "warp",
        GetDXGIFactory()->EnumWarpAdapter(SORVI_IID(IDXGIAdapter), reinterpret_cast<void**>(&warp)) == S_OK ? 1 : 0);
    if (warp != nullptr)
        warp->Release();
    // Read before the fake monitors are installed below.
    ReportGLChildValue("output", GetDXGIOutput() == nullptr ? 0 : 1);

    // Outputs count the attached monitors only, in the system's order.
    DisplayBackend& previous = GetDisplayBackend();
    HeadlessDisplayBackend monitors;
    monitors.AddMonitor("Left", 0, 0, 800, 600);
    // Detached and placed between the other two, so output 1 must be "Right" and not this one.
    monitors.AddMonitor("Gone", 800, 0, 800, 600).description.attached = false;
    monitors.AddMonitor("Right", 800, 0, 1024, 768);
    SetDisplayBackend(&monitors);
    // Takes over the caller's reference and releases it, so an output passed in must not be used
    // again.
    const auto outputName = [](IDXGIOutput* output)
    {
        if (output == nullptr)
            return std::string("none");
        DXGI_OUTPUT_DESC desc = {};
        output->GetDesc(&desc);
        output->Release();
        std::string name;
        // The bound of 32 is the size of DeviceName, in case the name fills it without a
        // terminator.
        for (int i = 0; i < 32 && desc.DeviceName[i] != 0; ++i)
            name += static_cast<char>(desc.DeviceName[i]);
        return name;
    };
    std::string names;
    // Two monitors are attached, so index 2 takes the failure branch and adds the error number and
    // whether the pointer was nulled.
    for (UINT i = 0; i < 3; ++i)
    {
        IDXGIOutput* output = reinterpret_cast<IDXGIOutput*>(1);
        const HRESULT result = GetDXGIAdapter()->EnumOutputs(i, &output);
        names +=
            (result == S_OK ? outputName(output)
                            : std::to_string(static_cast<uint32_t>(result)) + (output == nullptr ? " null" : " set")) +
            ";";
    }
    ReportGLChildValue("outputs", names);
    ReportGLChildValue("secondDisplay", outputName(FindDXGIOutput(1, GetDXGIAdapter())));
    ReportGLChildValue("thirdDisplay", outputName(FindDXGIOutput(2, GetDXGIAdapter())));
    SetDisplayBackend(&previous);
}

// Asks for three heaps under the injected budget. The same properties object is reused, so a field
// left unwritten by a call would show up as the value of the one before.
void ReportHeapRule()
{
    InjectedBudget budget;
    ScopedSeamInstall<DXGIVideoMemoryInterface> install(DXGIVideoMemorySeam(), &budget);
    D3D12_HEAP_PROPERTIES properties = {};
    GetD3D12HeapProperties(properties, BufferDesc(36ull << 20), D3D12_HEAP_TYPE_DEFAULT);
    ReportGLChildValue("fits", HeapText(properties));
    // 64 KiB more than the request that just fits.
    GetD3D12HeapProperties(properties, BufferDesc((36ull << 20) + 0x10000), D3D12_HEAP_TYPE_DEFAULT);
    ReportGLChildValue("over", HeapText(properties));
    // The same oversized request for an upload heap, which the budget must not affect.
    GetD3D12HeapProperties(properties, BufferDesc((36ull << 20) + 0x10000), D3D12_HEAP_TYPE_UPLOAD);
    ReportGLChildValue("upload", HeapText(properties));
}
} // namespace

// What the parent asks of a child: the scenario named by SORVI_D3D12_SCENARIO.
// What the device's list answers of each capability, for the check that its
// start-up keeps every default the list leaves.
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWER_ROW(GFX_D3D12_CAPS_, name)
const CapsAnswerRow kD3D12CapsAnswers[] = {
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"
};

// The DISABLED_ prefix keeps this out of normal runs; the parent tests start it by name. The fakes
// are installed before InitializeD3D12 and stay until after CleanupD3D12, and they are declared
// before their installers so that they outlive them.
TEST(D3D12LavapipeChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    const char* scenario = getenv("SORVI_D3D12_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    FailingD3D12Library failing;
    RefusedFeatureLevels refused;
    RefusedCopyQueue noCopyQueue;
    // Outside "nolib" the library already installed is put in again, which changes nothing. The
    // device answers below work the same way.
    ScopedSeamInstall<D3D12LibraryInterface> installLibrary(
        D3D12LibrarySeam(), strcmp(scenario, "nolib") == 0 ? &failing : D3D12LibrarySeam().Installed());
    D3D12DeviceAnswersInterface* answers = D3D12DeviceAnswersSeam().Installed();
    if (strcmp(scenario, "levels") == 0)
        answers = &refused;
    else if (strcmp(scenario, "queues") == 0)
        answers = &noCopyQueue;
    ScopedSeamInstall<D3D12DeviceAnswersInterface> installAnswers(D3D12DeviceAnswersSeam(), answers);
    const bool initialized = InitializeD3D12();
    // Reported before the branch, so that a scenario whose start-up fails still has an answer.
    ReportGLChildValue("initialized", initialized ? 1 : 0);
    ReportGLChildValue("messengers", hook.created);
    if (initialized)
    {
        ReportGLChildValue("level", static_cast<long long>(GetD3D12FeatureLevel()));
        ReportGLChildValue("tier", GetD3D12ResourceBindingTier());
        std::string increments;
        for (uint32_t increment : g_D3D12DescriptorIncrements)
            increments += std::to_string(increment) + " ";
        ReportGLChildValue("increments", increments);
        ReportGLChildValue("queues", GetD3D12DirectQueue() != nullptr && GetD3D12CopyQueue() != nullptr ? 1 : 0);
        ReportGLChildValue("serialize", GetD3D12SerializeRootSignature() != nullptr ? 1 : 0);
        ReportGLChildValue("headroom", static_cast<long long>(GetD3D12VideoMemorySettings().headroom));
        ReportAdapter();
        ReportHeapRule();
        if (strcmp(scenario, "device") == 0)
        {
            FillCapsD3D12();
            ReportGLChildValue("writtenDefaults", CapsWrittenDespiteDefault(kD3D12CapsAnswers, GetGraphicsCaps()));
        }
    }
    // Runs after a failed start-up too, so "cleaned" also covers what a partial start left behind.
    CleanupD3D12();
    ReportGLChildValue("cleaned", GetD3D12Device() == nullptr && GetDXGIFactory() == nullptr ? 1 : 0);
    // Comes after the cleanup so that validation messages raised during teardown count. A failure
    // here makes the child exit non-zero, which the parent's exitCode checks catch.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

class D3D12BootstrapTest : public ::testing::Test
{
protected:
    void SetUp() override { SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE(); }
    // The arguments become the child's command line, so a case such as "-gpu 1" passes through the
    // normal option handling.
    static GLChildResult Run(const std::string& scenario, const std::string& arguments = "")
    {
        return RunGLChildTest("D3D12LavapipeChild.DISABLED_Scenario", D3D12Environment(scenario, arguments));
    }
};

TEST_F(D3D12BootstrapTest, LavapipeMakesAFeatureLevel11DeviceWithItsQueuesAndCapabilities)
{
    const GLChildResult r = Run("device");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("d3d12: loaded!\n"), std::string::npos);
    EXPECT_EQ(r.Get("initialized"), "1");
    EXPECT_EQ(r.Get("messengers"), "1");
    // 0xb000 is feature level 11.0.
    EXPECT_EQ(r.GetInt("level"), 0xb000);
    EXPECT_EQ(r.Get("tier"), "3");
    // The trailing space comes from the child's loop, which adds one after each number.
    EXPECT_EQ(r.Get("increments"), "32 32 48 48 ");
    EXPECT_EQ(r.Get("queues"), "1");
    EXPECT_EQ(r.Get("serialize"), "1");
    EXPECT_EQ(r.Get("headroom"), std::to_string(64 << 20));
    // What GfxDeviceD3D12Caps.def leaves at its default keeps it.
    EXPECT_EQ(r.Get("writtenDefaults"), "none");
    EXPECT_EQ(r.Get("cleaned"), "1");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D12BootstrapTest, TheAdapterDescribesTheVulkanDeviceAndItsOutputsAreTheAttachedMonitors)
{
    const GLChildResult r = Run("device");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("firstIsOurs"), "1");
    EXPECT_EQ(r.Get("beyond"), std::to_string(0x887A0002u));
    EXPECT_EQ(r.Get("beyondNull"), "1");
    // lavapipe names its device after llvmpipe, the rasterizer it is built on.
    EXPECT_NE(r.Get("description").find("llvmpipe"), std::string::npos);
    // lavapipe is a CPU device: no dedicated memory, its heap is shared, and
    // without a budget extension the budget is that heap.
    EXPECT_EQ(r.Get("dedicated"), "0");
    EXPECT_NE(r.Get("shared"), "0");
    EXPECT_EQ(r.Get("warp"), "1");
    // The same 64 MiB as the headroom setting, here seen through the adapter's memory query.
    EXPECT_EQ(r.Get("reservation"), std::to_string(64 << 20));
    EXPECT_EQ(r.Get("output"), "0");
    // "Gone" is missing because it is detached, and index 2 fails with DXGI_ERROR_NOT_FOUND and a
    // nulled pointer.
    EXPECT_EQ(r.Get("outputs"), "Left;Right;" + std::to_string(0x887A0002u) + " null;");
    EXPECT_EQ(r.Get("secondDisplay"), "Right");
    EXPECT_EQ(r.Get("thirdDisplay"), "none");
}

TEST_F(D3D12BootstrapTest, DefaultHeapsMoveToSystemMemoryOnlyPastTheBudget)
{
    const GLChildResult r = Run("device");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // 64 MiB headroom + 36 MiB + 900 MiB used reaches the 1000 MiB budget exactly.
    EXPECT_EQ(r.Get("fits"), "1,0,0,1,1");
    // Now 64 + 36 + 900 MiB plus 64 KiB exceeds 1000 MiB, so the heap turns custom (4), with no
    // CPU access (1), in the system memory pool L0 (1) and with node masks of 0.
    EXPECT_EQ(r.Get("over"), "4,1,1,0,0");
    EXPECT_EQ(r.Get("upload"), "2,0,0,1,1");
}

// One start-up run: what the child is given, a log line its output must contain, and whether
// start-up still succeeds.
struct FailureCase
{
    const char* scenario;
    const char* arguments;
    const char* line;
    bool initialized;
};

TEST_F(D3D12BootstrapTest, EachFailureLogsItsLineCleansUpAndAnswers)
{
    // The codes in the lines are those the fakes return: E_FAIL is 0x80004005 and E_OUTOFMEMORY is
    // 0x8007000e. "levels" is the one case that recovers.
    const FailureCase cases[] = {
        {"nolib", "", "d3d12: no D3D12 installed.\n", false},
        {"device", "-gpu 1", "d3d12: could not find an adapter (0x8000ffff).\n", false},
        {"device", "-force-d3d12-debug", "d3d12: D3D12GetDebugInterface not found.\n", false},
        {"levels", "", "d3d12: failed to get the feature level (0x80004005). Defaulting to 11.0.\n", true},
        {"queues", "", "d3d12: failed to create a command queue (0x8007000e).\n", false},
    };
    for (const FailureCase& c : cases)
    {
        // Names the case in a failure message, since all of them share the assertions below.
        SCOPED_TRACE(std::string(c.scenario) + " " + c.arguments);
        const GLChildResult r = Run(c.scenario, c.arguments);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        EXPECT_EQ(r.Get("initialized"), c.initialized ? "1" : "0");
        EXPECT_EQ(r.Get("cleaned"), "1");
        // Without a library, start-up must stop before it reports a load or looks for an adapter.
        if (strcmp(c.scenario, "nolib") == 0)
        {
            EXPECT_EQ(r.output.find("d3d12: loaded!"), std::string::npos);
            EXPECT_EQ(r.output.find("d3d12: could"), std::string::npos);
        }
        // The refused query must end at the default level, 11.0.
        if (c.initialized)
        {
            EXPECT_EQ(r.GetInt("level"), 0xb000);
        }
    }
}
