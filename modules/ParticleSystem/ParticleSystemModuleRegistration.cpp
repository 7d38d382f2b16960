// What the particle system script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/ParticleSystem/ParticleSystemBindings.h"

void RegisterParticleSystemModuleArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&RegisterParticleBindings);
    AddModuleScriptBindingsStep(&RegisterLegacyParticleBindings);
}
