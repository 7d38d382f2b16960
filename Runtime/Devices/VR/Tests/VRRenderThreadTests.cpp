// The VR device's render-thread events and fences through the graphics
// device, and the eye texture surfaces graphics devices make through it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Devices/VR/Tests/VRFakeGraphicsDevice.h"
#include "Runtime/Devices/VR/Tests/VRFakeRendering.h"
#include "Runtime/Devices/VR/VRCameraInterface.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
// What the scripted module and the graphics device saw, in one order.
std::vector<std::string>* s_Log = nullptr;
int s_FrameSyncMode = 0;
int s_StageCount = 0;
int s_FlushMode = 0;

void LogMain(int event, uint32_t value)
{
    s_Log->push_back("main " + std::to_string(event) + ":" + std::to_string(value));
}

void LogRender(int event, uint32_t value)
{
    s_Log->push_back("render " + std::to_string(event) + ":" + std::to_string(value));
}

struct EyeTextureCall
{
    int eye, stage, layout;
    void* argument;
    VREyeTextureSurface surface;
    void* native;
};
std::vector<EyeTextureCall> s_Created;
std::vector<std::pair<int, int>> s_Destroyed;

bool CreateEyeTexture(int eye, int stage, void* argument, int layout, const VREyeTextureSurface* surface, void* native)
{
    s_Created.push_back({eye, stage, layout, argument, *surface, native});
    return eye == 0;
}

bool DestroyEyeTexture(int eye, int stage)
{
    s_Destroyed.emplace_back(eye, stage);
    return true;
}

bool Initialize(VRDeviceInfo* info)
{
    info->OnEvent = &LogMain;
    info->OnRenderThreadEvent = &LogRender;
    info->CreateEyeTexture = &CreateEyeTexture;
    info->DestroyEyeTexture = &DestroyEyeTexture;
    info->frameSyncMode = s_FrameSyncMode;
    info->gpuFlushMode = s_FlushMode;
    info->eyeTextureStageCount = s_StageCount;
    info->eyeTextureLayouts = 1;
    info->eyeTextureWidth = 64;
    info->eyeTextureHeight = 32;
    return true;
}

bool Present()
{
    return true;
}

class VRRenderThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Log = &graphics.log;
        s_Created.clear();
        s_Destroyed.clear();
        s_FrameSyncMode = 0;
        s_StageCount = 0;
        s_FlushMode = 0;
        m_PreviousBuild = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
        m_Build = Object::Produce<BuildSettings>();
        m_Build->Reset();
        m_Build->enabledVRDevices.push_back(String("Scripted"));
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Build);
        ClearRegisteredVRDevices();
        VRDeviceDescriptor descriptor;
        std::memset(&descriptor, 0, sizeof(descriptor));
        std::strcpy(descriptor.name, "Scripted");
        descriptor.Initialize = &Initialize;
        descriptor.IsPresent = &Present;
        RegisterVRDevice(descriptor);
    }
    void TearDown() override
    {
        manager.DestroyDevice();
        ClearRegisteredVRDevices();
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_PreviousBuild);
        DestroyObjectInstance(m_Build);
        s_Log = nullptr;
    }
    VRActiveDevice* Load()
    {
        manager.CreateDeviceFromList({String("Scripted")}, true);
        VRActiveDevice* device = VRDevice::GetActiveDevice();
        if (device != nullptr)
            device->EnableOutput();
        return device;
    }
    // One frame as the player's loop drives it: both eyes of one camera.
    void Frame(VRActiveDevice& device)
    {
        device.BeforeRender();
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetupCameraForEye(camera, eye, 0);
            device.EndEye(eye);
        }
        device.AfterRender();
        device.AfterPresent();
    }

    VRDevice manager;
    FakeVRGraphicsDevice graphics;
    ScopedSeamInstall<VRGraphicsDeviceInterface> graphicsInstall{VRGraphicsDeviceSeam(), &graphics};
    FakeVRRendering rendering;
    ScopedSeamInstall<VRRenderingInterface> renderingInstall{VRRenderingSeam(), &rendering};
    // The layer reaches the camera only through the camera seam, here its
    // null implementation.
    NullVRCameraInterface cameraAccess;
    ScopedSeamInstall<VRCameraInterface> cameraInstall{VRCameraSeam(), &cameraAccess};
    alignas(16) unsigned char cameraStorage[16] = {};
    Camera& camera = *reinterpret_cast<Camera*>(cameraStorage);

private:
    BuildSettings* m_Build = nullptr;
    Object* m_PreviousBuild = nullptr;
};

std::vector<std::string> Slice(const std::vector<std::string>& log, size_t from)
{
    return std::vector<std::string>(log.begin() + std::ptrdiff_t(from), log.end());
}

// The frame sync modes: 1 waits for the rendering thread right after the
// cameras rendered, 2 keeps one frame in flight (the fence inserted after the
// present is waited for before the next frame renders).
TEST_F(VRRenderThreadTest, EventsAndFencesFollowTheFrameInOrderForEachSyncMode)
{
    struct Case
    {
        int mode;
        std::vector<std::string> frames;
    };
    const std::vector<std::string> eyes = {"main 4:1065353216", "main 5:0",   "render 7:1065353216", "render 8:0",
                                           "eye mask 1",        "eye mask 3", "render 1:0",          "eye mask 2",
                                           "eye mask 3",        "render 1:1"};
    auto join = [](std::vector<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Case cases[] = {
        {0, join({{"render 0:0", "main 3:0", "main 6:0"},
                  eyes,
                  {"render 2:0", "main 8:0", "render 3:0", "main 9:0", "render 0:1"}})},
        {1,
         join({{"render 0:0", "main 3:0", "main 6:0"},
               eyes,
               {"render 2:0", "fence 2", "wait 2", "main 2:0", "main 8:0", "render 3:0", "main 9:0", "render 0:1"}})},
        {2,
         join({{"main 2:0", "render 0:0", "main 3:0", "main 6:0"},
               eyes,
               {"render 2:0", "main 8:0", "render 3:0", "main 9:0", "fence 2", "wait 2", "main 2:0", "render 0:1"}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("frame sync mode " + std::to_string(c.mode));
        graphics.log.clear();
        graphics.fences = 0;
        s_FrameSyncMode = c.mode;
        VRActiveDevice* device = Load();
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->IsActive());
        // Output starts on the rendering thread, which the main thread waits for.
        const std::vector<std::string> start = {"render 4:0", "fence 1", "wait 1", "main 2:0", "main 10:0"};
        ASSERT_GE(graphics.log.size(), start.size());
        EXPECT_EQ(std::vector<std::string>(graphics.log.begin(), graphics.log.begin() + 5), start);
        const size_t before = graphics.log.size();
        Frame(*device);
        device->BeforeRender();
        std::vector<std::string> frame = Slice(graphics.log, before);
        frame.resize(std::min(frame.size(), c.frames.size()));
        EXPECT_EQ(frame, c.frames);

        // Stopping the output and shutting down each wait for the rendering thread.
        const size_t running = graphics.log.size();
        manager.DestroyDevice();
        const uint32_t f = graphics.fences;
        const std::vector<std::string> stop = {
            "render 5:0", "fence " + std::to_string(f - 1), "wait " + std::to_string(f - 1), "main 2:0", "main 11:0",
            "render 9:0", "fence " + std::to_string(f),     "wait " + std::to_string(f),     "main 2:0", "main 15:0"};
        EXPECT_EQ(Slice(graphics.log, running), stop);
    }
}

// The graphics device numbers the eyes as the camera code does (1 left, 2
// right, 3 both): an eye draws only into itself, a single-pass render into
// both, and after the eye both are active again. A stereo swap chain takes
// the eye's back buffer; shared back buffers and eye textures select none.
TEST_F(VRRenderThreadTest, EyesSetTheGraphicsDevicesActiveEyeAndStereoBackBuffer)
{
    struct Case
    {
        bool stereoBackBuffer;
        int stageCount;
        int eye, stereoMode;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, 0, 0, 0, {"eye mask 1", "eye mask 3"}},
        {false, 0, 1, 0, {"eye mask 2", "eye mask 3"}},
        {true, 0, 0, 0, {"eye mask 1", "back buffer 0", "eye mask 3"}},
        {true, 0, 1, 0, {"eye mask 2", "back buffer 1", "eye mask 3"}},
        {true, 1, 1, 0, {"eye mask 2", "eye mask 3"}},
        {false, 1, 0, 1, {"eye mask 3", "eye mask 3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.stereoBackBuffer) + " stages " + std::to_string(c.stageCount) + " eye " +
                     std::to_string(c.eye) + " mode " + std::to_string(c.stereoMode));
        VRDeviceDescriptor descriptor;
        std::memset(&descriptor, 0, sizeof(descriptor));
        std::strcpy(descriptor.name, "Scripted");
        descriptor.Initialize = &Initialize;
        descriptor.IsPresent = &Present;
        descriptor.usesStereoBackBuffer = c.stereoBackBuffer ? 1 : 0;
        RegisterVRDevice(descriptor);
        s_StageCount = c.stageCount;
        VRActiveDevice* device = Load();
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->IsActive());
        device->BeforeRender();
        graphics.log.clear();
        device->SetupCameraForEye(camera, c.eye, c.stereoMode);
        device->EndEye(c.eye);
        std::vector<std::string> calls;
        for (const std::string& entry : graphics.log)
            if (entry.rfind("eye mask", 0) == 0 || entry.rfind("back buffer", 0) == 0)
                calls.push_back(entry);
        EXPECT_EQ(calls, c.calls);
        manager.DestroyDevice();
    }
    // Without active output nothing reaches the graphics device.
    VRActiveDevice* device = Load();
    ASSERT_NE(device, nullptr);
    device->DisableOutput();
    graphics.log.clear();
    device->SetupCameraForEye(camera, 0, 0);
    device->EndEye(0);
    EXPECT_TRUE(graphics.log.empty());
}

TEST_F(VRRenderThreadTest, WithoutAGraphicsDeviceTheOutputStopsWithoutWaiting)
{
    VRActiveDevice* device = Load();
    ASSERT_NE(device, nullptr);
    graphics.created = false;
    graphics.log.clear();
    device->DisableOutput();
    EXPECT_FALSE(device->IsActive());
    EXPECT_EQ(graphics.log, (std::vector<std::string>{"main 2:0", "main 11:0"}));
}

// On the rendering thread the module's callback runs inside a native call;
// Direct3D 12 and Vulkan finish the GPU's work at the frame's end (flush
// mode 1) and flush it after the present (modes 1 and 2).
TEST_F(VRRenderThreadTest, TheRenderingThreadFlushesAsTheFlushModeAsksInsideANativeCall)
{
    struct Case
    {
        int kind, mode, event;
        const char* expected;
    };
    const Case cases[] = {{21, 1, 2, "finish"}, {21, 1, 3, "flush"}, {21, 2, 3, "flush"}, {21, 2, 2, ""},
                          {18, 1, 2, "finish"}, {17, 1, 2, ""},      {17, 2, 3, ""},      {21, 0, 3, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " mode " + std::to_string(c.mode) + " event " + std::to_string(c.event));
        s_FlushMode = c.mode;
        graphics.rendererKind = c.kind;
        VRActiveDevice* device = Load();
        ASSERT_NE(device, nullptr);
        graphics.log.clear();
        device->OnRenderThreadEvent(c.event, 5);
        std::vector<std::string> expected;
        if (*c.expected != '\0')
            expected.push_back(c.expected);
        expected.push_back("render " + std::to_string(c.event) + ":5");
        EXPECT_EQ(graphics.log, expected);
        EXPECT_EQ(graphics.nativeDepth, 0) << "the native call is closed again";
        manager.DestroyDevice();
    }
}

// The graphics device makes the colour surface of each device eye texture
// through the VR device: the module learns the eye, stage, layout and shape,
// and the surface's release reaches it once.
TEST_F(VRRenderThreadTest, EyeSurfacesReachTheModuleWithTheirEyeAndStage)
{
    s_StageCount = 2;
    VRActiveDevice* device = Load();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(rendering.textures.size(), 4u) << "two stages of two eyes";
    int argument = 0;
    std::vector<int> surfaces(4);
    std::vector<bool> answers;
    for (size_t i = 0; i < 4; ++i)
    {
        const FakeVRRendering::Texture& texture = *rendering.textures[i];
        VREyeSurfaceDescription d;
        d.textureId = texture.textureId;
        d.width = texture.description.width;
        d.height = texture.description.height;
        d.samples = 2;
        d.flags = 0x404;
        bool flag = false;
        answers.push_back(device->CreateEyeSurface(&argument, &surfaces[i], d, &flag, &surfaces));
        EXPECT_TRUE(flag) << "not single-pass instanced";
    }
    EXPECT_EQ(answers, (std::vector<bool>{true, false, true, false})) << "the module's answers";
    ASSERT_EQ(s_Created.size(), 4u);
    const int expected[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s_Created[i].eye, expected[i][0]);
        EXPECT_EQ(s_Created[i].stage, expected[i][1]);
        EXPECT_EQ(s_Created[i].layout, 1);
        EXPECT_EQ(s_Created[i].argument, &argument);
        EXPECT_EQ(s_Created[i].native, &surfaces);
        EXPECT_EQ(s_Created[i].surface.width, 64);
        EXPECT_EQ(s_Created[i].surface.height, 32);
        EXPECT_EQ(s_Created[i].surface.slices, 1);
        EXPECT_EQ(s_Created[i].surface.samples, 2);
        EXPECT_EQ(s_Created[i].surface.flag, 1) << "the sRGB bit";
    }
    EXPECT_EQ(device->GetEyeSurfaces().GetSurface(1, 1), &surfaces[3]);

    // A surface of no eye texture is none of the module's business.
    int stranger = 0;
    VREyeSurfaceDescription unknown;
    unknown.textureId = 999;
    EXPECT_FALSE(device->CreateEyeSurface(nullptr, &stranger, unknown, nullptr, nullptr));
    EXPECT_FALSE(device->DestroyEyeSurface(&stranger));
    EXPECT_EQ(s_Created.size(), 4u);
    EXPECT_TRUE(s_Destroyed.empty());

    EXPECT_FALSE(device->DestroyEyeSurface(&surfaces[2])) << "always false to the graphics device";
    EXPECT_FALSE(device->DestroyEyeSurface(&surfaces[2]));
    EXPECT_EQ(s_Destroyed, (std::vector<std::pair<int, int>>{{0, 1}})) << "released once";
}

// In copy mode the cameras render into engine textures, which are no
// runtime's: only the device textures register.
TEST_F(VRRenderThreadTest, EngineTexturesOfTheCopyModeAreNotTheModules)
{
    s_StageCount = 1;
    rendering.stereoKind = 1; // double-wide wanted, the device takes two textures
    VRActiveDevice* device = Load();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->GetEyeTextures()->IsCopyMode());
    ASSERT_EQ(rendering.textures.size(), 3u);
    int surface = 0;
    for (const auto& texture : rendering.textures)
    {
        VREyeSurfaceDescription d;
        d.textureId = texture->textureId;
        const bool taken = device->CreateEyeSurface(nullptr, &surface, d, nullptr, nullptr);
        EXPECT_EQ(taken, texture->name == "RTEyeTextureLeft0") << texture->name;
    }
    EXPECT_EQ(s_Created.size(), 2u) << "both device eyes, not the double-wide engine texture";
}
} // namespace
