#pragma once

#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// What the IDirect3D9 object asks of the device side of the layer.
HRESULT CreateD3D9LayerDevice(IDXGIAdapter* adapter, UINT ordinal, const D3DPRESENT_PARAMETERS& parameters,
                              IDirect3DDevice9** device);
void FillD3D9LayerCaps(UINT adapter, D3DCAPS9& caps);
// True while the Direct3D 11 layer beneath is loaded.
bool IsD3D9LayerReady();
