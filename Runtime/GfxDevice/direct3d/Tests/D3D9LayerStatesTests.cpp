// Direct3D 9's render and sampler states as Direct3D 11 descriptions.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerStates.h"

namespace
{
// Float states sit in the DWORD table as their bit pattern, so the bits are copied, not converted:
// a plain cast of 1/65536 would store 0.
DWORD Bits(float f)
{
    DWORD d;
    memcpy(&d, &f, sizeof(d));
    return d;
}

// Starts from the defaults D3D9RenderStates constructs and overwrites the listed states, so
// anything a test leaves out keeps its default. Each state number indexes the table directly, and
// a state listed twice keeps its last value.
D3D9RenderStates With(std::initializer_list<std::pair<UINT, DWORD>> values)
{
    D3D9RenderStates s;
    for (const auto& [state, value] : values)
        s.values[state] = value;
    return s;
}
} // namespace

TEST(D3D9LayerStatesTest, BlendingWithoutSeparateAlphaUsesTheColourFactorsAsAlphaOnes)
{
    // Inverse source colour onto destination colour: the alpha channel takes
    // the alpha counterparts (Direct3D 11 refuses colour factors there).
    const D3D11_BLEND_DESC d = MakeD3D9BlendDesc(
        With({{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, 4}, {D3DRS_DESTBLEND, 9}, {D3DRS_BLENDOP, 2}}));
    // The raw numbers are Direct3D 9 enum values: factor 4 is inverse source colour, 9 is
    // destination colour and operation 2 is subtract. The alpha operation follows the colour one
    // as the factors do.
    const D3D11_RENDER_TARGET_BLEND_DESC& t = d.RenderTarget[0];
    EXPECT_TRUE(t.BlendEnable);
    EXPECT_EQ(t.SrcBlend, D3D12_BLEND_INV_SRC_COLOR);
    EXPECT_EQ(t.DestBlend, D3D12_BLEND_DEST_COLOR);
    EXPECT_EQ(t.SrcBlendAlpha, D3D12_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(t.DestBlendAlpha, D3D12_BLEND_DEST_ALPHA);
    EXPECT_EQ(t.BlendOpAlpha, D3D12_BLEND_OP_SUBTRACT);
    EXPECT_EQ(t.RenderTargetWriteMask, 0xF);
    EXPECT_FALSE(d.AlphaToCoverageEnable);
    // Separate alpha blending takes its own factors.
    const D3D11_BLEND_DESC separate = MakeD3D9BlendDesc(With({{D3DRS_ALPHABLENDENABLE, 1},
                                                              {D3DRS_SEPARATEALPHABLENDENABLE, 1},
                                                              {D3DRS_SRCBLENDALPHA, 1},
                                                              {D3DRS_DESTBLENDALPHA, 2}}));
    EXPECT_EQ(separate.RenderTarget[0].SrcBlendAlpha, D3D12_BLEND_ZERO);
    EXPECT_EQ(separate.RenderTarget[0].DestBlendAlpha, D3D12_BLEND_ONE);
    // Blending off describes the same object whatever its factors; "ATOC"
    // turns alpha to coverage on.
    const D3D11_BLEND_DESC off = MakeD3D9BlendDesc(With({{D3DRS_SRCBLEND, 5}, {D3DRS_DESTBLEND, 6}}));
    const D3D11_BLEND_DESC plain = MakeD3D9BlendDesc(D3D9RenderStates());
    // The comparison covers every byte, any padding included, so equal states must yield identical
    // bytes for descriptions to work as lookup keys.
    EXPECT_EQ(memcmp(&off, &plain, sizeof(off)), 0);
    // Alpha to coverage is asked for through a four-character code stored in an otherwise
    // unrelated render state; blending itself stays off here.
    EXPECT_TRUE(
        MakeD3D9BlendDesc(With({{D3DRS_ADAPTIVETESS_Y, MakeD3D9FourCC('A', 'T', 'O', 'C')}})).AlphaToCoverageEnable);
}

TEST(D3D9LayerStatesTest, CullingDepthAndStencilFollowDirect3D9sClockwiseFrontFaces)
{
    struct Case
    {
        DWORD cull;
        D3D11_CULL_MODE expected;
    };
    // With clockwise triangles as front faces, cull mode 2 (clockwise) removes the front and 3
    // (counter-clockwise) the back; 1 culls nothing.
    for (const Case& c : {Case{1, D3D11_CULL_NONE}, Case{2, D3D11_CULL_FRONT}, Case{3, D3D11_CULL_BACK}})
    {
        const D3D11_RASTERIZER_DESC r =
            MakeD3D9RasterizerDesc(With({{D3DRS_CULLMODE, c.cull}}), DXGI_FORMAT_D32_FLOAT_S8X24_UINT);
        EXPECT_EQ(r.CullMode, c.expected) << c.cull;
        EXPECT_FALSE(r.FrontCounterClockwise);
    }
    // The bias is a distance in depth: beneath, steps of the target's format
    // (a float target's steps from 0.5 to 1 are those of 24 bits).
    const D3D9RenderStates biasedStates =
        With({{D3DRS_DEPTHBIAS, Bits(1.0f / 65536.0f)}, {D3DRS_FILLMODE, 2}, {D3DRS_SCISSORTESTENABLE, 1}});
    // A bias of 1/65536 over 2^24 steps is 256 whole steps; the 16-bit target below has about
    // 65536 steps, which makes the same distance 1.
    const D3D11_RASTERIZER_DESC biased = MakeD3D9RasterizerDesc(biasedStates, DXGI_FORMAT_D32_FLOAT_S8X24_UINT);
    EXPECT_EQ(biased.DepthBias, 256);
    EXPECT_EQ(biased.FillMode, D3D11_FILL_WIREFRAME);
    EXPECT_TRUE(biased.ScissorEnable);
    EXPECT_EQ(MakeD3D9RasterizerDesc(biasedStates, DXGI_FORMAT_D16_UNORM).DepthBias, 1);

    // One-sided stencil: the back faces take the front's operations.
    const D3D9RenderStates stencil = With({{D3DRS_STENCILENABLE, 1},
                                           {D3DRS_STENCILPASS, 3},
                                           {D3DRS_STENCILFUNC, 3},
                                           {D3DRS_CCW_STENCILPASS, 8},
                                           {D3DRS_STENCILMASK, 0x1F0}});
    // Operation 8 is set for the back faces but ignored while two-sided mode is off. The mask
    // 0x1F0 keeps only its low eight bits, 0xF0.
    const D3D11_DEPTH_STENCIL_DESC one = MakeD3D9DepthStencilDesc(stencil, true);
    EXPECT_TRUE(one.StencilEnable);
    EXPECT_EQ(one.BackFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
    EXPECT_EQ(one.FrontFace.StencilFunc, D3D12_COMPARISON_FUNC_EQUAL);
    EXPECT_EQ(one.StencilReadMask, 0xF0);
    // Only the mode flag differs from the case above, so the back faces' change from replace to
    // decrement comes from that flag alone.
    D3D9RenderStates twoSided = stencil;
    twoSided.values[D3DRS_TWOSIDEDSTENCILMODE] = 1;
    EXPECT_EQ(MakeD3D9DepthStencilDesc(twoSided, true).BackFace.StencilPassOp, D3D12_STENCIL_OP_DECR);
    // Without a depth buffer neither depth nor stencil tests.
    const D3D11_DEPTH_STENCIL_DESC none = MakeD3D9DepthStencilDesc(stencil, false);
    // The stencil state is still switched on in the input; the false argument overrides it and
    // also stops depth writes.
    EXPECT_FALSE(none.DepthEnable);
    EXPECT_FALSE(none.StencilEnable);
    EXPECT_EQ(none.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ZERO);
    const D3D11_DEPTH_STENCIL_DESC depth = MakeD3D9DepthStencilDesc(D3D9RenderStates(), true);
    EXPECT_TRUE(depth.DepthEnable);
    EXPECT_EQ(depth.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ALL);
    EXPECT_EQ(depth.DepthFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
}

TEST(D3D9LayerStatesTest, SamplerFiltersAddressesAndLevels)
{
    struct Case
    {
        DWORD min, mag, mip;
        D3D11_FILTER expected;
    };
    // Columns are minification, magnification and mip filter: 0 is none, 1 point, 2 linear, 3
    // anisotropic. One anisotropic entry makes the whole combined filter anisotropic.
    const Case cases[] = {
        {1, 1, 0, D3D12_FILTER_MIN_MAG_MIP_POINT},  {2, 2, 0, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT},
        {2, 2, 2, D3D12_FILTER_MIN_MAG_MIP_LINEAR}, {1, 2, 1, D3D12_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT},
        {3, 2, 2, D3D12_FILTER_ANISOTROPIC},
    };
    for (const Case& c : cases)
    {
        D3D9SamplerStates s;
        s.values[D3DSAMP_MINFILTER] = c.min;
        s.values[D3DSAMP_MAGFILTER] = c.mag;
        s.values[D3DSAMP_MIPFILTER] = c.mip;
        // 32 is past Direct3D 11's limit, so the anisotropic case must clamp it to 16; the other
        // cases ignore it and give 1.
        s.values[D3DSAMP_MAXANISOTROPY] = 32;
        const D3D11_SAMPLER_DESC d = MakeD3D9SamplerDesc(s);
        EXPECT_EQ(d.Filter, c.expected) << c.min << c.mag << c.mip;
        EXPECT_EQ(d.MaxAnisotropy, c.expected == D3D12_FILTER_ANISOTROPIC ? 16u : 1u);
        // No mip filter samples the top level only.
        EXPECT_EQ(d.MaxLOD == d.MinLOD, c.mip == 0);
    }
    D3D9SamplerStates clamped;
    clamped.values[D3DSAMP_ADDRESSU] = 3;
    clamped.values[D3DSAMP_ADDRESSV] = 4;
    // Packed as ARGB: alpha 0x80 is 128/255, about 0.502, hence the tolerance below, red is 1 and
    // blue 0. The description holds them in RGBA order, so alpha is element 3.
    clamped.values[D3DSAMP_BORDERCOLOR] = 0x80FF0000;
    clamped.values[D3DSAMP_MAXMIPLEVEL] = 2;
    const D3D11_SAMPLER_DESC d = MakeD3D9SamplerDesc(clamped);
    EXPECT_EQ(d.AddressU, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(d.AddressV, D3D12_TEXTURE_ADDRESS_MODE_BORDER);
    EXPECT_EQ(d.AddressW, D3D12_TEXTURE_ADDRESS_MODE_WRAP);
    EXPECT_FLOAT_EQ(d.BorderColor[0], 1.0f);
    EXPECT_FLOAT_EQ(d.BorderColor[2], 0.0f);
    EXPECT_NEAR(d.BorderColor[3], 0.5f, 0.01f);
    // Direct3D 9's maximum mip level names the most detailed level allowed, which makes it a lower
    // bound on the level of detail.
    EXPECT_FLOAT_EQ(d.MinLOD, 2.0f);
}
