#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

// Four-particle helpers the per-step module passes share: the normalised
// ages of a group, a generator seeded from each particle's seed plus a
// module's offset, and vector access to the three-axis channels.
namespace ModuleLanes
{
inline void Ages(const ParticleBuffer& buffer, size_t group, float t[4])
{
    for (int lane = 0; lane < 4; ++lane)
        t[lane] = buffer.agePercent[group + size_t(lane)] * 0.01f;
}

inline ParticleRandom Seeded(const ParticleBuffer& buffer, size_t group, uint32_t offset)
{
    uint32_t seeds[4];
    for (int lane = 0; lane < 4; ++lane)
        seeds[lane] = buffer.randomSeed[group + size_t(lane)] + offset;
    ParticleRandom random;
    random.Seed(seeds);
    return random;
}

inline Vector3f Get(const ParticleChannel<float> (&channel)[3], size_t i)
{
    return Vector3f(channel[0][i], channel[1][i], channel[2][i]);
}

inline void Set(ParticleChannel<float> (&channel)[3], size_t i, const Vector3f& v)
{
    for (int a = 0; a < 3; ++a)
        channel[a].Data()[i] = v[a];
}

inline void Add(ParticleChannel<float> (&channel)[3], size_t i, const Vector3f& v)
{
    for (int a = 0; a < 3; ++a)
        channel[a].Data()[i] += v[a];
}

// The group count of [first, end) rounded up to whole groups of four.
inline size_t GroupEnd(size_t end)
{
    return (end + 3) & ~size_t(3);
}

// 1/|v| by a refined reciprocal square-root estimate, capped at the largest
// float.
float InverseLength(float squared);
} // namespace ModuleLanes

// The 3x3 matrix that takes a module's values into the simulation space:
// none (false) when both are in the same space, else the rotation and scale
// of the world-to-local matrix (local system, world values) or of the
// local-to-world matrix (world system, local values).
bool ComputeModuleSpaceTransform(Matrix3x3f& out, bool systemInWorld, bool valuesInWorld,
                                 const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
