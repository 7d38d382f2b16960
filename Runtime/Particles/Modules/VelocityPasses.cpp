// The per-step passes of the modules that change a particle's velocity:
// velocity over lifetime, inherited emitter velocity, forces, wind and the
// speed limit.
#include <algorithm>
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Particles/Modules/ForceModules.h"
#include "Runtime/Particles/Modules/LifetimeModules.h"
#include "Runtime/Particles/Modules/ModuleLanes.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"
#include "Runtime/Particles/Modules/ParticleUpdateContext.h"

using ModuleLanes::Ages;
using ModuleLanes::GroupEnd;
using ModuleLanes::Seeded;

namespace
{
constexpr uint32_t kVelocitySeedOffset = 0xE0FBD834u;
constexpr uint32_t kInheritSeedOffset = 0x33E627u;
// Shared by Update and IntegrateNewParticles, so a particle gets the same blend between its two
// curves in both. Changing it in one place only would make the force jump after birth.
constexpr uint32_t kForceSeedOffset = 0x12460F3Bu;
constexpr uint32_t kClampSeedOffset = 0x13371337u;

bool InWorld(const ParticleSystemSettings& settings)
{
    return settings.simulationSpace == kSimulationSpaceWorld;
}

// The matrix into the simulation space of a module's values (world or not).
struct ModuleSpace
{
    // Must stay declared before transform: members are initialised in declaration order, and the
    // initialiser of transform fills m through a reference.
    Matrix3x3f m;
    bool transform;
    ModuleSpace(const ParticleSystemSettings& settings, const ParticleSystemState& state, bool valuesInWorld)
        : transform(
              ComputeModuleSpaceTransform(m, InWorld(settings), valuesInWorld, state.localToWorld, state.worldToLocal))
    {
    }
    Vector3f operator()(const Vector3f& v) const { return transform ? m.MultiplyVector3(v) : v; }
};

// Three curves at four ages, each axis by its own mode, with the random of
// each axis.
struct AxisValues
{
    // Indexed by axis, then lane: Evaluate4 fills one axis for four particles, and Lane gathers
    // one particle across the axes.
    float v[3][4];
    void Evaluate(const MinMaxCurve* const curves[3], const float t[4], const float* const randoms[3])
    {
        for (int a = 0; a < 3; ++a)
            curves[a]->Evaluate4(t, randoms[a], v[a]);
    }
    Vector3f Lane(int lane) const { return Vector3f(v[0][lane], v[1][lane], v[2][lane]); }
};

// The excess above a limit reduced by the damping share; the sign kept.
float ClampTowards(float v, float limit, float damp)
{
    const float m = std::fabs(v);
    // The negated test also returns early when the value or the limit is NaN, leaving the value as
    // it was.
    if (!(m > limit))
        return v;
    // A damp of 1 lands on the limit and 0 changes nothing: -10 with limit 4 and damp 0.5 becomes
    // 10 + (4 - 10) * 0.5 = 7, returned as -7.
    const float clamped = m + (limit - m) * damp;
    return v < 0.0f ? -clamped : clamped;
}
} // namespace

float ModuleLanes::RefinedReciprocal(float x)
{
    // A first quotient followed by two Newton steps, each using y * (2 - x * y) to shrink the
    // remaining error.
    const float estimate = 1.0f / x;
    float y = estimate * (2.0000005f - x * estimate);
    y = y * (2.0f - x * y);
    // For x = 0 the estimate is infinite and the steps multiply 0 by infinity, giving NaN; the
    // plain estimate is returned then. An infinite x returns 0 in the same way.
    return std::isnan(y) ? estimate : y;
}

float ModuleLanes::InverseLength(float squared)
{
    // One Newton step on the inverse square root, with the start capped at the largest finite
    // float. The callers in the passes below first check that squared is above 1e-5. For 25 the
    // result is about 0.2, and squared times it gives the length 5 without a second root.
    const float y = std::min(1.0f / std::sqrt(squared) * 0.9999998f, 3.4028235e38f);
    return 0.5f * y * (3.0000002f - squared * y * y);
}

bool ComputeModuleSpaceTransform(Matrix3x3f& out, bool systemInWorld, bool valuesInWorld,
                                 const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    // False tells the caller that it may skip the multiplication; out is still a usable identity.
    if (systemInWorld == valuesInWorld)
    {
        out.SetIdentity();
        return false;
    }
    // The target is the simulation space: local values in a world system go through localToWorld,
    // world values in a local system through worldToLocal. A 3x3 matrix holds no translation,
    // which suits velocities and forces.
    out.FromMatrix4x4(systemInWorld ? localToWorld : worldToLocal);
    return true;
}

// ---- Velocity over lifetime

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                            ParticleBuffer& buffer, size_t first, size_t end) const
{
    const ModuleSpace space(settings, state, inWorldSpace);
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    for (size_t group = first; group < GroupEnd(end); group += 4)
    {
        float t[4], r1[4], r2[4], r3[4];
        Ages(buffer, group, t);
        ParticleRandom random = Seeded(buffer, group, kVelocitySeedOffset);
        random.NextFloat(r1), random.NextFloat(r2), random.NextFloat(r3);
        // The first draw goes to z and the third to x. Swapping them would change the motion that
        // a given seed produces.
        const float* const randoms[3] = {r3, r2, r1};
        AxisValues values;
        values.Evaluate(curves, t, randoms);
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f v = values.Lane(lane);
            // Kept apart from the particle's own velocity; ClampVelocityModule::Update limits the
            // sum of the two and then takes this part out again.
            ModuleLanes::Add(buffer.animatedVelocity, group + size_t(lane), space(v));
        }
    }
}

MinMaxAABB VelocityModule::GetBoundsOffset(const Matrix4x4f& matrix, float span) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    MinMaxAABB box;
    for (int a = 0; a < 3; ++a)
    {
        // The extreme speeds held for the whole span bound the displacement: a range of -1 to 2
        // over 3 seconds gives -3 to 6.
        const std::pair<float, float> range = curves[a]->FindMinMax();
        box.m_Min[a] = range.first * span;
        box.m_Max[a] = range.second * span;
    }
    if (!inWorldSpace)
        return box;
    Matrix4x4f rotation = matrix;
    // These elements are the translation. The box is a displacement, so only rotation and scale
    // may act on it.
    rotation.m_Data[12] = rotation.m_Data[13] = rotation.m_Data[14] = 0.0f;
    MinMaxAABB out;
    TransformMinMaxAABB(box, rotation, out);
    return out;
}

// ---- Inherited emitter velocity

void InheritVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                   ParticleBuffer& buffer, size_t first, size_t end) const
{
    if (!InWorld(settings))
        return;
    const bool current = m_Mode == kInheritModeCurrent;
    const int16_t curveMode = m_Curve.GetMode();
    // Outside the current mode, constant curves add nothing in this pass; only a curve that varies
    // over the lifetime is handled per step.
    if (!current && (curveMode == MinMaxCurve::kCurveModeConstant || curveMode == MinMaxCurve::kCurveModeTwoConstants))
        return;
    // The loop would read initialVelocity, which is only meaningful when the buffer keeps it.
    if (!current && !buffer.usesInitialVelocity)
        return;
    for (size_t group = first; group < GroupEnd(end); group += 4)
    {
        float t[4], r[4], k[4];
        Ages(buffer, group, t);
        ParticleRandom random = Seeded(buffer, group, kInheritSeedOffset);
        random.NextFloat(r);
        m_Curve.Evaluate4(t, r, k);
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + size_t(lane);
            // In the current mode all particles follow the emitter's velocity of this step;
            // otherwise each scales its own stored one.
            const Vector3f source = current ? state.emitterVelocity : ModuleLanes::Get(buffer.initialVelocity, i);
            ModuleLanes::Add(buffer.animatedVelocity, i, source * k[lane]);
        }
    }
}

// ---- Force over lifetime

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                         ParticleBuffer& buffer, size_t first, size_t end, const float deltaTimes[4])
{
    const ModuleSpace space(settings, state, inWorldSpace);
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    for (size_t group = first; group < GroupEnd(end); group += 4)
    {
        float t[4], d0[4], d1[4], d2[4];
        Ages(buffer, group, t);
        // Per frame: the module's own generator, x, y, z in draw order; per
        // particle: the particle's generator, z, y, x.
        const float* randoms[3];
        if (randomizePerFrame)
        {
            // Advances the module's own generator, so the values depend on how many groups were
            // drawn before, and the same particle gets new ones each step.
            random.NextFloat(d0), random.NextFloat(d1), random.NextFloat(d2);
            randoms[0] = d0, randoms[1] = d1, randoms[2] = d2;
        }
        else
        {
            // Seeded anew from the particle each step, so its blend between the two curves stays
            // the same for life.
            ParticleRandom particle = Seeded(buffer, group, kForceSeedOffset);
            particle.NextFloat(d0), particle.NextFloat(d1), particle.NextFloat(d2);
            randoms[0] = d2, randoms[1] = d1, randoms[2] = d0;
        }
        AxisValues values;
        values.Evaluate(curves, t, randoms);
        for (int lane = 0; lane < 4; ++lane)
        {
            ModuleLanes::Add(buffer.velocity, group + size_t(lane), space(values.Lane(lane)) * deltaTimes[lane]);
        }
    }
}

// Gives particles that already have some age the velocity and displacement that the force would
// have built up since birth, in closed form instead of in steps. It always uses the per-particle
// random values.
void ForceModule::IntegrateNewParticles(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                        ParticleBuffer& buffer, size_t first, size_t end) const
{
    const ModuleSpace space(settings, state, inWorldSpace);
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    const auto constant = [](const MinMaxCurve& c)
    { return c.GetMode() == MinMaxCurve::kCurveModeConstant || c.GetMode() == MinMaxCurve::kCurveModeTwoConstants; };
    // One varying axis sends all three through the integrals, which give the same result for
    // constants.
    const bool allConstant = constant(x) && constant(y) && constant(z);
    // The integral and double integral of each axis's two curves (the
    // maximum curve twice for a single curve).
    SegmentedPolynomialCurve integral[3][2], twice[3][2];
    if (!allConstant)
        for (int a = 0; a < 3; ++a)
        {
            curves[a]->BuildSegmentedForms(integral[a][1], integral[a][0]);
            for (int k = 0; k < 2; ++k)
            {
                // Copied before integrating, because Integrate changes the curve in place and the
                // double integral has to start from the original.
                twice[a][k] = integral[a][k];
                integral[a][k].Integrate();
                twice[a][k].DoubleIntegrate();
            }
        }
    for (size_t group = first; group < GroupEnd(end); group += 4)
    {
        float t[4], d0[4], d1[4], d2[4];
        Ages(buffer, group, t);
        ParticleRandom particle = Seeded(buffer, group, kForceSeedOffset);
        particle.NextFloat(d0), particle.NextFloat(d1), particle.NextFloat(d2);
        const float* const randoms[3] = {d2, d1, d0};
        float lifetime[4];
        for (int lane = 0; lane < 4; ++lane)
            lifetime[lane] = ModuleLanes::RefinedReciprocal(buffer.invStartLifetime[group + size_t(lane)]);
        Vector3f dv[4], dp[4];
        if (allConstant)
        {
            AxisValues values;
            values.Evaluate(curves, t, randoms);
            for (int lane = 0; lane < 4; ++lane)
            {
                // The normalised age times the lifetime is seconds: 0.1 of 5 s is 0.5 s, so a
                // force of 4 adds 2 to the velocity and 4 * 0.25 * 0.5 = 0.5 to the position.
                const float age = t[lane] * lifetime[lane];
                dv[lane] = values.Lane(lane) * age;
                dp[lane] = values.Lane(lane) * (age * age * 0.5f);
            }
        }
        else
        {
            for (int a = 0; a < 3; ++a)
            {
                float iMin[4], iMax[4], dMin[4], dMax[4];
                integral[a][0].EvaluateIntegral(t, iMin), integral[a][1].EvaluateIntegral(t, iMax);
                twice[a][0].EvaluateDoubleIntegral(t, dMin), twice[a][1].EvaluateDoubleIntegral(t, dMax);
                const bool blend = curves[a]->UsesTwoValues();
                for (int lane = 0; lane < 4; ++lane)
                {
                    // A single curve takes the maximum form in full, whatever the particle's
                    // random value.
                    const float r = blend ? randoms[a][lane] : 1.0f;
                    const float L = lifetime[lane];
                    // The integrals run over normalised age, so velocity needs one factor of the
                    // lifetime and position two. A force of 4 at 0.1 of 5 s gives 0.4 * 5 = 2 and
                    // 0.02 * 25 = 0.5, as in the constant branch.
                    dv[lane][a] = (iMin[lane] + (iMax[lane] - iMin[lane]) * r) * L;
                    dp[lane][a] = (dMin[lane] + (dMax[lane] - dMin[lane]) * r) * L * L;
                }
            }
        }
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + size_t(lane);
            ModuleLanes::Add(buffer.velocity, i, space(dv[lane]));
            ModuleLanes::Add(buffer.position, i, space(dp[lane]));
        }
    }
}

MinMaxAABB ForceModule::GetBounds(const Matrix4x4f& matrix, float maxLifetime) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    MinMaxAABB box;
    for (int a = 0; a < 3; ++a)
    {
        // The double integral is over normalised age, hence the squared lifetime: a range of 0 to
        // 0.5 over 4 s gives 0 to 8.
        const std::pair<float, float> range = curves[a]->FindMinMaxDoubleIntegrated();
        box.m_Min[a] = range.first * maxLifetime * maxLifetime;
        box.m_Max[a] = range.second * maxLifetime * maxLifetime;
    }
    if (!inWorldSpace)
        return box;
    MinMaxAABB out;
    TransformMinMaxAABB(box, matrix, out);
    return out;
}

// ---- Wind zones

void ExternalForcesModule::GatherWindZones(ParticleUpdateContext& context)
{
    // Emptied before the interface check, so that without wind Update finds no zones instead of
    // those of an earlier step.
    context.windZones.Clear();
    WindInterface* wind = GetWindInterface();
    if (wind == nullptr)
        return;
    std::vector<WindZoneSample> zones;
    wind->GetActiveWindZones(zones);
    const TimeManager* time = GetTimeManager();
    const double pulseTime = time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0;
    context.windZones.Reserve(zones.size());
    for (const WindZoneSample& zone : zones)
        context.windZones.PushBack(MakeWindZoneRecord(zone, pulseTime));
}

WindZoneRecord ExternalForcesModule::MakeWindZoneRecord(const WindZoneSample& zone, double pulseTime)
{
    // Multiplied in double and narrowed last, which keeps the phase finer when the level has run
    // for a long time.
    const float p = float(pulseTime * 3.1415927 * zone.pulseFrequency);
    const float pulse = std::cos(0.375f * p) + std::cos(p) + std::cos(0.05f * p);
    WindZoneRecord record;
    record.position = zone.position;
    record.direction = zone.forward;
    record.mode = zone.mode;
    record.radius = zone.radius;
    // The three cosines sum to between -3 and 3, and 0.333 brings that to about -1 to 1. At time 0
    // the sum is 3, so a main strength of 2 with magnitude 0.5 gives about 3.
    record.strength = zone.windMain * (1.0f + zone.pulseMagnitude * 0.333f * pulse);
    return record;
}

void ExternalForcesModule::ReleaseWindZones(ParticleUpdateContext& context)
{
    context.windZones.ClearDealloc();
}

void ExternalForcesModule::Update(const ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first,
                                  size_t end, const float deltaTimes[4]) const
{
    const bool world = InWorld(*context.settings);
    const ParticleSystemState& state = *context.state;
    const float scale = float(double(multiplier));
    for (const WindZoneRecord& zone : context.windZones)
    {
        // Converted once per zone into simulation space, where the particle positions and
        // velocities are.
        const Vector3f position = world ? zone.position : state.worldToLocal.MultiplyPoint3(zone.position);
        const Vector3f direction = world ? zone.direction : state.worldToLocal.MultiplyVector3(zone.direction);
        const float strength = float(double(zone.strength) * double(scale));
        if (zone.mode == 0)
        {
            // Mode 0 pushes all particles alike, with no distance test. i & 3 picks the same time
            // step as the lane index in the other passes when first is a multiple of four.
            for (size_t i = first; i < GroupEnd(end); ++i)
                ModuleLanes::Add(buffer.velocity, i, direction * (strength * deltaTimes[i & 3]));
            continue;
        }
        // Modes other than 0 and 1 have no effect. A sphere that misses the system's bounds is
        // dropped here, before the loop over the particles.
        if (zone.mode != 1 || !SphereTouchesBox(position, zone.radius, state.bounds))
            continue;
        for (size_t i = first; i < GroupEnd(end); ++i)
        {
            // Points from the particle to the centre, so a positive strength pulls inwards.
            const Vector3f d = position - ModuleLanes::Get(buffer.position, i);
            const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
            // Too close to the centre there is no usable direction, and dividing by the length
            // would blow up; NaN positions are skipped too.
            if (!(squared > 1e-5f))
                continue;
            const float inverse = ModuleLanes::InverseLength(squared);
            // Distance as a share of the radius. The clamp makes the force exactly zero outside
            // the sphere, and 1 - k * k fades it inside: halfway out, 0.75 of the strength is
            // left.
            const float k = std::clamp(squared * inverse / zone.radius, 0.0f, 1.0f);
            ModuleLanes::Add(buffer.velocity, i, d * (inverse * strength * deltaTimes[i & 3] * (1.0f - k * k)));
        }
    }
}

bool ExternalForcesModule::SphereTouchesBox(const Vector3f& centre, float radius, const MinMaxAABB& box)
{
    float squared = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        // Clamping the centre to the box gives the box's nearest point, so a centre inside is at
        // distance 0. Each minimum must not exceed its maximum, as std::clamp requires.
        const float c = std::clamp(centre[a], box.m_Min[a], box.m_Max[a]);
        squared += (centre[a] - c) * (centre[a] - c);
    }
    // Strict, so a sphere that just touches the box does not count, nor does one of radius 0.
    return squared < radius * radius;
}

// ---- Speed limit

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                 ParticleBuffer& buffer, size_t first, size_t end, const float deltaTimes[4]) const
{
    float damp[4];
    // Makes dampen the share removed per 1/30 s, whatever the step length: 0.1 stays 0.1 for a
    // 1/30 s step and becomes 1 - 0.9 * 0.9 = 0.19 for one twice as long. A zero step damps
    // nothing.
    for (int lane = 0; lane < 4; ++lane)
        damp[lane] = float(1.0 - std::pow(1.0 - double(dampen), 30.0 * double(deltaTimes[lane])));
    // The limits' space: v goes into it, is clamped there and comes back.
    const bool world = InWorld(settings);
    // Only limits per axis depend on the space's orientation; the single limit is compared with
    // the speed as it is.
    const bool transform = separateAxis && world != inWorldSpace;
    Matrix3x3f into, back;
    if (transform)
    {
        into.FromMatrix4x4(world ? state.worldToLocal : state.localToWorld);
        back.FromMatrix4x4(world ? state.localToWorld : state.worldToLocal);
    }
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    for (size_t group = first; group < GroupEnd(end); group += 4)
    {
        float t[4], r1[4], r2[4], r3[4];
        Ages(buffer, group, t);
        ParticleRandom random = Seeded(buffer, group, kClampSeedOffset);
        random.NextFloat(r1), random.NextFloat(r2), random.NextFloat(r3);
        AxisValues limits;
        if (separateAxis)
        {
            const float* const randoms[3] = {r3, r2, r1};
            limits.Evaluate(curves, t, randoms);
        }
        else
        {
            // Fills row 0 only; the other two rows stay unset and must not be read in this mode.
            magnitude.Evaluate4(t, r1, limits.v[0]);
        }
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + size_t(lane);
            const Vector3f animated = ModuleLanes::Get(buffer.animatedVelocity, i);
            // The limit applies to the whole motion, but only velocity is stored, so animated is
            // subtracted again: 8 plus 4 limited to 6 at full damping stores 2.
            const Vector3f v = ModuleLanes::Get(buffer.velocity, i) + animated;
            Vector3f result;
            if (separateAxis)
            {
                Vector3f limited = transform ? into.MultiplyVector3(v) : v;
                for (int a = 0; a < 3; ++a)
                    limited[a] = ClampTowards(limited[a], limits.v[a][lane], damp[lane]);
                result = (transform ? back.MultiplyVector3(limited) : limited) - animated;
            }
            else
            {
                const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
                if (squared > 1e-5f)
                {
                    const float inverse = ModuleLanes::InverseLength(squared);
                    const float speed = squared * inverse;
                    result = v * (inverse * ClampTowards(speed, limits.v[0][lane], damp[lane])) - animated;
                }
                else
                {
                    // Below this speed there is no reliable direction to scale, so the total is
                    // set to zero by cancelling the animated part.
                    result = -animated;
                }
            }
            ModuleLanes::Set(buffer.velocity, i, result);
        }
    }
}
