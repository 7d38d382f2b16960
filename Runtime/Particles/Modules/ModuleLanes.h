#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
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

// 1 / x by a reciprocal estimate refined by two Newton steps; the estimate
// itself when the refinement gives no number.
float RefinedReciprocal(float x);

// A speed mapped through a range (x to 0, y to 1), clamped to [0, 1]; the
// scale computed in double.
struct SpeedToTime
{
    float scale, offset;
    explicit SpeedToTime(const Vector2f& range)
        : scale(float(1.0 / (double(range.y) - double(range.x)))), offset(-range.x * scale)
    {
    }
    float At(float speed) const
    {
        const float t = speed * scale + offset;
        return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    float At(const Vector3f& v) const { return At(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)); }
};
} // namespace ModuleLanes

// The 3x3 matrix that takes a module's values into the simulation space:
// none (false) when both are in the same space, else the rotation and scale
// of the world-to-local matrix (local system, world values) or of the
// local-to-world matrix (world system, local values).
bool ComputeModuleSpaceTransform(Matrix3x3f& out, bool systemInWorld, bool valuesInWorld,
                                 const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
