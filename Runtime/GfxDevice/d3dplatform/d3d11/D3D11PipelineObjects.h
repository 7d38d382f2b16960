#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCResourceSlots.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11ShaderSlots.h"

// The objects of the pipeline half of the layer, as the context reads them.
// Each has a number of its own (never reused), which the pipeline-state
// cache keys on.
namespace D3D11Pipeline
{
uint32_t NextObjectNumber();

// Every slot of each kind a stage has.
constexpr D3D11ShaderSlots kAllShaderSlots = {D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT,
                                              D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT,
                                              D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT, D3D11_PS_CS_UAV_REGISTER_COUNT};

template <class Interface> class PipelineChild : public dxgi::Counted<Interface>
{
public:
    explicit PipelineChild(ID3D11Device* device) : m_Device(device), m_Number(NextObjectNumber())
    {
        m_Device->AddRef();
    }
    ~PipelineChild() override { m_Device->Release(); }
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override
    {
        m_Device->AddRef();
        *device = m_Device;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return S_OK; }
    uint32_t Number() const { return m_Number; }

protected:
    ID3D11Device* m_Device;
    uint32_t m_Number;
};

// A shader of any stage: its container, passed to Direct3D 12 as it is.
template <class Interface> class ShaderImpl final : public PipelineChild<Interface>
{
public:
    ShaderImpl(ID3D11Device* device, const void* bytecode, size_t length)
        : PipelineChild<Interface>(device),
          code(static_cast<const uint8_t*>(bytecode), static_cast<const uint8_t*>(bytecode) + length),
          slots(ScanD3D11ShaderSlots(code.data(), code.size(), kAllShaderSlots))
    {
        // What each unordered-access slot declares picks its null view, what
        // each sampler slot declares the samplers it takes.
        if (slots.unordered != 0 || slots.samplers != 0)
        {
            resources = std::make_unique<DXBCResourceSlots>();
            ReadDXBCResourceSlots(code.data(), code.size(), *resources);
        }
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return this->Answer(iid, out, {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(Interface)});
    }
    std::vector<uint8_t> code;
    D3D11ShaderSlots slots;
    // The declarations of a shader with unordered-access or sampler slots.
    std::unique_ptr<DXBCResourceSlots> resources;
    // A geometry stage with stream output: its declaration (with the names
    // kept), strides and rasterized stream; `vertexProgram` when the
    // bytecode is a vertex program's (no geometry stage of its own).
    struct StreamOutput
    {
        std::vector<std::string> names;
        std::vector<D3D12_SO_DECLARATION_ENTRY> entries;
        std::vector<UINT> strides;
        UINT rasterizedStream = 0;
        bool vertexProgram = false;
    };
    std::unique_ptr<StreamOutput> streamOutput;
};
using VertexShaderImpl = ShaderImpl<ID3D11VertexShader>;
using PixelShaderImpl = ShaderImpl<ID3D11PixelShader>;
using GeometryShaderImpl = ShaderImpl<ID3D11GeometryShader>;
using HullShaderImpl = ShaderImpl<ID3D11HullShader>;
using DomainShaderImpl = ShaderImpl<ID3D11DomainShader>;
using ComputeShaderImpl = ShaderImpl<ID3D11ComputeShader>;

class InputLayoutImpl final : public PipelineChild<ID3D11InputLayout>
{
public:
    using PipelineChild::PipelineChild;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(ID3D11InputLayout)});
    }
    std::vector<std::string> names;
    std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
};

template <class Interface, class Desc> class StateImpl final : public PipelineChild<Interface>
{
public:
    StateImpl(ID3D11Device* device, const Desc& desc) : PipelineChild<Interface>(device), m_Desc(desc) {}
    ~StateImpl() override
    {
        if (cpuHeap != nullptr)
            cpuHeap->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return this->Answer(iid, out, {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(Interface)});
    }
    void STDMETHODCALLTYPE GetDesc(Desc* desc) override { *desc = m_Desc; }
    const Desc& Description() const { return m_Desc; }
    // A sampler's descriptor, in a heap of its own that shaders do not see.
    ID3D12DescriptorHeap* cpuHeap = nullptr;

private:
    Desc m_Desc;
};
using RasterizerStateImpl = StateImpl<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;
using DepthStencilStateImpl = StateImpl<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;
using SamplerStateImpl = StateImpl<ID3D11SamplerState, D3D11_SAMPLER_DESC>;

// A blend state of either creation call, kept as the Direct3D 11.1
// description (no logic operation for one made by CreateBlendState).
class BlendStateImpl final : public PipelineChild<ID3D11BlendState1>
{
public:
    BlendStateImpl(ID3D11Device* device, const D3D11_BLEND_DESC1& desc) : PipelineChild(device), m_Desc(desc) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out,
                      {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(ID3D11BlendState),
                       &SORVI_IID(ID3D11BlendState1)});
    }
    void STDMETHODCALLTYPE GetDesc(D3D11_BLEND_DESC* desc) override;
    void STDMETHODCALLTYPE GetDesc1(D3D11_BLEND_DESC1* desc) override { *desc = m_Desc; }
    const D3D11_BLEND_DESC1& Description() const { return m_Desc; }

private:
    D3D11_BLEND_DESC1 m_Desc;
};
// The Direct3D 11.1 form of a blend description: no logic operation.
D3D11_BLEND_DESC1 ToBlendDesc1(const D3D11_BLEND_DESC& desc);

// The Direct3D 12 descriptions of the Direct3D 11 states.
D3D12_RASTERIZER_DESC ToD3D12(const D3D11_RASTERIZER_DESC& desc);
D3D12_BLEND_DESC ToD3D12(const D3D11_BLEND_DESC1& desc);
} // namespace D3D11Pipeline
