#pragma once

#include <array>
#include <cstddef>

#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Modules/ForceModules.h"
#include "Runtime/Particles/Modules/LifetimeModules.h"
#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/Modules/OutputModules.h"

// What the passes over a system's particles need of a module, one row per
// module; every pass, the seeding and the procedural path's conditions are
// generated from the rows.
//
// pass 1:     the module's place among the per-particle updates that run
//             before the particles move (ParticleModulePasses.cpp,
//             RunPass1), or kNoStage.
// pass 2:     its place among the updates after the particles moved
//             (ParticleSystemStep.cpp, RunPass2), or kNoStage.
// render:     its place among the changes a render job makes to the copied
//             colours, sizes and sheet frames (ParticleRenderScratch.cpp,
//             RunRender), or kNoStage.
// seed:       kSeedNone, kSeedStream (a random stream the system's seed
//             restarts: ResetSeed) or kSeedScroll (a time offset the seed
//             restarts: ResetScrollOffset).
// procedural: kProceduralAny (no condition), kProceduralOff (the system is
//             stepped while the module is enabled) or kProceduralIf (its own
//             condition, ProceduralAllows in ParticleSystemJumps.cpp).
//
// A place is the module's position in its stage, from 1 without gaps. Each
// stage checks at compile time that a module has the stage's function exactly
// when its row gives it a place, and likewise for the seed and the
// procedural condition.
inline constexpr int kNoStage = 0;

enum ParticleModuleSeed
{
    kSeedNone,
    kSeedStream,
    kSeedScroll
};

enum ParticleModuleProcedural
{
    kProceduralAny,
    kProceduralOff,
    kProceduralIf
};

// clang-format off
// The modules of the block, in the fixed module order (the serialization
// order).
//     module                  pass 1    pass 2    render    seed         procedural
#define PARTICLE_SYSTEM_MODULES(MODULE)                                                                                \
    MODULE(InitialModule,         1,        kNoStage, kNoStage, kSeedStream, kProceduralIf)                               \
    MODULE(ShapeModule,           kNoStage, kNoStage, kNoStage, kSeedStream, kProceduralAny)                              \
    MODULE(EmissionModule,        kNoStage, kNoStage, kNoStage, kSeedNone,   kProceduralIf)                               \
    MODULE(SizeModule,            kNoStage, kNoStage, 3,        kSeedNone,   kProceduralAny)                              \
    MODULE(RotationModule,        2,        kNoStage, kNoStage, kSeedNone,   kProceduralIf)                               \
    MODULE(ColorModule,           kNoStage, kNoStage, 1,        kSeedNone,   kProceduralAny)                              \
    MODULE(UVModule,              kNoStage, kNoStage, 5,        kSeedNone,   kProceduralAny)                              \
    MODULE(VelocityModule,        3,        kNoStage, kNoStage, kSeedNone,   kProceduralIf)                               \
    MODULE(InheritVelocityModule, 5,        kNoStage, kNoStage, kSeedNone,   kProceduralAny)                              \
    MODULE(ForceModule,           6,        kNoStage, kNoStage, kSeedStream, kProceduralIf)                               \
    MODULE(ExternalForcesModule,  7,        kNoStage, kNoStage, kSeedNone,   kProceduralOff)                              \
    MODULE(ClampVelocityModule,   8,        kNoStage, kNoStage, kSeedNone,   kProceduralOff)                              \
    MODULE(NoiseModule,           4,        kNoStage, kNoStage, kSeedScroll, kProceduralOff)                              \
    MODULE(SizeBySpeedModule,     kNoStage, kNoStage, 4,        kSeedNone,   kProceduralAny)                              \
    MODULE(RotationBySpeedModule, 9,        kNoStage, kNoStage, kSeedNone,   kProceduralOff)                              \
    MODULE(ColorBySpeedModule,    kNoStage, kNoStage, 2,        kSeedNone,   kProceduralAny)                              \
    MODULE(CollisionModule,       kNoStage, 2,        kNoStage, kSeedStream, kProceduralOff)                              \
    MODULE(TriggerModule,         kNoStage, 3,        kNoStage, kSeedNone,   kProceduralOff)                              \
    MODULE(SubModule,             kNoStage, 1,        kNoStage, kSeedNone,   kProceduralOff)                              \
    MODULE(LightsModule,          kNoStage, 4,        kNoStage, kSeedStream, kProceduralAny)                              \
    MODULE(TrailModule,           kNoStage, 5,        kNoStage, kSeedNone,   kProceduralOff)

// The custom data module stands apart from the block: the system makes it
// as an object of its own after the block and transfers it last, and the
// render job that may outlive the component holds the block alone. Its row
// has the same columns and joins every stage.
#define PARTICLE_SYSTEM_SEPARATE_MODULES(MODULE)                                                                       \
    MODULE(CustomDataModule,      10,       kNoStage, kNoStage, kSeedNone,   kProceduralAny)
// clang-format on

// The block of 21 modules, each member named after its class.
struct ParticleSystemModules
{
#define PARTICLE_MODULE_MEMBER(Name, ...) Name Name##_;
    PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_MEMBER)
#undef PARTICLE_MODULE_MEMBER

    // Every module's defaults, in order.
    void Reset();
    // The modules' random streams from the system's seed, and the noise's
    // time offset back to 0.
    void ResetSeeds(uint32_t seed);
};

// The block's member of each block module, for the stages' generic code.
template <class Module> struct ParticleModuleMember;
#define PARTICLE_MODULE_MEMBER_POINTER(Name, ...)                                                                      \
    template <> struct ParticleModuleMember<Name>                                                                      \
    {                                                                                                                  \
        static constexpr Name ParticleSystemModules::*kMember = &ParticleSystemModules::Name##_;                       \
    };
PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_MEMBER_POINTER)
#undef PARTICLE_MODULE_MEMBER_POINTER

template <class Module> constexpr bool kIsBlockModule = requires
{
    ParticleModuleMember<Module>::kMember;
};

// Whether the module has a consistency pass after its transfer (the modules
// whose fields later code relies on).
template <class Module> constexpr bool kModuleHasConsistencyCheck = requires(Module& m)
{
    m.CheckConsistency();
};

// One stage's entries (each with the `name` and `place` its row gave) in the
// order of their places, the modules without a place left out. The places
// must run from 1 without gaps or repeats.
template <class Entry, size_t N> constexpr size_t CountStageEntries(const std::array<Entry, N>& rows)
{
    size_t count = 0;
    for (const Entry& row : rows)
        count += row.place != kNoStage ? 1 : 0;
    return count;
}

template <class Entry, size_t N> constexpr bool StagePlacesAreOneToCount(const std::array<Entry, N>& rows)
{
    const size_t count = CountStageEntries(rows);
    for (size_t place = 1; place <= count; ++place)
    {
        size_t holders = 0;
        for (const Entry& row : rows)
            holders += size_t(row.place) == place ? 1 : 0;
        if (holders != 1)
            return false;
    }
    return true;
}

template <size_t Count, class Entry, size_t N>
constexpr std::array<Entry, Count> OrderStage(const std::array<Entry, N>& rows)
{
    std::array<Entry, Count> ordered{};
    for (const Entry& row : rows)
        if (row.place != kNoStage)
            ordered[size_t(row.place) - 1] = row;
    return ordered;
}

// A stage's ordered table `Table` of the rows' entries, where ROW is a macro
// of one row giving its entry followed by a comma.
#define PARTICLE_STAGE_TABLE(Table, ROW)                                                                               \
    constexpr std::array kAll##Table = {PARTICLE_SYSTEM_MODULES(ROW) PARTICLE_SYSTEM_SEPARATE_MODULES(ROW)};           \
    static_assert(StagePlacesAreOneToCount(kAll##Table), "the places of a stage run from 1 without gaps or repeats");  \
    constexpr auto Table = OrderStage<CountStageEntries(kAll##Table)>(kAll##Table);
