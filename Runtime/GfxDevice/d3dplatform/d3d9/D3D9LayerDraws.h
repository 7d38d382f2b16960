#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerStates.h"

// The device's geometry and texture bindings and its draws over the
// Direct3D 11 layer: vertex streams, the index buffer and the vertex
// declaration (each binding holds a reference); the samplers' textures as
// shader-resource views of the textures beneath; DrawPrimitiveUP's vertices
// through a dynamic buffer of the layer's own.
//
// A draw needs an input layout: the declaration's elements matched to the
// bound vertex program's input signature by usage and index, each distinct
// pair made once. An input the declaration lacks reads the first bytes of
// stream 0 (Direct3D 11 wants a source for every input). D3DCOLOR elements
// are read in the engine's byte order, red first: the engine keeps its
// vertex colours unswizzled for this device.
class D3D9LayerDraws
{
public:
    explicit D3D9LayerDraws(ID3D11Device* device) : m_Device(device) {}
    ~D3D9LayerDraws();
    D3D9LayerDraws(const D3D9LayerDraws&) = delete;
    D3D9LayerDraws& operator=(const D3D9LayerDraws&) = delete;

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer);
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture);
    // D3DSAMP_SRGBTEXTURE: the sampler's texture is viewed in its sRGB form.
    void SetSamplerSRGB(DWORD sampler, bool sRGB);

    // Binds the geometry, the textures and the viewport (shifted half a
    // pixel, ShiftD3D9Viewport) for a draw with the bound vertex program's
    // code; fails when there is nothing to draw with (no declaration, no
    // vertex program, a fan).
    HRESULT Prepare(ID3D11DeviceContext* context, D3DPRIMITIVETYPE type, const std::vector<uint8_t>* vertexCode,
                    const D3DVIEWPORT9& viewport, bool indexed);
    // DrawPrimitiveUP's vertices copied into the dynamic buffer and bound as
    // stream 0: the first vertex to draw from.
    HRESULT BindUserVertices(ID3D11DeviceContext* context, const void* vertices, UINT bytes, UINT stride,
                             UINT* firstVertex);
    // Every binding let go (Reset, and the device's end).
    void UnbindAll();

private:
    struct Stream
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };
    struct Sampler
    {
        IDirect3DBaseTexture9* texture = nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        bool sRGB = false;
    };
    // The slot of a sampler number (kD3D9Samplers: none).
    static UINT SlotOf(DWORD sampler);
    static constexpr UINT kStreams = 16;

    ID3D11InputLayout* InputLayout(const std::vector<uint8_t>& vertexCode);
    void BindTextures(ID3D11DeviceContext* context);

    ID3D11Device* m_Device;
    std::array<Stream, kStreams> m_Streams{};
    IDirect3DIndexBuffer9* m_Indices = nullptr;
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
    std::array<Sampler, kD3D9Samplers> m_Samplers{};
    bool m_TexturesDirty = true;
    // The input layouts by the declaration's elements and the signature's
    // inputs, and the one the last draw used.
    std::map<std::string, ID3D11InputLayout*> m_Layouts;
    IDirect3DVertexDeclaration9* m_LayoutDeclaration = nullptr;
    std::vector<uint8_t> m_LayoutSignature;
    ID3D11InputLayout* m_Layout = nullptr;
    // What the context was last given (it holds its own references), so
    // that an unchanged binding is not given again.
    struct Applied
    {
        ID3D11Buffer* buffers[kStreams] = {};
        UINT strides[kStreams] = {};
        UINT offsets[kStreams] = {};
        ID3D11Buffer* indices = nullptr;
        DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
        ID3D11InputLayout* layout = nullptr;
        D3D11_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
        D3D11_VIEWPORT viewport = {};
        bool valid = false;
    };
    Applied m_Applied;
    ID3D11Buffer* m_UserBuffer = nullptr;
    UINT m_UserBufferSize = 0;
    UINT m_UserBufferUsed = 0;
};

// The vertices or indices `primitives` primitives of a type take (0 for a
// type Direct3D 11 does not draw: fans).
UINT D3D9PrimitiveElementCount(D3DPRIMITIVETYPE type, UINT primitives);
