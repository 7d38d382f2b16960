#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// The device's programs and shader constants. A program's token stream is
// translated to shader model 4.0 once per distinct stream (the cache is
// keyed by its bytes) and a pixel program once more for each alpha test it
// runs under. Float constants live in a 256-register constant buffer (224
// for pixel programs), integer and boolean constants in two of 16; a write
// past the registers is refused. Apply binds the programs and uploads the
// buffers written since the last Apply, as a draw does.
class D3D9LayerPrograms
{
public:
    explicit D3D9LayerPrograms(ID3D11Device* device);
    ~D3D9LayerPrograms();
    D3D9LayerPrograms(const D3D9LayerPrograms&) = delete;
    D3D9LayerPrograms& operator=(const D3D9LayerPrograms&) = delete;

    HRESULT CreateVertexShader(IDirect3DDevice9* owner, const DWORD* function, IDirect3DVertexShader9** shader);
    HRESULT CreatePixelShader(IDirect3DDevice9* owner, const DWORD* function, IDirect3DPixelShader9** shader);
    void SetVertexShader(IDirect3DVertexShader9* shader);
    void SetPixelShader(IDirect3DPixelShader9* shader);
    HRESULT SetConstantF(bool vertex, UINT start, const float* data, UINT count);
    HRESULT SetConstantI(bool vertex, UINT start, const int* data, UINT count);
    HRESULT SetConstantB(bool vertex, UINT start, const BOOL* data, UINT count);
    // D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC and D3DRS_ALPHAREF.
    void SetAlphaTest(bool enabled, DWORD function, DWORD reference);

    HRESULT Apply(ID3D11DeviceContext* context);
    // The shader model 4.0 programs made so far.
    size_t TranslatedCount() const;

    struct Program;
    // The bound vertex program's shader model 4.0 code (its input signature
    // makes the input layouts), null without one.
    const std::vector<uint8_t>* BoundVertexCode() const;

private:
    struct Stage;
    HRESULT Create(IDirect3DDevice9* owner, bool vertex, const DWORD* function, void** shader);
    HRESULT ApplyStage(ID3D11DeviceContext* context, Stage& stage, bool vertex);

    ID3D11Device* m_Device;
    std::map<std::vector<uint8_t>, std::shared_ptr<Program>> m_Cache;
    std::unique_ptr<Stage> m_Vertex, m_Pixel;
    bool m_AlphaTest = false;
    DWORD m_AlphaFunction = 8, m_AlphaReference = 0;
    size_t m_Translated = 0;
};

// The size in bytes of a shader model 2/3 token stream up to and including
// its end token, or 0 when none comes within `limit` tokens.
size_t D3D9TokenStreamSize(const DWORD* function, size_t limit);
