// Texture views and their samplers bound per shader stage, with the
// per-stage records that skip a binding already in place.
#include <algorithm>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Types/SamplerAnisotropy.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11States.h"

namespace
{
using ViewSetter = void (STDMETHODCALLTYPE ID3D11DeviceContext::*)(UINT, UINT, ID3D11ShaderResourceView* const*);
using SamplerSetter = void (STDMETHODCALLTYPE ID3D11DeviceContext::*)(UINT, UINT, ID3D11SamplerState* const*);

// The context's calls per engine stage (none for stage 0).
struct StageSetters
{
    ViewSetter views;
    SamplerSetter samplers;
};
// Indexed by the engine's stage number, so the rows must keep its order: vertex, pixel, geometry,
// hull, domain. ValidStage and the loops below start at the vertex stage and so never call through
// the null row.
constexpr StageSetters kStageSetters[kShaderStageCount] = {
    {nullptr, nullptr},
    {&ID3D11DeviceContext::VSSetShaderResources, &ID3D11DeviceContext::VSSetSamplers},
    {&ID3D11DeviceContext::PSSetShaderResources, &ID3D11DeviceContext::PSSetSamplers},
    {&ID3D11DeviceContext::GSSetShaderResources, &ID3D11DeviceContext::GSSetSamplers},
    {&ID3D11DeviceContext::HSSetShaderResources, &ID3D11DeviceContext::HSSetSamplers},
    {&ID3D11DeviceContext::DSSetShaderResources, &ID3D11DeviceContext::DSSetSamplers},
};

bool ValidStage(int32_t stage)
{
    return stage >= kShaderStageVertex && stage < kShaderStageCount;
}
} // namespace

// Always issues the call; callers keep m_BoundTextures in step themselves. BindStageSampler, in
// contrast, filters repeats on its own.
void GfxDeviceD3D11::BindStageView(int32_t stage, int32_t slot, ID3D11ShaderResourceView* view)
{
    if (ID3D11DeviceContext* context = GetD3D11Context())
        (context->*kStageSetters[stage].views)(static_cast<UINT>(slot), 1, &view);
}

void GfxDeviceD3D11::BindStageSampler(int32_t stage, int32_t slot, ID3D11SamplerState* sampler)
{
    // Compares sampler objects, not textures: textures with equal settings share one object from
    // GetStateObjects, so changing between them needs no call.
    if (m_StageSamplers[stage][slot] == sampler)
        return;
    m_StageSamplers[stage][slot] = sampler;
    if (ID3D11DeviceContext* context = GetD3D11Context())
        (context->*kStageSetters[stage].samplers)(static_cast<UINT>(slot), 1, &sampler);
}

// Two records decide what can be skipped: m_BoundTextures has the texture whose view is in a slot,
// m_BoundSamplers the texture whose sampler was last put there.
void GfxDeviceD3D11::SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* bindings)
{
    if (!ValidStage(shaderStage) || bindings == nullptr)
        return;
    const int32_t stage = shaderStage;
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        const int32_t slot = binding.textureRegister;
        if (slot < 0 || slot >= kTextureSlots)
            continue;
        // An index outside the slots means the view is bound without a sampler. Such a binding
        // never passes the test below and is issued each time.
        const int32_t samplerSlot = binding.samplerIndex < kTextureSlots ? binding.samplerIndex : -1;
        const int32_t id = static_cast<int32_t>(binding.texture.m_ID);
        // Both the view and the sampler must come from this texture, since another texture may
        // have taken the sampler slot in between.
        if (m_BoundTextures[stage][slot] == id && samplerSlot >= 0 && m_BoundSamplers[stage][samplerSlot] == id)
            continue;
        D3D11TextureEntry* entry = FindD3D11TextureEntry(binding.texture);
        // A texture is never read while it is the first colour target.
        const RenderSurface* target =
            m_HasBinding && m_Bound.colorCount > 0 && m_Bound.color[0] != nullptr && m_Bound.color[0]->backBuffer == 0
                ? m_Bound.color[0]
                : nullptr;
        // Only the first colour target counts, and only when it is no back buffer. A texture with
        // an unordered access view is exempt.
        const bool isTarget = entry != nullptr && target != nullptr && entry->unorderedAccessView == nullptr &&
                              static_cast<const RenderSurfaceD3D11*>(target)->texture == entry->resource;
        if (entry == nullptr)
        {
            BindStageView(stage, slot, nullptr);
            // The id is not recorded, so a later call with it looks the texture up again.
            m_BoundTextures[stage][slot] = 0;
            continue;
        }
        // A target reads as an empty slot, but its sampler still takes the
        // slot of the one the previous draw left there (a shadow map's).
        ID3D11SamplerState* sampler = GetStateObjects().GetSampler(entry->sampler, GetGraphicsCaps().d3d11FeatureLevel);
        BindStageView(stage, slot, isTarget ? nullptr : entry->view);
        // Recording 0 for a target makes the next call bind the real view once the texture is no
        // longer rendered to.
        m_BoundTextures[stage][slot] = isTarget ? 0 : id;
        if (samplerSlot >= 0)
        {
            BindStageSampler(stage, samplerSlot, sampler);
            m_BoundSamplers[stage][samplerSlot] = isTarget ? 0 : id;
        }
    }
}

void GfxDeviceD3D11::SetTextureParams(DeviceTextureId texture, int32_t, int32_t filter, int32_t wrapU, int32_t, int32_t,
                                      bool hasMipMap, int32_t anisoLevel, float mipBias)
{
    // Forgetting the bindings first is what lets new settings take effect: otherwise SetTextures
    // would find the same id in place and keep the old sampler.
    UnbindTextureEverywhere(texture);
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    if (entry == nullptr)
        return;
    D3D11SamplerKey& key = entry->sampler;
    // Values outside the key's ranges are pulled in, so filter 5 becomes 2 (trilinear) and wrap 3
    // becomes 1 (clamp).
    key.filterMode = static_cast<uint8_t>(std::clamp(filter, 0, 2));
    key.wrapMode = static_cast<uint8_t>(std::clamp(wrapU, 0, 1));
    key.anisotropy = static_cast<uint8_t>(ClampAnisotropyToDevice(GetGraphicsCaps(), anisoLevel));
    key.mipBias = mipBias;
    // Only the comparison bit survives and the mip bit is set anew: flags 3 without mip maps
    // become 2.
    key.flags = static_cast<uint8_t>((key.flags & 2u) | (hasMipMap ? 1u : 0u));
}

void GfxDeviceD3D11::UnbindTextureEverywhere(DeviceTextureId texture)
{
    const int32_t id = static_cast<int32_t>(texture.m_ID);
    for (int32_t stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
        for (int32_t slot = 0; slot < kTextureSlots; ++slot)
        {
            if (m_BoundTextures[stage][slot] == id)
            {
                // The view is really taken off the context, but for samplers only the record is
                // dropped, as the object may serve other textures too.
                BindStageView(stage, slot, nullptr);
                m_BoundTextures[stage][slot] = -1;
            }
            if (m_BoundSamplers[stage][slot] == id)
                m_BoundSamplers[stage][slot] = -1;
        }
}

// Resets the records to values that match no binding, so the next SetTextures and BindStageSampler
// calls reach the context again. Views are also unbound; samplers stay on the context until
// replaced.
void GfxDeviceD3D11::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_CurrentTopology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    std::fill(&m_BoundTextures[0][0], &m_BoundTextures[0][0] + kShaderStageCount * kTextureSlots, -1);
    std::fill(&m_BoundSamplers[0][0], &m_BoundSamplers[0][0] + kShaderStageCount * kTextureSlots, -1);
    std::fill(&m_StageSamplers[0][0], &m_StageSamplers[0][0] + kShaderStageCount * kTextureSlots, nullptr);
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    ID3D11ShaderResourceView* none[kTextureSlots] = {};
    // One call per stage clears all its slots.
    for (int32_t stage = kShaderStageVertex; stage < kShaderStageCount; ++stage)
        (context->*kStageSetters[stage].views)(0, kTextureSlots, none);
}
