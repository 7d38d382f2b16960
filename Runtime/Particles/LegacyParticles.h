#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class TypeRegistry;

// The legacy particle components. Their particle data and behaviour come with
// the particle subsystem; here they are registered and the emitters are
// stepped once per frame.

// The abstract emitter ("ParticleEmitter", 88). From its wake-up on the main
// thread until its destruction begins there, an emitter is in the list that
// the legacy particle update steps.
// STAND-IN: ParticleEmitter: no particle data or emission; emitters are listed and stepped with an empty step
class ParticleEmitter : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleEmitter, Component)

    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~ParticleEmitter() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;

    // One step of the emitter with the frame's delta time.
    virtual void UpdateParticles(float deltaTime) { (void)deltaTime; }

    // Whether the emitter emits new particles (scripts' "emit").
    bool GetEmit() const { return m_Emit; }
    void SetEmit(bool emit) { m_Emit = emit; }

private:
    void LeaveEmitterList();

    bool m_Emit = true;
    bool m_InEmitterList = false;
};

// STAND-IN: EllipsoidParticleEmitter: no ellipsoid emission; registered class only
class EllipsoidParticleEmitter : public ParticleEmitter
{
    SORVI_DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}
};

// STAND-IN: MeshParticleEmitter: no mesh emission; registered class only
class MeshParticleEmitter : public ParticleEmitter
{
    SORVI_DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode) {}
};

// STAND-IN: ParticleAnimator: no particle animation; registered class only
class ParticleAnimator : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
    ParticleAnimator(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};

// STAND-IN: WorldParticleCollider: no particle collision; registered class only
class WorldParticleCollider : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(WorldParticleCollider, Component)
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};

// Renderer kind 4.
// STAND-IN: ParticleRenderer: no particle drawing and empty bounds; registered class only
class ParticleRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererLegacyParticles) {}
    static constexpr int kRendererKind = 4;

protected:
    AABB ComputeLocalAABB() const override { return AABB(); }
};

// Registers the six classes in the module's order: ParticleAnimator,
// EllipsoidParticleEmitter, ParticleRenderer, WorldParticleCollider,
// MeshParticleEmitter, ParticleEmitter.
void RegisterLegacyParticleClasses(TypeRegistry& registry);

// The module's registration: its classes, the legacy particle update in the
// callback list the scene-load integration runs (list 9), and the script
// bindings. The per-frame particle slot runs the update too (see
// UpdateParticlesPhase).
void RegisterLegacyParticlesModule(TypeRegistry& registry);

// The legacy step of the frame: while play mode is active and the time manager's
// delta time is at least 0.0001 seconds, steps every live emitter with it.
// Without a time manager nothing is stepped.
void UpdateLegacyParticleEmitters();
void UpdateLegacyParticleEmitters(float deltaTime);

int GetLegacyParticleEmitterCount();
// The names of the module's binding table, null-terminated.
const char* const* GetLegacyParticleBindingNames();
