#include "modules/ParticleSystem/ParticleSystemBindings.h"

#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Particles/System/ParticleSystem.h"

namespace
{
// The system behind the wrapper after its jobs are synchronised; null (a
// raised null reference) without one.
ParticleSystem* Self(ScriptingObjectPtr self)
{
    ParticleSystem* system = NativeObjectOrRaise<ParticleSystem>(self);
    if (system != nullptr)
        system->SyncJobs(true);
    return system;
}

int32_t ParticleSystem_get_particleCount(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr ? int32_t(system->GetParticleCount()) : 0;
}

bool ParticleSystem_get_isPlaying(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr && system->IsPlaying();
}

void ParticleSystem_Internal_Play(ScriptingObjectPtr self)
{
    if (ParticleSystem* system = Self(self))
        system->Play(true);
}

void ParticleSystem_Internal_Stop(ScriptingObjectPtr self, int32_t behavior)
{
    if (ParticleSystem* system = Self(self))
        system->Stop(behavior);
}

void ParticleSystem_INTERNAL_CALL_Emit(ScriptingObjectPtr self, int32_t count)
{
    if (ParticleSystem* system = Self(self))
        system->Emit(count);
}

#define SORVI_PARTICLE_BINDINGS(BINDING)                                                                               \
    BINDING("SorviEngine.ParticleSystem::get_particleCount", ParticleSystem_get_particleCount)                         \
    BINDING("SorviEngine.ParticleSystem::get_isPlaying", ParticleSystem_get_isPlaying)                                 \
    BINDING("SorviEngine.ParticleSystem::Internal_Play", ParticleSystem_Internal_Play)                                 \
    BINDING("SorviEngine.ParticleSystem::Internal_Stop", ParticleSystem_Internal_Stop)                                 \
    BINDING("SorviEngine.ParticleSystem::INTERNAL_CALL_Emit", ParticleSystem_INTERNAL_CALL_Emit)

#define SORVI_BINDING_NAME(name, function) name,
#define SORVI_BINDING_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
const char* const kNames[] = {SORVI_PARTICLE_BINDINGS(SORVI_BINDING_NAME) nullptr};
const void* const kFunctions[] = {SORVI_PARTICLE_BINDINGS(SORVI_BINDING_FUNCTION) nullptr};
} // namespace

void RegisterParticleSystemBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetParticleSystemBindingNames()
{
    return kNames;
}
