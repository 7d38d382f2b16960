#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Commands/D3D12CommandContext.h"

// The device's own full-screen draw: the built-in blit programs sampling one
// view with a bilinear clamping sampler into one render target. The mip
// chains of render textures and the grabs that change format draw with it,
// from any recording thread.
class D3D12Blitter
{
public:
    D3D12Blitter() = default;
    ~D3D12Blitter();
    D3D12Blitter(const D3D12Blitter&) = delete;
    D3D12Blitter& operator=(const D3D12Blitter&) = delete;

    // Draws source into the whole target (width x height) with texture
    // coordinates from (left, top) to (right, bottom); the caller has put
    // the source in a readable state and the target in the render-target
    // state. False when the programs or upload memory are missing.
    bool Blit(D3D12GraphicsContext& context, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord,
              D3D12_CPU_DESCRIPTOR_HANDLE source, D3D12_CPU_DESCRIPTOR_HANDLE target, DXGI_FORMAT targetFormat,
              uint32_t width, uint32_t height, const float uv[4]);
    // The same from a view of the resource written for the draw alone, so
    // that a recording thread needs no descriptor of its own.
    bool BlitView(D3D12GraphicsContext& context, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord,
                  ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC& view,
                  D3D12_CPU_DESCRIPTOR_HANDLE target, DXGI_FORMAT targetFormat, uint32_t width, uint32_t height,
                  const float uv[4]);
    int GetDrawCount() const { return m_Draws; }
    // Before the Direct3D 12 device goes.
    void ReleaseAll();

private:
    // The source is the descriptor, or else the view of the resource.
    bool Draw(D3D12GraphicsContext& context, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord,
              const D3D12_CPU_DESCRIPTOR_HANDLE* source, ID3D12Resource* resource,
              const D3D12_SHADER_RESOURCE_VIEW_DESC* view, D3D12_CPU_DESCRIPTOR_HANDLE target, DXGI_FORMAT targetFormat,
              uint32_t width, uint32_t height, const float uv[4]);
    bool Initialize();
    ID3D12PipelineState* GetPipeline(DXGI_FORMAT format);

    // Graphics jobs draw mip chains on their own threads.
    std::mutex m_Lock;
    bool m_Tried = false;
    ID3D12RootSignature* m_Root = nullptr;
    ID3D12DescriptorHeap* m_Views = nullptr;
    uint32_t m_NextView = 0;
    std::vector<uint8_t> m_VertexProgram;
    std::vector<uint8_t> m_PixelProgram;
    std::map<DXGI_FORMAT, ID3D12PipelineState*> m_Pipelines;
    int m_Draws = 0;
};
