#pragma once

#include "Runtime/Devices/VR/VRDeviceTypes.h"
#include "Runtime/Objects/PluginPreload.h"

// The "OpenVR" device kind over the runtime library "openvr_api" (loaded
// without a signature check) for Direct3D 11 and Vulkan renderers.

// Builds the descriptor and registers it through the VR registration
// interface of the registry; answers "OpenVR".
const char* RegisterOpenVRDevice(PluginInterfaceRegistry* registry);

bool OpenVRInitialize(VRDeviceInfo* info);
bool OpenVRIsPresent();
bool OpenVRGetNodePose(int index, VRNodeRecord* record);
void OpenVRGetControllerStates(VRControllerState* states, VRControllerState* previous, int capacity);
// Deletes the device object, as the shutdown event does (tests).
void ShutdownOpenVRDevice();
