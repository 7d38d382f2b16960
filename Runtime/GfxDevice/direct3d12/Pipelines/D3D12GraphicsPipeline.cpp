/*
 * Translates a pipeline key into a Direct3D 12 description and creates the state object from it.
 * BuildGraphicsPipelineDesc only fills the structure, taking the capability flags as arguments,
 * while CreateGraphicsPipelineState reads those flags and calls the device. The description
 * borrows pointers from the key's shader records and vertex declaration, so these must live until
 * the create call returns. Both create functions return a reference the caller owns, or null after
 * logging an error.
 */
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GraphicsPipeline.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Caps.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12PipelineDescs.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12VertexDeclaration.h"

namespace
{
// Always returns null, so a caller can log and fail in one statement. The format must take exactly
// one unsigned value.
ID3D12PipelineState* Refused(const char* format, HRESULT result)
{
    char text[96];
    snprintf(text, sizeof(text), format, static_cast<unsigned>(result));
    ErrorString(text);
    return nullptr;
}

// A null record gives an empty bytecode, which Direct3D 12 reads as a stage that is not used.
D3D12_SHADER_BYTECODE Bytecode(const D3D12ShaderBytecodeRecord* record)
{
    return record != nullptr ? D3D12_SHADER_BYTECODE{record->code, record->length} : D3D12_SHADER_BYTECODE{};
}
} // namespace

D3D12GraphicsPipelineKey MakeZeroedPipelineKey()
{
    D3D12GraphicsPipelineKey key;
    // Clears the padding bytes too, which matters wherever keys are hashed or compared as raw
    // memory. The nonzero defaults have to follow it.
    std::memset(&key, 0, sizeof(key));
    key.forcedCullMode = -1;
    key.sampleCount = 1;
    return key;
}

void BuildGraphicsPipelineDesc(const D3D12GraphicsPipelineKey& key, bool logicOps, bool separateBlend,
                               D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc)
{
    // Fields not set below, such as stream output and the cached pipeline, stay zero, and the
    // render target count starts from 0.
    std::memset(&desc, 0, sizeof(desc));
    desc.pRootSignature = key.rootSignature;
    desc.VS = Bytecode(key.shaders[0]);
    desc.PS = Bytecode(key.shaders[1]);
    desc.GS = Bytecode(key.shaders[2]);
    desc.HS = Bytecode(key.shaders[3]);
    desc.DS = Bytecode(key.shaders[4]);
    BuildBlendDesc(key.blend, logicOps, separateBlend, desc.BlendState);
    // The cleared value of 0 would mask out every sample.
    desc.SampleMask = 0xFFFFFFFFu;
    D3D12RasterInputs raster;
    raster.record = key.raster;
    raster.flags = key.flags;
    raster.globalDepthBias = key.globalDepthBias;
    raster.globalSlopeBias = key.globalSlopeBias;
    raster.forcedCullMode = key.forcedCullMode;
    BuildRasterizerDesc(raster, desc.RasterizerState);
    BuildDepthStencilDesc(key.depth, key.stencil, desc.DepthStencilState);
    if (key.declaration != nullptr)
    {
        // Bits 4 to 6 of the flags hold the bone count: 0x25 gives 2. Zero selects the
        // declaration's plain elements.
        const int bones = static_cast<int>((key.flags >> 4) & 7);
        if (bones != 0)
        {
            const auto skinned = GetSkinnedInputElements(*key.declaration, bones);
            desc.InputLayout = {skinned.first, skinned.second};
        }
        else
            desc.InputLayout = {key.declaration->elements.Data(), static_cast<UINT>(key.declaration->elements.Size())};
    }
    desc.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
    // Hull and domain stages work on patches, so either one overrides the key's topology.
    desc.PrimitiveTopologyType = key.shaders[3] != nullptr || key.shaders[4] != nullptr
                                     ? D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH
                                     : TopologyType(key.topology);
    for (int i = 0; i < 8; ++i)
    {
        desc.RTVFormats[i] = key.renderTargetFormats[i];
        // Counts the slots in use, so formats are expected to fill the slots from 0 without gaps:
        // two formats in slots 0 and 1 give 2.
        desc.NumRenderTargets += key.renderTargetFormats[i] != DXGI_FORMAT_UNKNOWN ? 1 : 0;
    }
    desc.DSVFormat = key.depthStencilFormat;
    desc.SampleDesc = {key.sampleCount, 0};
}

ID3D12PipelineState* CreateGraphicsPipelineState(const D3D12GraphicsPipelineKey& key)
{
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc;
    BuildGraphicsPipelineDesc(key, GetD3D12Caps().logicOps, GetGraphicsCaps().hasSeparateMRTBlend, desc);
    ID3D12PipelineState* state = nullptr;
    const HRESULT result = GetD3D12Device()->CreateGraphicsPipelineState(&desc, SORVI_IID(ID3D12PipelineState),
                                                                         reinterpret_cast<void**>(&state));
    // A null state counts as a failure even when the result code reports success.
    if (FAILED(result) || state == nullptr)
        return Refused("d3d12: could not create a pipeline state object [%x]\n", result);
    return state;
}

// The key already is the Direct3D description, so it goes to the device unchanged.
ID3D12PipelineState* CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC& key)
{
    ID3D12PipelineState* state = nullptr;
    const HRESULT result = GetD3D12Device()->CreateComputePipelineState(&key, SORVI_IID(ID3D12PipelineState),
                                                                        reinterpret_cast<void**>(&state));
    if (FAILED(result) || state == nullptr)
        return Refused("d3d12: could not create a compute pipeline state object [%x]\n", result);
    return state;
}
