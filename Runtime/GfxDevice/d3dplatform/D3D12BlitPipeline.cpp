/*
 * Makes the root signature and pipeline of a textured full-screen draw and records the state that
 * draw needs. The root signature comes first, as the pipeline is created against it, and its
 * parameter order is what SetBlitState relies on: the source table at 0, the constants at 1. Both
 * objects are handed to the caller, who releases them.
 */
#include "Runtime/GfxDevice/d3dplatform/D3D12BlitPipeline.h"

HRESULT CreateBlitRootSignature(ID3D12Device* device, PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY serialize,
                                D3D12_FILTER filter, UINT rootConstants, ID3D12RootSignature** root)
{
    *root = nullptr;
    // One view at the start of the table. The description below points at this range, the
    // parameters and the sampler, so they must live until serialize has returned.
    const D3D12_DESCRIPTOR_RANGE range = {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
    D3D12_ROOT_PARAMETER parameters[2] = {};
    parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameters[0].DescriptorTable = {1, &range};
    parameters[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
    // Filled in even for zero constants; the parameter count below then leaves it out.
    parameters[1].Constants = {0, 0, rootConstants};
    parameters[1].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    D3D12_STATIC_SAMPLER_DESC sampler = {};
    sampler.Filter = filter;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    // A limit above the mip count of real textures, so the view decides which levels are sampled.
    // Left at zero it would hold sampling to the view's first level.
    sampler.MaxLOD = 1000.0f;
    sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    // With 4 root constants this gives two parameters, with 0 just the table.
    const D3D12_ROOT_SIGNATURE_DESC desc = {rootConstants > 0 ? 2u : 1u, parameters, 1, &sampler,
                                            D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    // Without a serializer both blobs stay null, which is why the releases below test them.
    HRESULT result = serialize != nullptr ? serialize(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors) : E_FAIL;
    if (SUCCEEDED(result))
        result = device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                             SORVI_IID(ID3D12RootSignature), reinterpret_cast<void**>(root));
    if (blob != nullptr)
        blob->Release();
    if (errors != nullptr)
        errors->Release();
    if (FAILED(result))
        *root = nullptr;
    return result;
}

ID3D12PipelineState* CreateBlitPipeline(ID3D12Device* device, ID3D12RootSignature* root,
                                        const std::vector<uint8_t>& vertexProgram,
                                        const std::vector<uint8_t>& pixelProgram, DXGI_FORMAT format)
{
    // The position takes three 4-byte floats, so the texture coordinate starts at byte 12 and a
    // packed vertex is 20 bytes.
    const D3D12_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = root;
    desc.VS = {vertexProgram.data(), vertexProgram.size()};
    desc.PS = {pixelProgram.data(), pixelProgram.size()};
    // The rest of the blend state stays zero, which turns blending off; a zero write mask would
    // leave the target untouched.
    desc.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    // A zero mask would drop every sample.
    desc.SampleMask = 0xFFFFFFFFu;
    desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    desc.RasterizerState.DepthClipEnable = TRUE;
    desc.InputLayout = {elements, 2};
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = format;
    desc.SampleDesc.Count = 1;
    ID3D12PipelineState* pipeline = nullptr;
    if (FAILED(device->CreateGraphicsPipelineState(&desc, SORVI_IID(ID3D12PipelineState),
                                                   reinterpret_cast<void**>(&pipeline))))
        pipeline = nullptr;
    return pipeline;
}

void SetBlitState(ID3D12GraphicsCommandList* list, ID3D12DescriptorHeap* views, ID3D12RootSignature* root,
                  ID3D12PipelineState* pipeline, D3D12_GPU_DESCRIPTOR_HANDLE source, D3D12_CPU_DESCRIPTOR_HANDLE target,
                  uint32_t width, uint32_t height)
{
    // The heap goes first because the source handle points into it, and the root signature
    // precedes its table because changing it discards the root arguments.
    list->SetDescriptorHeaps(1, &views);
    list->SetGraphicsRootSignature(root);
    list->SetPipelineState(pipeline);
    list->SetGraphicsRootDescriptorTable(0, source);
    list->OMSetRenderTargets(1, &target, FALSE, nullptr);
    const D3D12_VIEWPORT viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    // Direct3D 12 clips to the scissor on every draw, so it must be set along with the viewport.
    const D3D12_RECT scissor = {0, 0, LONG(width), LONG(height)};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
}
