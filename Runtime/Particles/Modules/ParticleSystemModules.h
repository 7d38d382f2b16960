#pragma once

#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Modules/ForceModules.h"
#include "Runtime/Particles/Modules/LifetimeModules.h"
#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/Modules/OutputModules.h"

// The modules of one particle system but the custom data module, in the
// fixed module order (the serialization order).
#define PARTICLE_SYSTEM_MODULES(MODULE)                                                                                \
    MODULE(InitialModule)                                                                                              \
    MODULE(ShapeModule)                                                                                                \
    MODULE(EmissionModule)                                                                                             \
    MODULE(SizeModule)                                                                                                 \
    MODULE(RotationModule)                                                                                             \
    MODULE(ColorModule)                                                                                                \
    MODULE(UVModule)                                                                                                   \
    MODULE(VelocityModule)                                                                                             \
    MODULE(InheritVelocityModule)                                                                                      \
    MODULE(ForceModule)                                                                                                \
    MODULE(ExternalForcesModule)                                                                                       \
    MODULE(ClampVelocityModule)                                                                                        \
    MODULE(NoiseModule)                                                                                                \
    MODULE(SizeBySpeedModule)                                                                                          \
    MODULE(RotationBySpeedModule)                                                                                      \
    MODULE(ColorBySpeedModule)                                                                                         \
    MODULE(CollisionModule)                                                                                            \
    MODULE(TriggerModule)                                                                                              \
    MODULE(SubModule)                                                                                                  \
    MODULE(LightsModule)                                                                                               \
    MODULE(TrailModule)

// The block of 21 modules, each member named after its class.
struct ParticleSystemModules
{
#define PARTICLE_MODULE_MEMBER(Name) Name Name##_;
    PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_MEMBER)
#undef PARTICLE_MODULE_MEMBER

    // Every module's defaults, in order.
    void Reset();
    // The modules' random streams from the system's seed, and the noise's
    // time offset back to 0.
    void ResetSeeds(uint32_t seed);
};

// Whether the module has a consistency pass after its transfer (the modules
// whose fields later code relies on).
template <class Module> constexpr bool kModuleHasConsistencyCheck = requires(Module& m)
{
    m.CheckConsistency();
};
