#pragma once

#include "Runtime/Devices/VR/VRDeviceTypes.h"
#include "Runtime/Objects/PluginPreload.h"

// The "Oculus" device kind over the runtime library "OVRPlugin" (signed; see
// VRRuntimeLoader.h), found in the data folder's plug-in folder.

// The graphics interface the device asks for the renderer's kind:
// {0xA4DDB544, 0x7CBA0A9C, 0x6EB17B11, 0x8C5AD492}; its first operation
// answers the kind.
struct VRGraphicsKindInterface
{
    int (*GetRendererKind)();
};
constexpr PluginInterfaceGUID kVRGraphicsKindGUID{0xA4DDB5447CBA0A9Cull, 0x6EB17B118C5AD492ull};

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
