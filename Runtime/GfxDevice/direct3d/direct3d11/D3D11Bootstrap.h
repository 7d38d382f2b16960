#pragma once

#include "Runtime/GfxDevice/d3dplatform/DXGI.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The module-level Direct3D 11 objects: the libraries, the factory, the
// chosen adapter and output, the device and its immediate context. Creation
// reads the command line ("force-driver-type-warp", "force-d3d11-nothreads",
// "force-d3d11-no-singlethreaded", the "force-feature-level-*" options, "gpu"
// and "adapter") and logs each failure; a failed creation leaves everything
// released so the next graphics API can be tried.
bool InitializeD3D11();
void ShutdownD3D11();

// Null before creation.
ID3D11Device* GetD3D11Device();
ID3D11DeviceContext* GetD3D11Context();
IDXGIFactory4* GetD3D11Factory();
IDXGIAdapter* GetD3D11Adapter();
// The driver type creation used: hardware, unknown (an explicit adapter) or WARP.
D3D_DRIVER_TYPE GetD3D11DriverType();

// Adapter number index with one reference the caller releases, or null.
IDXGIAdapter* GetD3D11AdapterByIndex(int index);

// The level list creation asks for: the forced levels first, then 11_1 when
// allowed and nothing was forced, then 11_0, 10_1 and 10_0. Returns the count.
int BuildD3D11FeatureLevelList(bool allow11_1, D3D_FEATURE_LEVEL (&levels)[8]);

// The GPUs frames alternate over: the value of "force-multigpu" within 1 to 4
// (1 without the option or with an empty value).
int ReadD3D11GpuCount();
