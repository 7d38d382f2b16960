#pragma once

// Particle segments against colliders, for the particle systems' collision
// through the raycast service.

#include <vector>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

class Collider;

// The non-trigger colliders of the mask's layers near the particles, at
// most maxColliders of them; those on non-kinematic rigid bodies only with
// includeDynamic.
std::vector<Collider*> CollidersNearParticles(const ParticleCollisionInput& particles, uint32_t layerMask,
                                              bool includeDynamic = true, int maxColliders = 256);
// The given colliders (by instance id) that are active, have a shape and lie near the particles.
std::vector<Collider*> GivenCollidersNearParticles(const ParticleCollisionInput& particles, const int32_t* colliders,
                                                   size_t count);
// Appends a record for each particle whose segment meets one of the
// colliders (the closest); the count appended.
size_t CollideParticleSegments(const ParticleCollisionInput& particles, const std::vector<Collider*>& colliders,
                               bool bothSides, std::vector<ParticleCollisionRecord>& out);
