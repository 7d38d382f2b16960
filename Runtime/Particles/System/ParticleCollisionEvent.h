#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

// The script's collision event ("SorviEngine.ParticleCollisionEvent"): where
// a particle hit, the surface normal, its velocity, and the collider's
// instance id. Scripts read it by value from arrays the engine fills, so its
// layout is the managed struct's.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
};
static_assert(sizeof(ParticleCollisionEvent) == 40, "the script's collision event is 40 bytes");
