#pragma once

#include <cstdint>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"

enum ParticleSystemSimulationSpace : int32_t
{
    kSimulationSpaceLocal = 0,
    kSimulationSpaceWorld = 1,
    kSimulationSpaceCustom = 2
};

enum ParticleSystemScalingMode : int32_t
{
    kScalingModeHierarchy = 0,
    kScalingModeLocal = 1,
    kScalingModeShape = 2
};

// The serialized main settings.
struct ParticleSystemSettings
{
    ParticleSystemSettings() { Reset(); }
    void Reset();
    // The load limits: duration, start delay, speed, and prewarm only with looping.
    void CheckConsistency();

    MinMaxCurve startDelay;
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    uint32_t randomSeed = 0;
    bool autoRandomSeed = true;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    int32_t simulationSpace = kSimulationSpaceLocal;
    int32_t scalingMode = kScalingModeLocal;
    PPtr<Transform> customSimulationSpace;
};

// The stored fields of a particle system after its component base: the
// settings with the conversions of older versions and their load limits,
// then the 22 modules
// in the fixed order, each followed by its consistency pass.
template <class TransferFunction>
void TransferParticleSystemFields(ParticleSystemSettings& settings, ParticleSystemModules& modules,
                                  CustomDataModule& customData, TransferFunction& transfer);
