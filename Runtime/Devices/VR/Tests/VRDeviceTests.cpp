/*
 * Exercises the VR device manager, the active device it loads and the node poses it reads, using
 * scripted descriptors in place of real hardware. A scripted module's callbacks write to
 * file-level state such as s_Events and read s_Nodes, so a test steers the device by changing
 * those variables between calls. Camera effects are observed through a fake camera access
 * installed in the camera seam: its viewport, view matrix and transform. A test enables names in
 * the build settings, registers descriptors and then loads from a list of names; tracking, events
 * and active output need EnableOutput after that. Build settings, the device registry, the command
 * line and the pause state are process-wide, so they are put back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Devices/VR/VRCameraInterface.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// The hooks a VR device fills while it runs.
constexpr PlayerLoopHook kVRHooks[] = {PlayerLoopHook::kVRBeforeRender, PlayerLoopHook::kVRAfterRender,
                                       PlayerLoopHook::kVRAfterPresent};

// TearDown hands this one-entry command line back, so a -vrmode option set by one test does not
// reach the next.
const char* const kNoArguments[] = {"player"};

// The events a scripted device module receives.
std::vector<int> s_Events;
// The second argument is dropped: tests compare which events arrive and in what order.
void RecordEvent(int event, uint32_t)
{
    s_Events.push_back(event);
}
// Read when Initialize runs, not when the descriptor is registered, so a test may change it until
// the device is loaded.
bool s_InitializeSucceeds = true;
// The info is filled in before the result is decided, so a device that reports failure still has
// its event callback installed.
bool InitializeScripted(VRDeviceInfo* info)
{
    info->OnEvent = &RecordEvent;
    std::strcpy(info->modelName, "Scripted HMD");
    return s_InitializeSucceeds;
}
bool Present()
{
    return true;
}

// Builds the smallest descriptor the tests need. The zero fill must come first: it leaves the
// callbacks and flags not set here null and 0, and it supplies the terminator that strncpy omits
// when a name takes up all 63 characters.
VRDeviceDescriptor Descriptor(const char* name)
{
    VRDeviceDescriptor descriptor;
    std::memset(&descriptor, 0, sizeof(descriptor));
    std::strncpy(descriptor.name, name, 63);
    std::strncpy(descriptor.familyName, name, 63);
    descriptor.Initialize = &InitializeScripted;
    descriptor.IsPresent = &Present;
    return descriptor;
}

// A camera of fixed matrices and planes whose viewport the layer sets.
class FakeCameraAccess final : public VRCameraInterface
{
public:
    Matrix4x4f GetWorldToCameraMatrix(Camera&) override { return view; }
    float GetStereoSeparation(Camera&) override { return separation; }
    float GetNear(Camera&) override { return 0.5f; }
    float GetFar(Camera&) override { return 100.0f; }
    float GetFieldOfView(Camera&) override { return 90.0f; }
    float GetAspect(Camera&) override { return 2.0f; }
    Rectf GetNormalizedViewportRect(Camera&) override { return viewport; }
    // Writes the field the getter above reads, so a viewport scaled by the layer becomes the input
    // of the next scaling unless the test assigns a fresh one.
    void SetNormalizedViewportRect(Camera&, const Rectf& rect) override { viewport = rect; }
    Transform* GetTransform(Camera&) override { return transform; }
    // Replaces whatever the caller's vector held instead of appending to it.
    void GetHeadFollowingCameras(std::vector<Camera*>& cameras) override { cameras = following; }

    // Not owned. A test that sets it also clears it before destroying the transform.
    Transform* transform = nullptr;
    std::vector<Camera*> following;
    Matrix4x4f view;
    // Half of 0.5 is 0.25, which floats hold exactly, so the expected eye offsets carry no
    // rounding of their own.
    float separation = 0.5f;
    Rectf viewport = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    // The rest answers as while nothing is installed.
    bool GetStereoMirrorMode(Camera& camera) override
    {
        (void)camera;
        return false;
    }
    bool CheckStereoTarget(Camera& camera) override
    {
        (void)camera;
        return true;
    }
    Camera* GetCurrentCamera() override { return nullptr; }
};

// Gives each test fresh build settings, an empty device registry and a manager without a device.
// GoogleTest constructs a new fixture per test, so the members start over by themselves; the
// globals need SetUp and TearDown.
class VRDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old manager has to be read before the slot is overwritten below, as TearDown
        // restores it from this pointer.
        m_PreviousBuild = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
        build = Object::Produce<BuildSettings>();
        build->Reset();
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, build);
        ClearRegisteredVRDevices();
        s_Events.clear();
        s_InitializeSucceeds = true;
    }
    // The device goes first, while the build settings and the camera access are still installed.
    // Leaving it to the manager's destructor would be too late: members are destroyed in reverse
    // order, so cameraInstall and cameraAccess are gone by then.
    void TearDown() override
    {
        manager.DestroyDevice();
        ClearRegisteredVRDevices();
        RemovePluginInterface(kVRDeviceRegistrationGUID);
        // The slot gets its old manager back before the test's settings are destroyed, so it does
        // not point at a dead object in between.
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_PreviousBuild);
        DestroyObjectInstance(build);
        SetupCommandLine(1, kNoArguments);
    }
    // Replaces the whole enabled list, so a second call in one test does not add to the first.
    void Enable(const std::vector<const char*>& names)
    {
        build->enabledVRDevices.clear();
        for (const char* name : names)
            build->enabledVRDevices.push_back(String(name));
    }
    // Puts the program name in front of the options, as in a real argv. The pointer array is a
    // member, so it stays valid after this returns, until the next call; the strings are not
    // copied here, which is why callers pass literals.
    void SetArguments(const std::vector<const char*>& options)
    {
        m_Argv = {"player"};
        m_Argv.insert(m_Argv.end(), options.begin(), options.end());
        SetupCommandLine(static_cast<int>(m_Argv.size()), m_Argv.data());
    }
    // Converts to std::string so that the expectations can compare whole lists with ordinary
    // string vectors.
    std::vector<std::string> EnabledList()
    {
        std::vector<String> list;
        VRDevice::BuildEnabledDeviceList(list);
        std::vector<std::string> names;
        for (const String& name : list)
            names.push_back(name.CStr());
        return names;
    }

    // Owned by the fixture: produced in SetUp and destroyed in TearDown.
    BuildSettings* build = nullptr;
    VRDevice manager;
    FakeCameraAccess cameraAccess;
    // Must stay declared after cameraAccess: it is then constructed later and destroyed earlier,
    // so the installation ends before the object it refers to.
    ScopedSeamInstall<VRCameraInterface> cameraInstall{VRCameraSeam(), &cameraAccess};
    // The layer reaches the camera only through the access above.
    alignas(16) unsigned char cameraStorage[16] = {};
    // No Camera is ever constructed in this storage. The reference serves as an identity to pass
    // around, and code that read a Camera member through it would read raw bytes.
    Camera& camera = *reinterpret_cast<Camera*>(cameraStorage);

private:
    Object* m_PreviousBuild = nullptr;
    std::vector<const char*> m_Argv;
};

// The option's names are put in front of the build's list, not in place of it: "split,stereo" with
// a build list of "Oculus" gives split, stereo, Oculus. With no build list the result is the
// single name "None", whatever the option says.
TEST_F(VRDeviceTest, TheEnabledListComesFromTheBuildLedByTheVRModeOption)
{
    SetArguments({"-vrmode", "split,stereo"});
    EXPECT_EQ(EnabledList(), std::vector<std::string>{"None"}) << "an empty build list ignores the option";
    Enable({"Oculus"});
    EXPECT_EQ(EnabledList(), (std::vector<std::string>{"split", "stereo", "Oculus"}));
    // Splitting ",split,," at the commas gives an empty part, "split" and two more empty parts;
    // one name is left to lead the list.
    SetArguments({"-vrmode", ",split,,"});
    EXPECT_EQ(EnabledList(), (std::vector<std::string>{"split", "Oculus"})) << "empty parts are skipped";
    SetArguments({"-vrmode"});
    EXPECT_EQ(EnabledList(), std::vector<std::string>{"Oculus"}) << "an empty value changes nothing";
}

// Names match without regard to case both when looking up and when registering, so "SPLIT" takes
// the place of the built-in "split" instead of standing beside it.
TEST_F(VRDeviceTest, OnlyEnabledKindsRegisterAndALaterNameReplacesAnEarlierOne)
{
    Enable({"split", "stereo", "Oculus"});
    RegisterBuiltinVRDevices();
    EXPECT_NE(FindRegisteredVRDevice("SPLIT"), nullptr) << "names are found in any case";
    ASSERT_NE(FindRegisteredVRDevice("Oculus"), nullptr) << "the Oculus module registers through the registry";
    // This compares addresses, so it stands for registration order as long as the registry keeps
    // its descriptors in one contiguous array.
    EXPECT_LT(FindRegisteredVRDevice("Oculus"), FindRegisteredVRDevice("stereo")) << "and comes first";
    EXPECT_EQ(FindRegisteredVRDevice("None"), nullptr) << "not enabled in the build";
    const VRDeviceDescriptor* split = FindRegisteredVRDevice("split");
    ASSERT_NE(split, nullptr);
    EXPECT_STREQ(split->familyName, "Split Stereo Display (non head-mounted)");
    EXPECT_EQ(split->usesEyeTextures, 1);
    EXPECT_EQ(FindRegisteredVRDevice("stereo")->usesStereoBackBuffer, 1);

    VRDeviceDescriptor upper = Descriptor("SPLIT");
    RegisterVRDevice(upper);
    // Looked up afresh, because the registration above changed the registry that the earlier
    // pointer points into.
    const VRDeviceDescriptor* replaced = FindRegisteredVRDevice("split");
    ASSERT_NE(replaced, nullptr);
    EXPECT_STREQ(replaced->name, "SPLIT");
    EXPECT_STREQ(FindRegisteredVRDevice("stereo")->name, "stereo") << "the others stay";
}

// Loading walks the names in order and stops at the first device that initialises or at "None".
// The registry decides what a name means, so an enabled but unregistered name is no match.
TEST_F(VRDeviceTest, AListLoadsTheFirstDeviceThatInitialisesAndNoneEndsTheSearch)
{
    Enable({"Failing", "Good", "None", "split"});
    // Affects "Failing" alone among the devices loaded here, as the built-in split device does not
    // use InitializeScripted.
    s_InitializeSucceeds = false;
    RegisterVRDevice(Descriptor("Failing"));
    RegisterBuiltinVRDevices();

    // "None" first: nothing is installed although more names follow.
    manager.CreateDeviceFromList({String("None"), String("split")}, true);
    EXPECT_EQ(GetVRDeviceInterface(), nullptr);
    EXPECT_STREQ(manager.GetCurrentDeviceName(), "None");

    // An unknown name is skipped, a failing device is shut down and the next
    // one tried.
    manager.CreateDeviceFromList({String("Missing"), String("Failing"), String("split")}, true);
    VRActiveDevice* device = VRDevice::GetActiveDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(manager.GetCurrentDeviceName(), "split");
    EXPECT_TRUE(manager.IsDeviceInitialized());
    EXPECT_EQ(device->GetInfo().eyeTextureStageCount, 1);
    EXPECT_EQ(device->GetInfo().deviceViewMode, 3);
    String name;
    device->GetDeviceName(name);
    EXPECT_STREQ(name.CStr(), "split");

    // A pending request whose devices all fail stays pending.
    manager.RequestLoad({String("Failing")}, false);
    // RequestLoad leaves the work to Update, so the split device from above is replaced at this
    // call.
    manager.Update();
    EXPECT_TRUE(manager.IsLoadPending());
    // The split device is gone too: when each requested device fails, the manager ends up with no
    // device and does not fall back to the previous one.
    EXPECT_EQ(GetVRDeviceInterface(), nullptr);
}

// The scales outlive the active device: A's 1.5 and 0.5 are not passed on to B, which starts at 1,
// and come back when A is loaded again. The two values differ, so a mix-up between render scale
// and viewport scale would show.
TEST_F(VRDeviceTest, ReloadingADeviceRestoresItsScales)
{
    Enable({"A", "B"});
    RegisterVRDevice(Descriptor("A"));
    RegisterVRDevice(Descriptor("B"));
    manager.CreateDeviceFromList({String("A")}, true);
    VRDevice::GetActiveDevice()->SetRenderScale(1.5f);
    VRDevice::GetActiveDevice()->SetRenderViewportScale(0.5f);
    manager.CreateDeviceFromList({String("B")}, true);
    // The active device is fetched again after each load, since a pointer taken before it refers
    // to the device that was replaced.
    EXPECT_EQ(VRDevice::GetActiveDevice()->GetRenderScale(), 1.0f);
    EXPECT_EQ(VRDevice::GetActiveDevice()->GetRenderViewportScale(), 1.0f);
    manager.CreateDeviceFromList({String("A")}, true);
    EXPECT_EQ(VRDevice::GetActiveDevice()->GetRenderScale(), 1.5f);
    EXPECT_EQ(VRDevice::GetActiveDevice()->GetRenderViewportScale(), 0.5f);
}

// Follows one device from loading to disabling. Rendering, for the viewport scale, lasts from
// SetupCameraForEye to AfterRender; a change in between is refused with a log message and the old
// value stays.
TEST_F(VRDeviceTest, OutputRunsWhileEnabledAndPresentAndTheViewportScaleIsRefusedWhileCamerasRender)
{
    Enable({"A"});
    RegisterVRDevice(Descriptor("A"));
    manager.CreateDeviceFromList({String("A")}, true);
    VRActiveDevice& device = *VRDevice::GetActiveDevice();
    // Initialised enabled; the output starts with EnableOutput.
    EXPECT_TRUE(device.GetEnabled());
    EXPECT_FALSE(device.IsActive());
    device.EnableOutput();
    EXPECT_TRUE(device.IsActive());
    // Compares everything recorded since SetUp, so it also shows that loading the device sent the
    // module no event. The caught-up event comes before the output starts.
    EXPECT_EQ(s_Events, (std::vector<int>{kVREventRenderThreadCaughtUp, kVREventOutputStarted}));
    String model;
    device.GetModelName(model);
    EXPECT_STREQ(model.CStr(), "Scripted HMD");

    device.SetRenderViewportScale(0.25f);
    device.SetRenderViewportScale(0.75f);
    EXPECT_EQ(device.GetRenderViewportScale(), 0.75f) << "the last value before rendering counts";
    // Setting up a camera for an eye is what marks cameras as rendering; no draw is needed.
    device.SetupCameraForEye(camera, 0, 0);
    {
        // The capture lives in its own block, so it covers just the refused call.
        LogCapture log;
        device.SetRenderViewportScale(0.5f);
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"Cannot change renderViewportScale while cameras are rendering!"});
    }
    EXPECT_EQ(device.GetRenderViewportScale(), 0.75f);
    device.AfterRender();
    device.SetRenderViewportScale(2.0f);
    EXPECT_EQ(device.GetRenderViewportScale(), 1.0f) << "clamped to 1";

    // A new render scale reaches the module and rebuilds the eye textures.
    s_Events.clear();
    device.SetRenderScale(2.0f);
    EXPECT_EQ(s_Events, std::vector<int>{kVREventRenderScale});
    EXPECT_TRUE(device.IsEyeTexturesDirty());

    // Being active needs the device enabled as well as the output running, so switching off the
    // first is enough.
    device.SetEnabled(false);
    EXPECT_FALSE(device.IsActive());
}
// The node poses a scripted device reports this frame.
std::vector<VRNodeRecord> s_Nodes;
// Answers by index and returns false past the end, leaving the record untouched; the length of
// s_Nodes is thus the number of nodes reported. The vector is read on each call, so assigning it
// moves the device's nodes.
bool ReportNode(int index, VRNodeRecord* record)
{
    if (index < 0 || size_t(index) >= s_Nodes.size())
        return false;
    *record = s_Nodes[size_t(index)];
    return true;
}
// The pose goes through plain float arrays, which fixes the order as x, y, z and x, y, z, w
// whatever the memory layout of the math types. The zero fill again provides the name's
// terminator.
VRNodeRecord Node(const char* name, Vector3f position, Quaternionf rotation = Quaternionf::Identity())
{
    VRNodeRecord record;
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.name, name, 63);
    const float p[3] = {position.x, position.y, position.z};
    const float r[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    std::memcpy(record.position, p, sizeof(p));
    std::memcpy(record.rotation, r, sizeof(r));
    return record;
}

// Tests the pose reader without a manager or a device: a zeroed info whose one filled callback is
// GetNodePose.
class VRNodePosesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::memset(&info, 0, sizeof(info));
        info.GetNodePose = &ReportNode;
        s_Nodes.clear();
    }
    void TearDown() override { s_Nodes.clear(); }
    VRDeviceInfo info;
};

// The centre eye is not reported by the device but derived from the two eyes. At x = -0.032 and
// 0.032 they lie 0.064 apart with their midpoint at 0.
TEST_F(VRNodePosesTest, TheEyesGiveTheCentreAndTheSeparation)
{
    VRNodePoses poses(info);
    s_Nodes = {Node(kVRLeftEyeNode, Vector3f(-0.032f, 0, 0)), Node(kVRRightEyeNode, Vector3f(0.032f, 0, 0)),
               Node("Default Tracker", Vector3f(1, 2, 3))};
    poses.UpdateFromDevice();
    EXPECT_FLOAT_EQ(poses.ComputeEyeSeparation(), 0.064f);
    const Vector3f centre = poses.GetNodeLocalPosition(kVRCenterEyeNode, nullptr);
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, 0.0f);
    EXPECT_FLOAT_EQ(centre.z, 0.0f);
    EXPECT_EQ(poses.GetNodeLocalPosition("Default Tracker", nullptr).y, 2.0f);

    // A node no longer reported is gone: zero position, identity rotation.
    s_Nodes.pop_back();
    // Each update replaces the whole set of nodes, so the tracker dropped from s_Nodes disappears
    // and does not keep its last pose.
    poses.UpdateFromDevice();
    EXPECT_FALSE(poses.HasNode("Default Tracker"));
    EXPECT_EQ(poses.GetNodeLocalPosition("Default Tracker", nullptr).y, 0.0f);
    EXPECT_TRUE(poses.GetNodeLocalRotation("Default Tracker", nullptr) == Quaternionf::Identity());

    // Without positional tracking the eyes sit at half the separation.
    s_Nodes = {Node(kVRLeftEyeNode, Vector3f(-0.05f, 1, 0)), Node(kVRRightEyeNode, Vector3f(0.05f, 1, 0))};
    poses.SetDisablePositionalTracking(true);
    poses.UpdateFromDevice();
    // The eyes report 0.1 apart at height 1. Half the separation gives x = -0.05 for the left one,
    // and the height is dropped to 0.
    EXPECT_FLOAT_EQ(poses.GetNodeLocalPosition(kVRLeftEyeNode, nullptr).x, -0.05f);
    EXPECT_EQ(poses.GetNodeLocalPosition(kVRRightEyeNode, nullptr).y, 0.0f);
}

// q and -q describe the same rotation, yet their plain sum is zero and has no direction. The
// centre therefore has to bring both eyes to one sign before combining them.
TEST_F(VRNodePosesTest, OppositeSignedEyeRotationsGiveOneCentreRotation)
{
    // The squares of the components add up to 0.95, so the quaternion must be normalised before it
    // can serve as a rotation.
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.3f, -0.2f, 0.9f));
    Quaternionf centres[2];
    for (int i = 0; i < 2; ++i)
    {
        VRNodePoses poses(info);
        s_Nodes = {Node(kVRLeftEyeNode, Vector3f(-0.032f, 0, 0), q),
                   Node(kVRRightEyeNode, Vector3f(0.032f, 0, 0), i == 0 ? q : -q)};
        poses.UpdateFromDevice();
        centres[i] = poses.GetNodeLocalRotation(kVRCenterEyeNode, nullptr);
    }
    for (int c = 0; c < 4; ++c)
    {
        // Compared component by component, not as rotations, which also pins the sign: the centre
        // keeps that of the left eye, even when the right one is negated.
        EXPECT_NEAR(centres[0][c], q[c], 1e-6f);
        EXPECT_NEAR(centres[1][c], q[c], 1e-6f);
    }
}

// The focus callbacks are lambdas without captures, stored as plain function pointers, so what
// they read and count has to live at file level.
bool s_FocusLost = false;
int s_Waits = 0;

// Losing the focus sets the player's pause state to 1 and regaining it sets it back to 0, both
// from the manager's Update. The loop phases and hooks checked here exist from loading to
// DestroyDevice, while the frame-start phase is there before any device is.
TEST_F(VRDeviceTest, LosingTheFocusPausesThePlayerOnceAndTheDeviceHooksTheLoopWhileItLives)
{
    Enable({"Focus"});
    VRDeviceDescriptor descriptor = Descriptor("Focus");
    // Takes the place of InitializeScripted, so this device neither records events nor sets a
    // model name.
    descriptor.Initialize = [](VRDeviceInfo* info)
    {
        info->HasLostFocus = [] { return s_FocusLost; };
        info->WaitWhilePaused = [] { ++s_Waits; };
        return true;
    };
    RegisterVRDevice(descriptor);
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kVRDeviceFrameStart), nullptr) << "the manager steps every frame";
    manager.CreateDeviceFromList({String("Focus")}, true);
    VRActiveDevice& device = *VRDevice::GetActiveDevice();
    for (PlayerLoopPhase phase : {PlayerLoopPhase::kVRDeviceUpdate, PlayerLoopPhase::kVRFixedUpdate})
        EXPECT_NE(GetPlayerLoopPhase(phase), nullptr) << GetPlayerLoopPhaseRow(phase).name;
    for (PlayerLoopHook hook : kVRHooks)
        EXPECT_NE(GetPlayerLoopHook(hook), nullptr) << GetPlayerLoopHookRow(hook).name;
    device.EnableOutput();
    ASSERT_TRUE(device.CanLoseFocus());

    // The pause state belongs to the whole process and is put back below for the tests that
    // follow.
    const int pausedBefore = GetPlayerPauseState();
    s_FocusLost = true;
    s_Waits = 0;
    // Two steps tell pausing apart from waiting: the state stays at 1 after the second, while the
    // wait callback runs once per step.
    manager.Update();
    manager.Update();
    EXPECT_EQ(GetPlayerPauseState(), 1);
    EXPECT_EQ(s_Waits, 2) << "each step while the focus stays lost waits";
    EXPECT_FALSE(device.AllowPause(0)) << "nobody else resumes while the focus is lost";
    s_FocusLost = false;
    manager.Update();
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_TRUE(device.AllowPause(0));
    SetPlayerPauseStateValue(pausedBefore);

    // Destroyed here so that the removal can be checked. TearDown calls DestroyDevice again, which
    // must therefore be harmless when no device is left.
    manager.DestroyDevice();
    for (PlayerLoopPhase phase : {PlayerLoopPhase::kVRDeviceUpdate, PlayerLoopPhase::kVRFixedUpdate})
        EXPECT_EQ(GetPlayerLoopPhase(phase), nullptr) << GetPlayerLoopPhaseRow(phase).name;
    for (PlayerLoopHook hook : kVRHooks)
        EXPECT_EQ(GetPlayerLoopHook(hook), nullptr) << GetPlayerLoopHookRow(hook).name;
}

// "Tracked": a device whose nodes are the ones in s_Nodes.
void RegisterTrackedDevice()
{
    VRDeviceDescriptor descriptor = Descriptor("Tracked");
    // The flag and the callback belong together: one announces tracked nodes, the other delivers
    // them. Each caller enables "Tracked" in the build before registering.
    descriptor.Initialize = [](VRDeviceInfo* info)
    {
        info->hasTrackedNodes = 1;
        info->GetNodePose = &ReportNode;
        return true;
    };
    RegisterVRDevice(descriptor);
}

TEST_F(VRDeviceTest, ADeviceWithTrackedNodesAnswersItsEyeSeparation)
{
    Enable({"Tracked"});
    RegisterTrackedDevice();
    manager.CreateDeviceFromList({String("Tracked")}, true);
    VRActiveDevice& device = *VRDevice::GetActiveDevice();
    ASSERT_NE(device.GetNodePoses(), nullptr);
    s_Nodes = {Node(kVRLeftEyeNode, Vector3f(-0.04f, 0, 0)), Node(kVRRightEyeNode, Vector3f(0.04f, 0, 0))};
    // The nodes are read during this step, so s_Nodes has to be filled before it. Eyes at -0.04
    // and 0.04 give 0.08, not the 0.5 that the fake camera answers.
    device.EarlyUpdate();
    EXPECT_FLOAT_EQ(device.GetStereoSeparation(), 0.08f);
    // The fixture does not reset s_Nodes, so a test that fills it empties it again.
    s_Nodes.clear();
}

// Compares the local pose, within a tolerance because the expected values come from float
// trigonometry and rotation products.
void ExpectPose(const Transform& transform, const Vector3f& position, const Quaternionf& rotation)
{
    const Vector3f p = transform.GetLocalPosition();
    const Quaternionf q = transform.GetLocalRotation();
    EXPECT_NEAR(p.x, position.x, 1e-5f);
    EXPECT_NEAR(p.y, position.y, 1e-5f);
    EXPECT_NEAR(p.z, position.z, 1e-5f);
    // q and -q are one rotation.
    const float dot = q.x * rotation.x + q.y * rotation.y + q.z * rotation.z + q.w * rotation.w;
    // For unit quaternions the dot product is the cosine of half the angle between the rotations:
    // 1 for equal ones and -1 for q against -q, hence the absolute value. A tolerance of 1e-5
    // admits about half a degree.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

// A following camera takes the centre eye on top of the pose it had when it
// began to follow (not on top of last frame's), at the frame's start and
// again before rendering; stopping the output gives its own pose back.
TEST_F(VRDeviceTest, HeadFollowingCamerasTakeTheCentreEyeOnTheirRegisteredPose)
{
    Enable({"Tracked"});
    RegisterTrackedDevice();
    Transform* transform = Object::Produce<Transform>();
    const Vector3f origin(1.0f, 2.0f, 3.0f);
    const Quaternionf yaw(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)); // a quarter turn about y
    transform->SetLocalPosition(origin);
    transform->SetLocalRotation(yaw);
    // Both the transform and the list of followers are in place before the device is loaded and
    // its output enabled, so the pose registered for the camera is origin and yaw.
    cameraAccess.transform = transform;
    cameraAccess.following = {&camera};
    manager.CreateDeviceFromList({String("Tracked")}, true);
    VRActiveDevice& device = *VRDevice::GetActiveDevice();

    // Not active: the nodes are read but no camera moves.
    s_Nodes = {Node(kVRLeftEyeNode, Vector3f(-0.032f, 0.1f, 0.2f)),
               Node(kVRRightEyeNode, Vector3f(0.032f, 0.1f, 0.2f))};
    PlayerLoop();
    ExpectPose(*transform, origin, yaw);

    device.EnableOutput();
    ASSERT_TRUE(device.IsActive());
    PlayerLoop();
    // The centre (0, 0.1, 0.2) turned a quarter about y is (0.2, 0.1, 0).
    ExpectPose(*transform, Vector3f(1.2f, 2.1f, 3.0f), yaw);

    const Quaternionf tilt(std::sin(0.15f), 0.0f, 0.0f, std::cos(0.15f));
    s_Nodes = {Node(kVRLeftEyeNode, Vector3f(-0.032f, 0.0f, 0.0f), tilt),
               Node(kVRRightEyeNode, Vector3f(0.032f, 0.0f, 0.0f), tilt)};
    // The centre is now at zero, so the position falls back to the origin; composing on the
    // previous frame's pose would have left it at (1.2, 2.1, 3.0). The tilt of 0.3 radians about x
    // multiplies on the right, within the frame of the camera's own yaw.
    device.BeforeRender();
    ExpectPose(*transform, origin, yaw * tilt);

    device.DisableOutput();
    ExpectPose(*transform, origin, yaw);
    // Order matters: the device goes while the transform still exists, then the fake lets go of
    // the pointer, and the transform is destroyed last. TearDown would otherwise run with a
    // dangling transform in the camera access.
    manager.DestroyDevice();
    cameraAccess.transform = nullptr;
    cameraAccess.following.clear();
    DestroyObjectInstance(transform);
    s_Nodes.clear();
}

// Before a loaded scene wakes, a single-mode load puts the following cameras
// on their tracked pose again; an additive load and the first scene's do not.
TEST_F(VRDeviceTest, ASingleSceneLoadReappliesTheTrackedPosesAndOtherLoadsDoNot)
{
    Enable({"Tracked"});
    RegisterTrackedDevice();
    Transform* transform = Object::Produce<Transform>();
    const Vector3f origin(1.0f, 2.0f, 3.0f);
    transform->SetLocalPosition(origin);
    cameraAccess.transform = transform;
    cameraAccess.following = {&camera};
    manager.CreateDeviceFromList({String("Tracked")}, true);
    VRActiveDevice& device = *VRDevice::GetActiveDevice();
    device.EnableOutput();
    s_Nodes = {Node(kVRLeftEyeNode, Vector3f(-0.032f, 0.1f, 0.2f)),
               Node(kVRRightEyeNode, Vector3f(0.032f, 0.1f, 0.2f))};
    PlayerLoop();
    // The registered position (1, 2, 3) plus the centre eye at (0, 0.1, 0.2); with an identity
    // rotation the offset is added unturned.
    const Vector3f tracked(1.0f, 2.1f, 3.2f);
    ExpectPose(*transform, tracked, Quaternionf::Identity());

    // The manager joined the list (whose other entries need a real scene).
    const GlobalCallbackListBase& list = GetGlobalCallbacks().beforeSceneAwake;
    // The list is searched, not run. Its entries are stored under a common function type, so the
    // callback is cast to that type for the comparison and called directly, by its own type,
    // below.
    bool listed = false;
    for (int i = 0; i < list.Count(); ++i)
        listed = listed || list.EntryAt(i).function ==
                               reinterpret_cast<GlobalCallbackListBase::AnyFunction>(&ApplyTrackedPosesAfterSceneLoad);
    EXPECT_TRUE(listed);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (const int32_t mode : {1, 2, 0})
    {
        SCOPED_TRACE(mode);
        // Moved away on each pass, so a tracked pose left by an earlier mode cannot pass for a new
        // one. The modes that must leave the camera alone come before 0, the one that moves it.
        transform->SetLocalPosition(Vector3f(7.0f, 7.0f, 7.0f));
        ApplyTrackedPosesAfterSceneLoad(0, queue, mode);
        if (mode == 0)
            ExpectPose(*transform, tracked, Quaternionf::Identity());
        else
            ExpectPose(*transform, Vector3f(7.0f, 7.0f, 7.0f), Quaternionf::Identity());
    }
    // Without a device the step does nothing.
    device.DisableOutput();
    manager.DestroyDevice();
    transform->SetLocalPosition(origin);
    // Mode 0 is the one that moved the camera above, so an unchanged origin here is due to the
    // missing device and not to the mode.
    ApplyTrackedPosesAfterSceneLoad(0, queue, 0);
    ExpectPose(*transform, origin, Quaternionf::Identity());
    cameraAccess.transform = nullptr;
    cameraAccess.following.clear();
    DestroyObjectInstance(transform);
    s_Nodes.clear();
}
} // namespace

namespace
{
// Without eye textures the eyes share the back buffer: each camera viewport
// is scaled by the viewport scale and squeezed into its eye's half; the eye
// views move by half the camera's separation (the other way for a mirrored
// offset) and the cull view sits behind both eyes.
TEST_F(VRDeviceTest, EyesShareTheBackBufferInHalvesAndMoveByHalfTheSeparation)
{
    Enable({"A"});
    VRDeviceDescriptor descriptor = Descriptor("A");
    RegisterVRDevice(descriptor);
    manager.CreateDeviceFromList({String("A")}, true);
    VRActiveDevice& device = *VRDevice::GetActiveDevice();
    device.EnableOutput();
    device.SetRenderViewportScale(0.5f);
    cameraAccess.view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));

    // The input (0, 0.2, 0.5, 0.8) times the viewport scale 0.5 is (0, 0.1, 0.25, 0.4). Halving x
    // and width for the shared buffer gives (0, 0.1, 0.125, 0.4), and eye 1 is moved right by 0.5.
    const struct
    {
        int eye;
        Rectf viewport;
    } eyes[] = {{0, Rectf(0.0f, 0.1f, 0.125f, 0.4f)}, {1, Rectf(0.5f, 0.1f, 0.125f, 0.4f)}};
    for (const auto& e : eyes)
    {
        // Assigned anew for each eye because the setup below overwrites it; otherwise eye 1 could
        // start from a viewport already squeezed for eye 0.
        cameraAccess.viewport = Rectf(0.0f, 0.2f, 0.5f, 0.8f);
        device.SetupCameraForEye(camera, e.eye, 0);
        EXPECT_FLOAT_EQ(cameraAccess.viewport.x, e.viewport.x) << e.eye;
        EXPECT_FLOAT_EQ(cameraAccess.viewport.y, e.viewport.y) << e.eye;
        EXPECT_FLOAT_EQ(cameraAccess.viewport.width, e.viewport.width) << e.eye;
        EXPECT_FLOAT_EQ(cameraAccess.viewport.height, e.viewport.height) << e.eye;
        device.EndEye(e.eye);
    }
    // Element 12 is the x translation, 1 in the camera's view matrix. Half of the separation 0.5
    // moves it to 0.75 for eye 0 and 1.25 for eye 1, while index 2, neither eye, leaves it alone.
    EXPECT_FLOAT_EQ(device.GetEyeToWorldMatrix(camera, 0)[12], 0.75f);
    EXPECT_FLOAT_EQ(device.GetEyeToWorldMatrix(camera, 1)[12], 1.25f);
    EXPECT_FLOAT_EQ(device.GetEyeToWorldMatrix(camera, 2)[12], 1.0f);
    // The flag is changed on the live info and takes effect at the next call, so it is reset
    // before the projection and culling checks.
    device.GetInfo().mirrorEyeOffset = 1;
    EXPECT_FLOAT_EQ(device.GetEyeToWorldMatrix(camera, 0)[12], 1.25f);
    device.GetInfo().mirrorEyeOffset = 0;

    // The camera's own projection: field of view 90 and aspect 2.
    const Matrix4x4f projection = device.GetProjectionMatrix(camera, 0);
    // Element 5 is 1 / tan(45) = 1, and element 0 is that divided by the aspect of 2.
    EXPECT_NEAR(projection[5], 1.0f, 1e-5f);
    EXPECT_NEAR(projection[0], 0.5f, 1e-5f);

    // Culling: d = 0.25 / tan(45) along the view's z row (0, 0, 1 here) and
    // both planes moved out by it.
    Matrix4x4f view, cull;
    float separation = 0.0f;
    device.GetCullingMatrices(camera, view, cull, separation);
    // The out value is the full distance between the eyes, not the half used for d; it starts at
    // 0, so 0.5 shows that it was written.
    EXPECT_FLOAT_EQ(separation, 0.5f);
    EXPECT_NEAR(view[14], 3.0f - 0.25f, 1e-5f);
    Matrix4x4f expected;
    // Near 0.5 and far 100 each grow by d = 0.25, since the cull view stands that much further
    // back. At the eyes' depth its half-width is 0.25 * 2 = 0.5, which takes in eyes 0.25 to
    // either side.
    expected.SetPerspective(90.0f, 2.0f, 0.75f, 100.25f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(cull[i], expected[i], 1e-5f) << i;
}
} // namespace
