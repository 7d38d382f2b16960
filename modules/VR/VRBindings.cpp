// The script calls of the VR classes: the manager's loaded device and what
// the installed device object answers.
#include "modules/VR/VRBindings.h"

#include <iterator>
#include <vector>

#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Answers the script calls of the VR classes from the device that is active at the moment of the
// call; no device pointer is kept here, so a change of device shows in the next call. Small
// helpers find the device or its node poses, and the script functions fall back to zero, false,
// empty text or identity when there is none. Loading and the list of supported devices go through
// the manager class instead. At the end, two macro lists are each expanded into a name array and a
// function array, which registration hands over as pairs.
VRActiveDevice* Device()
{
    return VRDevice::GetActiveDevice();
}

// Stricter than a null check: an installed device that is not active counts as absent. The calls
// that read the device's info record use this test.
bool DeviceActive()
{
    VRActiveDevice* device = Device();
    return device != nullptr && device->IsActive();
}

// Null means either that no device is installed or that the device gave no poses, so callers need
// just one check.
VRNodePoses* Nodes()
{
    VRActiveDevice* device = Device();
    return device != nullptr ? device->GetNodePoses() : nullptr;
}

// Without a device the name stays empty and is still made into a script string, so this path has
// no separate null answer.
ScriptingStringPtr DeviceName()
{
    String name;
    if (VRActiveDevice* device = Device())
        device->GetDeviceName(name);
    return NewScriptingString(name);
}
} // namespace

// A value read from the installed device (the fallback without one).
#define SORVI_VR_QUERY(type, name, expression, fallback)                                                               \
    type name()                                                                                                        \
    {                                                                                                                  \
        VRActiveDevice* device = Device();                                                                             \
        return device != nullptr ? type(device->expression) : type(fallback);                                          \
    }
// A call forwarded to the installed device (nothing without one).
#define SORVI_VR_FORWARD(name, type, call)                                                                             \
    void name(type value)                                                                                              \
    {                                                                                                                  \
        if (VRActiveDevice* device = Device())                                                                         \
            device->call(value);                                                                                       \
    }

// These lines define the functions the header declares, outside the anonymous namespace so that
// other files can link to them. Names must have the form Class_member, because the table below
// builds them that way. A setter without a device drops its value: setting renderScale to 0.5 and
// reading it back then gives 0.0.
SORVI_VR_QUERY(bool, VRSettings_get_enabled, GetEnabled(), false)
SORVI_VR_FORWARD(VRSettings_set_enabled, bool, SetEnabled)
SORVI_VR_QUERY(bool, VRSettings_get_isDeviceActive, IsActive(), false)
SORVI_VR_QUERY(bool, VRSettings_get_showDeviceView, GetShowDeviceView(), false)
SORVI_VR_FORWARD(VRSettings_set_showDeviceView, bool, SetShowDeviceView)
SORVI_VR_QUERY(float, VRSettings_get_renderScale, GetRenderScale(), 0.0f)
SORVI_VR_FORWARD(VRSettings_set_renderScale, float, SetRenderScale)
SORVI_VR_QUERY(int32_t, VRSettings_get_eyeTextureWidth, GetEyeTextureWidth(), 0)
SORVI_VR_QUERY(int32_t, VRSettings_get_eyeTextureHeight, GetEyeTextureHeight(), 0)
SORVI_VR_QUERY(float, VRSettings_get_renderViewportScaleInternal, GetRenderViewportScale(), 0.0f)
SORVI_VR_FORWARD(VRSettings_set_renderViewportScaleInternal, float, SetRenderViewportScale)
SORVI_VR_QUERY(bool, VRDevice_get_isPresent, IsPresent(), false)

ScriptingStringPtr VRSettings_get_loadedDeviceName()
{
    return DeviceName();
}

// Asks the manager class through a static call, so it does not look at the installed device.
ScriptingArrayPtr VRSettings_get_supportedDevices()
{
    std::vector<String> list;
    VRDevice::GetSupportedDevices(list);
    return ScriptingStringArrayFromVector(list);
}

void VRSettings_LoadDeviceByName(ScriptingArrayPtr names)
{
    // Without a manager the request is dropped before the script array is read.
    VRDevice* manager = GetVRDevice();
    if (manager == nullptr)
        return;
    std::vector<String> list;
    ScriptingStringArrayToVector(names, list);
    // The enabled state is sampled now, when the request is made. With no device installed it is
    // false, so a first load requested from script passes false here.
    manager->RequestLoad(list, VRSettings_get_enabled());
}

// Gives the same text as loadedDeviceName, since both use the one helper.
ScriptingStringPtr VRDevice_get_family()
{
    return DeviceName();
}

ScriptingStringPtr VRDevice_get_model()
{
    String name;
    if (VRActiveDevice* device = Device())
        device->GetModelName(name);
    return NewScriptingString(name);
}

float VRDevice_get_refreshRate()
{
    // Looking the device up again needs no null check, because DeviceActive is true only when a
    // device was found.
    return DeviceActive() ? Device()->GetInfo().refreshRate : 0.0f;
}

// The result goes out through the pointer and is written on both paths, so the caller does not
// read an old value. The pointer itself must be valid.
void VRDevice_INTERNAL_CALL_GetNativePtr(void** value)
{
    *value = DeviceActive() ? Device()->GetInfo().nativePointer : nullptr;
}

// Written by hand because the forwarding macro passes one value on and this call has none.
void InputTracking_Recenter()
{
    if (VRActiveDevice* device = Device())
        device->Recenter();
}
#undef SORVI_VR_QUERY
#undef SORVI_VR_FORWARD

float VRStats_get_gpuTimeLastFrame()
{
    // An installed but inactive device reads as 0 here, even if its info record holds an earlier
    // time.
    return DeviceActive() ? Device()->GetInfo().gpuTimeLastFrame : 0.0f;
}

void InputTracking_INTERNAL_CALL_GetLocalPosition(int32_t node, Vector3f* value)
{
    const VRNodePoses* nodes = Nodes();
    // Poses are looked up by name, so the script's node number is translated first. A number
    // without a name gives the origin, just as missing poses do.
    const char* name = VRNodeNameOfNumber(node);
    *value =
        nodes != nullptr && name != nullptr ? nodes->GetNodeLocalPosition(name, nullptr) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The fallback is the identity, not four zeros, so a script can apply the result as a rotation
// that turns nothing.
void InputTracking_INTERNAL_CALL_GetLocalRotation(int32_t node, Quaternionf* value)
{
    const VRNodePoses* nodes = Nodes();
    const char* name = VRNodeNameOfNumber(node);
    *value = nodes != nullptr && name != nullptr ? nodes->GetNodeLocalRotation(name, nullptr) : Quaternionf::Identity();
}

bool InputTracking_get_disablePositionalTracking()
{
    const VRNodePoses* nodes = Nodes();
    // Missing poses read as false, meaning positional tracking is not reported as disabled.
    return nodes != nullptr && nodes->GetDisablePositionalTracking();
}

void InputTracking_set_disablePositionalTracking(bool disable)
{
    // Without poses the setting is dropped, not remembered for a device loaded later.
    if (VRNodePoses* nodes = Nodes())
        nodes->SetDisablePositionalTracking(disable);
}

namespace
{
// clang-format off
#define SORVI_VR_BINDINGS(X)                                                                                           \
    X(VRSettings, get_enabled) X(VRSettings, set_enabled) X(VRSettings, get_isDeviceActive)                            \
    X(VRSettings, get_showDeviceView) X(VRSettings, set_showDeviceView)                                                \
    X(VRSettings, get_renderScale) X(VRSettings, set_renderScale)                                                      \
    X(VRSettings, get_eyeTextureWidth) X(VRSettings, get_eyeTextureHeight)                                             \
    X(VRSettings, get_renderViewportScaleInternal) X(VRSettings, set_renderViewportScaleInternal)                      \
    X(VRSettings, get_loadedDeviceName) X(VRDevice, get_family) X(VRDevice, get_model)                                 \
    X(VRSettings, LoadDeviceByName) X(VRSettings, get_supportedDevices)                                                \
    X(VRDevice, get_isPresent) X(VRDevice, get_refreshRate) X(VRDevice, INTERNAL_CALL_GetNativePtr)                    \
    X(VRStats, get_gpuTimeLastFrame)                                                                                   \
    X(InputTracking, INTERNAL_CALL_GetLocalPosition) X(InputTracking, INTERNAL_CALL_GetLocalRotation)                  \
    X(InputTracking, Recenter)                                                                                         \
    X(InputTracking, get_disablePositionalTracking) X(InputTracking, set_disablePositionalTracking)
// The test harness's device controls: accepted and ignored by the player.
#define SORVI_VR_TEST_MOCKS(X)                                                                                         \
    X(Reset) X(AddTrackedDevice) X(INTERNAL_CALL_UpdateTrackedDevice) X(INTERNAL_CALL_UpdateLeftEye)                   \
    X(INTERNAL_CALL_UpdateRightEye) X(INTERNAL_CALL_UpdateLeftHand) X(INTERNAL_CALL_UpdateRightHand)                   \
    X(AddController) X(UpdateControllerAxis) X(UpdateControllerButton)
// clang-format on
#define SORVI_VR_NAME(Class, member) "SorviEngine.VR." #Class "::" #member,
// Pastes the two parts together: (VRDevice, get_family) becomes the address of
// VRDevice_get_family, beside the name "SorviEngine.VR.VRDevice::get_family". The cast drops the
// signature, so the compiler cannot check it against the script side.
#define SORVI_VR_FUNCTION(Class, member) reinterpret_cast<const void*>(&Class##_##member),
// Both arrays come from the same list, so entry i of one belongs to entry i of the other. A new
// binding needs one list entry and a matching function; the closing null ends the table.
const char* const kNames[] = {SORVI_VR_BINDINGS(SORVI_VR_NAME) nullptr};
const void* const kFunctions[] = {SORVI_VR_BINDINGS(SORVI_VR_FUNCTION) nullptr};
#undef SORVI_VR_NAME
#undef SORVI_VR_FUNCTION

// Every mock shares one body that reads none of its arguments.
void IgnoreVRTestMock() {}
#define SORVI_VR_MOCK_NAME(member) "SorviEngine.Internal.VR.VRTestMock::" #member,
// The member name is ignored, so all ten mock names share one function address.
#define SORVI_VR_MOCK_FUNCTION(member) reinterpret_cast<const void*>(&IgnoreVRTestMock),
const char* const kMockNames[] = {SORVI_VR_TEST_MOCKS(SORVI_VR_MOCK_NAME) nullptr};
const void* const kMockFunctions[] = {SORVI_VR_TEST_MOCKS(SORVI_VR_MOCK_FUNCTION) nullptr};
#undef SORVI_VR_MOCK_NAME
#undef SORVI_VR_MOCK_FUNCTION
static_assert(std::size(kMockNames) == std::size(kMockFunctions));
// Catches tables of different length, but not entries in a different order.
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

// Names and functions must be passed as matching pairs, since they are tied together by index
// alone.
void RegisterVRBindings()
{
    RegisterBindingTable(kNames, kFunctions);
    RegisterBindingTable(kMockNames, kMockFunctions);
}

// Returns the static table itself: read up to the null entry, and do not free it.
const char* const* GetVRBindingNames()
{
    return kNames;
}

const char* const* GetVRTestMockBindingNames()
{
    return kMockNames;
}
