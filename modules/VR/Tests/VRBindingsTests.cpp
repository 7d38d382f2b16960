// The VR script classes over the manager and a scripted device, run as
// script cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "modules/VR/VRBindings.h"

namespace
{
// Runs managed cases against the VR script calls, using a manager owned by the fixture and a
// scripted device that reports known values. The fixture installs its own build settings and
// manager before a test and puts the previous ones back afterwards, so a case reaches them through
// the same globals as the bindings do. A case answers with a string, and the tests expect it to be
// empty. Events raised by the device collect in this shared vector, which is cleared before each
// fixture test. The table test needs neither device nor runtime and only compares name lists.
std::vector<int> s_Events;

VRNodeRecord Node(const char* name, float x)
{
    VRNodeRecord record;
    // Fields not set below stay zero. With only rotation[3] set to 1, the rotation is the
    // identity.
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.name, name, 63);
    record.position[0] = x;
    record.rotation[3] = 1.0f;
    return record;
}

// Answers by index: 0 gives the left eye at x = -0.04, 1 the right eye at x = 0.04. Index 2 or a
// negative one returns false and leaves the record untouched, which marks the end of the nodes.
bool ReportNode(int index, VRNodeRecord* record)
{
    const VRNodeRecord nodes[] = {Node(kVRLeftEyeNode, -0.04f), Node(kVRRightEyeNode, 0.04f)};
    if (index < 0 || index >= 2)
        return false;
    *record = nodes[index];
    return true;
}

bool InitializeTracked(VRDeviceInfo* info)
{
    // The lambda captures nothing, so it can convert to a plain function pointer; that is why the
    // events go to a file-level vector. Only the event number is kept.
    info->OnEvent = [](int event, uint32_t) { s_Events.push_back(event); };
    std::strcpy(info->modelName, "Tracked HMD");
    info->hasTrackedNodes = 1;
    info->GetNodePose = &ReportNode;
    info->refreshRate = 90.0f;
    info->gpuTimeLastFrame = 0.25f;
    // The bindings only copy this address out, so it need not point at real memory.
    info->nativePointer = reinterpret_cast<void*>(0x1234);
    return true;
}

// The exception check is non-fatal and prints the case name, so a failure shows which managed
// method raised.
std::string RunCase(const char* name)
{
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "VRBindingCases"), name, 0));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << name;
    return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
}

class VRBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and googletest then skips the test body.
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        m_PreviousBuild = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
        m_Build = Object::Produce<BuildSettings>();
        m_Build->Reset();
        m_Build->enabledVRDevices.push_back(String("Tracked"));
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Build);
        m_PreviousManager = GetVRDevice();
        SetVRDevice(&m_Manager);
        // Cleared here and again in TearDown, so a descriptor registered by one test is not
        // visible to the next.
        ClearRegisteredVRDevices();
        s_Events.clear();
    }
    void TearDown() override
    {
        // The device goes first, while its manager is still installed and its descriptor still
        // registered.
        m_Manager.DestroyDevice();
        ClearRegisteredVRDevices();
        SetVRDevice(m_PreviousManager);
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_PreviousBuild);
        // Destroyed last, once the slot no longer points at it.
        DestroyObjectInstance(m_Build);
    }

    // Installed globally by address, so TearDown must replace it before the fixture object dies.
    VRDevice m_Manager;

private:
    BuildSettings* m_Build = nullptr;
    Object* m_PreviousBuild = nullptr;
    VRDevice* m_PreviousManager = nullptr;
};

// No descriptor is registered and no device is created, so the bindings take their fallback paths.
TEST_F(VRBindingsTest, EveryClassAnswersNeutrallyWithoutADevice)
{
    ASSERT_EQ(VRDevice::GetActiveDevice(), nullptr);
    EXPECT_EQ(RunCase("WithoutDevice"), "");
}

TEST_F(VRBindingsTest, TheClassesReadAndDriveTheLoadedDevice)
{
    VRDeviceDescriptor descriptor;
    // Callbacks and fields that the test does not fill in stay null or zero.
    std::memset(&descriptor, 0, sizeof(descriptor));
    std::strcpy(descriptor.name, "Tracked");
    std::strcpy(descriptor.familyName, "Tracked");
    descriptor.Initialize = &InitializeTracked;
    descriptor.IsPresent = [] { return true; };
    RegisterVRDevice(descriptor);
    m_Manager.CreateDeviceFromList({String("Tracked")}, true);
    VRActiveDevice* device = VRDevice::GetActiveDevice();
    ASSERT_NE(device, nullptr);
    device->EarlyUpdate();

    EXPECT_EQ(RunCase("WithTrackedDevice"), "");
    // Read from the native device after the case, to check the state the script left behind rather
    // than what a getter told it.
    EXPECT_EQ(device->GetRenderViewportScale(), 0.5f);
    EXPECT_FALSE(device->GetShowDeviceView());
    // Searched for rather than compared by position, because other events may land in the same
    // vector.
    EXPECT_NE(std::find(s_Events.begin(), s_Events.end(), int(kVREventRecenter)), s_Events.end());

    // Checked before and after the case: creating the device left no load pending, and the script
    // call only leaves a request for later.
    EXPECT_FALSE(m_Manager.IsLoadPending());
    EXPECT_EQ(RunCase("LoadRequest"), "");
    EXPECT_TRUE(m_Manager.IsLoadPending());
}

TEST_F(VRBindingsTest, TheHarnessControlsAreAcceptedAndChangeNothing)
{
    EXPECT_EQ(RunCase("TestMocks"), "");
}

// Copies entries up to the null terminator, which is not included; a table holding only the
// terminator gives an empty list.
std::vector<std::string> Names(const char* const* names)
{
    std::vector<std::string> list;
    for (; *names != nullptr; ++names)
        list.emplace_back(*names);
    return list;
}

TEST(VRBindingsTableTest, TheTablesRegisterTheScriptNamesInOrder)
{
    const std::vector<std::string> vr = {
        "SorviEngine.VR.VRSettings::get_enabled",
        "SorviEngine.VR.VRSettings::set_enabled",
        "SorviEngine.VR.VRSettings::get_isDeviceActive",
        "SorviEngine.VR.VRSettings::get_showDeviceView",
        "SorviEngine.VR.VRSettings::set_showDeviceView",
        "SorviEngine.VR.VRSettings::get_renderScale",
        "SorviEngine.VR.VRSettings::set_renderScale",
        "SorviEngine.VR.VRSettings::get_eyeTextureWidth",
        "SorviEngine.VR.VRSettings::get_eyeTextureHeight",
        "SorviEngine.VR.VRSettings::get_renderViewportScaleInternal",
        "SorviEngine.VR.VRSettings::set_renderViewportScaleInternal",
        "SorviEngine.VR.VRSettings::get_loadedDeviceName",
        "SorviEngine.VR.VRDevice::get_family",
        "SorviEngine.VR.VRDevice::get_model",
        "SorviEngine.VR.VRSettings::LoadDeviceByName",
        "SorviEngine.VR.VRSettings::get_supportedDevices",
        "SorviEngine.VR.VRDevice::get_isPresent",
        "SorviEngine.VR.VRDevice::get_refreshRate",
        "SorviEngine.VR.VRDevice::INTERNAL_CALL_GetNativePtr",
        "SorviEngine.VR.VRStats::get_gpuTimeLastFrame",
        "SorviEngine.VR.InputTracking::INTERNAL_CALL_GetLocalPosition",
        "SorviEngine.VR.InputTracking::INTERNAL_CALL_GetLocalRotation",
        "SorviEngine.VR.InputTracking::Recenter",
        "SorviEngine.VR.InputTracking::get_disablePositionalTracking",
        "SorviEngine.VR.InputTracking::set_disablePositionalTracking",
    };
    // Whole lists are compared, so a missing, extra or reordered binding fails.
    EXPECT_EQ(Names(GetVRBindingNames()), vr);
    std::vector<std::string> mocks;
    for (const char* member :
         {"Reset", "AddTrackedDevice", "INTERNAL_CALL_UpdateTrackedDevice", "INTERNAL_CALL_UpdateLeftEye",
          "INTERNAL_CALL_UpdateRightEye", "INTERNAL_CALL_UpdateLeftHand", "INTERNAL_CALL_UpdateRightHand",
          "AddController", "UpdateControllerAxis", "UpdateControllerButton"})
        mocks.push_back(std::string("SorviEngine.Internal.VR.VRTestMock::") + member);
    EXPECT_EQ(Names(GetVRTestMockBindingNames()), mocks);
}
} // namespace
