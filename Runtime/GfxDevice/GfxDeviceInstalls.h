#pragma once

// What the graphics device layer installs when the area registers (see
// GfxDeviceRegistration.cpp); each is defined beside the code it installs.

// Core: the OpenGL back end's device creator, program maker and binary
// cache (defined in opengles/, which includes this declaration).
void RegisterGfxDeviceGLES();

// Services: the device as the shell's screen manager, screenshots and main
// window see it; the OpenGL back end's window contexts and what its context
// code asks of the device.
void InstallGfxScreenServices();
void InstallGLWindowContext();
void InstallGLContextServices();
// The device as the VR layer drives it (render-thread events, fences).
void InstallGfxVRServices();
