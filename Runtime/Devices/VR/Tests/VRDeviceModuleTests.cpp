// The Oculus and OpenVR devices over stand-in runtimes built with the tests,
// placed in a data folder's plug-in folder (the Oculus one signed at run
// time).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/Tests/VRFakeAudio.h"
#include "Runtime/Devices/VR/Tests/VRFakeGraphicsDevice.h"
#include "Runtime/Devices/VR/Tests/VRFakeRendering.h"
#include "Runtime/Devices/VR/Oculus/OculusDevice.h"
#include "Runtime/Devices/VR/OpenVR/OpenVRDevice.h"
#include "Runtime/Devices/VR/Tests/VRSigningSupport.h"
#include "Runtime/Devices/VR/VRCameraInterface.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace fs = std::filesystem;

namespace
{
// The renderer kind the devices are told. SetUp puts it back to 17, so a test that wants another
// kind sets it before Load.
int s_RendererKind = 17;
int RendererKind()
{
    return s_RendererKind;
}
// Holds the function, not a value, so a change to s_RendererKind is seen at the next query without
// registering again.
VRGraphicsKindInterface s_Graphics{&RendererKind};

// Points the plug-in search at the test's temporary folder; the other answers are negative or come
// from the seam's null implementation.
class DataFolder final : public ApplicationFolderInterface
{
public:
    explicit DataFolder(std::string path) : m_Path(std::move(path)) {}
    String GetDataFolderPath() override { return String(m_Path.c_str()); }

private:
    std::string m_Path;

public:
    // The rest answers as while nothing is installed.
    bool GetCompanyAndProductName(String&, String&) override { return false; }
    bool IsLowIntegrityProcess() override { return false; }
    // The rest answers as while nothing is installed.
    String GetLocalLowFolder() override { return ApplicationFolderSeam().GetNullImplementation().GetLocalLowFolder(); }
    String GetTempFolder() override { return ApplicationFolderSeam().GetNullImplementation().GetTempFolder(); }
};

// Gives each test a private plug-in folder, a signing chain, a renderer kind and freshly
// registered devices. A test places a fake runtime, may change the renderer kind, then calls Load;
// TearDown puts the global state back.
class VRDeviceModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake runtimes report through environment variables, which outlive a test in the same
        // process, so they are cleared before and after.
        unsetenv("SORVI_FAKE_OVR_API");
        // The process id keeps test programs running at the same time out of each other's folder.
        m_Folder = fs::temp_directory_path() / ("sorvi-oculus-" + std::to_string(getpid()));
        fs::create_directories(m_Folder / "Plugins/x86_64");
        m_DataFolder = std::make_unique<DataFolder>(m_Folder.string());
        // The install refers to m_DataFolder, so that object is made first and must live until
        // TearDown resets the install.
        m_FolderInstall = std::make_unique<ScopedSeamInstall<ApplicationFolderInterface>>(ApplicationFolderSeam(),
                                                                                          m_DataFolder.get());
        // Saved for TearDown, because the manager slot belongs to the whole process.
        m_PreviousBuild = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
        m_Build = Object::Produce<BuildSettings>();
        m_Build->Reset();
        m_Build->enabledVRDevices.push_back(String("Oculus"));
        m_Build->enabledVRDevices.push_back(String("OpenVR"));
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Build);
        ClearRegisteredVRDevices();

        // Root signs authority and authority signs vendor. Only the root is an anchor, so a
        // signature must carry the intermediate certificate, which PlaceRuntime passes to Sign.
        root = MakeIdentity("Root CA", nullptr, true);
        authority = MakeIdentity("Signing CA", &root, true);
        vendor = MakeIdentity("Vendor", &authority, false);
        trust.anchors = {Der(root.certificate)};
        trust.accepted = {AcceptedChain("Vendor", "Signing CA", "Root CA")};
        m_TrustInstall = std::make_unique<ScopedSeamInstall<VRSignatureTrustInterface>>(VRSignatureTrustSeam(), &trust);

        PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
        // The test's renderer in place of the graphics area's (the first
        // registration of an interface is the one that stays).
        m_PreviousGraphics = registry->GetInterface(kVRGraphicsKindGUID);
        RemovePluginInterface(kVRGraphicsKindGUID);
        registry->RegisterInterface(kVRGraphicsKindGUID, &s_Graphics);
        // Must come before the two registrations below, which go through the interface it
        // publishes.
        PublishVRDeviceRegistrationInterface();
        EXPECT_STREQ(RegisterOculusDevice(registry), "Oculus");
        EXPECT_STREQ(RegisterOpenVRDevice(registry), "OpenVR");
        s_RendererKind = 17;
    }
    void TearDown() override
    {
        // The active device goes first, while its module, the seams and the library folder are
        // still there.
        manager.DestroyDevice();
        ShutdownOculusDevice();
        ShutdownOpenVRDevice();
        unsetenv("SORVI_FAKE_OPENVR_HEAD");
        ClearRegisteredVRDevices();
        RemovePluginInterface(kVRGraphicsKindGUID);
        // There may have been no interface before the test; then the slot stays empty.
        if (m_PreviousGraphics != nullptr)
            GetPluginInterfaceRegistry()->RegisterInterface(kVRGraphicsKindGUID, m_PreviousGraphics);
        RemovePluginInterface(kVRDeviceRegistrationGUID);
        // The old manager returns to the slot before the test's object is destroyed, so the slot
        // does not point to a dead object.
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_PreviousBuild);
        DestroyObjectInstance(m_Build);
        m_TrustInstall.reset();
        m_FolderInstall.reset();
        FreeIdentities();
        fs::remove_all(m_Folder);
        unsetenv("SORVI_FAKE_OVR_API");
    }
    // Puts the runtime (signed) into the plug-in folder under the name.
    void PlaceRuntime(const char* fixture, const char* name = "OVRPlugin.so")
    {
        // Finds the fixtures beside the test program itself, whatever the working directory is.
        const fs::path source = fs::read_symlink("/proc/self/exe").parent_path() / "Fixtures" / fixture;
        ASSERT_TRUE(fs::exists(source)) << source;
        const fs::path library = m_Folder / "Plugins/x86_64" / name;
        // Overwrites, so one test may place a second runtime under the same name.
        fs::copy_file(source, library, fs::copy_options::overwrite_existing);
        // The signature is made over the copied bytes and put next to the library with .p7s added
        // to its full name: OVRPlugin.so.p7s. The OpenVR runtime gets one as well, though its
        // device loads without a check.
        std::ofstream(library.string() + ".p7s", std::ios::binary) << Sign(ReadBytes(library), {&vendor}, {&authority});
    }
    // Returns null when the named device refused to initialise, which the tests use as the sign of
    // a refusal.
    VRActiveDevice* Load(const char* name = "Oculus")
    {
        manager.CreateDeviceFromList({String(name)}, true);
        return VRDevice::GetActiveDevice();
    }

    VRDevice manager;
    Identity root, authority, vendor;
    // Declared before m_TrustInstall, which refers to it: members are destroyed in reverse order,
    // so the install goes first.
    ConfiguredTrust trust;
    // Eye textures without a graphics device.
    FakeVRRendering rendering;
    // Must follow rendering, since members are initialised in the order of their declaration and
    // this one takes its address.
    ScopedSeamInstall<VRRenderingInterface> renderingInstall{VRRenderingSeam(), &rendering};

private:
    fs::path m_Folder;
    std::unique_ptr<DataFolder> m_DataFolder;
    std::unique_ptr<ScopedSeamInstall<ApplicationFolderInterface>> m_FolderInstall;
    std::unique_ptr<ScopedSeamInstall<VRSignatureTrustInterface>> m_TrustInstall;
    BuildSettings* m_Build = nullptr;
    Object* m_PreviousBuild = nullptr;
    void* m_PreviousGraphics = nullptr;
};

// Tries a refused renderer and then an accepted one in the same process, so it also shows that a
// refusal does not block a later load.
TEST_F(VRDeviceModuleTest, OpenGLCoreInitialisesWithAPIOneAndVulkanIsRefused)
{
    PlaceRuntime("FakeOVRPlugin.so");
    s_RendererKind = 21;
    EXPECT_EQ(Load(), nullptr) << "a Vulkan renderer is refused";
    EXPECT_EQ(getenv("SORVI_FAKE_OVR_API"), nullptr) << "the runtime was not initialised";

    s_RendererKind = 17;
    VRActiveDevice* device = Load();
    ASSERT_NE(device, nullptr);
    // A null value here would make the string comparison below meaningless, hence the assertion
    // first.
    ASSERT_NE(getenv("SORVI_FAKE_OVR_API"), nullptr);
    EXPECT_STREQ(getenv("SORVI_FAKE_OVR_API"), "1");
    EXPECT_STREQ(getenv("SORVI_FAKE_OVR_FLIPPED"), "0") << "OpenGL core textures are not flipped";
    const VRDeviceInfo& info = device->GetInfo();
    EXPECT_EQ(info.devicePacesFrames, 1);
    EXPECT_EQ(info.frameSyncMode, 2);
    EXPECT_EQ(info.hasTrackedNodes, 1);
    // The expected angle is 1.2 radians, about 68.75 degrees.
    EXPECT_NEAR(info.fieldOfView, 1.2f * 180.0f / 3.14159265f, 1e-3f);
    // The aspect is the ratio of the tangents of the half angles, 0.75 and 0.6 radians, about
    // 1.36, and not the ratio of the angles.
    EXPECT_NEAR(info.aspect, std::tan(0.75f) / std::tan(0.6f), 1e-5f);
    EXPECT_TRUE(device->IsHeadMounted());

    // Output starts: the runtime's answers fill the info, the name bounded.
    device->EnableOutput();
    EXPECT_TRUE(device->IsActive());
    String model;
    device->GetModelName(model);
    // 63 characters and the terminator fill a buffer of 64, so a longer name from the runtime is
    // cut there.
    EXPECT_EQ(std::strlen(model.CStr()), 63u);
    EXPECT_EQ(std::strncmp(model.CStr(), "Fake Rift 0123", 14), 0);
    EXPECT_EQ(info.eyeTextureWidth, 1000);
    EXPECT_EQ(info.eyeTextureStageCount, 3);
    EXPECT_EQ(info.eyeTextureLayouts, 1 | 4);
}

// Mirroring the z axis negates the position's z and the quaternion's x and y, while z and w of the
// quaternion keep their sign.
TEST_F(VRDeviceModuleTest, PosesTurnLeftHandedAndControllersComeInTheirOrder)
{
    PlaceRuntime("FakeOVRPlugin.so");
    VRActiveDevice* device = Load();
    ASSERT_NE(device, nullptr);
    VRNodeRecord record;
    ASSERT_TRUE(OculusGetNodePose(1, &record));
    EXPECT_STREQ(record.name, "HMD1_RightEye");
    const float position[3] = {2.0f, 2.0f, -3.0f};
    const float rotation[4] = {-0.1f, -0.2f, 0.3f, 0.9f};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(record.position[i], position[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(record.rotation[i], rotation[i]);
    // A hand without a tracked position stays at the origin.
    ASSERT_TRUE(OculusGetNodePose(2, &record));
    EXPECT_STREQ(record.name, "HMD1_LeftHand");
    EXPECT_EQ(record.position[0], 0.0f);
    EXPECT_FLOAT_EQ(record.rotation[0], -0.1f);
    // Five nodes, 0 to 4, exist here; the OpenVR device answers index 5 as well.
    EXPECT_FALSE(OculusGetNodePose(5, &record)) << "the list ends after the tracker";

    VRControllerState states[12];
    std::memset(states, 0, sizeof(states));
    // Filled with 255 so that an expected 1 proves the device wrote the button, where zeroed
    // memory could hide a missing write.
    for (VRControllerState& state : states)
        std::memset(state.buttons, 255, sizeof(state.buttons));
    // The same array serves as the current and the previous states.
    OculusGetControllerStates(states, states, 12);
    EXPECT_STREQ(states[0].name, "Oculus Remote");
    EXPECT_EQ(states[0].buttons[0], 1);
    EXPECT_STREQ(states[1].name, "Oculus Touch Controller - Left");
    EXPECT_STREQ(states[2].name, "Oculus Touch Controller - Right");
    // Three records were written; the name after them is still empty from the memset.
    EXPECT_EQ(states[3].name[0], '\0');
    // Both touch controllers: axis 2 of each is the sum of the two.
    EXPECT_FLOAT_EQ(states[1].axes[2], -0.25f + 0.5f);
    EXPECT_FLOAT_EQ(states[2].axes[2], -0.25f + 0.5f);
    EXPECT_FLOAT_EQ(states[1].axes[8], 0.25f);
    EXPECT_FLOAT_EQ(states[2].axes[9], 0.5f);
}

// The library placed here loads but lacks the exports, so the refusal comes from resolving symbols
// and not from a missing file.
TEST_F(VRDeviceModuleTest, AMissingExportIsNamedAndTheDeviceRefused)
{
    PlaceRuntime("libFakeVRRuntime.so");
    // Has to exist before Load to catch the messages written while loading.
    LogCapture log;
    EXPECT_EQ(Load(), nullptr);
    const std::vector<std::string> messages = log.Messages();
    // One message per missing export shows that the search goes on after the first failure; the
    // first and last names check the order.
    ASSERT_EQ(messages.size(), 62u) << "every required export is named; the optional one is not";
    EXPECT_EQ(messages[0], "VR: Oculus could not be loaded: Failed to load symbol ovrp_PreInitialize.");
    EXPECT_EQ(messages.back(), "VR: Oculus could not be loaded: Failed to load symbol ovrp_GetEyeTextureArrayEnabled.");
}
TEST_F(VRDeviceModuleTest, OpenVRRefusesOpenGLAndHangsTheEyesAt175WithoutAHeadset)
{
    PlaceRuntime("FakeOpenVR.so", "openvr_api.so");
    s_RendererKind = 17;
    EXPECT_EQ(Load("OpenVR"), nullptr) << "an OpenGL renderer is refused";

    s_RendererKind = 21;
    // Makes the fake runtime report no headset, which leads ReadPoses to its fixed height.
    setenv("SORVI_FAKE_OPENVR_HEAD", "0", 1);
    // Initialising already stores a first set of poses, so the nodes can be read below without a
    // frame event.
    VRActiveDevice* device = Load("OpenVR");
    ASSERT_NE(device, nullptr);
    VRNodeRecord record;
    for (int eye = 0; eye < 2; ++eye)
    {
        ASSERT_TRUE(OpenVRGetNodePose(eye, &record));
        EXPECT_STREQ(record.name, eye == 0 ? "HMD1_LeftEye" : "HMD1_RightEye");
        // The eyes keep their offsets from the head, 0.032 to each side, when there is no headset.
        EXPECT_FLOAT_EQ(record.position[0], eye == 0 ? -0.032f : 0.032f);
        EXPECT_FLOAT_EQ(record.position[1], 1.75f);
        EXPECT_FLOAT_EQ(record.position[2], 0.0f);
    }
    // A tracked headset puts them at its pose.
    unsetenv("SORVI_FAKE_OPENVR_HEAD");
    device->EnableOutput();
    // Event 3 fetches new poses and the event after it makes them the node poses. With either one
    // missing the query would still answer 1.75.
    device->GetInfo().OnRenderThreadEvent(3, 0);
    device->GetInfo().OnEvent(kVREventBeforeRendering, 0);
    ASSERT_TRUE(OpenVRGetNodePose(0, &record));
    EXPECT_FLOAT_EQ(record.position[1], 1.2f);
    EXPECT_EQ(device->GetInfo().eyeTextureWidth, 1200);
    EXPECT_EQ(device->GetInfo().eyeTextureLayouts, 7);
    // Twice the larger vertical half angle, so 45 degrees above or below the centre.
    EXPECT_FLOAT_EQ(device->GetInfo().fieldOfView, 90.0f);

    // The hidden-area mesh: the runtime's triangles with indices over them.
    const float* vertices = nullptr;
    const uint16_t* indices = nullptr;
    int count = 0;
    ASSERT_TRUE(device->GetInfo().GetOcclusionMesh(0, &vertices, &indices, &count));
    // The count is of indices: one triangle gives 3.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(indices[2], 2);
    // With two floats per vertex, element 2 is the x of the second vertex.
    EXPECT_FLOAT_EQ(vertices[2], 0.25f);
    EXPECT_FALSE(device->GetInfo().GetOcclusionMesh(1, &vertices, &indices, &count)) << "the right eye has none";
}

// The fake runtime has a right controller and no left one, which shows that records are packed
// from the front and not placed by hand.
TEST_F(VRDeviceModuleTest, ALoneRightOpenVRControllerGivesOneRecord)
{
    PlaceRuntime("FakeOpenVR.so", "openvr_api.so");
    // The other renderer kind the OpenVR device accepts besides 21.
    s_RendererKind = 2;
    ASSERT_NE(Load("OpenVR"), nullptr);
    VRControllerState states[12];
    // Zeroed so that an empty name marks a record the device did not write.
    std::memset(states, 0, sizeof(states));
    OpenVRGetControllerStates(states, states, 12);
    EXPECT_STREQ(states[0].name, "OpenVR Controller - Right");
    EXPECT_EQ(states[1].name[0], '\0');
    // With no left hand to subtract, the combined axis is the right hand's value alone.
    EXPECT_FLOAT_EQ(states[0].axes[2], 0.75f) << "its own axis 1 x";
    EXPECT_FLOAT_EQ(states[0].axes[3], 0.5f);
    // The runtime's y of 0.25 arrives with its sign changed.
    EXPECT_FLOAT_EQ(states[0].axes[4], -0.25f);
    EXPECT_FLOAT_EQ(states[0].axes[9], 0.75f) << "the trigger";
    EXPECT_EQ(states[0].buttons[9], 1);
}
} // namespace

namespace
{
// What a graphics device does for each device eye texture: it makes the
// colour surface through the VR device, with the native texture of its kind.
std::vector<bool> MakeEyeSurfaces(VRActiveDevice& device, const FakeVRRendering& rendering, std::vector<int>& surfaces,
                                  const std::vector<void*>& natives, uint32_t flags)
{
    std::vector<bool> answers;
    // Sized once before the loop, because the addresses of its elements are handed to the device.
    surfaces.assign(rendering.textures.size(), 0);
    for (size_t i = 0; i < rendering.textures.size(); ++i)
    {
        const FakeVRRendering::Texture& texture = *rendering.textures[i];
        VREyeSurfaceDescription d;
        d.textureId = texture.textureId;
        d.width = texture.description.width;
        d.height = texture.description.height;
        d.samples = texture.description.antiAliasing;
        d.flags = flags;
        bool flag = false;
        // natives needs at least as many entries as there are eye textures. The answer tells
        // whether the device made the surface itself.
        answers.push_back(device.CreateEyeSurface(nullptr, &surfaces[i], d, &flag, natives[i]));
    }
    return answers;
}

// Reads and clears a variable in which a fake runtime collects its calls, so each check sees what
// happened since the last one. A variable that is not set gives an empty string.
std::string TakeEnvironment(const char* key)
{
    const char* value = getenv(key);
    // Copied before unsetenv, which may invalidate the pointer from getenv.
    const std::string text = value != nullptr ? value : "";
    unsetenv(key);
    return text;
}
} // namespace

// The Oculus runtime makes each eye's swap texture (writing its texture name)
// when the graphics device makes the eye's colour surface, and the frame's
// begin, eye ends and end reach it on the rendering thread.
TEST_F(VRDeviceModuleTest, OculusMakesTheEyeTexturesAndFramesTheRenderingThread)
{
    PlaceRuntime("FakeOVRPlugin.so");
    FakeVRGraphicsDevice graphics;
    ScopedSeamInstall<VRGraphicsDeviceInterface> graphicsInstall(VRGraphicsDeviceSeam(), &graphics);
    unsetenv("SORVI_FAKE_OVR_CALLS");
    VRActiveDevice* device = Load();
    ASSERT_NE(device, nullptr);
    device->EnableOutput();
    ASSERT_TRUE(device->IsActive());
    EXPECT_EQ(TakeEnvironment("SORVI_FAKE_OVR_CALLS"), "setup window 0;");
    ASSERT_EQ(rendering.textures.size(), 6u) << "three stages of two eyes";

    // Has its final size from the start: the native textures are the addresses of these elements,
    // and the runtime writes the texture names through them.
    std::vector<uint32_t> names(6, 0);
    std::vector<void*> natives;
    for (uint32_t& name : names)
        natives.push_back(&name);
    std::vector<int> surfaces;
    const std::vector<bool> answers = MakeEyeSurfaces(*device, rendering, surfaces, natives, 0x404);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, true, false})) << "the runtime refused one";
    // The refused sixth texture leaves its name at 0.
    EXPECT_EQ(names, (std::vector<uint32_t>{70, 71, 80, 81, 90, 0}));
    // The expected calls run through both eyes of a stage before the next stage, so texture i
    // belongs to stage i / 2 and eye i % 2.
    std::string expected = "array 0;";
    for (int stage = 0; stage < 3; ++stage)
        for (int eye = 0; eye < 2; ++eye)
            expected += "texture eye " + std::to_string(eye) + " stage " + std::to_string(stage) +
                        " argument (nil) 1000x1100 samples 1 flag 1;";
    EXPECT_EQ(TakeEnvironment("SORVI_FAKE_OVR_CALLS"), expected);

    // The layer reaches the camera only through the camera seam.
    NullVRCameraInterface cameraAccess;
    ScopedSeamInstall<VRCameraInterface> cameraInstall(VRCameraSeam(), &cameraAccess);
    // No Camera is constructed here; the aligned bytes merely provide an address to make a
    // reference from.
    alignas(16) unsigned char storage[16] = {};
    Camera& camera = *reinterpret_cast<Camera*>(storage);
    device->BeforeRender();
    for (int eye = 0; eye < 2; ++eye)
    {
        device->SetupCameraForEye(camera, eye, 0);
        device->EndEye(eye);
    }
    device->AfterRender();
    device->AfterPresent();
    // One begin, one end for each eye and one end of frame, in this order, show that the calls are
    // neither doubled nor swapped.
    EXPECT_EQ(TakeEnvironment("SORVI_FAKE_OVR_CALLS"), "begin frame 0;end eye 0;end eye 1;end frame 0;");

    // The left eye's hidden area comes from the runtime; the right eye's
    // needs an index beyond 16 bits and is not drawn.
    const float* vertices = nullptr;
    const uint16_t* indices = nullptr;
    int count = 0;
    ASSERT_TRUE(device->GetInfo().GetOcclusionMesh(0, &vertices, &indices, &count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 3), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(vertices[2], 0.5f);
    EXPECT_FALSE(device->GetInfo().GetOcclusionMesh(1, &vertices, &indices, &count));
    // The pointers and the count still held the left eye's answer, so the zero and the null prove
    // that a refusal clears them.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(indices, nullptr);

    // Index 3 is the right eye of stage 1. The answer is false even though the texture is
    // destroyed, as the call log below shows.
    EXPECT_FALSE(device->DestroyEyeSurface(&surfaces[3]));
    device->DisableOutput();
    EXPECT_EQ(TakeEnvironment("SORVI_FAKE_OVR_CALLS"), "destroy texture 11;destroy window 0;");
}

// OpenVR keeps the graphics device's own eye textures (on Vulkan a record of
// each image and the device's queue) and submits both eyes after the cameras
// rendered: the part the viewport scale filled, upside down, each eye its
// own texture or its half of the double-wide one.
TEST_F(VRDeviceModuleTest, OpenVRSubmitsTheVulkanEyeImagesWithTheirBounds)
{
    PlaceRuntime("FakeOpenVR.so", "openvr_api.so");
    FakeVRGraphicsDevice graphics;
    // The kind is given twice: here for the graphics device that supplies the Vulkan handles, and
    // below for the registered interface read at initialisation.
    graphics.rendererKind = 21;
    ScopedSeamInstall<VRGraphicsDeviceInterface> graphicsInstall(VRGraphicsDeviceSeam(), &graphics);
    s_RendererKind = 21;
    struct Case
    {
        int stereoKind;
        uint32_t flags;
        const char* submits;
    };
    // Bounds are listed as uMin, vMin, uMax, vMax at a viewport scale of 0.5. In the first case
    // each eye has its own image; in the second both share image 160, eye 0 taking u from 0 to
    // 0.25 and eye 1 from 0.25 to 0.5. The flags decide between formats 43 and 37.
    const Case cases[] = {
        {0, 0x4,
         "eye 0 type 2 bounds 0 0.5 0.5 0 flags 0 image 160 1200x1300 format 43 samples 1 family 7;"
         "eye 1 type 2 bounds 0 0.5 0.5 0 flags 0 image 161 1200x1300 format 43 samples 1 family 7;"},
        {1, 0x0,
         "eye 0 type 2 bounds 0 0.5 0.25 0 flags 0 image 160 2560x1300 format 37 samples 1 family 7;"
         "eye 1 type 2 bounds 0.25 0.5 0.5 0 flags 0 image 160 2560x1300 format 37 samples 1 family 7;"},
    };
    // The layer reaches the camera only through the camera seam.
    NullVRCameraInterface cameraAccess;
    ScopedSeamInstall<VRCameraInterface> cameraInstall(VRCameraSeam(), &cameraAccess);
    alignas(16) unsigned char storage[16] = {};
    Camera& camera = *reinterpret_cast<Camera*>(storage);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("stereo kind " + std::to_string(c.stereoKind));
        // Set before Load and EnableOutput, so that the eye textures are made for this stereo
        // kind.
        rendering.stereoKind = c.stereoKind;
        VRActiveDevice* device = Load("OpenVR");
        ASSERT_NE(device, nullptr);
        device->EnableOutput();
        ASSERT_TRUE(device->IsActive());
        // Plain numbers serve as image handles: the device copies them into its records and never
        // looks behind them.
        std::vector<void*> natives = {reinterpret_cast<void*>(uintptr_t(160)), reinterpret_cast<void*>(uintptr_t(161))};
        // Matches the list to the textures actually made; the double-wide case submits just the
        // first image.
        natives.resize(rendering.textures.size());
        std::vector<int> surfaces;
        const std::vector<bool> answers = MakeEyeSurfaces(*device, rendering, surfaces, natives, c.flags);
        EXPECT_EQ(answers, std::vector<bool>(rendering.textures.size(), false)) << "the device keeps its images";

        // Comes before the frame, because the submit takes the scale stored at that moment.
        device->SetRenderViewportScale(0.5f);
        unsetenv("SORVI_FAKE_OPENVR_SUBMITS");
        device->BeforeRender();
        // Setting up one eye is enough: the device submits both eyes together once the cameras
        // have rendered.
        device->SetupCameraForEye(camera, 0, 0);
        device->EndEye(0);
        device->AfterRender();
        EXPECT_EQ(TakeEnvironment("SORVI_FAKE_OPENVR_SUBMITS"), c.submits);

        // Without eye textures nothing is submitted.
        for (int& surface : surfaces)
            device->DestroyEyeSurface(&surface);
        // A second frame end on the same device: with its textures destroyed the layout is 0 and
        // the submit is skipped.
        device->AfterRender();
        EXPECT_EQ(TakeEnvironment("SORVI_FAKE_OPENVR_SUBMITS"), "");
        // Ends the device here so that the next case starts from a new one with no textures or
        // scale left over.
        manager.DestroyDevice();
    }
}

// The Oculus headset names its speakers and microphone through the runtime;
// the device hands both to the audio system as it initialises.
TEST_F(VRDeviceModuleTest, TheOculusHeadsetsSpeakersAndMicrophoneReachTheAudioSystem)
{
    FakeVRAudio audio;
    // Installed before Load, since the device names are handed over during initialisation.
    ScopedSeamInstall<AudioInterface, ModuleInterfaceSeam> audioInstall{AudioSeam(), &audio};
    PlaceRuntime("FakeOVRPlugin.so");
    ASSERT_NE(Load(), nullptr);
    EXPECT_EQ(audio.outputs, std::vector<std::string>{"headset-speakers"});
    EXPECT_EQ(audio.inputs, std::vector<std::string>{"headset-mic-0001"});
    // Destroyed inside the test, while the fake audio system is still installed to record the
    // return to the default output.
    manager.DestroyDevice();
    EXPECT_EQ(audio.outputs.back(), "default") << "the default output comes back";
}
