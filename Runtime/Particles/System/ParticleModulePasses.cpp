// Module pass 1 of a simulation step: the per-particle modules that run
// before the particles move, in the order of their rows' places, each while
// enabled.
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

namespace
{
// What one ModulePass1 call hands to each module. It holds references and a borrowed deltaTimes
// pointer, so it must not outlive that call.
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

// Each module's pass-1 update. The order in which velocity changes: gravity
// and the animated velocity's reset first, the velocity sources next, the
// limit after every force.
void RunPass1(InitialModule& module, PassArguments& p)
{
    // These are the same enabled flags that RunsInPass tests for the two rotation modules, so the
    // reset is asked for exactly when at least one of them is switched on.
    const bool resetSpin = p.modules.RotationModule_.enabled || p.modules.RotationBySpeedModule_.enabled;
    module.UpdateModule(p.Settings(), p.State(), p.buffer, p.first, p.end, p.deltaTimes, resetSpin);
}

void RunPass1(RotationModule& module, PassArguments& p)
{
    module.Update(p.Settings(), p.State(), p.buffer, p.Flip(), p.first, p.end);
}

void RunPass1(VelocityModule& module, PassArguments& p)
{
    module.Update(p.Settings(), p.State(), p.buffer, p.first, p.end);
}

void RunPass1(NoiseModule& module, PassArguments& p)
{
    module.Update(p.buffer, p.Settings(), p.first, p.end, p.State().time, p.deltaTimes);
}

void RunPass1(InheritVelocityModule& module, PassArguments& p)
{
    module.Update(p.Settings(), p.State(), p.buffer, p.first, p.end);
}

void RunPass1(ForceModule& module, PassArguments& p)
{
    module.Update(p.Settings(), p.State(), p.buffer, p.first, p.end, p.deltaTimes);
}

void RunPass1(ExternalForcesModule& module, PassArguments& p)
{
    module.Update(p.context, p.buffer, p.first, p.end, p.deltaTimes);
}

void RunPass1(ClampVelocityModule& module, PassArguments& p)
{
    module.Update(p.Settings(), p.State(), p.buffer, p.first, p.end, p.deltaTimes);
}

void RunPass1(RotationBySpeedModule& module, PassArguments& p)
{
    module.Update(p.Settings(), p.State(), p.buffer, p.Flip(), p.first, p.end);
}

void RunPass1(CustomDataModule& module, PassArguments& p)
{
    module.Update(p.buffer, p.first, p.end);
}

template <class Module> Module& ModuleOf(const PassArguments& p)
{
    // Block modules are reached through a pointer to member. The other branch can only return the
    // custom data module, which the system holds apart from the rest, so another kind of module
    // outside the block would need a branch of its own.
    if constexpr (kIsBlockModule<Module>)
        return p.modules.*ParticleModuleMember<Module>::kMember;
    else
        return p.context.system->GetCustomDataModule();
}

// A module's update runs while it is enabled; the main module's whatever its
// flag says.
template <class Module> bool RunsInPass(const Module& module)
{
    return module.enabled;
}

// Overload resolution prefers this plain function to the template when the argument is an
// InitialModule, which is how the flag is bypassed.
bool RunsInPass(const InitialModule&)
{
    return true;
}

struct PassEntry
{
    const char* name = nullptr;
    int place = kNoStage;
    bool (*enabled)(const PassArguments&) = nullptr;
    void (*run)(PassArguments&) = nullptr;
};

template <class Module, int Place> constexpr PassEntry Pass1Entry(const char* name)
{
    // True when some RunPass1 overload accepts the module. With the assertion below, giving a row
    // a place without writing its overload, or writing the overload without a place, stops the
    // build.
    constexpr bool hasUpdate = requires(Module & m, PassArguments & p)
    {
        RunPass1(m, p);
    };
    static_assert(hasUpdate == (Place != kNoStage), "a module has a pass-1 update exactly when its row places it");
    // The discarded branch is not instantiated, so a module without an update compiles. Its entry
    // keeps null function pointers, which ModulePass1 would call unchecked, so such entries must
    // stay out of kPass1.
    if constexpr (Place == kNoStage)
        return PassEntry{name, Place};
    else
        return PassEntry{name, Place, [](const PassArguments& p) { return RunsInPass(ModuleOf<Module>(p)); },
                         [](PassArguments& p) { RunPass1(ModuleOf<Module>(p), p); }};
}

// Takes only the module's name and its pass-1 place from a table row and ignores the remaining
// columns.
#define PASS1_ROW(Name, pass1, ...) Pass1Entry<Name, pass1>(#Name),
PARTICLE_STAGE_TABLE(kPass1, PASS1_ROW)
#undef PASS1_ROW
} // namespace

void ParticleSystem::GetModulePass1Order(DynamicArray<const char*>& names)
{
    // Whatever the caller had in the array is dropped. The names are string literals, so the
    // pointers stay valid and are not to be freed.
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
    // The flag is read just before each module's turn, not gathered for all modules beforehand.
    for (const PassEntry& entry : kPass1)
        if (entry.enabled(arguments))
            entry.run(arguments);
}
