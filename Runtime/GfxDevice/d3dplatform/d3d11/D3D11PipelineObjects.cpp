#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineObjects.h"

#include <cstring>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Pipeline.h"

using namespace D3D11Pipeline;

namespace
{
// A shader model 4 or 5 container: "DXBC", and a total size (at byte 24)
// that the blob holds.
bool IsContainer(const void* bytecode, SIZE_T length)
{
    if (bytecode == nullptr || length < 32 || memcmp(bytecode, "DXBC", 4) != 0)
        return false;
    uint32_t total = 0;
    memcpy(&total, static_cast<const uint8_t*>(bytecode) + 24, 4);
    return total >= 32 && total <= length;
}

template <class Impl, class Interface>
HRESULT MakeShader(ID3D11Device* device, const void* bytecode, SIZE_T length, Interface** shader)
{
    if (!IsContainer(bytecode, length))
        return E_INVALIDARG;
    if (shader == nullptr)
        return S_FALSE;
    *shader = new Impl(device, bytecode, length);
    return S_OK;
}

template <class Impl, class Interface, class Desc>
HRESULT MakeState(ID3D11Device* device, const Desc& desc, Interface** state)
{
    if (state == nullptr)
        return S_FALSE;
    *state = new Impl(device, desc);
    return S_OK;
}

bool ValidBlend(D3D11_BLEND blend)
{
    return blend >= D3D12_BLEND_ZERO && blend <= D3D12_BLEND_INV_SRC1_ALPHA && blend != 12 && blend != 13;
}

bool ValidBlendOp(D3D11_BLEND_OP op)
{
    return op >= D3D12_BLEND_OP_ADD && op <= D3D12_BLEND_OP_MAX;
}
} // namespace

uint32_t D3D11Pipeline::NextObjectNumber()
{
    static std::atomic<uint32_t> next{0};
    return ++next;
}

D3D11_RASTERIZER_DESC DefaultD3D11RasterizerDesc()
{
    return {D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
}

D3D11_BLEND_DESC DefaultD3D11BlendDesc()
{
    D3D11_BLEND_DESC desc = {};
    for (D3D11_RENDER_TARGET_BLEND_DESC& target : desc.RenderTarget)
        target = {FALSE,           D3D12_BLEND_ONE,  D3D12_BLEND_ZERO,   D3D12_BLEND_OP_ADD,
                  D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_OP_ADD, D3D12_COLOR_WRITE_ENABLE_ALL};
    return desc;
}

D3D11_DEPTH_STENCIL_DESC DefaultD3D11DepthStencilDesc()
{
    const D3D12_DEPTH_STENCILOP_DESC keep = {D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                                             D3D12_COMPARISON_FUNC_ALWAYS};
    return {TRUE, D3D12_DEPTH_WRITE_MASK_ALL, D3D12_COMPARISON_FUNC_LESS, FALSE, 0xff, 0xff, keep, keep};
}

D3D12_RASTERIZER_DESC D3D11Pipeline::ToD3D12(const D3D11_RASTERIZER_DESC& desc)
{
    D3D12_RASTERIZER_DESC made = {};
    made.FillMode = desc.FillMode;
    made.CullMode = desc.CullMode;
    made.FrontCounterClockwise = desc.FrontCounterClockwise;
    made.DepthBias = desc.DepthBias;
    made.DepthBiasClamp = desc.DepthBiasClamp;
    made.SlopeScaledDepthBias = desc.SlopeScaledDepthBias;
    made.DepthClipEnable = desc.DepthClipEnable;
    made.MultisampleEnable = desc.MultisampleEnable;
    made.AntialiasedLineEnable = desc.AntialiasedLineEnable;
    made.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;
    return made;
}

D3D11_BLEND_DESC1 D3D11Pipeline::ToBlendDesc1(const D3D11_BLEND_DESC& desc)
{
    D3D11_BLEND_DESC1 made = {};
    made.AlphaToCoverageEnable = desc.AlphaToCoverageEnable;
    made.IndependentBlendEnable = desc.IndependentBlendEnable;
    for (int i = 0; i < 8; ++i)
    {
        const D3D11_RENDER_TARGET_BLEND_DESC& from = desc.RenderTarget[i];
        made.RenderTarget[i] = {from.BlendEnable,    FALSE,
                                from.SrcBlend,       from.DestBlend,
                                from.BlendOp,        from.SrcBlendAlpha,
                                from.DestBlendAlpha, from.BlendOpAlpha,
                                D3D11_LOGIC_OP_NOOP, from.RenderTargetWriteMask};
    }
    return made;
}

void STDMETHODCALLTYPE D3D11Pipeline::BlendStateImpl::GetDesc(D3D11_BLEND_DESC* desc)
{
    desc->AlphaToCoverageEnable = m_Desc.AlphaToCoverageEnable;
    desc->IndependentBlendEnable = m_Desc.IndependentBlendEnable;
    for (int i = 0; i < 8; ++i)
    {
        const D3D11_RENDER_TARGET_BLEND_DESC1& from = m_Desc.RenderTarget[i];
        desc->RenderTarget[i] = {
            from.BlendEnable,   from.SrcBlend,       from.DestBlend,    from.BlendOp,
            from.SrcBlendAlpha, from.DestBlendAlpha, from.BlendOpAlpha, from.RenderTargetWriteMask};
    }
}

D3D12_BLEND_DESC D3D11Pipeline::ToD3D12(const D3D11_BLEND_DESC1& desc)
{
    D3D12_BLEND_DESC made = {};
    made.AlphaToCoverageEnable = desc.AlphaToCoverageEnable;
    made.IndependentBlendEnable = desc.IndependentBlendEnable;
    for (int i = 0; i < 8; ++i)
    {
        // Without independent blending every target takes the first one's; a
        // logic operation stays on the first.
        const D3D11_RENDER_TARGET_BLEND_DESC1& from = desc.RenderTarget[desc.IndependentBlendEnable ? i : 0];
        D3D12_RENDER_TARGET_BLEND_DESC& to = made.RenderTarget[i];
        to.BlendEnable = from.BlendEnable;
        to.LogicOpEnable = i == 0 ? from.LogicOpEnable : FALSE;
        to.SrcBlend = from.SrcBlend;
        to.DestBlend = from.DestBlend;
        to.BlendOp = from.BlendOp;
        to.SrcBlendAlpha = from.SrcBlendAlpha;
        to.DestBlendAlpha = from.DestBlendAlpha;
        to.BlendOpAlpha = from.BlendOpAlpha;
        to.LogicOp = static_cast<D3D12_LOGIC_OP>(from.LogicOpEnable ? from.LogicOp : D3D11_LOGIC_OP_NOOP);
        to.RenderTargetWriteMask = from.RenderTargetWriteMask;
    }
    return made;
}

HRESULT D3D11PipelineDeviceBase::CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage*,
                                                    ID3D11VertexShader** shader)
{
    return MakeShader<VertexShaderImpl>(this, bytecode, length, shader);
}

HRESULT D3D11PipelineDeviceBase::CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage*,
                                                   ID3D11PixelShader** shader)
{
    return MakeShader<PixelShaderImpl>(this, bytecode, length, shader);
}

HRESULT D3D11PipelineDeviceBase::CreateComputeShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage*,
                                                     ID3D11ComputeShader** shader)
{
    return MakeShader<ComputeShaderImpl>(this, bytecode, length, shader);
}

namespace
{
// The program type of a container's shader chunk ("SHDR" or "SHEX": the
// high half of its version token), or -1.
int ProgramTypeOf(const void* bytecode, SIZE_T length)
{
    const auto* bytes = static_cast<const uint8_t*>(bytecode);
    uint32_t count = 0;
    memcpy(&count, bytes + 28, 4);
    if (count > (length - 32) / 4)
        return -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t offset = 0;
        memcpy(&offset, bytes + 32 + 4 * i, 4);
        if (offset > length || length - offset < 12)
            return -1;
        if (memcmp(bytes + offset, "SHDR", 4) != 0 && memcmp(bytes + offset, "SHEX", 4) != 0)
            continue;
        uint32_t version = 0;
        memcpy(&version, bytes + offset + 8, 4);
        return static_cast<int>(version >> 16);
    }
    return -1;
}
} // namespace

HRESULT D3D11PipelineDeviceBase::CreateGeometryShaderWithStreamOutput(
    const void* bytecode, SIZE_T length, const D3D11_SO_DECLARATION_ENTRY* entries, UINT entryCount,
    const UINT* strides, UINT strideCount, UINT rasterizedStream, ID3D11ClassLinkage*, ID3D11GeometryShader** shader)
{
    constexpr int kVertexProgram = 1, kGeometryProgram = 2;
    if (!IsContainer(bytecode, length) || entries == nullptr || entryCount == 0 || strides == nullptr ||
        strideCount == 0 || strideCount > D3D11_SO_BUFFER_SLOT_COUNT)
        return E_INVALIDARG;
    const int type = ProgramTypeOf(bytecode, length);
    if (type != kVertexProgram && type != kGeometryProgram)
        return E_INVALIDARG;
    for (UINT i = 0; i < entryCount; ++i)
        if (entries[i].OutputSlot >= strideCount)
            return E_INVALIDARG;
    if (shader == nullptr)
        return S_FALSE;
    auto* made = new GeometryShaderImpl(this, bytecode, length);
    made->streamOutput = std::make_unique<GeometryShaderImpl::StreamOutput>();
    GeometryShaderImpl::StreamOutput& output = *made->streamOutput;
    output.vertexProgram = type == kVertexProgram;
    output.rasterizedStream = rasterizedStream;
    output.strides.assign(strides, strides + strideCount);
    output.names.reserve(entryCount);
    for (UINT i = 0; i < entryCount; ++i)
        output.names.emplace_back(entries[i].SemanticName != nullptr ? entries[i].SemanticName : "");
    for (UINT i = 0; i < entryCount; ++i)
        output.entries.push_back(
            {entries[i].Stream, entries[i].SemanticName != nullptr ? output.names[i].c_str() : nullptr,
             entries[i].SemanticIndex, entries[i].StartComponent, entries[i].ComponentCount, entries[i].OutputSlot});
    *shader = made;
    return S_OK;
}

HRESULT D3D11PipelineDeviceBase::CreateGeometryShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage*,
                                                      ID3D11GeometryShader** shader)
{
    return MakeShader<GeometryShaderImpl>(this, bytecode, length, shader);
}

HRESULT D3D11PipelineDeviceBase::CreateHullShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage*,
                                                  ID3D11HullShader** shader)
{
    return MakeShader<HullShaderImpl>(this, bytecode, length, shader);
}

HRESULT D3D11PipelineDeviceBase::CreateDomainShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage*,
                                                    ID3D11DomainShader** shader)
{
    return MakeShader<DomainShaderImpl>(this, bytecode, length, shader);
}

HRESULT D3D11PipelineDeviceBase::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count,
                                                   const void* bytecode, SIZE_T length, ID3D11InputLayout** layout)
{
    if ((elements == nullptr && count != 0) || count > D3D11_IA_VERTEX_INPUT_STRUCTURE_ELEMENT_COUNT ||
        !IsContainer(bytecode, length))
        return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i)
        if (elements[i].SemanticName == nullptr || elements[i].InputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)
            return E_INVALIDARG;
    if (layout == nullptr)
        return S_FALSE;
    auto* made = new InputLayoutImpl(this);
    made->names.reserve(count);
    for (UINT i = 0; i < count; ++i)
        made->names.emplace_back(elements[i].SemanticName);
    for (UINT i = 0; i < count; ++i)
    {
        const D3D11_INPUT_ELEMENT_DESC& from = elements[i];
        made->elements.push_back({made->names[i].c_str(), from.SemanticIndex, from.Format, from.InputSlot,
                                  from.AlignedByteOffset, from.InputSlotClass, from.InstanceDataStepRate});
    }
    *layout = made;
    return S_OK;
}

HRESULT D3D11PipelineDeviceBase::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state)
{
    if (desc == nullptr || (desc->FillMode != D3D11_FILL_SOLID && desc->FillMode != D3D11_FILL_WIREFRAME) ||
        desc->CullMode < D3D11_CULL_NONE || desc->CullMode > D3D11_CULL_BACK)
        return E_INVALIDARG;
    return MakeState<RasterizerStateImpl>(this, *desc, state);
}

HRESULT D3D11PipelineDeviceBase::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state)
{
    if (desc == nullptr)
        return E_INVALIDARG;
    for (const D3D11_RENDER_TARGET_BLEND_DESC& target : desc->RenderTarget)
        if (target.BlendEnable &&
            (!ValidBlend(target.SrcBlend) || !ValidBlend(target.DestBlend) || !ValidBlend(target.SrcBlendAlpha) ||
             !ValidBlend(target.DestBlendAlpha) || !ValidBlendOp(target.BlendOp) || !ValidBlendOp(target.BlendOpAlpha)))
            return E_INVALIDARG;
    return MakeState<BlendStateImpl>(this, ToBlendDesc1(*desc), state);
}

HRESULT D3D11PipelineDeviceBase::CreateBlendState1(const D3D11_BLEND_DESC1* desc, ID3D11BlendState1** state)
{
    if (desc == nullptr)
        return E_INVALIDARG;
    for (int i = 0; i < 8; ++i)
    {
        const D3D11_RENDER_TARGET_BLEND_DESC1& target = desc->RenderTarget[i];
        if (target.BlendEnable &&
            (!ValidBlend(target.SrcBlend) || !ValidBlend(target.DestBlend) || !ValidBlend(target.SrcBlendAlpha) ||
             !ValidBlend(target.DestBlendAlpha) || !ValidBlendOp(target.BlendOp) || !ValidBlendOp(target.BlendOpAlpha)))
            return E_INVALIDARG;
        // A logic operation replaces blending, on the first target only and
        // without separate blending.
        if (target.LogicOpEnable &&
            (target.BlendEnable || i != 0 || desc->IndependentBlendEnable || target.LogicOp < D3D11_LOGIC_OP_CLEAR ||
             target.LogicOp > D3D11_LOGIC_OP_OR_INVERTED))
            return E_INVALIDARG;
    }
    return MakeState<BlendStateImpl>(this, *desc, state);
}

HRESULT D3D11PipelineDeviceBase::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                                         ID3D11DepthStencilState** state)
{
    if (desc == nullptr || desc->DepthFunc < D3D12_COMPARISON_FUNC_NEVER ||
        desc->DepthFunc > D3D12_COMPARISON_FUNC_ALWAYS)
        return E_INVALIDARG;
    return MakeState<DepthStencilStateImpl>(this, *desc, state);
}

HRESULT D3D11PipelineDeviceBase::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state)
{
    if (desc == nullptr || desc->MaxAnisotropy > 16)
        return E_INVALIDARG;
    if (state == nullptr)
        return S_FALSE;
    ID3D12Device* device = PipelineDevice();
    const D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE,
                                                 0};
    ID3D12DescriptorHeap* heap = nullptr;
    const HRESULT result =
        device->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
    if (FAILED(result))
        return result;
    auto* made = new SamplerStateImpl(this, *desc);
    made->cpuHeap = heap;
    D3D12_CPU_DESCRIPTOR_HANDLE handle = {};
    heap->GetCPUDescriptorHandleForHeapStart(&handle);
    device->CreateSampler(desc, handle);
    *state = made;
    return S_OK;
}
