// The cameras' halo and flare lists for the lights below them, and the flare
// assets, which stand with the cameras.
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightEffects.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
// Forwards halo and flare calls to the two managers and keeps no state of its own. Handles and
// slots are therefore the managers' own values, and each must go back to the update and remove
// calls of its own kind.
class LightEffects final : public LightEffectsInterface
{
public:
    int32_t AddHalo() override { return GetHaloManager().AddHalo(); }
    void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size,
                    uint32_t layerMask) override
    {
        GetHaloManager().UpdateHalo(handle, position, color, size, layerMask);
    }
    void RemoveHalo(int32_t handle) override { GetHaloManager().RemoveHalo(handle); }
    const Flare* ResolveFlare(const PPtr<Flare>& flare) override { return flare.Resolve(); }
    // A null flare gives 0, so the result of ResolveFlare can be passed in unchecked.
    int32_t GetFlareInstanceID(const Flare* flare) override { return flare != nullptr ? flare->GetInstanceID() : 0; }
    int32_t AddFlare() override { return FlareManager::Get().AddFlare(); }
    void UpdateFlare(int32_t slot, const Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBA& color, float fadeSpeed, uint32_t layerMask, uint32_t ignoreMask) override
    {
        FlareManager::Get().UpdateFlare(slot, flare, position, directional, brightness, color, fadeSpeed, layerMask,
                                        ignoreMask);
    }
    void RemoveFlare(int32_t slot) override { FlareManager::Get().RemoveFlare(slot); }
};

// Static storage keeps the object alive after InstallLightEffects returns, which matters because
// the seam is given its address.
LightEffects s_LightEffects;
} // namespace

// Has to run before anything reaches for these managers through the seam.
void InstallLightEffects()
{
    LightEffectsSeam().Install(&s_LightEffects);
}
