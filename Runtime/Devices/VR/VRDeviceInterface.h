#pragma once

// The interface of the active VR device, installed with SetVRDeviceInterface
// (Runtime/Foundation/Utilities/ModuleInterfaces.h); null while no device is
// active.
// STAND-IN: VRDeviceInterface: only the frame-pacing query the graphics device asks; no VR device implements it yet
class VRDeviceInterface
{
public:
    virtual ~VRDeviceInterface() = default;
    // True while the active device paces and presents frames itself.
    virtual bool DevicePacesFrames() = 0;
    // True when the device shows the start-up splash itself.
    virtual bool ShowsSplashScreen() { return false; }
};
