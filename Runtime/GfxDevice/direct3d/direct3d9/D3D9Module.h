#pragma once

#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9DeviceCombos.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

struct GraphicsCaps;

// The module-level Direct3D 9 state: "d3d9.dll", the IDirect3D9 object, the
// adapter and device type, and the format combinations. One at a time.

// Loads the library and makes the IDirect3D9 object for a device type; the
// adapter of the player's "adapter" option falls back to 0 when there is no
// such adapter. Every failure prints its reason and undoes what it made, but
// for "no video modes available", which leaves the object loaded.
bool InitD3D9(D3DDEVTYPE type);
void ShutdownD3D9();

// Null while not loaded.
IDirect3D9* GetD3D9();
UINT GetD3D9AdapterIndex();
D3DDEVTYPE GetD3D9DeviceType();
const D3D9DeviceCombos& GetD3D9DeviceCombos();

// The identity of the adapter in the caps (renderer, vendor and version
// strings and ids), printed as the head of the "Direct3D:" report.
void ReadD3D9AdapterIdentity(GraphicsCaps& caps);
