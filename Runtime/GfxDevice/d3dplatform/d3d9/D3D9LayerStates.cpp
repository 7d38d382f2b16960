/*
 * Holds Direct3D 9 render and sampler states as arrays of DWORDs and turns them into Direct3D 11
 * state objects on demand. The setters check the index, record the value and mark the set dirty;
 * no Direct3D 11 call happens there. Apply then builds blend, depth-stencil, rasterizer and
 * sampler descriptions from the arrays, finds or creates an object for each through Intern, and
 * binds them all to the context. The Make functions depend only on their arguments, and Intern
 * compares descriptions byte for byte, so each description must be zeroed before its fields are
 * filled.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerStates.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr DWORD kTrue = 1;
constexpr DWORD kCompareLessEqual = 4, kCompareAlways = 8;
constexpr DWORD kBlendZero = 1, kBlendOne = 2, kBlendAdd = 1;
constexpr DWORD kStencilKeep = 1;
constexpr DWORD kCullNone = 1, kCullClockwise = 2;
constexpr DWORD kFillWireframe = 2, kFillSolid = 3;
constexpr DWORD kAddressWrap = 1;
constexpr DWORD kAlphaToCoverage = MakeD3D9FourCC('A', 'T', 'O', 'C');
// Direct3D 9's depth bias is a fraction of the depth range; Direct3D 11's
// counts steps of a 24-bit depth buffer.
constexpr float kDepthBiasSteps24 = 16777216.0f;
constexpr float kDepthBiasSteps16 = 65536.0f;

// One state's index and its starting value, used for both the render and the sampler table.
struct Default
{
    UINT state;
    DWORD value;
};
// Lists only states whose starting value is not zero; the constructors zero everything else. Cull
// mode 3 is neither kCullNone nor kCullClockwise, so MakeD3D9RasterizerDesc turns it into
// back-face culling.
constexpr Default kRenderDefaults[] = {
    {D3DRS_ZENABLE, kTrue},
    {D3DRS_FILLMODE, kFillSolid},
    {D3DRS_ZWRITEENABLE, kTrue},
    {D3DRS_SRCBLEND, kBlendOne},
    {D3DRS_DESTBLEND, kBlendZero},
    {D3DRS_CULLMODE, 3},
    {D3DRS_ZFUNC, kCompareLessEqual},
    {D3DRS_ALPHAFUNC, kCompareAlways},
    {D3DRS_STENCILFAIL, kStencilKeep},
    {D3DRS_STENCILZFAIL, kStencilKeep},
    {D3DRS_STENCILPASS, kStencilKeep},
    {D3DRS_STENCILFUNC, kCompareAlways},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_BLENDOP, kBlendAdd},
    {D3DRS_CCW_STENCILFAIL, kStencilKeep},
    {D3DRS_CCW_STENCILZFAIL, kStencilKeep},
    {D3DRS_CCW_STENCILPASS, kStencilKeep},
    {D3DRS_CCW_STENCILFUNC, kCompareAlways},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
    {D3DRS_SRCBLENDALPHA, kBlendOne},
    {D3DRS_DESTBLENDALPHA, kBlendZero},
    {D3DRS_BLENDOPALPHA, kBlendAdd},
};
constexpr Default kSamplerDefaults[] = {
    {D3DSAMP_ADDRESSU, kAddressWrap},   {D3DSAMP_ADDRESSV, kAddressWrap},   {D3DSAMP_ADDRESSW, kAddressWrap},
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT}, {D3DSAMP_MINFILTER, D3DTEXF_POINT}, {D3DSAMP_MAXANISOTROPY, 1},
};

// Float states travel as the bit pattern of the float inside a DWORD, so the bits are copied
// rather than converted: 0x3F800000 gives 1.0, where a cast would give 1065353216.
float FloatOf(DWORD bits)
{
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// A colour factor in the alpha channel: its alpha counterpart.
D3D11_BLEND AlphaFactor(DWORD factor)
{
    // Direct3D 11 rejects colour factors in the alpha half of a blend description, so the four of
    // them are swapped here. Other factors pass through with their value unchanged.
    switch (factor)
    {
    case D3D12_BLEND_SRC_COLOR:
        return D3D12_BLEND_SRC_ALPHA;
    case D3D12_BLEND_INV_SRC_COLOR:
        return D3D12_BLEND_INV_SRC_ALPHA;
    case D3D12_BLEND_DEST_COLOR:
        return D3D12_BLEND_DEST_ALPHA;
    case D3D12_BLEND_INV_DEST_COLOR:
        return D3D12_BLEND_INV_DEST_ALPHA;
    default:
        return static_cast<D3D11_BLEND>(factor);
    }
}

// Takes the indices of the states rather than their values, so the same code fills the front face
// and the counter-clockwise one.
D3D11_DEPTH_STENCILOP_DESC StencilFace(const D3D9RenderStates& s, UINT fail, UINT depthFail, UINT pass, UINT func)
{
    return {static_cast<D3D11_STENCIL_OP>(s.values[fail]), static_cast<D3D11_STENCIL_OP>(s.values[depthFail]),
            static_cast<D3D11_STENCIL_OP>(s.values[pass]), static_cast<D3D11_COMPARISON_FUNC>(s.values[func])};
}

// Point 0, linear 1 in each of the filter's fields (mip bits 0-1, mag 2-3,
// min 4-5); anisotropic minification or magnification is anisotropic.
D3D11_FILTER Filter(const D3D9SamplerStates& s)
{
    const DWORD min = s.values[D3DSAMP_MINFILTER], mag = s.values[D3DSAMP_MAGFILTER];
    if (min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC)
        return D3D12_FILTER_ANISOTROPIC;
    // A mip filter of none also yields 0 here, the same as point; MakeD3D9SamplerDesc tells the
    // two apart through MaxLOD. Linear min and mag with point mip give 1 << 4 | 1 << 2 | 0 = 0x14.
    const UINT linearMip = s.values[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR ? 1 : 0;
    const UINT linearMag = mag >= D3DTEXF_LINEAR ? 1 : 0;
    const UINT linearMin = min >= D3DTEXF_LINEAR ? 1 : 0;
    return static_cast<D3D11_FILTER>(linearMin << 4 | linearMag << 2 | linearMip);
}
} // namespace

D3D9RenderStates::D3D9RenderStates()
{
    // The array has no initializer of its own, so it must be zeroed before the table's entries are
    // written over it.
    values.fill(0);
    for (const Default& d : kRenderDefaults)
        values[d.state] = d.value;
}

D3D9SamplerStates::D3D9SamplerStates()
{
    values.fill(0);
    for (const Default& d : kSamplerDefaults)
        values[d.state] = d.value;
}

D3D11_BLEND_DESC MakeD3D9BlendDesc(const D3D9RenderStates& states)
{
    const auto& v = states.values;
    D3D11_BLEND_DESC desc;
    // Intern uses the raw bytes as its key, padding and unused render targets included. Without
    // the memset, equal states could give different keys and so duplicate objects.
    memset(&desc, 0, sizeof(desc));
    // Alpha to coverage has no render state of its own in Direct3D 9; it is switched on by writing
    // the ATOC code into D3DRS_ADAPTIVETESS_Y. Any other value there leaves it off.
    desc.AlphaToCoverageEnable = v[D3DRS_ADAPTIVETESS_Y] == kAlphaToCoverage;
    D3D11_RENDER_TARGET_BLEND_DESC& t = desc.RenderTarget[0];
    const bool separate = v[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    t.BlendEnable = v[D3DRS_ALPHABLENDENABLE] != 0;
    t.SrcBlend = static_cast<D3D11_BLEND>(v[D3DRS_SRCBLEND]);
    t.DestBlend = static_cast<D3D11_BLEND>(v[D3DRS_DESTBLEND]);
    t.BlendOp = static_cast<D3D11_BLEND_OP>(v[D3DRS_BLENDOP]);
    t.SrcBlendAlpha = AlphaFactor(v[separate ? D3DRS_SRCBLENDALPHA : D3DRS_SRCBLEND]);
    t.DestBlendAlpha = AlphaFactor(v[separate ? D3DRS_DESTBLENDALPHA : D3DRS_DESTBLEND]);
    t.BlendOpAlpha = static_cast<D3D11_BLEND_OP>(v[separate ? D3DRS_BLENDOPALPHA : D3DRS_BLENDOP]);
    // Set apart from the blend factors because the mask counts even with blending off, and the
    // reset below must leave it alone.
    t.RenderTargetWriteMask = static_cast<UINT8>(v[D3DRS_COLORWRITEENABLE] & 0xF);
    // Blending off: the factors of no blending, so equal states intern once.
    if (!t.BlendEnable)
    {
        t.SrcBlend = t.SrcBlendAlpha = D3D12_BLEND_ONE;
        t.DestBlend = t.DestBlendAlpha = D3D12_BLEND_ZERO;
        t.BlendOp = t.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    }
    return desc;
}

D3D11_DEPTH_STENCIL_DESC MakeD3D9DepthStencilDesc(const D3D9RenderStates& states, bool hasDepth)
{
    const auto& v = states.values;
    D3D11_DEPTH_STENCIL_DESC desc;
    memset(&desc, 0, sizeof(desc));
    // Without a depth target both tests are turned off whatever the states say, and the write mask
    // follows DepthEnable, so depth writes stop along with the depth test.
    desc.DepthEnable = hasDepth && v[D3DRS_ZENABLE] != 0;
    desc.DepthWriteMask =
        desc.DepthEnable && v[D3DRS_ZWRITEENABLE] != 0 ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    desc.DepthFunc = static_cast<D3D11_COMPARISON_FUNC>(v[D3DRS_ZFUNC]);
    desc.StencilEnable = hasDepth && v[D3DRS_STENCILENABLE] != 0;
    // The masks are 32 bits wide in Direct3D 9 and 8 in the description; the cast keeps the low
    // byte, so the default 0xFFFFFFFF becomes 0xFF.
    desc.StencilReadMask = static_cast<UINT8>(v[D3DRS_STENCILMASK]);
    desc.StencilWriteMask = static_cast<UINT8>(v[D3DRS_STENCILWRITEMASK]);
    desc.FrontFace = StencilFace(states, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC);
    desc.BackFace = v[D3DRS_TWOSIDEDSTENCILMODE] != 0
                        ? StencilFace(states, D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS,
                                      D3DRS_CCW_STENCILFUNC)
                        : desc.FrontFace;
    return desc;
}

D3D11_RASTERIZER_DESC MakeD3D9RasterizerDesc(const D3D9RenderStates& states, DXGI_FORMAT depthFormat)
{
    const auto& v = states.values;
    D3D11_RASTERIZER_DESC desc;
    memset(&desc, 0, sizeof(desc));
    // Direct3D 11 has no point fill, so Direct3D 9's point mode, 1, is drawn as wireframe too.
    desc.FillMode = v[D3DRS_FILLMODE] <= kFillWireframe ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID;
    // Front faces are clockwise: "clockwise" culling culls the front.
    const DWORD cull = v[D3DRS_CULLMODE];
    desc.CullMode = cull == kCullNone ? D3D11_CULL_NONE : cull == kCullClockwise ? D3D11_CULL_FRONT : D3D11_CULL_BACK;
    desc.FrontCounterClockwise = FALSE;
    const float steps = depthFormat == DXGI_FORMAT_D16_UNORM ? kDepthBiasSteps16 : kDepthBiasSteps24;
    // The cast drops the fraction. A bias of 0.0001 gives 1677 steps (0.0001 * 16777216 = 1677.7)
    // but 6 on a D16 target (0.0001 * 65536 = 6.55), which is why the rasterizer object depends on
    // the depth format. Formats other than D16 use the 24-bit count.
    desc.DepthBias = static_cast<INT>(FloatOf(v[D3DRS_DEPTHBIAS]) * steps);
    desc.SlopeScaledDepthBias = FloatOf(v[D3DRS_SLOPESCALEDEPTHBIAS]);
    desc.DepthClipEnable = TRUE;
    desc.ScissorEnable = v[D3DRS_SCISSORTESTENABLE] != 0;
    return desc;
}

D3D11_SAMPLER_DESC MakeD3D9SamplerDesc(const D3D9SamplerStates& states)
{
    const auto& v = states.values;
    D3D11_SAMPLER_DESC desc;
    memset(&desc, 0, sizeof(desc));
    desc.Filter = Filter(states);
    desc.AddressU = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(v[D3DSAMP_ADDRESSU]);
    desc.AddressV = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(v[D3DSAMP_ADDRESSV]);
    desc.AddressW = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(v[D3DSAMP_ADDRESSW]);
    desc.MipLODBias = FloatOf(v[D3DSAMP_MIPMAPLODBIAS]);
    // Kept within 1 to 16, so 0 becomes 1 and 32 becomes 16. For other filters it is fixed at 1,
    // so a leftover anisotropy value does not create a second object that samples the same.
    desc.MaxAnisotropy =
        desc.Filter == D3D12_FILTER_ANISOTROPIC ? std::max<DWORD>(1, std::min<DWORD>(16, v[D3DSAMP_MAXANISOTROPY])) : 1;
    desc.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
    // The border colour is D3DCOLOR: 0xAARRGGBB.
    const DWORD border = v[D3DSAMP_BORDERCOLOR];
    // For example 0xFF8000FF gives red 128 / 255 = 0.502, green 0, blue 1 and alpha 1.
    desc.BorderColor[0] = static_cast<float>((border >> 16) & 0xFF) / 255.0f;
    desc.BorderColor[1] = static_cast<float>((border >> 8) & 0xFF) / 255.0f;
    desc.BorderColor[2] = static_cast<float>(border & 0xFF) / 255.0f;
    desc.BorderColor[3] = static_cast<float>(border >> 24) / 255.0f;
    // MAXMIPLEVEL is the largest level used: the most detailed one sampled.
    desc.MinLOD = static_cast<float>(v[D3DSAMP_MAXMIPLEVEL]);
    // With no mip filter the range shrinks to the single level MinLOD; otherwise the upper end is
    // the largest float, which leaves the chain open. With MAXMIPLEVEL 2 the range is 2 to 2, or 2
    // upwards.
    desc.MaxLOD = v[D3DSAMP_MIPFILTER] == D3DTEXF_NONE ? desc.MinLOD : 3.402823466e+38f;
    return desc;
}

D3D9LayerStates::~D3D9LayerStates()
{
    // Gives back the one reference that creation returned for each object. The device pointer is
    // borrowed: it is neither referenced nor released here.
    for (auto& [key, object] : m_Objects)
        object->Release();
}

HRESULT D3D9LayerStates::SetRenderState(UINT state, DWORD value)
{
    if (state >= D3DRS_COUNT)
        return D3DERR_INVALIDCALL;
    // The OR keeps an earlier change pending when this call repeats the current value, and a
    // repeated value alone does not cause a rebind.
    m_Dirty |= m_States.values[state] != value;
    m_States.values[state] = value;
    return S_OK;
}

HRESULT D3D9LayerStates::GetRenderState(UINT state, DWORD* value) const
{
    if (state >= D3DRS_COUNT || value == nullptr)
        return D3DERR_INVALIDCALL;
    *value = m_States.values[state];
    return S_OK;
}

HRESULT D3D9LayerStates::SetSamplerState(DWORD sampler, UINT type, DWORD value)
{
    // 0-15, then the vertex samplers from D3DVERTEXTEXTURESAMPLER0; none between.
    if (sampler >= D3DVERTEXTEXTURESAMPLER0)
        sampler = sampler - D3DVERTEXTEXTURESAMPLER0 + kD3D9PixelSamplers;
    else if (sampler >= kD3D9PixelSamplers)
        return D3DERR_INVALIDCALL;
    // After the remapping, D3DVERTEXTEXTURESAMPLER0 + 2 is slot 18. This check catches vertex
    // samplers past the last slot, and type 0, which names no sampler state.
    if (sampler >= kD3D9Samplers || type >= D3DSAMP_COUNT || type == 0)
        return D3DERR_INVALIDCALL;
    m_Dirty |= m_Samplers[sampler].values[type] != value;
    m_Samplers[sampler].values[type] = value;
    return S_OK;
}

template <class Desc, class Object, class Make> Object* D3D9LayerStates::Intern(const Desc& desc, char kind, Make make)
{
    // The kind letter keeps descriptions of different types apart even if their bytes agree; the
    // static_cast below relies on it.
    std::string key(1, kind);
    key.append(reinterpret_cast<const char*>(&desc), sizeof(desc));
    const auto found = m_Objects.find(key);
    if (found != m_Objects.end())
        return static_cast<Object*>(found->second);
    Object* object = nullptr;
    // A failed creation is not stored, so a later call with the same description tries again.
    if (FAILED(make(&desc, &object)))
        return nullptr;
    // The map takes over the reference from creation. Callers get a borrowed pointer that lasts as
    // long as this D3D9LayerStates and must not release it.
    m_Objects[key] = object;
    return object;
}

// Binds whatever the recorded states describe. The early return looks only at the dirty flag and
// the depth format, not at the context, so it holds only while one context is used and nothing
// else binds these states on it. m_Dirty starts out true, which makes the first call bind.
HRESULT D3D9LayerStates::Apply(ID3D11DeviceContext* context, DXGI_FORMAT depthFormat)
{
    // The objects bound stay bound until a state or the depth target's format changes.
    if (!m_Dirty && depthFormat == m_AppliedDepth)
        return S_OK;
    const bool hasDepth = depthFormat != DXGI_FORMAT_UNKNOWN;
    const auto& v = m_States.values;
    ID3D11BlendState* blend = Intern<D3D11_BLEND_DESC, ID3D11BlendState>(
        MakeD3D9BlendDesc(m_States), 'b', [&](auto* d, auto** o) { return m_Device->CreateBlendState(d, o); });
    ID3D11DepthStencilState* depth = Intern<D3D11_DEPTH_STENCIL_DESC, ID3D11DepthStencilState>(
        MakeD3D9DepthStencilDesc(m_States, hasDepth), 'd',
        [&](auto* d, auto** o) { return m_Device->CreateDepthStencilState(d, o); });
    ID3D11RasterizerState* raster = Intern<D3D11_RASTERIZER_DESC, ID3D11RasterizerState>(
        MakeD3D9RasterizerDesc(m_States, depthFormat), 'r',
        [&](auto* d, auto** o) { return m_Device->CreateRasterizerState(d, o); });
    ID3D11SamplerState* samplers[kD3D9Samplers] = {};
    for (UINT i = 0; i < kD3D9Samplers; ++i)
        samplers[i] = Intern<D3D11_SAMPLER_DESC, ID3D11SamplerState>(MakeD3D9SamplerDesc(m_Samplers[i]), 's',
                                                                     [&](auto* d, auto** o)
                                                                     { return m_Device->CreateSamplerState(d, o); });
    // Checked before the first binding, and m_Dirty is still set on this path, so the context
    // stays as it was and the next call tries again.
    if (blend == nullptr || depth == nullptr || raster == nullptr)
        return D3DERR_INVALIDCALL;
    // The blend factor is D3DCOLOR: 0xAARRGGBB.
    const DWORD f = v[D3DRS_BLENDFACTOR];
    const FLOAT factor[4] = {static_cast<float>((f >> 16) & 0xFF) / 255.0f,
                             static_cast<float>((f >> 8) & 0xFF) / 255.0f, static_cast<float>(f & 0xFF) / 255.0f,
                             static_cast<float>(f >> 24) / 255.0f};
    // The blend factor here and the stencil reference below are not part of any object but
    // arguments of the binding call, so a change in either needs a new Apply though the objects
    // stay the same.
    context->OMSetBlendState(blend, factor, D3D11_DEFAULT_SAMPLE_MASK);
    context->OMSetDepthStencilState(depth, v[D3DRS_STENCILREF] & 0xFF);
    context->RSSetState(raster);
    context->PSSetSamplers(0, kD3D9PixelSamplers, samplers);
    // The array holds the pixel samplers first and the vertex samplers after them, in the order
    // SetSamplerState maps them.
    context->VSSetSamplers(0, D3DVERTEXTEXTURESAMPLERCOUNT, samplers + kD3D9PixelSamplers);
    // Cleared only once everything is bound, together with the depth format that the depth and
    // rasterizer objects were built for.
    m_Dirty = false;
    m_AppliedDepth = depthFormat;
    return S_OK;
}
