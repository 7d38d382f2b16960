#pragma once

#include <array>
#include <map>
#include <string>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// Direct3D 9's render and sampler states as the Direct3D 11 layer's state
// objects: each distinct description is made once and kept (interned) for
// the device's life, and Apply binds the ones the current states describe.
// Blend factors, operations, comparisons, stencil operations and address
// modes share their values between the two.

constexpr UINT kD3D9PixelSamplers = 16;
constexpr UINT kD3D9Samplers = kD3D9PixelSamplers + D3DVERTEXTEXTURESAMPLERCOUNT;

struct D3D9RenderStates
{
    std::array<DWORD, D3DRS_COUNT> values;
    D3D9RenderStates();
};
struct D3D9SamplerStates
{
    std::array<DWORD, D3DSAMP_COUNT> values;
    D3D9SamplerStates();
};

// The descriptions the states make. Without separate alpha blending the
// alpha channel blends by the colour factors, a colour factor taken as its
// alpha one; without two-sided stencil back faces take the front's
// operations. Direct3D 9's front faces are clockwise.
D3D11_BLEND_DESC MakeD3D9BlendDesc(const D3D9RenderStates& states);
D3D11_DEPTH_STENCIL_DESC MakeD3D9DepthStencilDesc(const D3D9RenderStates& states, bool hasDepth);
// Direct3D 9's depth bias is a distance in depth; beneath it counts steps of
// the depth target's format (its least step, for a float target the step of
// depths from 0.5 to 1).
D3D11_RASTERIZER_DESC MakeD3D9RasterizerDesc(const D3D9RenderStates& states, DXGI_FORMAT depthFormat);
D3D11_SAMPLER_DESC MakeD3D9SamplerDesc(const D3D9SamplerStates& states);

class D3D9LayerStates
{
public:
    explicit D3D9LayerStates(ID3D11Device* device) : m_Device(device) {}
    ~D3D9LayerStates();
    D3D9LayerStates(const D3D9LayerStates&) = delete;
    D3D9LayerStates& operator=(const D3D9LayerStates&) = delete;

    HRESULT SetRenderState(UINT state, DWORD value);
    HRESULT GetRenderState(UINT state, DWORD* value) const;
    HRESULT SetSamplerState(DWORD sampler, UINT type, DWORD value);
    const D3D9RenderStates& RenderStates() const { return m_States; }

    // The depth target's format beneath, or unknown without one.
    HRESULT Apply(ID3D11DeviceContext* context, DXGI_FORMAT depthFormat);
    size_t ObjectCount() const { return m_Objects.size(); }

private:
    template <class Desc, class Object, class Make> Object* Intern(const Desc& desc, char kind, Make make);

    ID3D11Device* m_Device;
    D3D9RenderStates m_States;
    std::array<D3D9SamplerStates, kD3D9Samplers> m_Samplers;
    // Every object made, by its kind and description's bytes.
    std::map<std::string, IUnknown*> m_Objects;
    // Whether a state changed since Apply bound its objects, and the depth
    // target's format then.
    bool m_Dirty = true;
    DXGI_FORMAT m_AppliedDepth = DXGI_FORMAT_UNKNOWN;
};
