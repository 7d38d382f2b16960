#pragma once

// GenerateMips of our Direct3D 11 layer: every level below a view's first
// is drawn from the one above it (linear filtering, one draw a level and
// slice) by a small program pair of our own.

#include <map>
#include <vector>

#include "Runtime/GfxDevice/direct3d/platform/D3D12Includes.h"

namespace d3d11layer
{
class ContextImpl;
class ResourceCore;

class MipGenerator
{
public:
    MipGenerator() = default;
    MipGenerator(const MipGenerator&) = delete;
    MipGenerator& operator=(const MipGenerator&) = delete;
    ~MipGenerator() { Release(); }

    // Levels first + 1 .. first + count - 1 of slices firstSlice ..
    // firstSlice + sliceCount - 1, each drawn from the level above in the
    // view format. False when the resource cannot be drawn into or the
    // programs could not be made.
    bool Generate(ContextImpl& context, ResourceCore& core, DXGI_FORMAT format, UINT firstMip, UINT mipCount,
                  UINT firstSlice, UINT sliceCount);
    void Release();
    // How many levels the generator has drawn (for tests).
    uint64_t GetDrawCount() const { return m_Draws; }

private:
    bool Initialize(ID3D12Device* device);
    ID3D12PipelineState* GetPipeline(ID3D12Device* device, DXGI_FORMAT format);

    bool m_Tried = false;
    std::vector<uint8_t> m_VertexProgram;
    std::vector<uint8_t> m_PixelProgram;
    ID3D12RootSignature* m_Root = nullptr;
    ID3D12DescriptorHeap* m_Views = nullptr;
    ID3D12DescriptorHeap* m_Targets = nullptr;
    UINT m_ViewHead = 0;
    std::map<DXGI_FORMAT, ID3D12PipelineState*> m_Pipelines;
    uint64_t m_Draws = 0;
};
} // namespace d3d11layer
