/*
 * Connects the substance system to loading, texture reloads and the player loop, without those
 * callers needing its type. Two stateless adapters are installed at kServices and the per-frame
 * update at kScene. The system is looked up on each call, so it may be created late or be gone
 * already.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterialsServices.h"

#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// Loading waits for the generation queue and steps it while it waits.
class SubstanceLoadingService final : public PreloadSubstanceInterface
{
public:
    bool SubstanceSystemExists() override { return GetSubstanceSystem() != nullptr; }
    // Loads do not count towards the generation queue: it counts its own requests.
    void IncrementSubstanceLoadCounter() override {}
    bool IsSubstanceSystemBusy() override
    {
        // Without a system the answer is "not busy", so a load that waits on this is not held up.
        SubstanceSystem* system = GetSubstanceSystem();
        return system != nullptr && system->IsBusy();
    }
    void UpdateSubstanceSystem(bool fromLoading) override
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Update(fromLoading);
    }
};

class ProceduralReloadService final : public ProceduralTextureReloadInterface
{
public:
    void ReloadAllProceduralMaterials(bool unload, bool rebuild) override
    {
        ProceduralMaterial::ReloadAll(unload, rebuild);
    }
};

// Both objects have static lifetime because the seams are given their addresses.
SubstanceLoadingService s_Loading;
ProceduralReloadService s_Reload;

void UpdatePhase()
{
    // The per-frame step passes false; steps made by a waiting load pass on the caller's own
    // value.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(false);
}
} // namespace

void InstallProceduralMaterialsServices(RegistrationLevel level)
{
    if (level == RegistrationLevel::kServices)
    {
        PreloadSubstanceSeam().Install(&s_Loading);
        ProceduralTextureReloadSeam().Install(&s_Reload);
    }
    else if (level == RegistrationLevel::kScene)
        SetPlayerLoopPhase(PlayerLoopPhase::kProceduralMaterialUpdate, &UpdatePhase);
}
