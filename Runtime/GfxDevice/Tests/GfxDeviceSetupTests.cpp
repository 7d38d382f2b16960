/*
 * Checks how a graphics device is selected, created, replaced by a fallback and destroyed, without
 * needing a GPU. The fixture installs a host that answers from file-level variables, so a test
 * first sets those and the command line, then parses the options, then calls InitializeGfxDevice.
 * A client maker put in through a seam can record each attempt in s_Tries and s_TryLevels and
 * return null, which exposes the whole chain of fallbacks to comparison. Other tests start the
 * null device with -batchmode and -nographics and look at the global slots, capabilities and
 * printed text. Selection, device and command line belong to the whole process, so the fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>

#include "Tools/Testing/InactiveVRDevice.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VRGraphicsDevice.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"

namespace
{
// Collects what is written to standard output while it lives.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // Text that stdio still buffers from before the capture would otherwise be written to the
        // temporary file and appear in the captured text.
        fflush(stdout);
        m_File = tmpfile();
        // The duplicate keeps the real output reachable. The dup2 that follows points the
        // descriptor itself at the file, so output that bypasses stdio is caught as well.
        m_Saved = dup(STDOUT_FILENO);
        dup2(fileno(m_File), STDOUT_FILENO);
    }
    // A test that leaves early through an ASSERT still gets its standard output back here.
    ~StdoutCapture() { Stop(); }
    // Ends the capture and returns the text. Calling it again is allowed: m_Saved is -1 after the
    // first call, so later calls, the destructor's included, skip the restoring and return the
    // same text.
    std::string Stop()
    {
        if (m_Saved >= 0)
        {
            // Must come before the descriptor is put back, or the last buffered lines would go to
            // the real output and be missing from the text.
            fflush(stdout);
            dup2(m_Saved, STDOUT_FILENO);
            close(m_Saved);
            m_Saved = -1;
            // The duplicated descriptor shares its file position with m_File, so after the writes
            // the position is at the end and a read would return nothing.
            rewind(m_File);
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof(buffer), m_File)) > 0)
                m_Text.append(buffer, n);
            fclose(m_File);
        }
        return m_Text;
    }

private:
    FILE* m_File = nullptr;
    // Doubles as the flag for a running capture: negative means there is nothing to restore.
    int m_Saved = -1;
    std::string m_Text;
};

// The program name alone; TearDown sets it so that no option of one test reaches the next.
const char* const kNoArguments[] = {"player"};

// The host reads these two on each call, so they can be changed between table rows without
// installing another host.
int s_Processors = 4;
std::vector<int32_t> s_BuildApis;
std::vector<std::pair<GraphicsApiKind, uint32_t>> s_Tries;

// Hands out a pointer into s_BuildApis, which must not be resized while a caller uses the list. An
// empty vector still answers true with a count of 0, which is a list without entries and not a
// missing list.
bool TestApis(const int32_t** apis, size_t* count)
{
    *apis = s_BuildApis.data();
    *count = s_BuildApis.size();
    return true;
}

// The machine of the selection cases: their processor count and build list,
// the command line's interactive flag, graphics jobs off.
class CaseHost final : public GfxDeviceHostInterface
{
public:
    int GetProcessorCount() override { return s_Processors; }
    // The leading :: picks the free function; without it the method would call itself without end.
    bool IsInteractiveRun() override { return ::IsInteractiveRun(); }
    bool GetGraphicsApis(const int32_t** apis, size_t* count) override { return TestApis(apis, count); }
    bool GetGraphicsJobs() override { return false; }
    void EnableGraphicsJobs() override {}
};

// Records every device creation and makes none.
// The OpenGL level each try was asked for.
std::vector<int32_t> s_TryLevels;

// The null result makes the setup go on to its next candidate, so one InitializeGfxDevice call
// leaves its full order of attempts behind.
GfxDevice* RecordTry(GraphicsApiKind api, uint32_t flags)
{
    s_Tries.emplace_back(api, flags);
    // Read during the attempt because the level can change between two attempts of one
    // initialization: with -force-glcore41 the first sees 8 and the next sees 0.
    s_TryLevels.push_back(GetGfxDeviceSelection().openGLLevel);
    return nullptr;
}

// Makes the devices through a function of the test, for the scope's lifetime.
class ScopedClientMaker
{
public:
    using Maker = GfxDevice* (*)(GraphicsApiKind api, uint32_t flags);
    // Maker is a plain function pointer, so a lambda given here cannot capture; what it records
    // has to go to file-level variables.
    explicit ScopedClientMaker(Maker make) : m_Clients(make), m_Installed(GfxDeviceClientSeam(), &m_Clients) {}

private:
    class Clients final : public GfxDeviceClientInterface
    {
    public:
        explicit Clients(Maker make) : m_Make(make) {}
        GfxDevice* MakeDevice(GraphicsApiKind api, uint32_t flags) override { return m_Make(api, flags); }

    private:
        Maker m_Make;
    };
    // Declared before m_Installed, which holds its address: members are destroyed in reverse, so
    // the installation ends while the client still exists.
    Clients m_Clients;
    ScopedSeamInstall<GfxDeviceClientInterface> m_Installed;
};

class GfxDeviceSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGfxDeviceSelection();
        s_Processors = 4;
        s_BuildApis = {kGfxApiD3D11};
        // s_TryLevels is left alone here; a test that compares levels clears it itself.
        s_Tries.clear();
    }
    void TearDown() override
    {
        // Runs while m_Host is still installed, since the fixture's members are destroyed after
        // TearDown. A test that made no device may get here too; the call then has nothing to
        // destroy.
        DestroyGfxDevice();
        ResetGfxDeviceSelection();
        SetupCommandLine(1, kNoArguments);
    }
    // Replaces the whole command line. The argument array points into the strings of m_Texts, so
    // the texts are copied into the member first and not touched afterwards; a pointer taken from
    // the caller's temporary list would dangle once the call is over.
    void SetArguments(const std::vector<std::string>& options)
    {
        m_Texts = options;
        m_Argv = {"player"};
        for (const std::string& text : m_Texts)
            m_Argv.push_back(text.c_str());
        SetupCommandLine(static_cast<int>(m_Argv.size()), m_Argv.data());
    }

    std::vector<std::string> m_Texts;
    std::vector<const char*> m_Argv;
    CaseHost m_Host;
    // Has to follow m_Host, whose address it installs, so that the host outlives the installation.
    ScopedSeamInstall<GfxDeviceHostInterface> m_HostInstall{GfxDeviceHostSeam(), &m_Host};
};

// A VR device that writes down its render-thread events.
class EventRecordingVRDevice final : public InactiveVRDevice
{
public:
    void OnRenderThreadEvent(int event, uint32_t value) override { events.emplace_back(event, value); }
    std::vector<std::pair<int, uint32_t>> events;
};

// The VR layer drives the device through what the area installed: its
// render-thread events reach the VR device on the device's thread (here the
// caller's, the null device being direct), device modules read the renderer
// from the plug-in registry, and a direct device has no fences.
TEST_F(GfxDeviceSetupTest, TheVRLayerReachesTheDeviceThroughTheInstalledServices)
{
    VRGraphicsDeviceInterface& vr = VRGraphicsDeviceSeam().Get();
    EXPECT_FALSE(vr.IsGraphicsDeviceCreated());
    // Without a device the query gives -1, which keeps this state apart from the null device, a
    // real renderer kind of its own.
    EXPECT_EQ(QueryVRRendererKind(GetPluginInterfaceRegistry()), -1) << "no device yet";
    SetArguments({"-batchmode", "-nographics"});
    ApplyGfxDeviceCommandLine();
    StdoutCapture out;
    ASSERT_NE(InitializeGfxDevice(0), nullptr);
    out.Stop();
    EXPECT_TRUE(vr.IsGraphicsDeviceCreated());
    EXPECT_EQ(vr.GetRendererKind(), kGfxApiNull);
    EXPECT_EQ(QueryVRRendererKind(GetPluginInterfaceRegistry()), kGfxApiNull);
    EventRecordingVRDevice device;
    SetVRDeviceInterface(&device);
    vr.SendRenderThreadEvent(3, 42);
    // The recording device is a local variable, so the global pointer to it is cleared before the
    // scope ends.
    SetVRDeviceInterface(nullptr);
    EXPECT_EQ(device.events, (std::vector<std::pair<int, uint32_t>>{{3, 42u}}));
    EXPECT_EQ(vr.InsertCPUFence(), 0u);
    VRVulkanHandles handles;
    EXPECT_FALSE(vr.GetVulkanDeviceInfo(handles));
}

TEST_F(GfxDeviceSetupTest, BatchModeWithoutGraphicsRunsTheNullDeviceDirectly)
{
    SetArguments({"-batchmode", "-nographics"});
    ApplyGfxDeviceCommandLine();
    StdoutCapture out;
    GfxDevice* device = InitializeGfxDevice(0);
    const std::string text = out.Stop();

    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxApiNull);
    EXPECT_EQ(GetGfxDevice(), device);
    EXPECT_TRUE(IsGfxDeviceCreated());
    EXPECT_NE(GetGfxResourceIdMap(), nullptr);
    const size_t forcing = text.find("Forcing GfxDevice: Null\n");
    const size_t header = text.find("NullGfxDevice:\n");
    ASSERT_NE(forcing, std::string::npos) << text;
    ASSERT_NE(header, std::string::npos) << text;
    EXPECT_LT(forcing, header);
    EXPECT_NE(text.find("NullGfxDevice:\n    Version:  NULL 1.0 [1.0]\n    Renderer: Null Device\n"), std::string::npos)
        << text;
    // The message about a device client must be absent: it would mean that the null device was put
    // behind a client instead of being run directly.
    EXPECT_EQ(text.find("GfxDevice: creating device client"), std::string::npos);
    EXPECT_STREQ(GetGraphicsCaps().rendererString.CStr(), "Null Device");

    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(GetGfxDevice(), nullptr) << "the slot does not keep the freed device";
    EXPECT_EQ(GetGfxResourceIdMap(), nullptr);
    // The renderer string read "Null Device" a few lines above, so the empty strings here show
    // that destroying the device resets the capabilities.
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.rendererString.Empty());
    EXPECT_TRUE(caps.vendorString.Empty());
    EXPECT_TRUE(caps.driverVersionString.Empty());
    EXPECT_TRUE(caps.fixedVersionString.Empty());
    EXPECT_TRUE(caps.driverLibraryString.Empty());
}

// Who made something on the device lets go of it while the device still
// works: the list runs once, before the device goes, and not without one.
bool s_DeviceAliveWhenReleased = false;
int s_Releases = 0;
void NoteRelease()
{
    ++s_Releases;
    // Sampled inside the callback, because the test can only assert after DestroyGfxDevice has
    // returned and the device is gone.
    s_DeviceAliveWhenReleased = IsGfxDeviceCreated() && GetGfxDevice() != nullptr;
}

TEST_F(GfxDeviceSetupTest, TheResourcesReleasedListRunsWhileTheDeviceStillWorks)
{
    s_Releases = 0;
    // Registered before the first DestroyGfxDevice, so the count of 0 after it shows that the list
    // is not run when there is no device.
    GetGlobalCallbacks().graphicsResourcesReleased.Register(&NoteRelease);
    DestroyGfxDevice();
    EXPECT_EQ(s_Releases, 0);
    SetArguments({"-batchmode", "-nographics"});
    ApplyGfxDeviceCommandLine();
    {
        StdoutCapture quiet;
        ASSERT_NE(InitializeGfxDevice(0), nullptr);
    }
    DestroyGfxDevice();
    EXPECT_EQ(s_Releases, 1);
    EXPECT_TRUE(s_DeviceAliveWhenReleased);
    // The callback list outlives the test; left registered, NoteRelease would run whenever a later
    // test destroys its device.
    GetGlobalCallbacks().graphicsResourcesReleased.Unregister(&NoteRelease);
}

// One row of the option table. The firstTries are only the beginning of the expected attempts, and
// further fallbacks may follow them. The forcedApi is what parsing stores, even when the build
// lacks that API: the plain -force-vulkan row expects Vulkan there although its first attempt is
// Direct3D 11.
struct SelectionCase
{
    std::vector<std::string> options;
    int processors;
    std::vector<int32_t> buildApis;
    std::vector<std::pair<GraphicsApiKind, uint32_t>> firstTries;
    const char* error; // logged error, or null for none
    GraphicsApiKind forcedApi;
    int32_t openGLLevel;
};

TEST_F(GfxDeviceSetupTest, ThreadingFlagsAndForcedApisFollowTheOptionTable)
{
    const char* const kVulkanError =
        "Forced GfxDevice 'Vulkan' was not built from editor, shaders will not be available\n";
    // Without programs for the forced API the build's own list plays instead.
    const char* const kVulkanFallback =
        "Forced GfxDevice 'Vulkan' was not built from editor, falling back to the next graphics API of the build\n";
    // Four processors give flags 0x01, while one processor or batch mode gives 0x00; -force-gfx-mt
    // brings 0x01 back in batch mode and -force-gfx-direct gives 0x05. In the Direct3D 12 row
    // Direct3D 11 appears twice, once from the build list and once as the first of the fixed
    // fallbacks. A plain -force-glcore beside -force-glcore41 leaves the level at 8.
    const SelectionCase cases[] = {
        {{}, 4, {2}, {{kGfxApiD3D11, 0x01}}, nullptr, kGfxApiNone, 0},
        {{}, 1, {2}, {{kGfxApiD3D11, 0x00}}, nullptr, kGfxApiNone, 0},
        {{"-batchmode"}, 4, {2}, {{kGfxApiD3D11, 0x00}}, nullptr, kGfxApiNone, 0},
        {{"-batchmode", "-force-gfx-mt"}, 4, {2}, {{kGfxApiD3D11, 0x01}}, nullptr, kGfxApiNone, 0},
        {{"-force-gfx-direct"}, 4, {2}, {{kGfxApiD3D11, 0x05}}, nullptr, kGfxApiNone, 0},
        // Direct3D 12 is accepted with only Direct3D 11 built; its direct bit stays for the fallbacks.
        {{"-force-d3d12"},
         4,
         {2},
         {{kGfxApiD3D12, 0x05}, {kGfxApiD3D11, 0x05}, {kGfxApiD3D11, 0x05}, {kGfxApiD3D9, 0x05}},
         nullptr,
         kGfxApiD3D12,
         0},
        {{"-force-vulkan"}, 4, {2}, {{kGfxApiD3D11, 0x01}}, kVulkanFallback, kGfxApiVulkan, 0},
        {{"-force-vulkan", "-force-gfx-without-build"},
         4,
         {2},
         {{kGfxApiVulkan, 0x01}},
         kVulkanError,
         kGfxApiVulkan,
         0},
        {{"-force-glcore41", "-force-glcore"}, 4, {17}, {{kGfxApiOpenGLCore, 0x01}}, nullptr, kGfxApiOpenGLCore, 8},
        {{"-force-gles20", "-force-gles31"}, 4, {11}, {{kGfxApiOpenGLES3, 0x01}}, nullptr, kGfxApiOpenGLES3, 3},
        {{"-FORCE-D3D11", "-force-vulkan"}, 4, {2}, {{kGfxApiD3D11, 0x01}}, kVulkanFallback, kGfxApiVulkan, 0},
    };
    for (const SelectionCase& c : cases)
    {
        // Only the first option labels a failure, so rows that begin with the same option print
        // the same label.
        SCOPED_TRACE(c.options.empty() ? std::string("(none)") : c.options[0]);
        // SetUp runs once for the test and not for each row, so a forced API of the row before
        // would otherwise carry over.
        ResetGfxDeviceSelection();
        s_Tries.clear();
        s_Processors = c.processors;
        s_BuildApis = c.buildApis;
        SetArguments(c.options);
        ParseGfxDeviceCommandLine();
        // Checked before InitializeGfxDevice, which may change the selection while it works
        // through the fallbacks.
        EXPECT_EQ(GetGfxDeviceSelection().forcedApi, c.forcedApi);
        EXPECT_EQ(GetGfxDeviceSelection().openGLLevel, c.openGLLevel);

        ScopedClientMaker clients(RecordTry);
        LogCapture log;
        StdoutCapture out;
        EXPECT_EQ(InitializeGfxDevice(0), nullptr);
        out.Stop();
        // Stops the test here if there are too few attempts, since the loop below indexes s_Tries
        // by the expected count.
        ASSERT_GE(s_Tries.size(), c.firstTries.size());
        for (size_t i = 0; i < c.firstTries.size(); ++i)
        {
            EXPECT_EQ(s_Tries[i].first, c.firstTries[i].first) << i;
            EXPECT_EQ(s_Tries[i].second, c.firstTries[i].second) << i;
        }
        if (c.error == nullptr)
        {
            EXPECT_TRUE(log.Messages().empty());
        }
        else
        {
            ASSERT_FALSE(log.Messages().empty());
            // Only the first message is compared; the failing attempts may log more after it.
            EXPECT_EQ(log.Messages()[0], c.error);
        }
        // Compares addresses, which works because the rows store this very pointer. The row with
        // -force-gfx-without-build holds the other message and does attempt Vulkan.
        if (c.error == kVulkanFallback)
        {
            for (const auto& attempt : s_Tries)
                EXPECT_NE(attempt.first, kGfxApiVulkan) << "a forced API the build lacks is not made";
        }
    }
}

// A forced OpenGL level belongs to its device: the fallbacks after a forced
// device the build lacks, or one that could not be made, take their own.
TEST_F(GfxDeviceSetupTest, FallbacksAfterAForcedOpenGLLevelTakeTheirOwnLevel)
{
    // The two lists run in parallel, one entry for each attempt, and must match the whole sequence
    // and not only its start.
    struct LevelCase
    {
        const char* option;
        std::vector<GraphicsApiKind> apis;
        std::vector<int32_t> levels;
    };
    // With a build of OpenGL core alone the usual chain has four attempts: core from the list,
    // Direct3D 11, Direct3D 9, and core again as the last resort. The -force-glcore41 row has
    // five, because the forced attempt at level 8 comes before that chain.
    const LevelCase cases[] = {
        // OpenGL ES is not in a build of OpenGL core: core is made at its own level.
        {"-force-gles", {kGfxApiOpenGLCore, kGfxApiD3D11, kGfxApiD3D9, kGfxApiOpenGLCore}, {0, 0, 0, 0}},
        {"-force-gles20", {kGfxApiOpenGLCore, kGfxApiD3D11, kGfxApiD3D9, kGfxApiOpenGLCore}, {0, 0, 0, 0}},
        {"-force-gles30", {kGfxApiOpenGLCore, kGfxApiD3D11, kGfxApiD3D9, kGfxApiOpenGLCore}, {0, 0, 0, 0}},
        // A forced core level that could not be made leaves the list its own.
        {"-force-glcore41",
         {kGfxApiOpenGLCore, kGfxApiOpenGLCore, kGfxApiD3D11, kGfxApiD3D9, kGfxApiOpenGLCore},
         {8, 0, 0, 0, 0}},
    };
    for (const LevelCase& c : cases)
    {
        SCOPED_TRACE(c.option);
        ResetGfxDeviceSelection();
        s_Tries.clear();
        s_TryLevels.clear();
        s_BuildApis = {kGfxApiOpenGLCore};
        SetArguments({c.option});
        ParseGfxDeviceCommandLine();
        ScopedClientMaker clients(RecordTry);
        LogCapture log;
        StdoutCapture out;
        EXPECT_EQ(InitializeGfxDevice(0), nullptr);
        out.Stop();
        std::vector<GraphicsApiKind> apis;
        for (const auto& attempt : s_Tries)
            apis.push_back(attempt.first);
        EXPECT_EQ(apis, c.apis);
        EXPECT_EQ(s_TryLevels, c.levels);
    }
}

TEST_F(GfxDeviceSetupTest, WhenNothingCanBeMadeThePlayerIsTold)
{
    ScopedClientMaker clients(RecordTry);
    StdoutCapture out;
    EXPECT_EQ(InitializeGfxDevice(0), nullptr);
    const std::string text = out.Stop();
    // Matches just the start of the message, with its carriage return and line feed.
    EXPECT_NE(text.find("Failed to initialize Direct3D.\r\nMake sure you have at least DirectX 9.0c installed"),
              std::string::npos);
    EXPECT_FALSE(IsGfxDeviceCreated());
    // The build list, the two Direct3D fallbacks, then this platform's OpenGL core.
    std::vector<GraphicsApiKind> apis;
    for (const auto& attempt : s_Tries)
        apis.push_back(attempt.first);
    EXPECT_EQ(apis, (std::vector<GraphicsApiKind>{kGfxApiD3D11, kGfxApiD3D11, kGfxApiD3D9, kGfxApiOpenGLCore}));
}

TEST_F(GfxDeviceSetupTest, WithoutABuildListOpenGLCoreIsTheFallbackThatWorks)
{
    s_BuildApis.clear();
    // Refuses and records the Direct3D attempts but answers OpenGL core with a null device. That
    // successful attempt is not recorded, hence two entries in s_Tries and not three.
    ScopedClientMaker clients([](GraphicsApiKind api, uint32_t flags) -> GfxDevice*
                              { return api == kGfxApiOpenGLCore ? CreateNullGfxDevice() : RecordTry(api, flags); });
    StdoutCapture out;
    GfxDevice* device = InitializeGfxDevice(0);
    out.Stop();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGfxDevice(), device);
    ASSERT_EQ(s_Tries.size(), 2u);
    EXPECT_EQ(s_Tries[0].first, kGfxApiD3D11);
    EXPECT_EQ(s_Tries[1].first, kGfxApiD3D9);
}

TEST_F(GfxDeviceSetupTest, SecondaryDevicesLeaveTheMainDeviceAlone)
{
    SetArguments({"-batchmode", "-nographics"});
    ApplyGfxDeviceCommandLine();
    StdoutCapture out;
    GfxDevice* main = InitializeGfxDevice(0);
    GfxDevice* secondary = InitializeGfxDevice(kGfxCreateSecondary);
    out.Stop();
    ASSERT_NE(secondary, nullptr);
    EXPECT_NE(secondary, main);
    EXPECT_EQ(GetGfxDevice(), main);
    EXPECT_EQ(GetMainGfxDevice(), main);
    // A secondary device belongs to its caller and is freed here; the main one is left to
    // TearDown.
    DeleteGfxDevice(secondary);
}

TEST_F(GfxDeviceSetupTest, NamesAndCreatorTable)
{
    EXPECT_STREQ(GetGraphicsApiName(1), "Direct3D 9");
    EXPECT_STREQ(GetGraphicsApiName(17), "OpenGL Core");
    EXPECT_STREQ(GetGraphicsApiName(22), "Nintendo Switch (NVN)");
    // A number without a name gives an empty string and not null, whether it is a gap such as 3 or
    // lies outside the names, such as -1.
    EXPECT_STREQ(GetGraphicsApiName(3), "");
    EXPECT_STREQ(GetGraphicsApiName(23), "");
    EXPECT_STREQ(GetGraphicsApiName(-1), "");

    // Without its creator (the OpenGL and Vulkan devices register one) an API gives no device.
    const RealGfxDeviceCreator openGL = SetRealGfxDeviceCreator(kGfxApiOpenGLCore, nullptr);
    // Each call returns the creator it replaces. The three are kept and put back at the end,
    // because the table is shared by the whole process.
    const RealGfxDeviceCreator vulkan = SetRealGfxDeviceCreator(kGfxApiVulkan, nullptr);
    const RealGfxDeviceCreator d3d11 = SetRealGfxDeviceCreator(kGfxApiD3D11, nullptr);
    StdoutCapture out;
    EXPECT_EQ(CreateRealGfxDevice(kGfxApiVulkan, false), nullptr);
    EXPECT_EQ(CreateRealGfxDevice(kGfxApiD3D11, false), nullptr);
    EXPECT_EQ(CreateRealGfxDevice(kGfxApiOpenGLCore, false), nullptr);
    EXPECT_EQ(CreateRealGfxDevice(99, false), nullptr);
    GfxDevice* null = CreateRealGfxDevice(kGfxApiNull, false);
    out.Stop();
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->GetRenderer(), kGfxApiNull);
    DeleteGfxDevice(null);

    // A back end registers its creator in the table.
    RealGfxDeviceCreator previous = SetRealGfxDeviceCreator(
        kGfxApiOpenGLCore,
        [](GraphicsApiKind, bool) -> GfxDevice*
        {
            // The storage comes from LabelAlloc and the object from placement new, so the device
            // has to go through DeleteGfxDevice and not a plain delete.
            return new (LabelAlloc(sizeof(NullGfxDevice), 32, kMemGfxDevice, 0, __FILE__, __LINE__))
                NullGfxDevice(kMemGfxDevice);
        });
    GfxDevice* made = CreateRealGfxDevice(kGfxApiOpenGLCore, false);
    EXPECT_NE(made, nullptr);
    DeleteGfxDevice(made);
    // Here previous is the empty entry set at the top of the test; the next line then puts the
    // original creator back.
    SetRealGfxDeviceCreator(kGfxApiOpenGLCore, previous);
    SetRealGfxDeviceCreator(kGfxApiOpenGLCore, openGL);
    SetRealGfxDeviceCreator(kGfxApiVulkan, vulkan);
    SetRealGfxDeviceCreator(kGfxApiD3D11, d3d11);
}

// Direct3D 12, the null device, legacy OpenGL and the kinds without a device
// here never run behind a client; Vulkan only with graphics jobs; every other
// API keeps the threading bits.
TEST_F(GfxDeviceSetupTest, TheDirectBitGoesToTheApisThatNeverRunBehindAClient)
{
    const std::set<GraphicsApiKind> direct = {0, 3, 4, 5, 6, 7, 9, 10, 15, 18, 19};
    for (GraphicsApiKind api = 0; api < kGfxApiKindCount; ++api)
    {
        SCOPED_TRACE(api);
        // 0x05 is the given 0x01 with the direct bit 0x04 added, so the threading bit stays set in
        // both results.
        const uint32_t expected = direct.count(api) != 0 ? 0x05u : 0x01u;
        EXPECT_EQ(AdjustGfxCreateFlagsForApi(api, 0x01, false), expected);
        // Graphics jobs change the answer for Vulkan alone, from 0x01 to 0x05.
        EXPECT_EQ(AdjustGfxCreateFlagsForApi(api, 0x01, true), api == kGfxApiVulkan ? 0x05u : expected);
    }
    EXPECT_STREQ(GetGraphicsApiName(kGfxApiPSM), "PSM");
    EXPECT_STREQ(GetGraphicsApiName(kGfxApiNintendo3DS), "Nintendo 3DS");
}

TEST_F(GfxDeviceSetupTest, AdapterIndexReadsLeadingDigits)
{
    SetArguments({"-gpu", "2x"});
    ParseGfxDeviceCommandLine();
    EXPECT_EQ(GetGfxDeviceSelection().adapterIndex, 2);
    SetArguments({"-gpu", "abc"});
    ParseGfxDeviceCommandLine();
    // The selection is not reset between the two parses, so the 0 comes from parsing "abc" and
    // replaces the earlier 2.
    EXPECT_EQ(GetGfxDeviceSelection().adapterIndex, 0);
}

TEST_F(GfxDeviceSetupTest, RealDeviceOwnership)
{
    EXPECT_TRUE(IsRealGfxDeviceThread());
    NullGfxDevice* real =
        new (LabelAlloc(sizeof(NullGfxDevice), 32, kMemGfxDevice, 0, __FILE__, __LINE__)) NullGfxDevice(kMemGfxDevice);
    // Hands the device over: DestroyRealGfxDevice frees it, so the test must neither delete it nor
    // use the pointer after that call.
    SetRealGfxDevice(real);
    EXPECT_EQ(GetRealGfxDevice(), real);
    EXPECT_TRUE(IsRealGfxDeviceThread());
    DestroyRealGfxDevice();
    EXPECT_EQ(GetRealGfxDevice(), nullptr);
}
} // namespace
