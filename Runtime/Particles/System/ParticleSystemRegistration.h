#pragma once

class TypeRegistry;

// The particle system interface object: what lower code may ask of the
// particle module.
class ParticleSystemInterface
{
public:
    virtual ~ParticleSystemInterface() = default;
    // Waits for every listed system's update and finishes it.
    virtual void SyncAll() = 0;
};

// Registers ParticleSystem (198) with its class initialisation and clean-up
// (the area's registration then registers ParticleSystemRenderer, 199).
void RegisterParticleSystemModule(TypeRegistry& registry);
// What the area's registration installs: the interface lower code asks, and
// the frame's update and renderer preparation.
void InstallParticleSystemInterface();
void InstallParticleSystemPlayerLoopPhases();

// What the per-frame particle slot runs: the legacy emitters' step, then
// the update of the listed systems.
void UpdateParticlesPhase();
