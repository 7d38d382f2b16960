#pragma once

#include "Runtime/Devices/VR/VRDeviceTypes.h"
#include "Runtime/Objects/PluginPreload.h"

// The "Oculus" device kind over the runtime library "OVRPlugin" (signed; see
// VRRuntimeLoader.h), found in the data folder's plug-in folder.

// Builds the descriptor and registers it through the VR registration
// interface of the registry; answers "Oculus".
const char* RegisterOculusDevice(PluginInterfaceRegistry* registry);

// The descriptor's and the info block's functions.
bool OculusInitialize(VRDeviceInfo* info);
bool OculusIsPresent();
const void* OculusQueryAdapter();
bool OculusGetNodePose(int index, VRNodeRecord* record);
void OculusGetControllerStates(VRControllerState* states, VRControllerState* previous, int capacity);
// Deletes the device object, as the shutdown event does (tests).
void ShutdownOculusDevice();
