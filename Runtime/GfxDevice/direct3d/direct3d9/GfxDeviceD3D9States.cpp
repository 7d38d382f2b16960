/*
 * Translates blend, depth, stencil and raster descriptions into Direct3D 9 render states and sends
 * them to the device, skipping many values that are already set. The Create methods keep one entry
 * per distinct description and return its address, so a Set method can recognise a repeated state
 * by its pointer. Values go out through SendRenderState, which filters against shadow copies, or
 * ForceRenderState, which gets past that filter. Cull mode and stencil faces also depend on the
 * winding, so a winding change sends them again. When the device's real state no longer matches
 * the shadows, ResetRenderStateShadows must run before the filters can be relied on.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

namespace
{
// Direct3D 9 values the state translation sends.
constexpr DWORD kBlendFactors[] = {1 /*ZERO*/,
                                   2 /*ONE*/,
                                   9 /*DESTCOLOR*/,
                                   3 /*SRCCOLOR*/,
                                   10 /*INVDESTCOLOR*/,
                                   5 /*SRCALPHA*/,
                                   4 /*INVSRCCOLOR*/,
                                   7 /*DESTALPHA*/,
                                   8 /*INVDESTALPHA*/,
                                   11 /*SRCALPHASAT*/,
                                   6 /*INVSRCALPHA*/};
constexpr DWORD kBlendOne = 2, kBlendZero = 1;
constexpr DWORD kBlendOpAdd = 1, kBlendOpSubtract = 2, kBlendOpRevSubtract = 3, kBlendOpMin = 4, kBlendOpMax = 5;
// Index 0 gives the same function as index 8, so an unset compare function, or one out of range,
// acts as ALWAYS.
constexpr DWORD kCompareFunctions[] = {8, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr DWORD kStencilOps[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr DWORD kCullNone = 1, kCullCW = 2, kCullCCW = 3;
constexpr DWORD kFillWireframe = 2, kFillSolid = 3;
constexpr auto kRenderStateSRGBWrite = static_cast<D3DRENDERSTATETYPE>(194);
constexpr auto kRenderStatePointSize = static_cast<D3DRENDERSTATETYPE>(154);
constexpr UINT kRasterScissorTest = 0x01000000, kRasterSlopeScaleDepthBias = 0x02000000, kRasterDepthBias = 0x04000000;
// Four-character codes with the first letter in the lowest byte: 0x41 is the 'A' that starts ATOC.
constexpr DWORD kFourCCATOC = 0x434F5441, kFourCCA2M1 = 0x314D3241, kFourCCA2M0 = 0x304D3241;
constexpr int32_t kDummyColorSurface = 0x40;

// Indexed by engine cull mode. Not constant: ApplyCullModeD3D9 exchanges entries 1 and 2 when the
// winding is flipped, and the table is shared by every device object in the process.
DWORD s_CullModeTable[3] = {kCullNone, kCullCW, kCullCCW};

// Out-of-range indices fall back to entry 0 instead of reading past the table. A cull mode of -1
// cast to uint32_t becomes 4294967295 and so gives kCullNone.
template <class T> DWORD Lookup(const T& table, uint32_t index)
{
    return table[index < std::size(table) ? index : 0];
}

DWORD BlendOp(uint8_t op)
{
    // Ops 1 to 4 are one below their Direct3D values, so 1 becomes 2 (subtract) and 4 becomes 5
    // (max). Op 0 and anything above 4 become add.
    return op >= 1 && op <= 4 ? op + 1 : kBlendOpAdd;
}

// Orders descriptions by raw bytes, padding included. Two descriptions share a map entry only if
// all their bytes agree, so callers should zero a description before filling it in.
template <class Desc> struct ByteLess
{
    bool operator()(const Desc& a, const Desc& b) const { return memcmp(&a, &b, sizeof(Desc)) < 0; }
};

struct D3D9DepthState
{
    DepthStateDesc desc;
    DWORD function;
};

struct D3D9StencilState
{
    StencilStateDesc desc;
    // Front function, fail, depth-fail, pass; then the same of the back.
    DWORD faces[8];
};

// SetRenderState takes only DWORDs, so float states travel as their bit pattern: 1.0f is sent as
// 0x3F800000, not as 1.
DWORD DWordBits(float value)
{
    DWORD bits;
    memcpy(&bits, &value, 4);
    return bits;
}
} // namespace

// The device state pointers handed out point at the values in these maps. std::map does not move
// its nodes on insertion, so the pointers stay valid as long as entries are not erased and the
// maps live.
struct GfxDeviceD3D9::D3D9StateMaps
{
    std::map<BlendStateDesc, BlendStateDesc, ByteLess<BlendStateDesc>> blend;
    std::map<DepthStateDesc, D3D9DepthState, ByteLess<DepthStateDesc>> depth;
    std::map<StencilStateDesc, D3D9StencilState, ByteLess<StencilStateDesc>> stencil;
    std::map<RasterStateDesc, RasterStateDesc, ByteLess<RasterStateDesc>> raster;
};

void GfxDeviceD3D9::D3D9StateMapsDeleter::operator()(D3D9StateMaps* maps) const
{
    delete maps;
}

GfxDeviceD3D9::D3D9StateMaps& GfxDeviceD3D9::StateMaps()
{
    if (m_StateMaps == nullptr)
        m_StateMaps.reset(new D3D9StateMaps);
    return *m_StateMaps;
}

// An unknown state counts as not sent, whatever value the shadow array still holds.
bool GfxDeviceD3D9::Sent(D3DRENDERSTATETYPE state, DWORD value) const
{
    return m_RenderStateKnown[state] && m_RenderStates[state] == value;
}

// try_emplace leaves an existing entry alone, so equal descriptions return the same pointer.
// SetBlendState relies on that for its early return, and does the translation itself because the
// description is stored as it is.
DeviceBlendState* GfxDeviceD3D9::CreateBlendState(const BlendStateDesc& desc)
{
    auto& node = *StateMaps().blend.try_emplace(desc, desc).first;
    return reinterpret_cast<DeviceBlendState*>(&node.second);
}

DeviceDepthState* GfxDeviceD3D9::CreateDepthState(const DepthStateDesc& desc)
{
    auto [it, inserted] = StateMaps().depth.try_emplace(desc, D3D9DepthState{desc, 0});
    // Translated once, on first insertion; a later request for the same description reuses the
    // result.
    if (inserted)
        it->second.function = Lookup(kCompareFunctions, desc.depthFunc);
    return reinterpret_cast<DeviceDepthState*>(&it->second);
}

DeviceStencilState* GfxDeviceD3D9::CreateStencilState(const StencilStateDesc& desc)
{
    auto [it, inserted] = StateMaps().stencil.try_emplace(desc, D3D9StencilState{desc, {}});
    if (inserted)
    {
        // The order must match the render state lists in ApplyStencilFaces, which takes entries 0
        // to 3 as front and 4 to 7 as back.
        DWORD* f = it->second.faces;
        f[0] = Lookup(kCompareFunctions, desc.frontFunc);
        f[1] = Lookup(kStencilOps, desc.frontFail);
        f[2] = Lookup(kStencilOps, desc.frontZFail);
        f[3] = Lookup(kStencilOps, desc.frontPass);
        f[4] = Lookup(kCompareFunctions, desc.backFunc);
        f[5] = Lookup(kStencilOps, desc.backFail);
        f[6] = Lookup(kStencilOps, desc.backZFail);
        f[7] = Lookup(kStencilOps, desc.backPass);
    }
    return reinterpret_cast<DeviceStencilState*>(&it->second);
}

DeviceRasterState* GfxDeviceD3D9::CreateRasterState(const RasterStateDesc& desc)
{
    auto& node = *StateMaps().raster.try_emplace(desc, desc).first;
    return reinterpret_cast<DeviceRasterState*>(&node.second);
}

// Sends a value only if the shadow is unknown or different. The state number indexes both shadow
// arrays directly, so it must lie within them.
void GfxDeviceD3D9::SendRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (m_RenderStateKnown[state] && m_RenderStates[state] == value)
        return;
    // The shadow is updated even without a device. A value recorded that way would be filtered out
    // later, unless the known flags are cleared first.
    m_RenderStateKnown[state] = 1;
    m_RenderStates[state] = value;
    if (IDirect3DDevice9* device = GetD3D9Device())
        device->SetRenderState(state, value);
}

// Clearing the known flag makes the comparison in SendRenderState fail, so the value reaches the
// device even if the shadow already holds it. The shadow is valid again afterwards.
void GfxDeviceD3D9::ForceRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    m_RenderStateKnown[state] = 0;
    SendRenderState(state, value);
}

// Forgets what was sent, so the next Set calls go through in full. The current state pointers must
// be cleared too, or setting the same state again would return early and leave the device without
// it.
void GfxDeviceD3D9::ResetRenderStateShadows()
{
    memset(m_RenderStateKnown, 0, sizeof(m_RenderStateKnown));
    m_CurrentBlendState = nullptr;
    m_CurrentDepthState = nullptr;
    m_CurrentStencilState = nullptr;
    m_CurrentRasterState = nullptr;
    m_StencilRef = -1;
    m_CullMode = -1;
    // Matches no entry of the cull table, so the next SendCullMode reaches the device.
    m_D3DCullMode = ~0u;
    m_SRGBWriteApplied = -1;
    m_ScissorEnabled = -1;
    m_AlphaToCoverageOn = -1;
    m_DepthBiasApplied = -1000.0f;
    m_SlopeDepthBiasApplied = -1000.0f;
    IDirect3DDevice9* device = GetD3D9Device();
    // Capabilities already given in m_StateCaps are kept and not queried from the device.
    if (device != nullptr && !m_StateCapsGiven)
    {
        D3DCAPS9 d3dCaps = {};
        device->GetDeviceCaps(&d3dCaps);
        const GraphicsCaps& caps = GetGraphicsCaps();
        m_StateCaps.rasterCaps = d3dCaps.RasterCaps;
        m_StateCaps.primitiveMiscCaps = d3dCaps.PrimitiveMiscCaps;
        m_StateCaps.hasBlendSubtract = m_StateCaps.hasBlendMinMax = caps.hasBlendMinMax;
        m_StateCaps.hasSeparateAlphaBlend = caps.hasSeparateAlphaBlend;
        m_StateCaps.hasATOC = caps.d3d9.hasATOC;
        m_StateCaps.isATI = caps.d3d9.isATI;
    }
    if (device != nullptr && !IsDeviceLost())
    {
        // The native shaders are unbound, so the next SetShaders binds its
        // programs' shaders again.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        m_ActiveNativeShaders[kShaderStageVertex] = nullptr;
        m_ActiveNativeShaders[kShaderStageFragment] = nullptr;
        // m_CullMode was just set to -1, so this sends a cull mode only if one is forced.
        // Otherwise it just brings the cull table in line with the current winding.
        ApplyCullModeD3D9();
    }
}

// Each of the three inputs reverses the winding, so two of them cancel out: an inverted projection
// with an inverted world gives false, and adding user backface mode gives true.
bool GfxDeviceD3D9::IsWindingFlipped() const
{
    return (GetInvertProjectionMatrix() ^ GetUserBackfaceMode() ^ m_InvertedWorldWinding) != 0;
}

// Keeps the engine mode beside the translated value, so ApplyCullModeD3D9 can translate it again
// after the table changes. The filter compares translated values: mode 1 goes from CW to CCW on a
// flip and is sent although the mode is the same.
void GfxDeviceD3D9::SendCullMode(int32_t mode)
{
    m_CullMode = mode;
    const DWORD d3d = Lookup(s_CullModeTable, uint32_t(mode));
    if (d3d == m_D3DCullMode)
        return;
    m_D3DCullMode = d3d;
    ForceRenderState(D3DRS_CULLMODE, d3d);
}

// Must run after a change to any input of IsWindingFlipped or to the forced mode. The table is
// updated first because SendCullMode reads it.
void GfxDeviceD3D9::ApplyCullModeD3D9()
{
    const bool flipped = IsWindingFlipped();
    s_CullModeTable[1] = flipped ? kCullCCW : kCullCW;
    s_CullModeTable[2] = flipped ? kCullCW : kCullCCW;
    if (m_ForceCullMode != -1)
        m_CullMode = m_ForceCullMode;
    if (m_CullMode != -1)
        SendCullMode(m_CullMode);
}

// Sends the ops held in m_StencilFaceOps, so a winding change can refresh them without the state
// object.
void GfxDeviceD3D9::ApplyStencilFaces()
{
    static constexpr D3DRENDERSTATETYPE kClockwise[] = {D3DRS_STENCILFUNC, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL,
                                                        D3DRS_STENCILPASS};
    static constexpr D3DRENDERSTATETYPE kCounterClockwise[] = {D3DRS_CCW_STENCILFUNC, D3DRS_CCW_STENCILFAIL,
                                                               D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS};
    const DWORD* front = m_StencilFaceOps;
    const DWORD* back = m_StencilFaceOps + 4;
    // With flipped winding, front faces arrive counter-clockwise, so the front ops must go to the
    // CCW states and the back ops to the others.
    if (IsWindingFlipped())
        std::swap(front, back);
    for (int i = 0; i < 4; ++i)
        ForceRenderState(kClockwise[i], front[i]);
    for (int i = 0; i < 4; ++i)
        ForceRenderState(kCounterClockwise[i], back[i]);
}

void GfxDeviceD3D9::SetUserBackfaceMode(bool enable)
{
    if (enable == GetUserBackfaceMode())
        return;
    // Stored before the cull mode is applied, because IsWindingFlipped reads it back.
    D3DGfxDeviceBase::SetUserBackfaceMode(enable);
    ApplyCullModeD3D9();
}

void GfxDeviceD3D9::SetForceCullMode(int32_t cullMode)
{
    if (cullMode == m_ForceCullMode)
        return;
    m_ForceCullMode = cullMode;
    ApplyCullModeD3D9();
}

// Reversed winding changes which triangles count as front, so both culling and the stencil faces
// are sent again. The member must be set first, as both read it through IsWindingFlipped.
void GfxDeviceD3D9::SetInvertedWorldWinding(bool inverted)
{
    if (inverted == m_InvertedWorldWinding)
        return;
    m_InvertedWorldWinding = inverted;
    ApplyCullModeD3D9();
    ApplyStencilFaces();
}

void GfxDeviceD3D9::SetInvertProjectionMatrix(bool enable)
{
    if (enable == GetInvertProjectionMatrix())
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    ApplyCullModeD3D9();
    ApplyStencilFaces();
}

// The reference value is not part of the state object, so the early return needs both to match. A
// null state is only recorded: the device keeps its settings, and the next non-null state is sent
// in full.
void GfxDeviceD3D9::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (state == m_CurrentStencilState && stencilRef == m_StencilRef)
        return;
    m_CurrentStencilState = state;
    if (state == nullptr)
        return;
    const auto& s = *reinterpret_cast<const D3D9StencilState*>(state);
    ForceRenderState(D3DRS_STENCILENABLE, s.desc.enabled);
    // Two-sided mode stays on even if both faces use equal ops; without it the device would ignore
    // the CCW states.
    ForceRenderState(D3DRS_TWOSIDEDSTENCILMODE, 1);
    ForceRenderState(D3DRS_STENCILMASK, s.desc.readMask);
    ForceRenderState(D3DRS_STENCILWRITEMASK, s.desc.writeMask);
    ForceRenderState(D3DRS_STENCILREF, DWORD(stencilRef));
    memcpy(m_StencilFaceOps, s.faces, sizeof(m_StencilFaceOps));
    ApplyStencilFaces();
    m_StencilRef = stencilRef;
}

void GfxDeviceD3D9::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_CurrentDepthState)
        return;
    m_CurrentDepthState = state;
    if (state == nullptr)
        return;
    const auto& s = *reinterpret_cast<const D3D9DepthState*>(state);
    SendRenderState(D3DRS_ZFUNC, s.function);
    SendRenderState(D3DRS_ZWRITEENABLE, s.desc.depthWrite != 0 ? 1 : 0);
}

// Has no early return for a repeated state, because the forced cull mode and the device-wide
// biases can change while the state pointer stays the same.
void GfxDeviceD3D9::SetRasterState(const DeviceRasterState* state)
{
    m_CurrentRasterState = state;
    if (state == nullptr)
        return;
    const auto& s = *reinterpret_cast<const RasterStateDesc*>(state);
    SendCullMode(m_ForceCullMode != -1 ? m_ForceCullMode : s.cullMode);
    const float slope = float(double(m_SlopeDepthBias) + double(s.slopeScaledDepthBias));
    // State and device biases add up: a depthBias of 2 with m_DepthBias 1 gives 3, sent below as
    // about 4.32e-6.
    const float bias = float(double(float(s.depthBias)) + double(m_DepthBias));
    if (slope == m_SlopeDepthBiasApplied && bias == m_DepthBiasApplied)
        return;
    m_SlopeDepthBiasApplied = slope;
    m_DepthBiasApplied = bias;
    // Biases the hardware lacks are not sent, yet the applied values above are still recorded, so
    // the comparison keeps working.
    if (m_StateCaps.rasterCaps & kRasterDepthBias)
        ForceRenderState(D3DRS_DEPTHBIAS, DWordBits(float(double(bias) * 1.4400000054592965e-6)));
    if (m_StateCaps.rasterCaps & kRasterSlopeScaleDepthBias)
        ForceRenderState(D3DRS_SLOPESCALEDEPTHBIAS, DWordBits(slope));
}

// The back buffer is ruled out before the flag is looked at, so it does not count as a dummy even
// if flagged.
bool GfxDeviceD3D9::IsDummyColorTarget()
{
    const RenderSurfaceHandle active = GetActiveRenderColorSurface(0);
    return active.object != nullptr && active.object != GetBackBufferColorSurface().object &&
           (active.object->flags & kDummyColorSurface) != 0;
}

bool GfxDeviceD3D9::BlendOpSupported(DWORD op) const
{
    if (op == kBlendOpSubtract || op == kBlendOpRevSubtract)
        return m_StateCaps.hasBlendSubtract;
    if (op == kBlendOpMin || op == kBlendOpMax)
        return m_StateCaps.hasBlendMinMax;
    return true;
}

void GfxDeviceD3D9::SetBlendState(const DeviceBlendState* state)
{
    if (state == m_CurrentBlendState)
        return;
    m_CurrentBlendState = state;
    if (state == nullptr)
        return;
    const auto& desc = *reinterpret_cast<const BlendStateDesc*>(state);
    const BlendTargetDesc& t = desc.rt[0];
    DWORD mask = 0;
    // The bit order is reversed: engine bit 8 is red, which Direct3D has as 1, and engine bit 1 is
    // alpha, which it has as 8. A writeMask of 12 becomes 3, red and green. A dummy target keeps
    // mask 0, so no colour is written.
    if (!IsDummyColorTarget())
        mask = ((t.writeMask & 8) ? 1u : 0u) | ((t.writeMask & 4) ? 2u : 0u) | ((t.writeMask & 2) ? 4u : 0u) |
               ((t.writeMask & 1) ? 8u : 0u);
    SendRenderState(D3DRS_COLORWRITEENABLE, mask);

    const DWORD src = Lookup(kBlendFactors, t.srcBlend), dst = Lookup(kBlendFactors, t.dstBlend);
    const DWORD srcAlpha = Lookup(kBlendFactors, t.srcBlendAlpha), dstAlpha = Lookup(kBlendFactors, t.dstBlendAlpha);
    const DWORD op = BlendOp(t.blendOp), opAlpha = BlendOp(t.blendOpAlpha);
    // One times source plus zero times destination, for both colour and alpha, is the source
    // itself, so blending can be switched off with the same result.
    const bool off = src == kBlendOne && dst == kBlendZero && srcAlpha == src && dstAlpha == dst && op == kBlendOpAdd &&
                     opAlpha == kBlendOpAdd;
    if (off)
    {
        if (!m_RenderStateKnown[D3DRS_ALPHABLENDENABLE] || m_RenderStates[D3DRS_ALPHABLENDENABLE] != 0)
            ForceRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    else
    {
        if (!Sent(D3DRS_SRCBLEND, src) || !Sent(D3DRS_DESTBLEND, dst))
        {
            ForceRenderState(D3DRS_SRCBLEND, src);
            ForceRenderState(D3DRS_DESTBLEND, dst);
        }
        // An unsupported op is not sent, which leaves the device with the op it had.
        if (BlendOpSupported(op))
            SendRenderState(D3DRS_BLENDOP, op);
        if (m_StateCaps.hasSeparateAlphaBlend &&
            (!Sent(D3DRS_SRCBLENDALPHA, srcAlpha) || !Sent(D3DRS_DESTBLENDALPHA, dstAlpha) ||
             !Sent(D3DRS_BLENDOPALPHA, opAlpha)))
        {
            const bool separate = srcAlpha != src || dstAlpha != dst || opAlpha != op;
            ForceRenderState(D3DRS_SEPARATEALPHABLENDENABLE, separate ? 1 : 0);
            ForceRenderState(D3DRS_SRCBLENDALPHA, srcAlpha);
            ForceRenderState(D3DRS_DESTBLENDALPHA, dstAlpha);
            if (BlendOpSupported(opAlpha))
                ForceRenderState(D3DRS_BLENDOPALPHA, opAlpha);
        }
        SendRenderState(D3DRS_ALPHABLENDENABLE, 1);
    }

    const bool alphaToMask = (desc.flags & 2) != 0;
    // m_AlphaToCoverageOn is -1 after a reset, so it differs from both 0 and 1 and the first blend
    // state sends its setting either way.
    if (alphaToMask && m_AlphaToCoverageOn != 1)
    {
        if (m_StateCaps.hasATOC)
        {
            ForceRenderState(D3DRS_ALPHATESTENABLE, 1);
            // Direct3D 9 has no render state for alpha to coverage. Drivers watch for special
            // codes written to unrelated states: this one here, the point size below.
            ForceRenderState(D3DRS_ADAPTIVETESS_Y, kFourCCATOC);
        }
        if (m_StateCaps.isATI)
            ForceRenderState(kRenderStatePointSize, kFourCCA2M1);
        m_AlphaToCoverageOn = 1;
    }
    else if (!alphaToMask && m_AlphaToCoverageOn != 0)
    {
        if (m_StateCaps.hasATOC)
        {
            ForceRenderState(D3DRS_ALPHATESTENABLE, 0);
            ForceRenderState(D3DRS_ADAPTIVETESS_Y, 0);
        }
        if (m_StateCaps.isATI)
            ForceRenderState(kRenderStatePointSize, kFourCCA2M0);
        m_AlphaToCoverageOn = 0;
    }
}

// The request is stored apart from the effective value. While m_SRGBWriteBlocked is set, a request
// for true still sends 0.
void GfxDeviceD3D9::SetSRGBWrite(bool enable)
{
    m_SRGBWriteRequested = enable;
    const int32_t effective = enable && !m_SRGBWriteBlocked ? 1 : 0;
    if (effective == m_SRGBWriteApplied)
        return;
    m_SRGBWriteApplied = effective;
    ForceRenderState(kRenderStateSRGBWrite, DWORD(effective));
}

void GfxDeviceD3D9::SetWireframe(bool wire)
{
    ForceRenderState(D3DRS_FILLMODE, wire ? kFillWireframe : kFillSolid);
    m_Wireframe = wire;
}

// Converts a rectangle counted from the bottom to one counted from the top, for back buffers only;
// other targets get it unchanged.
RectInt GfxDeviceD3D9::FlipToTarget(const RectInt& rect)
{
    const RenderSurfaceHandle active = GetActiveRenderColorSurface(0);
    // Swap chains count rows from the top: the main one and extra displays'.
    if (active.object == nullptr || active.object->backBuffer == 0)
        return rect;
    const int32_t height = active.object->height;
    RectInt flipped = rect;
    // With a target height of 600, y 100 and height 200 give y 300 and height 200. A rectangle
    // reaching past the top is cut: y 500 and height 200 give y 0 and height 100.
    flipped.y = std::max(0, height - rect.y - rect.height);
    flipped.height = std::max(0, (height - rect.y) - flipped.y);
    return flipped;
}

void GfxDeviceD3D9::SetViewport(const RectInt* rect)
{
    // Kept as passed in, before flipping, and stored even when there is no device.
    m_Viewport = *rect;
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr)
        return;
    const RectInt r = FlipToTarget(*rect);
    const D3DVIEWPORT9 viewport = {DWORD(r.x), DWORD(r.y), DWORD(r.width), DWORD(r.height), 0.0f, 1.0f};
    device->SetViewport(&viewport);
    // Clip space is 2 units wide, so 1/width is half a pixel. Direct3D 9 puts pixel centres on
    // whole coordinates, and this offset lets vertex shaders make up for it; 800 by 600 gives
    // -0.00125 and about 0.00167.
    const float halfPixel[4] = {float(-1.0 / r.width), float(1.0 / r.height), 0.0f, 0.0f};
    device->SetVertexShaderConstantF(255, halfPixel, 1);
}

void GfxDeviceD3D9::SetScissorRect(const RectInt* rect)
{
    if (m_ScissorEnabled != 1)
    {
        if (m_StateCaps.rasterCaps & kRasterScissorTest)
            ForceRenderState(D3DRS_SCISSORTESTENABLE, 1);
        // Recorded even if the hardware lacks the scissor test, so later calls skip the check.
        m_ScissorEnabled = 1;
    }
    m_ScissorRect = *rect;
    // Our layer draws without a scissor rectangle of its own; the test
    // switch above is all it takes.
}

void GfxDeviceD3D9::DisableScissor()
{
    // After a reset the value is -1, not 0, so the first call still switches the test off on the
    // device.
    if (m_ScissorEnabled == 0)
        return;
    if (m_StateCaps.rasterCaps & kRasterScissorTest)
        ForceRenderState(D3DRS_SCISSORTESTENABLE, 0);
    m_ScissorEnabled = 0;
}
