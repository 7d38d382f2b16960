#pragma once

#include <vector>

#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// The combinations of display format, back-buffer format and windowed mode
// the adapter accepts, each with its depth formats in preference order.
struct D3D9DeviceCombo
{
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    bool windowed = false;
    uint32_t presentIntervals = 0;
    // Never empty.
    std::vector<D3DFORMAT> depthStencilFormats;
};

struct D3D9DeviceCombos
{
    std::vector<D3D9DeviceCombo> combos;
    // The display format the first usable mode was found under.
    D3DFORMAT preferredDisplayFormat = D3DFMT_X8R8G8B8;
};

// Fills the combos from an adapter's modes and checks; true when any exists.
// Modes below 512 x 384 do not count.
bool EnumerateDeviceCombos(IDirect3D9& d3d, UINT adapter, D3DDEVTYPE type, D3D9DeviceCombos& out);

// Writes the back-buffer format, depth format, presentation interval and
// multisampling (never any) of parameters for a display format; the other
// members stay as they are.
void ChoosePresentParameters(const D3D9DeviceCombos& combos, D3DFORMAT displayFormat, bool windowed, int vsync,
                             D3DPRESENT_PARAMETERS& parameters);
