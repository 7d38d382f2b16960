#pragma once

// What the mip generators of our Direct3D 11 layer share: a root signature
// of one source view (and a few root constants) with a linear clamping
// sampler, a pipeline per target format over the blit vertex program, a
// ring of shader-visible source views and a few render-target descriptors,
// and the draw of one level (or slice) as a strip over the whole target.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

namespace D3D11Layer
{
class ContextImpl;

// The pixel program of the generators: the source level sampled with s0 at
// TEXCOORD0.xy, a one-slice array view at t0, or for a volume a volume view
// at the depth in cb0[0].x.
std::vector<uint8_t> WriteMipPixelProgram(bool volume);

class MipDrawer
{
public:
    MipDrawer() = default;
    MipDrawer(const MipDrawer&) = delete;
    MipDrawer& operator=(const MipDrawer&) = delete;
    ~MipDrawer() { Release(); }

    // Made once with the pixel program and the number of 32-bit root
    // constants it reads from b0; false when anything failed (and on every
    // later call).
    bool Initialize(ID3D12Device* device, std::vector<uint8_t> pixelProgram, UINT rootConstants);
    void Release();
    ID3D12PipelineState* GetPipeline(ID3D12Device* device, DXGI_FORMAT format);
    // The shader-visible slot of the next source view (its CPU handle to
    // write it); when the ring is full, the work that read it runs first.
    UINT NextView(ContextImpl& context, D3D12_CPU_DESCRIPTOR_HANDLE& handle);
    // The next render-target descriptor (read when the list records it).
    D3D12_CPU_DESCRIPTOR_HANDLE NextTarget();
    // The strip over the whole target, {x, y, z, u, v}, in an upload page
    // of the context; false without a page.
    static bool WriteStrip(ContextImpl& context, D3D12_VERTEX_BUFFER_VIEW& view);
    // One draw into `target` (width x height) sampling the view in `slot`,
    // with the root constants given.
    void Draw(ID3D12GraphicsCommandList* list, ID3D12PipelineState* pipeline, UINT slot,
              D3D12_CPU_DESCRIPTOR_HANDLE target, UINT width, UINT height, const D3D12_VERTEX_BUFFER_VIEW& strip,
              const UINT* constants = nullptr);
    uint64_t GetDrawCount() const { return m_Draws; }

private:
    bool m_Tried = false;
    UINT m_RootConstants = 0;
    std::vector<uint8_t> m_VertexProgram;
    std::vector<uint8_t> m_PixelProgram;
    ID3D12RootSignature* m_Root = nullptr;
    ID3D12DescriptorHeap* m_Views = nullptr;
    ID3D12DescriptorHeap* m_Targets = nullptr;
    UINT m_ViewIncrement = 0;
    UINT m_TargetIncrement = 0;
    UINT m_ViewHead = 0;
    UINT m_TargetHead = 0;
    std::map<DXGI_FORMAT, ID3D12PipelineState*> m_Pipelines;
    uint64_t m_Draws = 0;
};
} // namespace D3D11Layer
