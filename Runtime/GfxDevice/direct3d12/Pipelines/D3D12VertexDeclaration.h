#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// The input layout of one vertex channel layout: always eight elements, one
// per engine channel (position, normal, colour, four texture coordinates,
// tangent), and the variants extended by the skin stream (input slot 1),
// made on demand per bones-per-vertex count.
struct VertexDeclarationD3D12
{
    VertexDeclarationD3D12() = default;
    ~VertexDeclarationD3D12();
    VertexDeclarationD3D12(const VertexDeclarationD3D12&) = delete;
    VertexDeclarationD3D12& operator=(const VertexDeclarationD3D12&) = delete;

    DynamicArray<D3D12_INPUT_ELEMENT_DESC> elements{kMemDynamicArray};
    std::map<int, std::pair<D3D12_INPUT_ELEMENT_DESC*, uint32_t>> skinned;
};

// The eight channel records of a layout key: stream, byte offset, format
// (0 float, 1 half, 2 colour, 3 byte) and dimension (0: no such channel).
using VertexLayoutKeyD3D12 = uint8_t[8][4];

// Fills a declaration from a layout key. A format and dimension without a
// Direct3D format logs "d3d12: no matching vertex declaration type!" and
// takes DXGI_FORMAT_UNKNOWN.
void BuildVertexDeclarationD3D12(VertexDeclarationD3D12& declaration, const VertexLayoutKeyD3D12& key);

// The base elements followed by the skin stream's for `bones` per vertex (one
// element for 1, two for 2 and 4, none for any other count), kept in the
// declaration under that count.
std::pair<const D3D12_INPUT_ELEMENT_DESC*, uint32_t> GetSkinnedInputElements(VertexDeclarationD3D12& declaration,
                                                                             int bones);

// The device's declarations by layout key.
class VertexDeclarationCacheD3D12 final : public GfxResourceTracker
{
public:
    ~VertexDeclarationCacheD3D12() override { ReleaseAll(); }
    VertexDeclarationD3D12* Get(const VertexLayoutKeyD3D12& key);

protected:
    void* Create(const Key& key) override;
    void Release(void* object) override;
};
