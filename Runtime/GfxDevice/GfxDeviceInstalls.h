#pragma once

// What the graphics device layer installs when the area registers (see
// GfxDeviceRegistration.cpp); each is defined beside the code it installs.

// Core: each back end's device creator for its API kind, defined in its own
// folder (which includes these declarations): OpenGL (with its program maker
// and binary cache), Vulkan, Direct3D 12, Direct3D 11 (with the device's
// swap-chain hooks for the screen manager) and Direct3D 9.
void RegisterGfxDeviceGLES();
void RegisterGfxDeviceVK();
void RegisterGfxDeviceD3D12();
void RegisterGfxDeviceD3D11();
void RegisterGfxDeviceD3D9();

// Services: device creation makes the threaded client where the threading
// mode asks for it (defined in threaded/).
void RegisterThreadedGfxDevice();
// The device as the shell's screen manager, screenshots and main
// window see it; the OpenGL back end's window contexts and what its context
// code asks of the device, and its start of the program binary cache.
void InstallGfxScreenServices();
void InstallGLWindowContext();
void InstallGLContextServices();
// The device as the VR layer drives it (render-thread events, fences).
void InstallGfxVRServices();
