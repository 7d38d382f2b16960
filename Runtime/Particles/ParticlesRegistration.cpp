// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Particles/System/ParticleSystemRegistration.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

namespace
{
// The particle system and then its renderer.
void RegisterParticleSystemClasses(TypeRegistry& registry)
{
    RegisterParticleSystemModule(registry);
    ParticleSystemRenderer::RegisterClass(registry);
}
} // namespace

// Each call installs the work of one level only and does not catch up on lower ones, so kScene
// alone adds the player loop phases without the classes or the interface.
void RegisterParticlesArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        AddModuleClassRegistration(&RegisterLegacyParticlesModule);
        // One function covers both classes, which keeps the renderer's registration directly
        // behind the particle system's.
        AddModuleClassRegistration(&RegisterParticleSystemClasses);
        break;
    case RegistrationLevel::kServices:
        InstallParticleSystemInterface();
        break;
    case RegistrationLevel::kScene:
        InstallLegacyParticlePlayerLoopPhase();
        InstallParticleSystemPlayerLoopPhases();
        break;
    // Any other level is accepted and installs nothing.
    default:
        break;
    }
}
