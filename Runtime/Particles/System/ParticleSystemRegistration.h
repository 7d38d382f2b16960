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

// Registers ParticleSystem (198) with its class initialisation and clean-up,
// and ParticleSystemRenderer (199); appends the interface install and its
// release to the module lifecycle lists.
void RegisterParticleSystemModule(TypeRegistry& registry);

// What the per-frame particle slot runs: the legacy emitters' step, then
// the update of the listed systems.
void UpdateParticlesPhase();
