#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

// The playback state of one particle system, which the system's steps and
// its modules' passes read and advance.

enum ParticleSystemPlayState : int32_t
{
    kParticleSystemStopped = 0,
    kParticleSystemPlaying = 1,
    kParticleSystemPaused = 2
};

inline Matrix4x4f IdentityMatrix4()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
inline Matrix3x3f IdentityMatrix3()
{
    Matrix3x3f m;
    m.SetIdentity();
    return m;
}

// The emission's carry between counts and its one-lane random stream.
struct EmissionState
{
    // Both accumulators 0; the stream from the seed.
    void Restart(uint32_t seed)
    {
        invAmount = 0.0f;
        accumulator = 0.0f;
        random.Seed(seed);
    }

    float invAmount = 0.0f;
    float accumulator = 0.0f;
    XorShift128 random{0};
};

// One emission of a system simulated in closed form: when (the cycle time at
// the end of the emitting sub-step), how long ago, and how its particles were
// spread: particle k < ratePart was born (phase + k) x spacing before the end
// of the interval, the others (bursts) at its end.
struct ProceduralEmission
{
    float time = 0.0f;
    float age = 0.0f;
    float phase = 0.0f;
    float spacing = 0.0f;
    uint32_t count = 0;
    uint32_t ratePart = 0;
};

// The runtime playback state (not serialized).
struct ParticleSystemState
{
    float accumulatedTime = 0.0f;
    float delayRemaining = 0.0f;
    int32_t playState = kParticleSystemStopped;
    bool needsRestart = true;
    bool stopEmitting = false;
    int32_t raycastBudget = 0;
    int32_t raycastWindowStart = 0;
    bool isSubEmitter = false;
    bool supportsProcedural = true;
    bool proceduralInvalid = false;
    bool sendTransformChanged = false;
    bool hasRotation3D = false;
    bool hasSize3D = false;
    bool culled = false;
    bool firstUpdatePending = true;
    double culledTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld = IdentityMatrix4();
    Matrix4x4f simulationMatrix = IdentityMatrix4();
    Matrix4x4f worldToLocal = IdentityMatrix4();
    Matrix3x3f emitterRotation = IdentityMatrix3();
    Vector3f previousEmitterPosition{0.0f, 0.0f, 0.0f};
    Vector3f emitterVelocity{0.0f, 0.0f, 0.0f};
    Vector3f shapeScale{1.0f, 1.0f, 1.0f};
    Vector3f emitterScale{1.0f, 1.0f, 1.0f};
    bool rigidbodyDriven = false;
    Vector3f previousRigidbodyPosition{0.0f, 0.0f, 0.0f};
    Vector3f rigidbodyPosition{0.0f, 0.0f, 0.0f};
    Vector3f rigidbodyVelocity{0.0f, 0.0f, 0.0f};
    MinMaxAABB bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    float maxScriptParticleSize = 0.0f;
    float time = 0.0f;
    DynamicArray<ProceduralEmission> proceduralEmissions{kMemParticles};
    EmissionState emissionState;
};
