#pragma once

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11SparseTiles.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Tiled.h"

// The tile pools of the Direct3D 11 device's sparse textures, by texture id
// (GfxDeviceD3D11SparseTextures.cpp).

// The tiled-resource interfaces sparse textures go through: by default what
// the module-level device and context answer to QueryInterface (nothing on
// our layer, so every sparse texture is refused). A test puts a double in
// their place and gives back two nulls, the default, when done.
void SetD3D11TiledInterfaces(ID3D11Device2* device, ID3D11DeviceContext2* context);

// The pool of a sparse texture, or null.
const D3D11SparseTilePool* FindD3D11SparseTilePool(DeviceTextureId texture);
// Points every tile of the texture at no memory and releases its pool
// (nothing for an id without one).
void RemoveD3D11SparseTilePool(DeviceTextureId texture, ID3D11Resource* resource);
// Releases every pool (the device going away).
void RemoveAllD3D11SparseTilePools();
