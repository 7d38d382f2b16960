#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Modules/ForceModules.h"

class ParticleSystem;
struct ParticleSystemSettings;
struct ParticleSystemState;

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
        ExternalForcesModule::ReleaseWindZones(*this);
        CollisionModule::ReleasePlanes(*this);
    }
};
