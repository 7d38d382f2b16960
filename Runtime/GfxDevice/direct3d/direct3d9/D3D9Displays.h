#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/d3dplatform/DXGISwapChain.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

class GfxDeviceD3D9;
struct D3D9RenderSurface;
struct RenderSurface;

// The extra displays of the Direct3D 9 device: one record per display the
// screen knows, in display order, each with a popup window, an additional
// swap chain of the device and its colour and depth surfaces while open.
struct AdditionalDisplayD3D9
{
    int32_t displayIndex = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The PlatformWindow (null while the display is not open), and the X11
    // window the swap chain presents into.
    void* window = nullptr;
    DXGIWindow target = {};
    IDirect3DSwapChain9* swapChain = nullptr;
    D3DPRESENT_PARAMETERS presentParams = {};
    D3D9RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
};

// Presents every open display's swap chain (each with the frame limiter),
// then binds the main surfaces again.
void PresentAdditionalDisplays(GfxDeviceD3D9& device);
// Swap chains and surfaces go before a reset and come back after it; the
// windows stay.
void ReleaseAdditionalSwapChains(GfxDeviceD3D9& device);
void RecreateAdditionalSwapChains(GfxDeviceD3D9& device);
// Every display closed: surfaces, swap chains and windows.
void CloseAdditionalDisplays(GfxDeviceD3D9& device);
// The record of a display (null outside the displays opened so far).
const AdditionalDisplayD3D9* FindAdditionalDisplay(int32_t displayIndex);
