#pragma once

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The device's own textured quad: a view drawn over the bound target's
// viewport with no blending, no depth test and no culling.
// Its programs come from our bytecode library on first use.
class D3D11InternalBlit
{
public:
    D3D11InternalBlit() = default;
    D3D11InternalBlit(const D3D11InternalBlit&) = delete;
    D3D11InternalBlit& operator=(const D3D11InternalBlit&) = delete;
    ~D3D11InternalBlit() { Release(); }

    // Draws the texture rectangle {left u, top v, right u, bottom v} of the
    // view over the bound target, point or linear sampled; false (logged
    // once) when the programs could not be made. The caller puts its own
    // pipeline state back.
    bool Draw(ID3D11Device& device, ID3D11DeviceContext& context, ID3D11ShaderResourceView* source, const float uv[4],
              bool linear);
    void Release();

private:
    bool Prepare(ID3D11Device& device);

    bool m_Tried = false;
    ID3D11VertexShader* m_VertexShader = nullptr;
    ID3D11PixelShader* m_PixelShader = nullptr;
    ID3D11InputLayout* m_Layout = nullptr;
    ID3D11Buffer* m_Vertices = nullptr;
    ID3D11BlendState* m_Blend = nullptr;
    ID3D11DepthStencilState* m_Depth = nullptr;
    ID3D11RasterizerState* m_Raster = nullptr;
    ID3D11SamplerState* m_Samplers[2] = {};
};
