/*
 * Binds textures to Direct3D 9 samplers and keeps, per shader stage, a cache of the texture id
 * each sampler holds. SetTextureParams turns engine filter, wrap and anisotropy settings into
 * sampler values on the texture's entry, and SetTextures later sends them together with the
 * texture. A sampler whose cached id already matches is skipped, states included, so a change to
 * an entry has to go through ForgetBoundTexture before it can reach the device. Releasing or
 * replacing a texture goes through UnbindD3D9TextureFromSamplers, which also clears the device's
 * samplers.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

namespace
{
constexpr int32_t kAddressWrap = 1;  // D3DTADDRESS_WRAP
constexpr int32_t kAddressClamp = 3; // D3DTADDRESS_CLAMP
constexpr D3DSAMPLERSTATETYPE kSamplerSRGBTexture = static_cast<D3DSAMPLERSTATETYPE>(11);
constexpr int32_t kFilterTrilinear = 2;

// Filter modes point, bilinear and trilinear as min/mag and mip filters.
const int32_t kMinMagFilters[3] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR};
// Only trilinear blends between mips; point and bilinear both pick the nearest level.
const int32_t kMipFilters[3] = {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR};

// Wrap mode 0 repeats; every other mode clamps.
int32_t AddressMode(int32_t wrap)
{
    return wrap == 0 ? kAddressWrap : kAddressClamp;
}

// Null when there is no real device or it runs another renderer; the renderer check is what makes
// the downcast valid.
GfxDeviceD3D9* RealD3D9Device()
{
    GfxDevice* real = GetRealGfxDevice();
    return real != nullptr && real->GetRenderer() == kGfxApiD3D9 ? static_cast<GfxDeviceD3D9*>(real) : nullptr;
}

// SetSamplerState takes a DWORD, but the mip bias is read as a float's bit pattern, so a numeric
// cast would be wrong: -0.5f has to arrive as 0xBF000000, not as 0.
DWORD FloatBits(float value)
{
    DWORD bits = 0;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}
} // namespace

void GfxDeviceD3D9::ResetBoundTextures()
{
    std::fill(std::begin(m_BoundTextures), std::end(m_BoundTextures), -1);
    std::fill(std::begin(m_BoundVertexTextures), std::end(m_BoundVertexTextures), -1);
    // The camera's matrices are sent again at the next draw.
    std::fill(std::begin(m_UploadedMatrixRegisters), std::end(m_UploadedMatrixRegisters), -2);
}

// Drops an id from both stages' caches so the next SetTextures sends it again. With unbind the
// samplers are also set to null, as needed before the texture goes away; without it the texture
// stays bound and only its states are due for resending.
void GfxDeviceD3D9::ForgetBoundTexture(DeviceTextureId texture, bool unbind)
{
    IDirect3DDevice9* device = GetD3D9Device();
    const auto forget = [&](int32_t* cache, int32_t count, DWORD firstSampler)
    {
        for (int32_t i = 0; i < count; ++i)
            if (cache[i] == texture.m_ID)
            {
                if (unbind && device != nullptr)
                    device->SetTexture(firstSampler + static_cast<DWORD>(i), nullptr);
                cache[i] = -1;
            }
    };
    forget(m_BoundTextures, kPixelSamplerCache, 0);
    forget(m_BoundVertexTextures, kVertexSamplerCache, D3DVERTEXTEXTURESAMPLER0);
}

void UnbindD3D9TextureFromSamplers(DeviceTextureId texture)
{
    if (GfxDeviceD3D9* device = RealD3D9Device())
        device->ForgetBoundTexture(texture, true);
}

void GfxDeviceD3D9::SetTextureParams(DeviceTextureId texture, int32_t dimension, int32_t filter, int32_t wrapU,
                                     int32_t wrapV, int32_t wrapW, bool hasMipMap, int32_t anisoLevel, float mipBias)
{
    D3D9TextureEntry* entry = FindD3D9TextureEntry(texture);
    if (entry != nullptr)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        // Clamped to 1 up to the device's limit: with a limit of 16, a level of 0 gives 1 and a
        // level of 32 gives 16. Dimension 3 stays at 1.
        entry->maxAnisotropy =
            caps.hasAnisoFilter && dimension != 3 ? std::max(1, std::min(caps.maxAnisotropy, anisoLevel)) : 1;
        entry->addressMode = AddressMode(wrapU);
        entry->addressModeV = AddressMode(wrapV);
        entry->addressModeW = AddressMode(wrapW);
        // A trilinear filter without mips is bilinear.
        filter = std::clamp(filter, 0, 2);
        if (filter == kFilterTrilinear && !hasMipMap)
            filter = 1;
        // Anisotropy above 1 replaces only the minification filter. Filter 0 with level 4 gives
        // anisotropic min, point mag and point mip.
        entry->minFilter = kMinMagFilters[filter];
        entry->magFilter = kMinMagFilters[filter];
        if (entry->maxAnisotropy > 1)
            entry->minFilter = D3DTEXF_ANISOTROPIC;
        entry->mipFilter = kMipFilters[filter];
        entry->mipBias = mipBias;
    }
    // Runs even when no entry was found; the texture itself is unchanged, so it need not be
    // unbound.
    ForgetBoundTexture(texture, false);
}

void GfxDeviceD3D9::SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* bindings)
{
    IDirect3DDevice9* device = GetD3D9Device();
    if (device == nullptr || bindings == nullptr ||
        (shaderStage != kShaderStageVertex && shaderStage != kShaderStageFragment))
        return;
    const bool vertex = shaderStage == kShaderStageVertex;
    int32_t* cache = vertex ? m_BoundVertexTextures : m_BoundTextures;
    const int32_t samplers = vertex ? kVertexSamplerCache : kPixelSamplerCache;
    // The bias is sent for pixel samplers only, and only where the device supports it.
    const bool lodBias = !vertex && GetGraphicsCaps().hasMipLevelBias;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = bindings[i].textureRegister;
        // Registers outside the stage's cache are ignored, which also keeps the cache index in
        // bounds.
        if (index < 0 || index >= samplers || cache[index] == bindings[i].texture.m_ID)
            continue;
        // Vertex samplers are numbered from D3DVERTEXTEXTURESAMPLER0, which is 257, so vertex
        // register 2 is sampler 259 while pixel register 2 is sampler 2.
        const DWORD sampler = vertex ? D3DVERTEXTEXTURESAMPLER0 + static_cast<DWORD>(index) : static_cast<DWORD>(index);
        const D3D9TextureEntry* entry = FindD3D9TextureEntry(bindings[i].texture);
        if (entry == nullptr)
        {
            device->SetTexture(sampler, nullptr);
            continue;
        }
        device->SetTexture(sampler, entry->texture);
        // Direct3D 9 keeps these states on the sampler, not on the texture, so a newly bound
        // texture would otherwise be sampled with its predecessor's settings.
        const std::pair<D3DSAMPLERSTATETYPE, DWORD> states[] = {
            {D3DSAMP_ADDRESSU, static_cast<DWORD>(entry->addressMode)},
            {D3DSAMP_ADDRESSV, static_cast<DWORD>(entry->addressModeV)},
            {D3DSAMP_ADDRESSW, static_cast<DWORD>(entry->addressModeW)},
            {D3DSAMP_MINFILTER, static_cast<DWORD>(entry->minFilter)},
            {D3DSAMP_MAGFILTER, static_cast<DWORD>(entry->magFilter)},
            {D3DSAMP_MIPFILTER, static_cast<DWORD>(entry->mipFilter)},
            {D3DSAMP_MAXANISOTROPY, static_cast<DWORD>(entry->maxAnisotropy)},
            {kSamplerSRGBTexture, entry->sRGB}};
        for (const auto& [state, value] : states)
            device->SetSamplerState(sampler, state, value);
        if (lodBias)
            device->SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, FloatBits(entry->mipBias));
        cache[index] = bindings[i].texture.m_ID;
    }
}
