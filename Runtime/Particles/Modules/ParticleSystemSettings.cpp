/*
 * Fills the main settings with their defaults and pulls loaded values back into the ranges that
 * the simulation works with.
 */
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"

namespace
{
constexpr float kLargeValue = 100000.0f;
}

void ParticleSystemSettings::Reset()
{
    SetCurveConstant(startDelay, 0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    simulationSpace = kSimulationSpaceLocal;
    scalingMode = kScalingModeLocal;
    customSimulationSpace = PPtr<Transform>();
}

void ParticleSystemSettings::CheckConsistency()
{
    lengthInSec = ClampFloat(lengthInSec, 0.1f, kLargeValue);
    ClampCurveScalarNonNegative(startDelay);
    simulationSpeed = ClampFloat(simulationSpeed, 0.0f, 100.0f);
    // Prewarm survives only on a looping system, and a prewarmed system then loses its start
    // delay.
    if (!looping)
        prewarm = false;
    else if (prewarm)
        SetCurveConstant(startDelay, 0.0f);
}
