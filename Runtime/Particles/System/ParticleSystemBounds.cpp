// The box that holds every particle of a system, in simulation space, with
// margins for the particle size and the renderer's pivot; the buffer is left
// padded to a multiple of four with copies of the last particle.
#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Simulation/ParticleLanes.h"
#include "Runtime/Particles/System/ParticleSystem.h"

namespace
{
constexpr int kRenderModeStretch = 1;
constexpr int kRenderModeMesh = 4;

float RangeMaximum(const MinMaxCurve& curve)
{
    // The floor of 0 keeps a curve that is negative throughout from turning a margin inward.
    return std::max(curve.FindMinMax().second, 0.0f);
}

// The largest size a size module's curves give (x alone unless the sizes
// are 3D); 1 for a disabled module.
template <class SizeCurves> float SizeCurveFactor(const SizeCurves& module, bool size3D)
{
    if (!module.enabled)
        return 1.0f;
    float factor = RangeMaximum(module.curve);
    if (size3D)
        factor = std::max({factor, RangeMaximum(module.y), RangeMaximum(module.z)});
    return factor;
}

// 1/|v| by a refined reciprocal square root; 0 for a particle at rest.
float InverseLength(float squared)
{
    // The test is on the squared length. It avoids a division by zero and makes the stretch term
    // for a resting particle vanish.
    if (squared <= 0.00001f)
        return 0.0f;
    const float y = std::min(1.0f / std::sqrt(squared) * 0.9999998f, 3.4028235e38f);
    // One Newton step sharpens the estimate: for 4, y is about 0.5 and the result is 0.25 * (3 -
    // 1) = 0.5.
    return 0.5f * y * (3.0000002f - squared * y * y);
}

// Copies of the last particle up to the next multiple of four.
void PadToGroup(ParticleBuffer& buffer)
{
    const size_t count = buffer.Count();
    if (count == 0 || (count & 3) == 0)
        return;
    const size_t last = count - 1, end = (count + 3) & ~size_t(3);
    // Room must exist before the copies are written past the count. With 5 particles, slots 5 to 7
    // receive particle 4, while the count itself stays 5.
    buffer.Reserve(end);
    for (size_t i = count; i < end; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            buffer.position[a].Data()[i] = buffer.position[a][last];
            buffer.velocity[a].Data()[i] = buffer.velocity[a][last];
            buffer.animatedVelocity[a].Data()[i] = buffer.animatedVelocity[a][last];
        }
        // Only channels in use are padded: size x alone without 3D sizes, and rotation z alone
        // without 3D rotation.
        for (int a = 0; a < (buffer.usesSize3D ? 3 : 1); ++a)
            buffer.size[a].Data()[i] = buffer.size[a][last];
        for (int a = buffer.usesRotation3D ? 0 : 2; a < 3; ++a)
            buffer.rotation[a].Data()[i] = buffer.rotation[a][last];
        buffer.agePercent.Data()[i] = buffer.agePercent[last];
    }
}
} // namespace

void ParticleSystem::UpdateBounds()
{
    ParticleBuffer& buffer = *m_Particles;
    GameObject* gameObject = GetGameObject();
    const ParticleSystemRendererBase* renderer =
        gameObject != nullptr ? FindParticleSystemRenderer(*gameObject) : nullptr;
    const int renderMode = renderer != nullptr ? renderer->m_RenderMode : 0;
    const InitialModule& initial = m_Modules->InitialModule_;
    const bool world = m_Settings.simulationSpace == kSimulationSpaceWorld;
    MinMaxAABB bounds;
    // Must precede the scan below, which reads whole groups of four and would otherwise take in
    // stale values behind the last particle.
    PadToGroup(buffer);
    const size_t count = buffer.Count();
    // Simulated particles are measured one by one. In closed form the box is derived from the
    // settings instead, so it covers what the system can reach and not where the particles are
    // now.
    if (!m_State.supportsProcedural || m_State.proceduralInvalid)
    {
        // The padded lanes copy the last particle, so whole groups are read.
        for (int a = 0; a < 3 && count > 0; ++a)
            ParticleLanes::MinMax(buffer.position[a].Data(), (count + 3) & ~size_t(3), bounds.m_Min[a],
                                  bounds.m_Max[a]);
        // A stretched particle trails behind its position, so the tail's end joins the box as
        // well. The mode is nonzero only when a renderer was found, hence no null test in the
        // loop.
        for (size_t i = 0; i < count && renderMode == kRenderModeStretch; ++i)
        {
            const Vector3f p(buffer.position[0][i], buffer.position[1][i], buffer.position[2][i]);
            const Vector3f v(buffer.velocity[0][i] + buffer.animatedVelocity[0][i],
                             buffer.velocity[1][i] + buffer.animatedVelocity[1][i],
                             buffer.velocity[2][i] + buffer.animatedVelocity[2][i]);
            const float w = InverseLength(v.x * v.x + v.y * v.y + v.z * v.z);
            bounds.Encapsulate(p - v * (w * renderer->m_LengthScale * buffer.size[0][i] + renderer->m_VelocityScale));
        }
        // An empty system gets a point at the emitter, which is the origin unless it simulates in
        // world space.
        if (count == 0)
        {
            const Vector3f point = world ? m_State.localToWorld.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
            bounds = MinMaxAABB(point, point);
        }
    }
    else
    {
        const float lifetime = RangeMaximum(initial.startLifetime);
        const std::pair<float, float> speed = initial.startSpeed.FindMinMax();
        // Distance travelled along local z: speeds from 2 to 5 over a lifetime of 3 give 6 and 15.
        // The box starts at the origin, so it also holds newborn particles.
        const float dMin = speed.first * lifetime, dMax = speed.second * lifetime;
        bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, dMin));
        bounds.Encapsulate(Vector3f(0.0f, 0.0f, dMax));
        if (m_Modules->ShapeModule_.enabled)
        {
            const MinMaxAABB shape = m_Modules->ShapeModule_.GetBounds(m_State.shapeScale, dMin, dMax);
            bounds.Encapsulate(shape.m_Min);
            bounds.Encapsulate(shape.m_Max);
        }
        // Free fall over the longest lifetime: gravity of -9.81 for 2 seconds with a modifier of 1
        // gives -19.62.
        Vector3f fall = initial.GetGravity() * (0.5f * lifetime * lifetime * initial.gravityModifier.scalar);
        if (!world)
            fall = m_State.worldToLocal.MultiplyVector3(fall);
        // Widens only the side the fall points to. A fall of -19.62 lowers the minimum and leaves
        // the maximum alone.
        for (int a = 0; a < 3; ++a)
        {
            bounds.m_Min[a] += std::min(fall[a], 0.0f);
            bounds.m_Max[a] += std::max(fall[a], 0.0f);
        }
        // How far the velocity curves and the forces can carry a particle.
        MinMaxAABB carried[2];
        // Enabled modules fill the array from the front, so the loop below adds no unset box.
        int carriers = 0;
        if (m_Modules->VelocityModule_.enabled)
            carried[carriers++] = m_Modules->VelocityModule_.GetBoundsOffset(m_State.worldToLocal, lifetime);
        if (m_Modules->ForceModule_.enabled)
            carried[carriers++] = m_Modules->ForceModule_.GetBounds(m_State.worldToLocal, lifetime);
        for (int k = 0; k < carriers; ++k)
        {
            bounds.m_Min += carried[k].m_Min;
            bounds.m_Max += carried[k].m_Max;
        }
        if (renderMode == kRenderModeStretch)
        {
            const float size = RangeMaximum(initial.size3D ? initial.startSizeY : initial.startSize);
            // The division by speed is undone in the next line, so the length part does not grow
            // with speed. Speed 10, velocity scale 0.1, length scale 2 and size 1 give 0.2 here
            // and a margin of 10 * 0.5 * 0.3 = 1.5.
            const float lengthPart = speed.second > 0.00001f ? renderer->m_LengthScale * size / speed.second : 0.0f;
            const float margin = speed.second * 0.5f * (renderer->m_VelocityScale + lengthPart);
            for (int a = 0; a < 3; ++a)
                bounds.m_Min[a] -= margin, bounds.m_Max[a] += margin;
        }
    }
    float s = RangeMaximum(initial.startSize);
    if (buffer.usesSize3D)
        s = std::max({s, RangeMaximum(initial.startSizeY), RangeMaximum(initial.startSizeZ)});
    s *= 0.71f;
    // The factors multiply: start size 2 with a size curve that peaks at 1.5 gives 2 * 0.71 * 1.5
    // = 2.13.
    s *= SizeCurveFactor(m_Modules->SizeModule_, buffer.usesSize3D);
    s *= SizeCurveFactor(m_Modules->SizeBySpeedModule_, buffer.usesSize3D);
    // Sizes set by scripts bypass the start size and its curves, so they act as a lower limit
    // after those factors. Mesh extent and emitter scale still apply to them.
    s = std::max(s, m_State.maxScriptParticleSize);
    if (renderMode == kRenderModeMesh && renderer->maxMeshExtent != 0.0f)
        s *= renderer->maxMeshExtent;
    // In other spaces the scale comes in when GetWorldBounds applies localToWorld. World bounds
    // skip that transform, so the largest axis is applied here.
    if (world)
        s *= std::max({m_State.emitterScale.x, m_State.emitterScale.y, m_State.emitterScale.z});
    float pivot = 0.0f;
    if (renderer != nullptr)
        pivot =
            std::max({std::fabs(renderer->m_Pivot.x), std::fabs(renderer->m_Pivot.y), std::fabs(renderer->m_Pivot.z)});
    // The same margin goes on every axis, since the size and pivot terms were reduced to their
    // largest component.
    for (int a = 0; a < 3; ++a)
    {
        bounds.m_Min[a] -= s + pivot;
        bounds.m_Max[a] += s + pivot;
    }
    // GetWorldBounds reads this copy, so its answer is only as recent as the last call here.
    m_State.bounds = bounds;
}
