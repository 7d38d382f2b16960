#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The script calls of the VR classes (settings, device, statistics and input
// tracking) over the VR manager and its installed device. Each answers a
// neutral value when no device is installed.
void RegisterVRBindings();
// The registered names of the VR table and of the test-mock table, each
// null-terminated.
const char* const* GetVRBindingNames();
const char* const* GetVRTestMockBindingNames();

bool VRSettings_get_enabled();
void VRSettings_set_enabled(bool enabled);
bool VRSettings_get_isDeviceActive();
bool VRSettings_get_showDeviceView();
void VRSettings_set_showDeviceView(bool show);
float VRSettings_get_renderScale();
void VRSettings_set_renderScale(float scale);
int32_t VRSettings_get_eyeTextureWidth();
int32_t VRSettings_get_eyeTextureHeight();
float VRSettings_get_renderViewportScaleInternal();
void VRSettings_set_renderViewportScaleInternal(float scale);
ScriptingStringPtr VRSettings_get_loadedDeviceName();
ScriptingArrayPtr VRSettings_get_supportedDevices();
void VRSettings_LoadDeviceByName(ScriptingArrayPtr names);
bool VRDevice_get_isPresent();
ScriptingStringPtr VRDevice_get_family();
ScriptingStringPtr VRDevice_get_model();
float VRDevice_get_refreshRate();
void VRDevice_INTERNAL_CALL_GetNativePtr(void** value);
float VRStats_get_gpuTimeLastFrame();
void InputTracking_INTERNAL_CALL_GetLocalPosition(int32_t node, Vector3f* value);
void InputTracking_INTERNAL_CALL_GetLocalRotation(int32_t node, Quaternionf* value);
void InputTracking_Recenter();
bool InputTracking_get_disablePositionalTracking();
void InputTracking_set_disablePositionalTracking(bool disable);
