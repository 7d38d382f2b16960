// The render state of a pass: values taken from properties, the device state
// objects built from them and their cache by state key.
#include <xxhash.h>

#include <algorithm>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
// Index 0 and index -1 both mean "no property" in the serialized form; they become a constant with
// property -1. A named value drops its serialized constant, so {val 2, index 57} turns into {0,
// 57}.
ShaderStateValue FromSerialized(const SerializedShaderFloatValue& value)
{
    if (value.name.index == 0 || value.name.index == -1)
        return {value.val, -1};
    return {0.0f, value.name.index};
}

void SetStencilSet(ShaderPassRenderState::StencilSet& set, const SerializedStencilOp& op)
{
    set.comparison = FromSerialized(op.comp);
    set.pass = FromSerialized(op.pass);
    set.fail = FromSerialized(op.fail);
    set.depthFail = FromSerialized(op.zFail);
}

// The values in the order of the referenced list (and of the state key).
template <class F> void ForEachNamedValue(const ShaderPassRenderState& s, F&& f)
{
    // Without separate blending only target 0 is in use, so the other seven are passed over, as
    // they are in BuildState and BuildDeviceStates.
    const int targets = s.separateBlend != 0 ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const ShaderPassRenderState::Target& t = s.targets[i];
        // This order fixes the order of m_Referenced and so the bytes behind a state key computed
        // from it; changing it changes the keys.
        for (const ShaderStateValue* v :
             {&t.srcColor, &t.dstColor, &t.srcAlpha, &t.dstAlpha, &t.writeMask, &t.colorOp, &t.alphaOp})
            f(*v);
    }
    // The stencil reference is left out on purpose of the key: it is no part of the cached
    // objects, and ApplyRenderState resolves it for each draw.
    for (const ShaderStateValue* v : {&s.alphaToMask, &s.depthWrite, &s.depthTest, &s.cull, &s.depthBias,
                                      &s.slopeDepthBias, &s.stencilReadMask, &s.stencilWriteMask})
        f(*v);
    for (const ShaderPassRenderState::StencilSet& set : s.stencil)
        for (const ShaderStateValue* v : {&set.comparison, &set.pass, &set.fail, &set.depthFail})
            f(*v);
}

// A property found in neither sheet counts as 0, whatever the default of that state is.
float ResolveValue(const ShaderStateValue& v, const PropertyValueSheet* local, const PropertyValueSheet* global)
{
    if (v.property == -1)
        return v.constant;
    const ResolvedProperty r = PropertyValueSheet::ResolveFloat(local, global, FastPropertyName{v.property});
    return r.value != nullptr ? *static_cast<const float*>(r.value) : 0.0f;
}

int ClampInt(float value, int low, int high)
{
    // The fraction is cut off before clamping, so 2.9 gives 2, and 12.0 with a high bound of 10
    // gives 10. The cast comes first, so the value has to fit an int.
    const int i = static_cast<int>(value);
    return std::clamp(i, low, high);
}

// A set counts as given when it differs from the defaults, comparison 8 and operations 0. A value
// tied to a property always counts, even if the property currently holds the default.
bool IsSpecified(const ShaderPassRenderState::StencilSet& set)
{
    for (const ShaderStateValue* v : {&set.pass, &set.fail, &set.depthFail})
        if (v->property != -1 || v->constant != 0.0f)
            return true;
    return set.comparison.property != -1 || set.comparison.constant != 8.0f;
}

void WriteStencilFace(const ShaderPassRenderState::StencilSet& set, const PropertyValueSheet* l,
                      const PropertyValueSheet* g, uint8_t* comparison, uint8_t* pass, uint8_t* fail,
                      uint8_t* depthFail)
{
    *comparison = uint8_t(ClampInt(ResolveValue(set.comparison, l, g), 0, 8));
    *pass = uint8_t(ClampInt(ResolveValue(set.pass, l, g), 0, 7));
    *fail = uint8_t(ClampInt(ResolveValue(set.fail, l, g), 0, 7));
    *depthFail = uint8_t(ClampInt(ResolveValue(set.depthFail, l, g), 0, 7));
}

// Filters out constants (-1) and ids carrying a built-in flag, so built-in properties never enter
// the reference lists.
bool IsUserProperty(int32_t id)
{
    return id != -1 && (static_cast<uint32_t>(id) & FastPropertyName::kBuiltinFlagMask) == 0;
}
} // namespace

uint32_t ComputeShaderStateKey(const DynamicArray<int32_t>& referenced, const PropertyValueSheet* local,
                               const PropertyValueSheet* global)
{
    // Key 0 is the entry BuildState creates, so a pass with no referenced properties always finds
    // its states.
    if (referenced.Size() == 0)
        return 0;
    // The raw float bits are hashed in list order. The values {1, 0} and {0, 1} are different
    // inputs, and so are 0.0 and -0.0 although they compare equal.
    std::vector<float> values(referenced.Size());
    for (size_t i = 0; i < referenced.Size(); ++i)
        values[i] = ResolveValue({0.0f, referenced[i]}, local, global);
    return XXH32(values.data(), values.size() * sizeof(float), kShaderHashSeed);
}

// Resets and refills the render state, then caches the device states for key 0. The tags must be
// set before this call, because the shadow-caster rule reads them, and CollectPropertyReferences
// must come after it, because it walks the values stored here.
void ShaderPass::BuildState(const SerializedShaderState& state)
{
    ShaderPassRenderState& s = m_State;
    s = ShaderPassRenderState();
    s.separateBlend = state.rtSeparateBlend ? 1 : 0;
    const int targets = state.rtSeparateBlend ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const SerializedShaderRTBlendState& b = state.rtBlend[i];
        ShaderPassRenderState::Target& t = s.targets[i];
        t.srcColor = FromSerialized(b.srcBlend);
        t.dstColor = FromSerialized(b.destBlend);
        t.srcAlpha = FromSerialized(b.srcBlendAlpha);
        t.dstAlpha = FromSerialized(b.destBlendAlpha);
        t.colorOp = FromSerialized(b.blendOp);
        t.alphaOp = FromSerialized(b.blendOpAlpha);
        t.writeMask = FromSerialized(b.colMask);
    }
    s.alphaToMask = FromSerialized(state.alphaToMask);
    s.depthWrite = FromSerialized(state.zWrite);
    s.depthTest = FromSerialized(state.zTest);
    s.cull = FromSerialized(state.culling);
    s.depthBias = FromSerialized(state.offsetUnits);
    s.slopeDepthBias = FromSerialized(state.offsetFactor);
    s.stencilReadMask = FromSerialized(state.stencilReadMask);
    s.stencilWriteMask = FromSerialized(state.stencilWriteMask);
    SetStencilSet(s.stencil[0], state.stencilOp);
    SetStencilSet(s.stencil[1], state.stencilOpFront);
    SetStencilSet(s.stencil[2], state.stencilOpBack);
    s.stencilRef = FromSerialized(state.stencilRef);
    // ForEachNamedValue skips the reference value, so its property is recorded here.
    if (IsUserProperty(s.stencilRef.property))
        usedProperties.Insert(s.stencilRef.property);

    // Shadow casters drop the default offset of one.
    auto lightMode = tags.find(kShaderTagLightMode);
    // Only the exact constant pair 1 and 1 is dropped. Offsets of 1 and 2, or an offset driven by
    // a property, stay as they are.
    if (lightMode != tags.end() && lightMode->second == kShaderTagShadowCaster && s.depthBias.property == -1 &&
        s.slopeDepthBias.property == -1 && s.depthBias.constant == 1.0f && s.slopeDepthBias.constant == 1.0f)
    {
        s.depthBias.constant = 0.0f;
        s.slopeDepthBias.constant = 0.0f;
    }
    ShaderGlobalState* global = GetShaderGlobalState();
    const PropertyValueSheet* sheet = global != nullptr ? &global->properties : nullptr;
    // On a newly built pass this becomes the first cache entry, which ApplyRenderState falls back
    // to when a key is not cached.
    GetOrCreateCachedStates(0, sheet, sheet);
}

// Walks the render state once, adding each user property to the pass's list at its first use, then
// merges that list into the shader's. Both lists stay free of duplicates, so passes can share one
// shader list.
void ShaderPass::CollectPropertyReferences(const PropertyValueSheet& defaults, DynamicArray<int32_t>& shaderReferenced)
{
    ForEachNamedValue(m_State,
                      [&](const ShaderStateValue& v)
                      {
                          if (!IsUserProperty(v.property))
                              return;
                          // A property that drives both culling and the depth test is listed, and
                          // later hashed, once.
                          if (std::find(m_Referenced.begin(), m_Referenced.end(), v.property) == m_Referenced.end())
                              m_Referenced.PushBack(v.property);
                          // One property without a float default is enough to make
                          // ApplyRenderState bypass the cache for this pass.
                          if (defaults.Find(kShaderPropFloat, v.property) < 0)
                              m_RefersToUndeclared = true;
                      });
    for (int32_t id : m_Referenced)
        if (std::find(shaderReferenced.begin(), shaderReferenced.end(), id) == shaderReferenced.end())
            shaderReferenced.PushBack(id);
}

// Resolves every value against the two sheets, clamps it to the range of its descriptor field and
// asks the device for the four objects. It neither reads nor fills the cache, so it can also serve
// a single draw.
ShaderPassDeviceStates ShaderPass::BuildDeviceStates(const PropertyValueSheet* l, const PropertyValueSheet* g) const
{
    const ShaderPassRenderState& s = m_State;
    BlendStateDesc blend;
    const int targets = s.separateBlend != 0 ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const ShaderPassRenderState::Target& t = s.targets[i];
        BlendTargetDesc& d = blend.rt[i];
        d.srcBlend = uint8_t(ClampInt(ResolveValue(t.srcColor, l, g), 0, 10));
        d.dstBlend = uint8_t(ClampInt(ResolveValue(t.dstColor, l, g), 0, 10));
        d.srcBlendAlpha = uint8_t(ClampInt(ResolveValue(t.srcAlpha, l, g), 0, 10));
        d.dstBlendAlpha = uint8_t(ClampInt(ResolveValue(t.dstAlpha, l, g), 0, 10));
        d.blendOp = uint8_t(ClampInt(ResolveValue(t.colorOp, l, g), 0, 35));
        d.blendOpAlpha = uint8_t(ClampInt(ResolveValue(t.alphaOp, l, g), 0, 35));
        d.writeMask = uint8_t(ClampInt(ResolveValue(t.writeMask, l, g), 0, 15));
    }
    // Bit 0 stands for separate blending and bit 1 for alpha to mask, so both together give 3.
    blend.flags = (s.separateBlend != 0 ? 1u : 0u) | (ResolveValue(s.alphaToMask, l, g) != 0.0f ? 2u : 0u);

    DepthStateDesc depth;
    depth.depthWrite = ResolveValue(s.depthWrite, l, g) != 0.0f ? 1 : 0;
    depth.depthFunc = uint8_t(ClampInt(ResolveValue(s.depthTest, l, g), 0, 8));

    RasterStateDesc raster;
    raster.cullMode = ClampInt(ResolveValue(s.cull, l, g), 0, 2);
    // The constant bias is cut to a whole number, 1.7 to 1, while the slope bias keeps its
    // fraction.
    raster.depthBias = static_cast<int32_t>(ResolveValue(s.depthBias, l, g));
    raster.slopeScaledDepthBias = ResolveValue(s.slopeDepthBias, l, g);

    StencilStateDesc stencil;
    // The masks keep their low eight bits instead of being clamped: 255 stays 255, but 256 becomes
    // 0.
    stencil.readMask = uint8_t(static_cast<int>(ResolveValue(s.stencilReadMask, l, g)));
    stencil.writeMask = uint8_t(static_cast<int>(ResolveValue(s.stencilWriteMask, l, g)));
    const ShaderPassRenderState::StencilSet* front = IsSpecified(s.stencil[1]) ? &s.stencil[1] : nullptr;
    const ShaderPassRenderState::StencilSet* back = IsSpecified(s.stencil[2]) ? &s.stencil[2] : nullptr;
    // The both-faces set takes precedence over a set for one face. With cull mode 0 it replaces
    // both, with 1 only the back and with 2 only the front; the other face keeps its own set if it
    // has one.
    if (IsSpecified(s.stencil[0]))
    {
        // The both-faces set stands for the faces culling leaves.
        if (raster.cullMode == 1 || raster.cullMode == 0)
            back = &s.stencil[0];
        if (raster.cullMode == 2 || raster.cullMode == 0)
            front = &s.stencil[0];
    }
    // Either face is enough to enable stencil; a face without a set keeps the descriptor's default
    // values.
    if (front != nullptr)
    {
        WriteStencilFace(*front, l, g, &stencil.frontFunc, &stencil.frontPass, &stencil.frontFail, &stencil.frontZFail);
        stencil.enabled = 1;
    }
    if (back != nullptr)
    {
        WriteStencilFace(*back, l, g, &stencil.backFunc, &stencil.backPass, &stencil.backFail, &stencil.backZFail);
        stencil.enabled = 1;
    }

    ShaderPassDeviceStates out;
    GfxDevice* device = GetGfxDevice();
    // Without a device all four pointers stay null and the key stays 0.
    if (device == nullptr)
        return out;
    out.blend = device->CreateBlendState(blend);
    out.depth = device->CreateDepthState(depth);
    out.raster = device->CreateRasterState(raster);
    out.stencil = device->CreateStencilState(stencil);
    return out;
}

// The key is trusted to describe the values in the sheets: on a hit they are not looked at, so the
// caller must pass the key computed from these same sheets.
bool ShaderPass::GetOrCreateCachedStates(uint32_t key, const PropertyValueSheet* local,
                                         const PropertyValueSheet* global)
{
    m_StateGuard.ReadLock();
    const bool found = std::any_of(m_StateCache.begin(), m_StateCache.end(),
                                   [key](const ShaderPassDeviceStates& e) { return e.key == key; });
    m_StateGuard.ReadUnlock();
    if (found)
        return false;
    // The states are built with no lock held, so device work does not block readers. Two threads
    // missing the same key may both append it; lookups then take the first entry.
    ShaderPassDeviceStates states = BuildDeviceStates(local, global);
    // BuildDeviceStates leaves the key at 0, so it must be set before the entry is stored, or the
    // entry would pass for the default one.
    states.key = key;
    m_StateGuard.WriteLock();
    m_StateCache.push_back(states);
    m_StateGuard.WriteUnlock();
    return true;
}

void ShaderPass::ApplyRenderState(uint32_t stateKey, const PropertyValueSheet* local, const ShaderGlobalState& record)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    ShaderPassDeviceStates states;
    // The key does not cover such a pass reliably, so its states are built anew from the current
    // values on every apply.
    if (m_RefersToUndeclared)
        states = BuildDeviceStates(local, &record.properties);
    else
    {
        m_StateGuard.ReadLock();
        if (!m_StateCache.empty())
        {
            // An unknown key draws with the first entry, since nothing is created here. To get
            // states for the current values, GetOrCreateCachedStates must have run with this key
            // beforehand.
            states = m_StateCache.front();
            for (const ShaderPassDeviceStates& e : m_StateCache)
                if (e.key == stateKey)
                {
                    // The entry is copied, so the pointers can be used after the guard is released
                    // even if the vector grows meanwhile.
                    states = e;
                    break;
                }
        }
        m_StateGuard.ReadUnlock();
    }
    device->SetBlendState(states.blend);
    device->SetDepthState(states.depth);
    device->SetRasterState(states.raster);
    // The reference is resolved for each draw, so changing it needs no new state object; it is cut
    // to an integer but not clamped.
    const int32_t reference = static_cast<int32_t>(ResolveValue(m_State.stencilRef, local, &record.properties));
    // Without the stencil flag the device only keeps the reference value.
    device->SetStencilState(record.firstFlag ? states.stencil : nullptr, reference);
}
