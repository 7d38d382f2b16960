// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/System/ParticleSystemRegistration.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/CoreClassRegistration.h"

void RegisterParticlesArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleClassRegistration(&RegisterLegacyParticlesModule);
    AddModuleClassRegistration(&RegisterParticleSystemModule);
}
