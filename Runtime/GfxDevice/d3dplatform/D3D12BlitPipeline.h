#pragma once

// The full-screen draw that the Direct3D 12 device's blitter and our Direct3D
// 11 layer's mip generators share: a root signature of one pixel-stage source
// view at t0 (and optionally a few root constants at b0) with one clamping
// static sampler at s0, a pipeline per target format over the blit vertex
// program's {position, texcoord} vertices with no blending, culling, depth or
// multisampling, and the state a draw of it sets on a command list.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"

// The root signature made with `serialize` (none: E_FAIL), sampling with
// `filter`; with rootConstants > 0 a second parameter of that many 32-bit
// constants at b0. The result of the first call that failed, or S_OK with
// the signature in `root`.
HRESULT CreateBlitRootSignature(ID3D12Device* device, PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY serialize,
                                D3D12_FILTER filter, UINT rootConstants, ID3D12RootSignature** root);

// The pipeline drawing the programs into one target of the format; null
// when the device refuses it.
ID3D12PipelineState* CreateBlitPipeline(ID3D12Device* device, ID3D12RootSignature* root,
                                        const std::vector<uint8_t>& vertexProgram,
                                        const std::vector<uint8_t>& pixelProgram, DXGI_FORMAT format);

// Binds the views' heap, the root signature and pipeline, the source view's
// table at parameter 0, the target alone, and a viewport and scissor over its
// whole width x height. The caller sets the geometry and draws.
void SetBlitState(ID3D12GraphicsCommandList* list, ID3D12DescriptorHeap* views, ID3D12RootSignature* root,
                  ID3D12PipelineState* pipeline, D3D12_GPU_DESCRIPTOR_HANDLE source, D3D12_CPU_DESCRIPTOR_HANDLE target,
                  uint32_t width, uint32_t height);
