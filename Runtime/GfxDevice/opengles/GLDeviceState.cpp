/*
 * Turns render state descriptions into GL values once, stores them in sets, and sends GL only what
 * differs between the current state and the next. The Create methods intern a description and
 * return a pointer that the Apply methods compare with the current one, so an equal pointer means
 * equal state. Textures, samplers and sRGB writing are tracked in the same way through small
 * records. SetApi must come before anything that reaches GL, and CreateDefaultStates before Reset,
 * which takes the default states as current. Clear goes through the same Create and Apply path, so
 * the tracked state follows its changes.
 */
#include "Runtime/GfxDevice/opengles/GLDeviceState.h"

#include <cstring>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"

namespace
{
GLDeviceState* s_DeviceState = nullptr;

// The factor and equation values of a target that needs no blending; a target that differs in one
// of them turns blending on in ConvertBlend. The write mask plays no part here.
bool IsNeutralTarget(const BlendTargetDesc& t)
{
    return t.srcBlend == 1 && t.dstBlend == 0 && t.srcBlendAlpha == 1 && t.dstBlendAlpha == 0 && t.blendOp == 0 &&
           t.blendOpAlpha == 0;
}

// Sorts an equation by the support it needs, for the checks in ApplyBlendState. Op 3 gives 1, op
// 21 gives 2, op 0 gives 0; ConvertBlend joins the colour and alpha results.
uint16_t EquationFlags(int op)
{
    uint16_t flags = 0;
    if (op == 3 || op == 4)
        flags |= 1;
    if (op >= 21 && op <= 35)
        flags |= 2;
    return flags;
}

DeviceBlendState ConvertBlend(const BlendStateDesc& desc)
{
    DeviceBlendState state{};
    state.desc = desc;
    // Bit 0 asks for separate settings per target and enables blending by itself. Otherwise one
    // non-neutral target among the eight is enough, even if fewer are in use.
    state.blendingEnabled = (desc.flags & 1) != 0;
    for (int i = 0; i < 8; ++i)
    {
        const BlendTargetDesc& t = desc.rt[i];
        GLBlendTarget& out = state.targets[i];
        out.srcColor = GLEnumTables::BlendFactor(t.srcBlend);
        out.dstColor = GLEnumTables::BlendFactor(t.dstBlend);
        out.srcAlpha = GLEnumTables::BlendFactor(t.srcBlendAlpha);
        out.dstAlpha = GLEnumTables::BlendFactor(t.dstBlendAlpha);
        out.colorOp = GLEnumTables::BlendEquation(t.blendOp);
        out.alphaOp = GLEnumTables::BlendEquation(t.blendOpAlpha);
        out.flags = EquationFlags(t.blendOp) | EquationFlags(t.blendOpAlpha);
        if (!IsNeutralTarget(t))
            state.blendingEnabled = true;
    }
    return state;
}

void ColorMask(GLApi& api, int index, uint8_t mask, bool indexed)
{
    // Red is the highest bit: mask 15 writes all channels, 8 only red, 1 only alpha. The
    // non-indexed call sets the mask of all colour targets at once.
    const GLboolean r = (mask & 8) != 0, g = (mask & 4) != 0, b = (mask & 2) != 0, a = (mask & 1) != 0;
    if (indexed && api.glColorMaski != nullptr)
        api.glColorMaski(index, r, g, b, a);
    else
        api.glColorMask(r, g, b, a);
}
} // namespace

GLDeviceState* GetGLDeviceState()
{
    return s_DeviceState;
}
void SetGLDeviceState(GLDeviceState* state)
{
    s_DeviceState = state;
}

template <typename T> bool GLDeviceState::BytesLess::operator()(const T& a, const T& b) const
{
    // Comparing the description alone is enough, because the other fields are computed from it.
    // The order is by bytes and serves only the lookup.
    return memcmp(&a.desc, &b.desc, sizeof(a.desc)) < 0;
}

GLDeviceState::GLDeviceState() = default;

GLDeviceState::~GLDeviceState()
{
    // A newer state record may already be registered; that one must stay. No GL call is made here,
    // so sampler objects have to go through DeleteSamplers first.
    if (s_DeviceState == this)
        s_DeviceState = nullptr;
}

template <typename T, typename Less> const T* GLDeviceState::Intern(std::set<T, Less>& set, const T& value)
{
    // For a duplicate, insert returns the element already stored. Elements of a std::set do not
    // move, so the pointer stays valid while this object lives.
    return &*set.insert(value).first;
}

const DeviceBlendState* GLDeviceState::CreateBlendState(const BlendStateDesc& desc)
{
    return Intern(m_BlendStates, ConvertBlend(desc));
}

const DeviceDepthState* GLDeviceState::CreateDepthState(const DepthStateDesc& desc)
{
    DeviceDepthState state{desc, GLEnumTables::CompareFunction(desc.depthFunc)};
    return Intern(m_DepthStates, state);
}

const DeviceStencilState* GLDeviceState::CreateStencilState(const StencilStateDesc& desc)
{
    DeviceStencilState state;
    state.desc = desc;
    state.frontFunc = GLEnumTables::CompareFunction(desc.frontFunc);
    state.frontPass = GLEnumTables::StencilOperation(desc.frontPass);
    state.frontFail = GLEnumTables::StencilOperation(desc.frontFail);
    state.frontZFail = GLEnumTables::StencilOperation(desc.frontZFail);
    state.backFunc = GLEnumTables::CompareFunction(desc.backFunc);
    state.backPass = GLEnumTables::StencilOperation(desc.backPass);
    state.backFail = GLEnumTables::StencilOperation(desc.backFail);
    state.backZFail = GLEnumTables::StencilOperation(desc.backZFail);
    return Intern(m_StencilStates, state);
}

const DeviceRasterState* GLDeviceState::CreateRasterState(const RasterStateDesc& desc)
{
    return Intern(m_RasterStates, DeviceRasterState{desc});
}

void GLDeviceState::CreateDefaultStates()
{
    m_DefaultDepth = CreateDepthState(DepthStateDesc{0, 0});
    BlendStateDesc noColor;
    for (BlendTargetDesc& t : noColor.rt)
    {
        // Two ways to stop colour writes. The factor pair 0 and 1 is not neutral, so that state
        // has blending enabled; the other way clears the write mask and leaves the factors alone.
        if (GetGraphicsCaps().gl.suppressColorWritesByBlend)
        {
            t.srcBlend = t.srcBlendAlpha = 0;
            t.dstBlend = t.dstBlendAlpha = 1;
        }
        else
            t.writeMask = 0;
    }
    m_NoColorWrite = CreateBlendState(noColor);
    m_NeutralBlend = CreateBlendState(BlendStateDesc());
    StencilStateDesc stencil;
    stencil.frontFunc = stencil.backFunc = 0;
    m_DefaultStencil = CreateStencilState(stencil);
    m_DefaultRaster = CreateRasterState(RasterStateDesc());
}

void GLDeviceState::ApplyBlendState(const DeviceBlendState* state, int targetCount)
{
    if (state == nullptr || state == m_Blend)
        return;
    const DeviceBlendState* old = m_Blend;
    m_Blend = state;
    GLApi& api = *m_Api;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool oldOn = old != nullptr && old->blendingEnabled;
    if (state->blendingEnabled)
    {
        if (!oldOn)
            api.Enable(kGLCapBlend);
        const bool independent = (state->desc.flags & 1) != 0;
        // Switching between shared and separate settings resends everything, since a non-indexed
        // call overwrites the values of all targets.
        const bool flagChanged = old == nullptr || ((old->desc.flags ^ state->desc.flags) & 1) != 0;
        // With separate settings the count is held to 1 to 8: 0 becomes 1 and 12 becomes 8. Shared
        // settings need one pass.
        const int count = independent ? (targetCount < 1 ? 1 : (targetCount > 8 ? 8 : targetCount)) : 1;
        for (int i = 0; i < count; ++i)
        {
            const GLBlendTarget& t = state->targets[i];
            const bool useIndexed = independent && api.glBlendFuncSeparatei != nullptr;
            if (old == nullptr || flagChanged || old->desc.rt[i].writeMask != state->desc.rt[i].writeMask)
                ColorMask(api, i, state->desc.rt[i].writeMask, useIndexed);
            const GLBlendTarget* o = old != nullptr ? &old->targets[i] : nullptr;
            // The factors are also resent after a state with blending off, because that state
            // never sent its own and a comparison with them would prove nothing.
            if (o == nullptr || !oldOn || flagChanged || o->srcColor != t.srcColor || o->dstColor != t.dstColor ||
                o->srcAlpha != t.srcAlpha || o->dstAlpha != t.dstAlpha)
            {
                if (useIndexed)
                    api.glBlendFuncSeparatei(i, t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha);
                else
                    api.glBlendFuncSeparate(t.srcColor, t.dstColor, t.srcAlpha, t.dstAlpha);
            }
            if (o == nullptr || flagChanged || o->colorOp != t.colorOp || o->alphaOp != t.alphaOp)
            {
                // An advanced equation covers colour and alpha together, so only colorOp is
                // passed. Where the needed support is missing, no call is made and GL keeps its
                // equation.
                if ((t.flags & 2) != 0)
                {
                    if (caps.hasBlendAdvanced)
                    {
                        if (useIndexed && api.glBlendEquationi != nullptr)
                            api.glBlendEquationi(i, t.colorOp);
                        else
                            api.glBlendEquation(t.colorOp);
                    }
                }
                else if ((t.flags & 1) == 0 || caps.hasBlendMinMax)
                {
                    if (useIndexed && api.glBlendEquationSeparatei != nullptr)
                        api.glBlendEquationSeparatei(i, t.colorOp, t.alphaOp);
                    else
                        api.glBlendEquationSeparate(t.colorOp, t.alphaOp);
                }
            }
        }
    }
    else
    {
        if (oldOn)
            api.Disable(kGLCapBlend);
        if (old == nullptr || old->desc.rt[0].writeMask != state->desc.rt[0].writeMask)
            ColorMask(api, 0, state->desc.rt[0].writeMask, false);
    }
    if ((state->desc.flags & 2) != 0)
        api.Enable(kGLCapSampleAlphaToCoverage);
    else
        api.Disable(kGLCapSampleAlphaToCoverage);
}

void GLDeviceState::ApplyDepthState(const DeviceDepthState* state)
{
    if (state == nullptr || state == m_Depth)
        return;
    const DeviceDepthState* old = m_Depth;
    m_Depth = state;
    if (old == nullptr || old->func != state->func)
        m_Api->glDepthFunc(state->func);
    if (old == nullptr || old->desc.depthWrite != state->desc.depthWrite)
        m_Api->glDepthMask(state->desc.depthWrite ? GL_TRUE : GL_FALSE);
}

void GLDeviceState::ApplyStencilState(const DeviceStencilState* state, int reference)
{
    // The reference value is not part of the description, so the same state with reference 2 after
    // 1 must be sent again.
    if (state == nullptr || (state == m_Stencil && reference == m_StencilRef))
        return;
    m_Stencil = state;
    m_StencilRef = reference;
    m_Api->SetStencilState(state, reference);
}

void GLDeviceState::ApplyRasterState(const DeviceRasterState* state)
{
    if (state == nullptr || state == m_Raster)
        return;
    const DeviceRasterState* old = m_Raster;
    m_Raster = state;
    if (old == nullptr || old->desc.cullMode != state->desc.cullMode)
        m_Api->SetCullMode(state->desc.cullMode);
    const float bias = float(state->desc.depthBias), slope = state->desc.slopeScaledDepthBias;
    if (old == nullptr || float(old->desc.depthBias) != bias || old->desc.slopeScaledDepthBias != slope)
    {
        // GL takes the slope factor first and the constant units second.
        m_Api->glPolygonOffset(slope, bias);
        if (slope != 0.0f || bias != 0.0f)
            m_Api->Enable(kGLCapPolygonOffsetFill);
        else
            m_Api->Disable(kGLCapPolygonOffsetFill);
    }
}

// Made on first use. Bit 0 picks linear filtering and kinds from 2 up repeat, so kind 1 is linear
// and clamped, kind 2 nearest and repeating. The kind must be 0 to 3; without sampler objects the
// result is 0.
GLuint GLDeviceState::GetSampler(int kind)
{
    if (m_Samplers[kind] != 0 || m_Api->glGenSamplers == nullptr)
        return m_Samplers[kind];
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLuint sampler = 0;
    m_Api->glGenSamplers(1, &sampler);
    const GLint wrap = kind >= 2 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    const GLint filter = (kind & 1) != 0 ? GL_LINEAR : GL_NEAREST;
    m_Api->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
    m_Api->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
    if (caps.has3DTexture)
        m_Api->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap);
    m_Api->glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    m_Api->glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    m_Samplers[kind] = sampler;
    return sampler;
}

void GLDeviceState::SetTexture(GLuint texture, int target, int unit, int samplerKind)
{
    if (unit < 0 || unit >= kTextureUnits)
        return;
    // Texture binds act on the active unit, so it has to be switched before BindTexture.
    if (unit != m_ActiveUnit)
    {
        m_Api->ActiveTexture(unit);
        m_ActiveUnit = unit;
    }
    GLTextureUnitRecord& record = m_Units[unit];
    if (samplerKind != record.samplerKind && GetGraphicsCaps().hasComputeShaders)
    {
        m_Api->BindSampler(unit, samplerKind < kSamplerKinds ? GetSampler(samplerKind) : 0);
        record.samplerKind = samplerKind;
    }
    // Units from m_UnitsInUse up are bound without trusting their record. A first bind on unit 5
    // raises the mark to 6; units 0 to 4 still hold the name -1, so they bind as well.
    if (unit < m_UnitsInUse && record.texture == texture && record.target == target)
        return;
    if (m_UnitsInUse < unit + 1)
        m_UnitsInUse = unit + 1;
    m_Api->BindTexture(texture, target);
    record.texture = texture;
    record.target = target;
}

// GL can give a deleted name to a new texture. With the old record left in place, SetTexture would
// take the new one for already bound and skip it.
void GLDeviceState::ForgetTexture(GLuint texture)
{
    for (GLTextureUnitRecord& record : m_Units)
        if (record.texture == texture)
            record = GLTextureUnitRecord{};
}

void GLDeviceState::SetProgram(GLuint program, bool tessellation, int patchVertices, uint32_t clipMask)
{
    if (program != m_Api->GetProgram())
        m_Api->UseProgram(program, tessellation);
    // Sent even when the program is unchanged, as the patch size can differ between draws with one
    // program.
    if (tessellation && GetGraphicsCaps().gl.hasTessellation)
        m_Api->SetPatchVertices(patchVertices);
    m_Api->SetClipPlanes(clipMask);
    dirty = 1;
}

void GLDeviceState::Reset()
{
    for (GLTextureUnitRecord& record : m_Units)
        record = GLTextureUnitRecord{};
    m_ActiveUnit = -1;
    m_UnitsInUse = 0;
    m_StencilRef = -1;
    m_AppliedSRGB = -1;
    m_RequestedSRGB = false;
    invertedWinding = false;
    scissorEnabled = false;
    if (m_Api != nullptr)
        m_Api->ResetState();
    // The defaults are only recorded, not applied, which relies on ResetState having brought GL to
    // them. If they were not made yet, the pointers are null and the next Apply calls send
    // everything.
    m_Depth = m_DefaultDepth;
    m_Blend = m_NeutralBlend;
    m_Stencil = m_DefaultStencil;
    m_Raster = m_DefaultRaster;
    dirty = 1;
}

void GLDeviceState::Clear(bool color, bool depth, bool stencil, const float* rgba, float depthValue, int stencilValue)
{
    GLbitfield mask = 0;
    if (color && m_Blend != nullptr)
    {
        // GL clears obey the write masks, so they are opened first. Interned states are shared and
        // const, hence the changed copy; it stays current after the clear until another state is
        // applied.
        BlendStateDesc desc = m_Blend->desc;
        for (BlendTargetDesc& t : desc.rt)
            t.writeMask = 15;
        ApplyBlendState(CreateBlendState(desc), 1);
        mask |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCaps().gl.hasNVCoverageSample)
            mask |= 0x8000;
    }
    if (depth && m_Depth != nullptr)
    {
        if (!m_Depth->desc.depthWrite)
        {
            DepthStateDesc desc = m_Depth->desc;
            desc.depthWrite = 1;
            ApplyDepthState(CreateDepthState(desc));
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil && m_Stencil != nullptr)
    {
        const DeviceStencilState* state = m_Stencil;
        if (state->desc.writeMask != 0xFF)
        {
            // A state with write mask 0x0F, for example, is replaced by its twin with 0xFF; the
            // reference stays as it was.
            StencilStateDesc desc = state->desc;
            desc.writeMask = 0xFF;
            state = CreateStencilState(desc);
        }
        ApplyStencilState(state, m_StencilRef);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    m_Api->Clear(mask, rgba, false, depthValue, stencilValue);
}

void GLDeviceState::SetSRGBWrite(bool on)
{
    // The request is stored before the support check, so GetRequestedSRGBWrite reports it even
    // where nothing is applied.
    m_RequestedSRGB = on;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasSRGB || m_AppliedSRGB == int(on))
        return;
    if (caps.gl.hasSRGBWriteControl)
    {
        if (on)
            m_Api->Enable(kGLCapFramebufferSRGB);
        else
            m_Api->Disable(kGLCapFramebufferSRGB);
    }
    // Recorded also without write control, where no GL call is made. The value -1 set by Reset
    // matches neither 0 nor 1, so the next request gets through.
    m_AppliedSRGB = on ? 1 : 0;
}

// Needs the GL context current while samplers exist. Each name is set to 0 afterwards, so a second
// call does nothing and GetSampler can make new ones.
void GLDeviceState::DeleteSamplers()
{
    for (GLuint& sampler : m_Samplers)
        if (sampler != 0)
        {
            if (m_Api != nullptr && m_Api->glDeleteSamplers != nullptr)
                m_Api->glDeleteSamplers(1, &sampler);
            sampler = 0;
        }
}
