// The start values of new particles, the per-step gravity and the gravity
// the system falls with.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/Modules/ModuleLanes.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Simulation/ParticleLanes.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"

namespace
{
// The one warning of a process without 3D physics.
bool s_StrippedPhysicsWarned = false;

// round(c × t / 255) for bytes.
uint8_t TintChannel(uint8_t c, uint8_t t)
{
    // Division by 255 done with shifts, the 128 giving the rounding. c = t = 255: 65153 + 254 =
    // 65407, >> 8 = 255. A tint of 255 therefore leaves the channel as it was.
    const uint32_t v = uint32_t(c) * uint32_t(t) + 128u;
    return uint8_t((v + (v >> 8)) >> 8);
}

uint8_t ToByte(float v)
{
    // The clamp comes first, because converting a float outside the byte's range is undefined.
    // Adding 0.5 rounds to nearest: 0.5 gives 128.
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(v * 255.0f + 0.5f);
}

// Takes four numbers from the caller's generator. The number and order of these calls decide what
// later particles get, so an added, dropped or moved draw changes everything started after it.
void Draw(ParticleRandom& random, float out[4])
{
    random.NextFloat(out);
}
} // namespace

// Returns the old flag so that a caller can put it back. Passing false lets GetGravity log its
// warning once more.
bool InitialModule::ExchangeGravityWarned(bool warned)
{
    const bool previous = s_StrippedPhysicsWarned;
    s_StrippedPhysicsWarned = warned;
    return previous;
}

Vector3f InitialModule::GetGravity() const
{
    // A zero modifier leaves before the physics lookup, so a system that doesn't use gravity can't
    // set off the warning.
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (PhysicsInterface* physics = GetPhysicsInterface())
        return physics->GetGravity();
    // The flag is set before logging and stays set, so later calls return the default silently.
    if (!s_StrippedPhysicsWarned)
    {
        s_StrippedPhysicsWarned = true;
        LogMessage("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default "
                   "value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.",
                   0, "", 59, kLogModeWarningEntry);
    }
    return Vector3f(0.0f, -9.81f, 0.0f);
}

// Adds the step's gravity to the velocity and starts the animated velocity again from zero. It has
// to run before the modules that add to the animated velocity in the same step, or their share is
// wiped out.
void InitialModule::UpdateModule(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                 ParticleBuffer& buffer, size_t first, size_t end, const float deltaTimes[4],
                                 bool resetSpin) const
{
    // Rounded up to a whole group, 5 to 8, so the padding lanes after the last particle are
    // written too and the arrays must have room for them.
    end = (end + 3) & ~size_t(3);
    const float t = state.time / settings.lengthInSec;
    const float times[4] = {t, t, t, t};
    if (gravityModifier.scalar != 0.0f)
    {
        Vector3f gravity = GetGravity();
        // Gravity comes in world axes; in the other simulation spaces the velocities are not, so
        // it is turned first.
        if (settings.simulationSpace != kSimulationSpaceWorld)
            gravity = state.worldToLocal.MultiplyVector3(gravity);
        if (!gravityModifier.UsesTwoValues())
        {
            // Without two values the random number has no say, so any constant serves and m[0]
            // stands for all lanes. Just the time steps can still differ between lanes.
            const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            float m[4];
            gravityModifier.Evaluate4(times, ones, m);
            float g[4][3];
            bool any = false;
            for (int lane = 0; lane < 4; ++lane)
            {
                const Vector3f v = gravity * (deltaTimes[lane] * m[0]);
                g[lane][0] = v.x, g[lane][1] = v.y, g[lane][2] = v.z;
                // Skips the pass when no lane's velocity change is longer than about 0.0001 (the
                // squared length is compared). One lane above that is enough to add all four.
                any |= v.x * v.x + v.y * v.y + v.z * v.z > 9.999999e-9f;
            }
            if (any)
                for (int axis = 0; axis < 3; ++axis)
                {
                    float* v = buffer.velocity[axis].Data();
                    const float lanes[4] = {g[0][axis], g[1][axis], g[2][axis], g[3][axis]};
                    // Equal steps on a group boundary take the bulk add. Otherwise i & 3 picks the
                    // step by the particle's lane in its group, which also holds when first lies
                    // inside a group.
                    if (lanes[0] == lanes[1] && lanes[0] == lanes[2] && lanes[0] == lanes[3] && (first & 3) == 0)
                        ParticleLanes::Add(v, lanes[0], first, end);
                    else
                        for (size_t i = first; i < end; ++i)
                            v[i] += lanes[i & 3];
                }
        }
        else
        {
            for (size_t group = first; group < end; group += 4)
            {
                float randoms[4], m[4];
                // Taken from the particle's seed and not from the module's generator, so each
                // particle keeps its place between the two values in every step.
                for (int lane = 0; lane < 4; ++lane)
                    randoms[lane] = ParticleRandom01(buffer.randomSeed[group + lane], 0xE2B7C3C3u);
                gravityModifier.Evaluate4(times, randoms, m);
                for (int axis = 0; axis < 3; ++axis)
                    for (int lane = 0; lane < 4; ++lane)
                        buffer.velocity[axis][group + lane] += gravity[axis] * deltaTimes[lane] * m[lane];
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis)
        if ((first & 3) == 0)
            ParticleLanes::Fill(buffer.animatedVelocity[axis].Data(), 0.0f, first, end);
        else
            buffer.animatedVelocity[axis].Fill(first, end, 0.0f);
    // Without 3D rotation the loop starts at axis 2, so just the z spin is touched.
    if (buffer.usesRotationalSpeed && resetSpin)
        for (int axis = buffer.usesRotation3D ? 0 : 2; axis < 3; ++axis)
            buffer.rotationalSpeed[axis].Fill(first, end, 0.0f);
}

// The start values of one group after its seeds, flip signs and lifetimes:
// sizes, rotations, the cleared channels and the colour, drawing in that
// order.
void InitialModule::StartGroup(ParticleBuffer& buffer, size_t group, const float times[4], const float sign[4],
                               const Vector3f& sizeScale, const Vector3f& rotationOffset, const Vector3f& axis,
                               uint32_t tintWord)
{
    // Red is the lowest byte and alpha the highest. 0xFFFFFFFF gives 255 in each channel and so no
    // tint.
    const uint8_t tint[4] = {uint8_t(tintWord), uint8_t(tintWord >> 8), uint8_t(tintWord >> 16),
                             uint8_t(tintWord >> 24)};
    float r[4], value[4];
    Draw(random, r);
    startSize.Evaluate4(times, r, value);
    float sizes[3][4];
    for (int lane = 0; lane < 4; ++lane)
    {
        // A negative size counts as 0. The one value fills all three axes, and y and z keep it
        // unless the block below replaces them.
        const float base = value[lane] > 0.0f ? value[lane] : 0.0f;
        sizes[0][lane] = base * sizeScale.x;
        sizes[1][lane] = base * sizeScale.y;
        sizes[2][lane] = base * sizeScale.z;
    }
    // Needs both the buffer's channels and the module's setting. The two extra draws happen just
    // here, so switching size3D also changes the rotations and colours drawn afterwards.
    if (buffer.usesSize3D && size3D)
    {
        const MinMaxCurve* curves[2] = {&startSizeY, &startSizeZ};
        for (int a = 0; a < 2; ++a)
        {
            Draw(random, r);
            curves[a]->Evaluate4(times, r, value);
            for (int lane = 0; lane < 4; ++lane)
                sizes[a + 1][lane] = (value[lane] > 0.0f ? value[lane] : 0.0f) * sizeScale[a + 1];
        }
    }
    for (int a = 0; a < (buffer.usesSize3D ? 3 : 1); ++a)
        for (int lane = 0; lane < 4; ++lane)
            buffer.size[a][group + lane] = sizes[a][lane];
    Draw(random, r);
    startRotation.Evaluate4(times, r, value);
    // The offset is added before the sign, so a flipped particle mirrors the offset too: value 30,
    // offset 10 and sign -1 give -40.
    for (int lane = 0; lane < 4; ++lane)
        buffer.rotation[2][group + lane] = (value[lane] + rotationOffset.z) * sign[lane];
    if (buffer.usesRotation3D)
    {
        const MinMaxCurve* curves[2] = {&startRotationX, &startRotationY};
        for (int a = 0; a < 2; ++a)
        {
            // When the buffer has the x and y channels but the module doesn't use them, they are
            // written as 0 and no draw is taken.
            if (rotation3D)
            {
                Draw(random, r);
                curves[a]->Evaluate4(times, r, value);
            }
            for (int lane = 0; lane < 4; ++lane)
                buffer.rotation[a][group + lane] = rotation3D ? (rotationOffset[a] + value[lane]) * sign[lane] : 0.0f;
        }
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        const size_t i = group + lane;
        // No curve gives these channels a start value, so each one in use is cleared; otherwise a
        // new particle would keep what its slot held before.
        if (buffer.usesRotationalSpeed)
            for (int a = buffer.usesRotation3D ? 0 : 2; a < 3; ++a)
                buffer.rotationalSpeed[a][i] = 0.0f;
        if (buffer.usesAxisOfRotation)
            for (int a = 0; a < 3; ++a)
                buffer.axisOfRotation[a][i] = axis[a];
        for (int k = 0; k < buffer.emitAccumulatorCount; ++k)
            buffer.emitAccumulator[k][i] = 0.0f;
        for (int stream = 0; stream < 2; ++stream)
            if (buffer.usesCustomData[stream])
                for (int c = 0; c < 4; ++c)
                    buffer.customData[stream][c][i] = 0.0f;
    }
    Draw(random, r);
    ColorRGBA4 colors;
    startColor.Evaluate4(times, r, colors);
    // The curve colour becomes bytes first and is tinted afterwards, so it is rounded twice: 0.5
    // gives 128, and a tint of 128 makes that 64.
    for (int lane = 0; lane < 4; ++lane)
        buffer.color[group + lane] =
            ColorRGBA32(TintChannel(ToByte(colors.r[lane]), tint[0]), TintChannel(ToByte(colors.g[lane]), tint[1]),
                        TintChannel(ToByte(colors.b[lane]), tint[2]), TintChannel(ToByte(colors.a[lane]), tint[3]));
}

// Where new particles start and the direction they leave in: the matrix's
// translation and its normalized z axis.
void InitialModule::StartPlacement(ParticleBuffer& buffer, size_t group, const Matrix4x4f& emissionMatrix)
{
    const Vector3f origin = emissionMatrix.GetPosition();
    Vector3f direction(emissionMatrix[8], emissionMatrix[9], emissionMatrix[10]);
    const float squared = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    // A z axis of almost no length, as from a matrix scaled to zero, gives no direction rather
    // than a division by nearly zero. The velocity written below thus has length 1 or 0.
    direction = squared > 0.00001f ? direction / std::sqrt(squared) : Vector3f(0.0f, 0.0f, 0.0f);
    for (int lane = 0; lane < 4; ++lane)
        for (int a = 0; a < 3; ++a)
        {
            buffer.position[a][group + lane] = origin[a];
            buffer.velocity[a][group + lane] = direction[a];
            buffer.animatedVelocity[a][group + lane] = 0.0f;
        }
}

// Fills the slots from first up to the buffer's count, so the buffer must have grown already.
// first has to be a multiple of four: from 2 with an end of 8, the last group would start at 6 and
// write up to slot 9.
void InitialModule::StartParticles(const ParticleSystemSettings& settings, ParticleBuffer& buffer,
                                   const Matrix4x4f& emissionMatrix, size_t first, float emissionTime)
{
    const size_t end = (buffer.Count() + 3) & ~size_t(3);
    const float t = emissionTime / settings.lengthInSec;
    const float times[4] = {t, t, t, t};
    const float axisSquared = startAxisOfRotation.x * startAxisOfRotation.x +
                              startAxisOfRotation.y * startAxisOfRotation.y +
                              startAxisOfRotation.z * startAxisOfRotation.z;
    // A near-zero axis falls back to z. Any other axis is stored as given, without normalizing.
    const Vector3f axis = axisSquared > 0.00001f ? startAxisOfRotation : Vector3f(0.0f, 0.0f, 1.0f);
    for (size_t group = first; group < end; group += 4)
    {
        uint32_t seeds[4];
        // The draw order per group is seeds, lifetime, then those of StartGroup; keep it, or the
        // same generator state starts different particles.
        random.Next(seeds);
        float r[4], value[4], sign[4];
        StartPlacement(buffer, group, emissionMatrix);
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + lane;
            buffer.randomSeed[i] = seeds[lane];
            // The sign comes from the seed and costs no draw. With a setting of 0.25 about a
            // quarter of the particles get -1.
            sign[lane] = randomizeRotationDirection < ParticleRandom01(seeds[lane], 0xFF2BB1A4u) ? 1.0f : -1.0f;
            buffer.agePercent[i] = 0.0f;
            if (buffer.usesInitialVelocity)
                for (int a = 0; a < 3; ++a)
                    buffer.initialVelocity[a][i] = 0.0f;
        }
        Draw(random, r);
        startLifetime.Evaluate4(times, r, value);
        // The reciprocal is stored, 4 becoming 0.25. The floor of 0.00001 keeps it finite for a
        // zero or negative lifetime.
        for (int lane = 0; lane < 4; ++lane)
            buffer.invStartLifetime[group + lane] =
                ModuleLanes::RefinedReciprocal(value[lane] > 0.00001f ? value[lane] : 0.00001f);
        StartGroup(buffer, group, times, sign, startSizeScale, startRotationOffset, axis, startTint);
    }
    // Bits and trails are reset for real particles and not for padding lanes, and no further than
    // each store reaches.
    const size_t count = buffer.Count();
    if (buffer.usesLightBits)
        for (size_t i = first; i < count && i < buffer.lightBits.Size(); ++i)
            buffer.lightBits.Set(i, false);
    if (buffer.usesTriggerInsideBits)
        for (size_t i = first; i < count && i < buffer.triggerInsideBits.Size(); ++i)
            buffer.triggerInsideBits.Set(i, false);
    // Without this a new particle would go on with the trail points left in its slot.
    if (buffer.usesTrails)
        for (size_t i = first; i < count && i < buffer.trailStore.GetParticleCount(); ++i)
            buffer.trailStore.EmptyRing(i);
}

// Rebuilds the particles of one recorded emission as they stand now, leaving out groups that have
// died. They are written from count on, which moves forward with them; the buffer needs room for a
// full group there even if a single lane is real.
void InitialModule::StartRecordedParticles(const ParticleSystemSettings& settings, ParticleBuffer& buffer,
                                           const Matrix4x4f& emissionMatrix, const Vector3f& emitterVelocity,
                                           const ProceduralEmission& record, size_t& count)
{
    const float t = record.time / settings.lengthInSec;
    const float times[4] = {t, t, t, t};
    const Vector3f one(1.0f, 1.0f, 1.0f), zero(0.0f, 0.0f, 0.0f), axis(0.0f, 0.0f, 1.0f);
    for (uint32_t k = 0; k < record.count; k += 4)
    {
        const uint32_t lanes = std::min(record.count - k, 4u);
        float r[4], lifetime[4], left[4];
        Draw(random, r);
        // The lifetimes are drawn before the seeds, unlike in StartParticles, since they decide
        // whether the group is kept. A skipped group uses up this one draw and no more.
        startLifetime.Evaluate4(times, r, lifetime);
        bool anyAlive = false;
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            const uint32_t index = k + lane;
            // The first ratePart particles are spread in time, the rest have no offset. Phase 0.5,
            // spacing 0.1 and index 2 give 0.25; with a lifetime of 5 and an age of 1, 3.75 is
            // left and agePercent becomes 25.
            const float offset = index < record.ratePart ? (record.phase + float(index)) * record.spacing : 0.0f;
            lifetime[lane] = std::max(lifetime[lane], 0.00001f);
            left[lane] = lifetime[lane] - record.age - (lane < lanes ? offset : 0.0f);
            anyAlive |= lane < lanes && left[lane] > 0.0f;
        }
        // One living lane keeps the whole group, so a kept group can hold particles that are
        // already over, with an agePercent of 100 or more. They are counted below as well.
        if (!anyAlive)
            continue;
        // Just the last group can have fewer than four real lanes, so a count that starts on a
        // group boundary stays on one for every group written.
        const size_t group = count;
        uint32_t seeds[4];
        random.Next(seeds);
        float sign[4];
        StartPlacement(buffer, group, emissionMatrix);
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = group + size_t(lane);
            buffer.randomSeed[i] = seeds[lane];
            sign[lane] = randomizeRotationDirection < ParticleRandom01(seeds[lane], 0xFF2BB1A4u) ? 1.0f : -1.0f;
            buffer.invStartLifetime[i] = ModuleLanes::RefinedReciprocal(lifetime[lane]);
            buffer.agePercent[i] = (1.0f - left[lane] / lifetime[lane]) * 100.0f;
            if (buffer.usesInitialVelocity)
                for (int a = 0; a < 3; ++a)
                    buffer.initialVelocity[a][i] = emitterVelocity[a];
        }
        // Neutral arguments: scale 1, no rotation offset, the z axis and a white tint. The
        // module's own start scale, offset, axis and tint are not applied to recorded particles.
        StartGroup(buffer, group, times, sign, one, zero, axis, 0xFFFFFFFFu);
        count += lanes;
    }
}

// Fills in the fields the caller has not set and leaves the set ones alone. A set field takes no
// draw, so which fields are set changes the random values of those after it.
void InitialModule::FillEmitDefaults(const Matrix4x4f& emitterMatrix, const ParticleBuffer& buffer,
                                     const EmitParams& params, Particle* records, size_t n)
{
    const float zeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float r[4], value[4];
    // One draw per group of four records, evaluated at time 0.
    const auto drawEach = [&](const MinMaxCurve& curve, auto&& write)
    {
        // A partial last group still costs a full draw: five records take two, and the second uses
        // lane 0 alone.
        for (size_t group = 0; group < n; group += 4)
        {
            Draw(random, r);
            curve.Evaluate4(zeros, r, value);
            for (size_t lane = 0; lane < 4 && group + lane < n; ++lane)
                write(records[group + lane], value[lane]);
        }
    };
    if (!params.positionSet)
        for (size_t i = 0; i < n; ++i)
            records[i].position = emitterMatrix.GetPosition();
    // Not normalized, unlike in StartPlacement, so a scale in the matrix carries over into the
    // velocity.
    if (!params.velocitySet)
        for (size_t i = 0; i < n; ++i)
            records[i].velocity = emitterMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    if (!params.axisOfRotationSet && buffer.usesAxisOfRotation)
        for (size_t i = 0; i < n; ++i)
            records[i].axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    if (!params.rotationSet)
    {
        // All three angles are cleared first, so x and y stay 0 when the buffer has no 3D
        // rotation.
        for (size_t i = 0; i < n; ++i)
            records[i].rotation = Vector3f(0.0f, 0.0f, 0.0f);
        drawEach(startRotation, [](Particle& p, float v) { p.rotation.z = v; });
        if (buffer.usesRotation3D)
        {
            drawEach(startRotationY, [](Particle& p, float v) { p.rotation.y = v; });
            drawEach(startRotationX, [](Particle& p, float v) { p.rotation.x = v; });
        }
    }
    if (!params.angularVelocitySet)
        for (size_t i = 0; i < n; ++i)
            records[i].angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    if (!params.startSizeSet)
    {
        // With 3D sizes each axis has its own draw, z first; otherwise one draw sets all three.
        // Negative sizes become 0.
        if (buffer.usesSize3D)
        {
            drawEach(startSizeZ, [](Particle& p, float v) { p.startSize.z = std::max(v, 0.0f); });
            drawEach(startSizeY, [](Particle& p, float v) { p.startSize.y = std::max(v, 0.0f); });
            drawEach(startSize, [](Particle& p, float v) { p.startSize.x = std::max(v, 0.0f); });
        }
        else
        {
            drawEach(startSize,
                     [](Particle& p, float v) { p.startSize.x = p.startSize.y = p.startSize.z = std::max(v, 0.0f); });
        }
    }
    if (!params.startColorSet)
        for (size_t group = 0; group < n; group += 4)
        {
            Draw(random, r);
            ColorRGBA4 colors;
            startColor.Evaluate4(zeros, r, colors);
            for (size_t lane = 0; lane < 4 && group + lane < n; ++lane)
                records[group + lane].startColor = ColorRGBA32(ToByte(colors.r[lane]), ToByte(colors.g[lane]),
                                                               ToByte(colors.b[lane]), ToByte(colors.a[lane]));
        }
    if (!params.randomSeedSet)
        for (size_t group = 0; group < n; group += 4)
        {
            uint32_t seeds[4];
            random.Next(seeds);
            for (size_t lane = 0; lane < 4 && group + lane < n; ++lane)
                records[group + lane].randomSeed = seeds[lane];
        }
    // Both fields get the same value, so the particle starts at age 0. The floor keeps later
    // divisions by the start lifetime away from zero.
    if (!params.startLifetimeSet)
        drawEach(startLifetime,
                 [](Particle& p, float v) { p.remainingLifetime = p.startLifetime = std::max(v, 0.00001f); });
}
