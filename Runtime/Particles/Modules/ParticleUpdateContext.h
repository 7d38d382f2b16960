#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Modules/ForceModules.h"
#include "Runtime/Particles/Modules/MainModules.h"

class ParticleSystem;
struct ParticleSystemSettings;
struct ParticleSystemState;

// What one live sub-emitter emits with during its parent's update: copies of
// its emission settings, and for births when it runs and how long.
struct alignas(16) SubEmitterEmitInfo
{
    EmissionModule emission;
    float startLifetimeMultiplier = 0.0f; // births only
    float startDelay = 0.0f;              // births only
    float duration = 0.0f;                // births only
    int32_t properties = 0;
    ParticleSystem* system = nullptr;
};

// The records of one update: births, then collisions, then deaths.
struct SubEmitterSet
{
    std::vector<SubEmitterEmitInfo> records;
    int birthCount = 0;
    int collisionCount = 0;
    int deathCount = 0;

    // The first record of a kind (SubEmitterData's types) and their count.
    size_t Offset(int kind) const
    {
        return kind == SubEmitterData::kSubEmitterBirth       ? 0
               : kind == SubEmitterData::kSubEmitterCollision ? size_t(birthCount)
                                                              : size_t(birthCount + collisionCount);
    }
    int Count(int kind) const
    {
        return kind == SubEmitterData::kSubEmitterBirth       ? birthCount
               : kind == SubEmitterData::kSubEmitterCollision ? collisionCount
                                                              : deathCount;
    }
};

// Step flags of one update.
constexpr int kUpdateFixedTimeStep = 1; // sub-steps are the fixed timestep
constexpr int kUpdateProcedural = 2;    // sub-steps only age and record emissions

// What one update of one system works with: the system, its settings and
// state, and the systems its sub-emitter entries start this update (in entry
// order; the jobs of those systems run after this one).
struct ParticleUpdateContext
{
    ParticleUpdateContext(ParticleSystem& s, ParticleSystemSettings& set, ParticleSystemState& st)
        : system(&s), settings(&set), state(&st)
    {
    }

    ParticleSystem* system;
    ParticleSystemSettings* settings;
    ParticleSystemState* state;
    DynamicArray<ParticleSystem*> subEmitters{kMemTempJobAlloc};
    // The sub-emitter records of this update (filled when the module is on).
    SubEmitterSet subEmitterSet;
    // The wind zones of this update (gathered when the system feels wind).
    DynamicArray<WindZoneRecord> windZones{kMemTempJobAlloc};
    // The collision planes of this update: world space as prepared, in
    // simulation space during a step.
    DynamicArray<CollisionPlane> worldPlanes{kMemTempJobAlloc};
    DynamicArray<CollisionPlane> collisionPlanes{kMemTempJobAlloc};

    // Releases the per-update data.
    void ReleaseUpdateData()
    {
        subEmitters.ClearDealloc();
        std::vector<SubEmitterEmitInfo>().swap(subEmitterSet.records);
        ExternalForcesModule::ReleaseWindZones(*this);
        CollisionModule::ReleasePlanes(*this);
    }
};
