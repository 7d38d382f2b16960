#pragma once

#include <memory>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The pipeline half of our Direct3D 11 layer: the shader, input-layout and
// state objects a device makes, and the bindings and draws of its immediate
// context. The context keeps what is bound; a draw turns it into one
// Direct3D 12 pipeline state (cached by the whole bound state) under a root
// signature of the slots its shaders declare, fills the stages' tables in
// shader-visible descriptor rings and records the draw, setting on the list
// only what changed since its last draw. The resource side of the context
// answers the questions below.

class D3D11PipelineDeviceBase : public ID3D11Device1
{
public:
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                 ID3D11VertexShader** shader) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                ID3D11PixelShader** shader) override;
    HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count,
                                                const void* bytecode, SIZE_T length,
                                                ID3D11InputLayout** layout) override;
    HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc,
                                                    ID3D11RasterizerState** state) override;
    HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override;
    HRESULT STDMETHODCALLTYPE CreateBlendState1(const D3D11_BLEND_DESC1* desc, ID3D11BlendState1** state) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                                      ID3D11DepthStencilState** state) override;
    HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override;
    HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                   ID3D11GeometryShader** shader) override;
    HRESULT STDMETHODCALLTYPE CreateHullShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                               ID3D11HullShader** shader) override;
    HRESULT STDMETHODCALLTYPE CreateDomainShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                 ID3D11DomainShader** shader) override;
    HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(const void* bytecode, SIZE_T length,
                                                                   const D3D11_SO_DECLARATION_ENTRY* entries,
                                                                   UINT entryCount, const UINT* strides,
                                                                   UINT strideCount, UINT rasterizedStream,
                                                                   ID3D11ClassLinkage* linkage,
                                                                   ID3D11GeometryShader** shader) override;
    HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                  ID3D11ComputeShader** shader) override;

protected:
    virtual ID3D12Device* PipelineDevice() = 0;
};

// The output targets a draw writes, as the resource side bound them: their
// formats and sample count make part of the pipeline state.
struct D3D11OutputTargets
{
    UINT count = 0;
    DXGI_FORMAT formats[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
    DXGI_FORMAT depthFormat = DXGI_FORMAT_UNKNOWN;
    UINT samples = 1;
};

struct D3D11PipelineBindings;
struct D3D11RootLayout;

class D3D11PipelineContextBase : public ID3D11DeviceContext
{
public:
    D3D11PipelineContextBase();
    virtual ~D3D11PipelineContextBase();

    void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* layout) override;
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                              const UINT* offsets) override;
    void STDMETHODCALLTYPE IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) override;
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
    void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT instanceCount) override;
    void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT instanceCount) override;
    void STDMETHODCALLTYPE VSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) override;
    void STDMETHODCALLTYPE PSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) override;
    void STDMETHODCALLTYPE VSSetShaderResources(UINT first, UINT count,
                                                ID3D11ShaderResourceView* const* views) override;
    void STDMETHODCALLTYPE PSSetShaderResources(UINT first, UINT count,
                                                ID3D11ShaderResourceView* const* views) override;
    void STDMETHODCALLTYPE VSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE PSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* state) override;
    void STDMETHODCALLTYPE RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) override;
    void STDMETHODCALLTYPE RSSetScissorRects(UINT count, const D3D11_RECT* rects) override;
    void STDMETHODCALLTYPE OMSetBlendState(ID3D11BlendState* state, const FLOAT factor[4], UINT sampleMask) override;
    void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) override;
    void STDMETHODCALLTYPE Draw(UINT vertexCount, UINT startVertex) override;
    void STDMETHODCALLTYPE DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) override;
    void STDMETHODCALLTYPE DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex,
                                         UINT startInstance) override;
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, INT baseVertex,
                                                UINT startInstance) override;
    void STDMETHODCALLTYPE DrawInstancedIndirect(ID3D11Buffer* arguments, UINT offset) override;
    void STDMETHODCALLTYPE DrawIndexedInstancedIndirect(ID3D11Buffer* arguments, UINT offset) override;
    void STDMETHODCALLTYPE ClearState() override;
    void STDMETHODCALLTYPE SOSetTargets(UINT count, ID3D11Buffer* const* buffers, const UINT* offsets) override;
    void STDMETHODCALLTYPE GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT instanceCount) override;
    void STDMETHODCALLTYPE HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT instanceCount) override;
    void STDMETHODCALLTYPE DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT instanceCount) override;
    void STDMETHODCALLTYPE GSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) override;
    void STDMETHODCALLTYPE HSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) override;
    void STDMETHODCALLTYPE DSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) override;
    void STDMETHODCALLTYPE GSSetShaderResources(UINT first, UINT count,
                                                ID3D11ShaderResourceView* const* views) override;
    void STDMETHODCALLTYPE HSSetShaderResources(UINT first, UINT count,
                                                ID3D11ShaderResourceView* const* views) override;
    void STDMETHODCALLTYPE DSSetShaderResources(UINT first, UINT count,
                                                ID3D11ShaderResourceView* const* views) override;
    void STDMETHODCALLTYPE GSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE HSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE DSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) override;

    // How many Direct3D 12 pipeline states the draws have made so far.
    size_t GetPipelineStateCount() const;

protected:
    virtual ID3D12Device* PipelineDevice() = 0;
    virtual ID3D12GraphicsCommandList* PipelineList() = 0;
    // The fence value the work being recorded will signal when it ran.
    virtual uint64_t PipelineRecordingValue() = 0;
    virtual bool PipelineCompleted(uint64_t value) = 0;
    // Submits what is recorded and waits until the device ran all of it.
    virtual void PipelineWaitIdle() = 0;
    virtual bool PrepareBuffer(ID3D11Buffer* buffer, D3D12_RESOURCE_STATES state, D3D12_GPU_VIRTUAL_ADDRESS* address,
                               UINT64* size) = 0;
    // The resource side keeps the output merger's targets (OMSetRenderTargets):
    // it moves them to their write states and sets them on the list being
    // recorded (which forgets them at every submission), and answers what
    // they are.
    virtual void PrepareOutputTargets(D3D11OutputTargets& targets) = 0;
    // A shader-resource view moved to its read states; false leaves the slot
    // a null view.
    virtual bool PrepareShaderResource(ID3D11ShaderResourceView* view, D3D12_CPU_DESCRIPTOR_HANDLE* handle) = 0;
    // An unordered-access view moved to its write state; false leaves the
    // slot a null view.
    virtual bool PrepareUnorderedAccess(ID3D11UnorderedAccessView* view, D3D12_CPU_DESCRIPTOR_HANDLE* handle) = 0;
    // Records a write of an append or counter view's hidden count.
    virtual void SetUnorderedAccessCount(ID3D11UnorderedAccessView* view, UINT count) = 0;
    // The output merger's unordered-access views (pixel-stage u#): `count`
    // views from slot `first`, every other slot unbound; initial counts as
    // CSSetUnorderedAccessViews takes them (null: none).
    void BindOutputUnorderedViews(UINT first, UINT count, ID3D11UnorderedAccessView* const* views,
                                  const UINT* initialCounts);
    // An argument buffer moved to the indirect-argument state: its resource
    // and width, or null.
    virtual ID3D12Resource* PrepareArguments(ID3D11Buffer* buffer, UINT64* size) = 0;
    // The Direct3D 12 objects of the pipeline go (before the device does);
    // nothing may be bound.
    void ReleasePipelineObjects();
    // Something else set the list's descriptor heaps (a dispatch): the next
    // draw sets its heaps and root signature again.
    void ForgetAppliedHeaps();

private:
    // A draw's state applied to the list; false when nothing may be drawn.
    bool ApplyDrawState(bool indexed);
    void ApplyStageTables(int stage, const D3D11RootLayout& layout, bool reset);
    // An indirect draw of the signature's arguments (of the given size).
    void DrawIndirect(bool indexed, ID3D11Buffer* arguments, UINT offset, UINT size);
    // What a draw's unordered-access writes need before later work reads
    // or writes the same resources.
    void AfterDraw();

    std::unique_ptr<D3D11PipelineBindings> m_Bindings;
};
