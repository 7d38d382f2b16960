#pragma once

// What the Direct3D 11 device asks of the VR device. Eye textures: a colour
// surface marked for VR use (flag 0x400) asks the VR device's runtime for
// its texture before the device makes one, and the runtime is told before
// such a surface's objects go. Presentation: while the VR device paces and
// presents frames itself, the swap chain presents without waiting for the
// vertical sync and the device does not limit its frame latency.

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

struct RenderSurfaceD3D11;

// Puts the runtime's texture (one reference handed over) into a VR surface
// that has none yet. False only when the runtime said it made the texture
// and gave none (logged): the surface then fails. A surface not marked for
// VR, a missing VR device or one that declines leaves the texture to the
// caller.
bool RequestD3D11VREyeTexture(ID3D11Device& device, RenderSurfaceD3D11& surface);
// Tells the VR device that a VR surface's objects are about to be released.
void ReleaseD3D11VREyeTexture(RenderSurfaceD3D11& surface);
// True while a VR device paces and presents frames itself.
bool D3D11VRDevicePresents();
// The back buffer's depth format (0 none, 1 16-bit, 2 24-bit with stencil):
// the VR device's eye depth format while one is installed, else 2.
int D3D11BackBufferDepthFormat();
