// Module pass 1 of a simulation step: the per-particle modules that run
// before the particles move, in one fixed order, each while enabled.
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

namespace
{
struct PassArguments
{
    ParticleUpdateContext& context;
    ParticleSystemModules& modules;
    ParticleBuffer& buffer;
    size_t first, end;
    const float* deltaTimes;

    const ParticleSystemSettings& Settings() const { return *context.settings; }
    const ParticleSystemState& State() const { return *context.state; }
    float Flip() const { return modules.InitialModule_.randomizeRotationDirection; }
};

struct PassEntry
{
    const char* name;
    bool (*enabled)(const PassArguments&);
    void (*run)(PassArguments&);
};

#define MODULE_ENABLED(Module) [](const PassArguments& p) { return p.modules.Module##_.enabled; }

// The order in which velocity changes: gravity and the animated velocity's
// reset first, the velocity sources next, the limit after every force.
const PassEntry kPass1[] = {
    {"InitialModule", [](const PassArguments&) { return true; },
     [](PassArguments& p)
     {
         const bool resetSpin = p.modules.RotationModule_.enabled || p.modules.RotationBySpeedModule_.enabled;
         p.modules.InitialModule_.UpdateModule(p.Settings(), p.State(), p.buffer, p.first, p.end, p.deltaTimes,
                                               resetSpin);
     }},
    {"RotationModule", MODULE_ENABLED(RotationModule),
     [](PassArguments& p)
     { p.modules.RotationModule_.Update(p.Settings(), p.State(), p.buffer, p.Flip(), p.first, p.end); }},
    {"VelocityModule", MODULE_ENABLED(VelocityModule),
     [](PassArguments& p) { p.modules.VelocityModule_.Update(p.Settings(), p.State(), p.buffer, p.first, p.end); }},
    {"NoiseModule", MODULE_ENABLED(NoiseModule),
     [](PassArguments& p)
     { p.modules.NoiseModule_.Update(p.buffer, p.Settings(), p.first, p.end, p.State().time, p.deltaTimes); }},
    {"InheritVelocityModule", MODULE_ENABLED(InheritVelocityModule),
     [](PassArguments& p)
     { p.modules.InheritVelocityModule_.Update(p.Settings(), p.State(), p.buffer, p.first, p.end); }},
    {"ForceModule", MODULE_ENABLED(ForceModule),
     [](PassArguments& p)
     { p.modules.ForceModule_.Update(p.Settings(), p.State(), p.buffer, p.first, p.end, p.deltaTimes); }},
    {"ExternalForcesModule", MODULE_ENABLED(ExternalForcesModule),
     [](PassArguments& p)
     { p.modules.ExternalForcesModule_.Update(p.context, p.buffer, p.first, p.end, p.deltaTimes); }},
    {"ClampVelocityModule", MODULE_ENABLED(ClampVelocityModule),
     [](PassArguments& p)
     { p.modules.ClampVelocityModule_.Update(p.Settings(), p.State(), p.buffer, p.first, p.end, p.deltaTimes); }},
    {"RotationBySpeedModule", MODULE_ENABLED(RotationBySpeedModule),
     [](PassArguments& p)
     { p.modules.RotationBySpeedModule_.Update(p.Settings(), p.State(), p.buffer, p.Flip(), p.first, p.end); }},
    {"CustomDataModule", [](const PassArguments& p) { return p.context.system->GetCustomDataModule().enabled; },
     [](PassArguments& p) { p.context.system->GetCustomDataModule().Update(p.buffer, p.first, p.end); }},
};
#undef MODULE_ENABLED
} // namespace

void ParticleSystem::GetModulePass1Order(DynamicArray<const char*>& names)
{
    names.Clear();
    for (const PassEntry& entry : kPass1)
        names.PushBack(entry.name);
}

void ParticleSystem::ModulePass1(ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first, size_t end,
                                 const float deltaTimes[4])
{
    if (first == end)
        return;
    PassArguments arguments{context, *context.system->m_Modules, buffer, first, end, deltaTimes};
    for (const PassEntry& entry : kPass1)
        if (entry.enabled(arguments))
            entry.run(arguments);
}
