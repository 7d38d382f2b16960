#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11States.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// What the Direct3D 11 device keeps of each texture id: the resource, the
// view shaders read it by, the random-write view of random-write render
// textures and the DXGI format of the resource.
struct D3D11TextureEntry
{
    ID3D11Resource* resource = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    IUnknown* unorderedAccessView = nullptr;
    int32_t format = 0;
    // How shaders sample it (all zero: point, repeat, no mips).
    D3D11SamplerKey sampler = {};
    // Registered from outside: the entry holds no reference on its objects.
    bool native = false;
};

// Entries in chunks of 255 with a free list of one-byte indices; chunks are
// kept until the process ends.
class D3D11TextureEntryPool
{
public:
    D3D11TextureEntry* Allocate();
    void Free(D3D11TextureEntry* entry);
    size_t GetChunkCount() const { return m_Chunks.size(); }

private:
    static constexpr int kChunkEntries = 255;
    struct Chunk
    {
        D3D11TextureEntry entries[kChunkEntries];
        uint8_t next[kChunkEntries];
        uint8_t firstFree = 0;
        uint8_t freeCount = kChunkEntries;
        Chunk();
        bool Holds(const D3D11TextureEntry* entry) const { return entry >= entries && entry < entries + kChunkEntries; }
    };
    std::vector<std::unique_ptr<Chunk>> m_Chunks;
    Chunk* m_Last = nullptr;
};

D3D11TextureEntryPool& GetD3D11TextureEntryPool();
// The entry of a texture id, or null.
D3D11TextureEntry* FindD3D11TextureEntry(DeviceTextureId texture);
