#pragma once

#include <memory>

#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerHome.h"

// The maker behind IDirect3DDevice9::CreateAdditionalSwapChain: a windowed
// swap chain of one buffer on the device beneath; the parameters come back
// as made.
HRESULT CreateD3D9LayerSwapChain(const std::shared_ptr<D3D9LayerHome>& home, IDirect3DDevice9* owner,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain);
