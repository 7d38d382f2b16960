/*
 * Turns engine objects and global settings into plain values for shaders, shadow checks and shadow
 * caster culling. The functions keep no state of their own: they read the device caps, the quality
 * and build settings or a manager slot at the moment of the call, so a result can change when
 * those do. Output goes into records or arrays that the caller owns.
 */
#include "Runtime/Rendering/Lighting/DrawState/SharedRenderHelpers.h"

#include <algorithm>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

void GatherTextureShaderValues(const Texture* texture, bool useAllocatedSize, TextureShaderValues& out)
{
    if (texture == nullptr)
    {
        // Only the id is cleared here; every other field of the output keeps what the caller had
        // in it.
        out.textureID = 0;
        return;
    }
    // The base class's answer is the stored id; a kind may answer another.
    out.textureID = useAllocatedSize ? texture->Texture::GetTextureID().m_ID : texture->GetTextureID().m_ID;
    out.dimension = texture->GetDimension();
    out.vrUsage = texture->GetVRUsage();
    const Vector2f texel = texture->GetTexelSize();
    out.texelWidth = texel.x;
    out.texelHeight = texel.y;
    // Width and height follow the same switch as the id, while the texel size above is the
    // texture's own answer in both cases.
    out.width = static_cast<float>(useAllocatedSize ? texture->GetGLWidth() : texture->GetDataWidth());
    out.height = static_cast<float>(useAllocatedSize ? texture->GetGLHeight() : texture->GetDataHeight());
    out.hdrDecode = GetTextureHDRDecodeValues(texture->GetUsageMode(), texture->GetActiveTextureColorSpace() != 0);
}

int GetSRGBSamplingFlag(const Texture& texture)
{
    return GetActiveColorSpace() == 1 ? texture.GetStoredColorSpace() : 0;
}

bool UsesRGBMLightmapEncoding(const GraphicsCaps& caps)
{
    return caps.lightmapCapabilityLevel >= 3 && caps.usesRGBMLightmaps;
}

// A missing build or quality settings object counts as shadows off, and so does a shadow distance
// of exactly 0.
bool IsShadowRenderingEnabledWithDistance()
{
    const BuildSettings* build = GetBuildSettings();
    if (build == nullptr || !build->hasShadows)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasNativeShadowMap || !caps.hasRenderToCubemap)
        return false;
    const QualitySettings* quality = GetQualitySettings();
    return quality != nullptr && quality->GetCurrent().shadows != 0 && quality->GetShadowDistance() > 0.0f;
}

void PackProbeSHCoefficients(const SphericalHarmonicsL2& probe, Vector4f out[3])
{
    const bool swizzled = GetGraphicsCaps().supportsTextureFormat[kProbeVolumeFormatA];
    for (int channel = 0; channel < SphericalHarmonicsL2::kChannelCount; ++channel)
    {
        auto c = [&](int i) { return probe.GetCoefficient(channel, i); };
        // Both layouts hold the same four numbers; only the place of the constant term differs.
        // With c(0) = 1.0 and c(6) = 0.2 the constant is 0.8, stored in w when the format is
        // supported and in x otherwise.
        out[channel] = swizzled ? Vector4f(c(3), c(1), c(2), c(0) - c(6)) : Vector4f(c(0) - c(6), c(3), c(1), c(2));
    }
}

LightProbes* GetSceneLightProbes()
{
    // An empty slot or a manager of another type gives null from the cast, which the caller
    // receives as null probes.
    auto* settings = dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot));
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

void FillShadowCasterCullingInput(ShadowCasterCullingInput& record, const int32_t header[7], const void* value,
                                  const Plane* planes, int count)
{
    std::copy(header, header + 6, record.parameters);
    record.header = header[6];
    // Null planes force the count to 0, so the copy below covers an empty range. A negative count
    // also becomes 0, and planes beyond kMaxPlanes are dropped.
    record.planeCount = planes != nullptr ? std::clamp(count, 0, ShadowCasterCullingInput::kMaxPlanes) : 0;
    std::copy(planes, planes + record.planeCount, record.planes);
    record.resultCount = 0;
    // The planes are copied but this pointer is only stored, so its target must outlive the
    // record's use of it.
    record.value = value;
}
