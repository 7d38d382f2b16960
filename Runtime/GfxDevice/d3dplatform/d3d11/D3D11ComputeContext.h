#pragma once

#include <memory>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Pipeline.h"

// The compute stage of the immediate context: the bound compute shader,
// constant buffers, views, samplers and unordered-access views (a reference
// each, as the graphics stages hold theirs), and dispatches. A dispatch makes
// a Direct3D 12 compute pipeline state (cached by the shader), writes one
// table of constant buffers, views and unordered-access views and one of
// samplers into shader-visible rings of its own under a compute root
// signature, and records the dispatch into the context's list.

struct D3D11ComputeBindings;

class D3D11ComputeContextBase : public D3D11PipelineContextBase
{
public:
    D3D11ComputeContextBase();
    ~D3D11ComputeContextBase() override;

    void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances,
                                       UINT instanceCount) override;
    void STDMETHODCALLTYPE CSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) override;
    void STDMETHODCALLTYPE CSSetShaderResources(UINT first, UINT count,
                                                ID3D11ShaderResourceView* const* views) override;
    void STDMETHODCALLTYPE CSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) override;
    void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT first, UINT count, ID3D11UnorderedAccessView* const* views,
                                                     const UINT* initialCounts) override;
    void STDMETHODCALLTYPE Dispatch(UINT x, UINT y, UINT z) override;
    void STDMETHODCALLTYPE DispatchIndirect(ID3D11Buffer* arguments, UINT offset) override;
    void STDMETHODCALLTYPE ClearState() override;

    // How many dispatches were recorded.
    size_t GetDispatchCount() const;

protected:
    // The compute objects and the graphics ones go (before the device does).
    void ReleasePipelineObjects();

private:
    bool ApplyDispatchState();

    std::unique_ptr<D3D11ComputeBindings> m_Compute;
};
