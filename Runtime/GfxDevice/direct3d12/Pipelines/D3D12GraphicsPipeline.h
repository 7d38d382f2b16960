#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

struct VertexDeclarationD3D12;

// A program stage's bytecode as pipelines take it.
struct D3D12ShaderBytecodeRecord
{
    const void* code = nullptr;
    size_t length = 0;
};

// Everything a graphics pipeline state is made of. It is hashed and compared
// as raw bytes, so it lives in zero-filled storage (its padding included);
// its size is the natural one of this build (pointers are 8 bytes).
struct D3D12GraphicsPipelineKey
{
    ID3D12RootSignature* rootSignature;
    // Vertex, fragment, geometry, hull and domain; null for none.
    const D3D12ShaderBytecodeRecord* shaders[5];
    DXGI_FORMAT renderTargetFormats[8];
    DXGI_FORMAT depthStencilFormat;
    VertexDeclarationD3D12* declaration;
    const BlendStateDesc* blend;
    const RasterStateDesc* raster;
    const DepthStateDesc* depth;
    const StencilStateDesc* stencil;
    uint32_t sampleCount;
    // Engine topology 0-5 (triangles, strip, quads, lines, line strip, points).
    int32_t topology;
    float globalDepthBias;
    float globalSlopeBias;
    int32_t forcedCullMode;
    // Bit 0 user backface mode, 1 inverted world winding, 2 inverted
    // projection, 3 wireframe, 4-6 the bones per vertex of the input layout.
    uint32_t flags;
};

// A key with every byte zero, as the tracker starts each pending key.
D3D12GraphicsPipelineKey MakeZeroedPipelineKey();

// The pipeline description of a key. The input layout is the declaration's
// (extended by the skin stream for the key's bones per vertex).
void BuildGraphicsPipelineDesc(const D3D12GraphicsPipelineKey& key, bool logicOps, bool separateBlend,
                               D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc);

// The pipeline state of a key on the device, or null after "d3d12: could
// not create a pipeline state object [%x]\n".
ID3D12PipelineState* CreateGraphicsPipelineState(const D3D12GraphicsPipelineKey& key);

// The compute pipeline state of a description (hashed as raw bytes, built
// zeroed with the root signature and the bytecode), or null after "d3d12:
// could not create a compute pipeline state object [%x]\n".
ID3D12PipelineState* CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC& key);
