/*
 * Gives Renderer the particle system kind, and stores new particle bounds before BoundsChanged
 * announces them.
 */
#include "Runtime/Particles/System/ParticleSystemRendererBase.h"

ParticleSystemRendererBase::ParticleSystemRendererBase(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererParticleSystem)
{
}

void ParticleSystemRendererBase::SetParticleBounds(const AABB& bounds)
{
    m_ParticleBounds = bounds;
    BoundsChanged();
}
