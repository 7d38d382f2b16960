// A light's halo and lens flare, kept in the cameras' halo and flare lists
// while the light is enabled.
#include "Runtime/Rendering/Lighting/Light.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/LightEffects.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"

SORVI_DEFINE_SEAM(LightEffectsSeam, LightEffectsInterface, NullLightEffectsInterface, Rendering, kRequired)

namespace
{
// Clamping comes first because converting an out-of-range float to a byte is undefined, and adding
// 0.5 turns truncation into rounding: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float c)
{
    return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

// Creates the halo entry on first use and afterwards refreshes the same one, so it can be called
// again after a change to the light. Handle 0 stands for no entry, and a light that is inactive or
// draws no halo gives its entry back.
void Light::SetupHalo()
{
    if (!m_Data->m_DrawHalo || !IsEnabledAndActive())
    {
        ReleaseHalo();
        return;
    }
    const RenderSettings* settings = GetRenderSettings();
    const float s = settings != nullptr ? settings->m_HaloStrength : 0.5f;
    if (m_HaloHandle == 0)
        m_HaloHandle = LightEffectsSeam()->AddHalo();
    const ColorRGBA c = GetGammaColor();
    // The strength is converted to gamma space because it scales a gamma colour; the halo's size
    // below uses the unconverted value.
    const float k = LinearToGammaSpace(s);
    const ColorRGBA32 color(ToByte(c.r * k), ToByte(c.g * k), ToByte(c.b * k), ToByte(c.a * k));
    const SharedLightData& d = *m_Data;
    // An area light takes the longer side of its rectangle instead of its range.
    const float extent = d.m_Type == kLightArea ? std::max(d.m_AreaSize.x, d.m_AreaSize.y) : d.GetRange();
    LightEffectsSeam()->UpdateHalo(m_HaloHandle, d.GetPosition(), color, extent * s,
                                   1u << (GetGameObject()->GetLayer() & 31));
}

void Light::SetFlare(Flare* flare)
{
    if (GetFlare() == flare)
        return;
    m_Flare.SetInstanceID(LightEffectsSeam()->GetFlareInstanceID(flare));
    // A disabled light just stores the reference.
    if (IsEnabledAndActive())
        SetupFlare();
}

Flare* Light::GetFlare() const
{
    // The flare assets are the cameras' (they stand above the lights).
    return const_cast<Flare*>(LightEffectsSeam()->ResolveFlare(m_Flare));
}

void Light::SetupFlare()
{
    LightEffectsInterface& effects = LightEffectsSeam().Get();
    const Flare* flare = effects.ResolveFlare(m_Flare);
    if (flare == nullptr || !IsEnabledAndActive())
    {
        ReleaseFlare();
        return;
    }
    const SharedLightData& d = *m_Data;
    const bool directional = d.m_Type == kLightDirectional;
    // Here -1 means no entry, unlike the halo's 0. The null interface also returns -1, so
    // ReleaseFlare then has nothing to remove.
    if (m_FlareHandle == -1)
        m_FlareHandle = effects.AddFlare();
    const RenderSettings* settings = GetRenderSettings();
    const float brightness = settings != nullptr ? settings->m_FlareStrength : 1.0f;
    const float fadeSpeed = settings != nullptr ? settings->m_FlareFadeSpeed : 3.0f;
    // A directional light passes its direction where others pass a position, and the flag after it
    // tells the list which it got. Masking the layer with 31 keeps the shift within 32 bits.
    effects.UpdateFlare(m_FlareHandle, flare, directional ? d.GetForward() : d.GetPosition(), directional, brightness,
                        GetGammaColor(), fadeSpeed, 1u << (GetGameObject()->GetLayer() & 31), (1u << 1) | (1u << 2));
}

void Light::ReleaseHalo()
{
    if (m_HaloHandle == 0)
        return;
    LightEffectsSeam()->RemoveHalo(m_HaloHandle);
    // Clearing the handle makes a second release harmless and lets the next SetupHalo add a fresh
    // entry.
    m_HaloHandle = 0;
}

void Light::ReleaseFlare()
{
    if (m_FlareHandle == -1)
        return;
    LightEffectsSeam()->RemoveFlare(m_FlareHandle);
    m_FlareHandle = -1;
}
