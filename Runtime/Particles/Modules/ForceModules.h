#pragma once

#include <utility>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

class ParticleBuffer;
struct ParticleSystemSettings;
struct ParticleSystemState;
struct ParticleUpdateContext;
struct WindZoneSample;

// One wind zone for one update, in world space: position, forward axis,
// mode, radius and the main force with its pulse applied (36 bytes).
struct WindZoneRecord
{
    Vector3f position;
    Vector3f direction;
    int32_t mode = 0;
    float radius = 0.0f;
    float strength = 0.0f;
};
static_assert(sizeof(WindZoneRecord) == 36, "nine words");

// The modules that change a particle's velocity: inherited emitter velocity,
// forces, wind, the speed limit and noise.

struct InheritVelocityModule : ParticleSystemModule
{
    enum : int32_t
    {
        kInheritModeInitial = 0,
        kInheritModeCurrent = 1
    };

    InheritVelocityModule();
    void Reset();
    void CheckConsistency();
    // Adds the inherited share of the emitter's current velocity (mode
    // current) or of its velocity at birth (a curve in mode initial) to the
    // animated velocity; world-space systems only.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleBuffer& buffer,
                size_t first, size_t end) const;

    int32_t m_Mode = kInheritModeInitial;
    MinMaxCurve m_Curve;

    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Curve, "m_Curve");
    }
};

struct ForceModule : ParticleSystemModule
{
    ForceModule();
    void Reset();
    void ResetSeed(uint32_t seed) { random.SeedFromOne(seed); }
    // velocity += force × dt, the force taken into the simulation space.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleBuffer& buffer,
                size_t first, size_t end, const float deltaTimes[4]);
    // The force integrated over the age of particles born within a step:
    // velocity by the integral, position by the double integral.
    void IntegrateNewParticles(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                               ParticleBuffer& buffer, size_t first, size_t end) const;
    // The displacement box the force can give over the longest lifetime.
    MinMaxAABB GetBounds(const Matrix4x4f& matrix, float maxLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;

    ParticleRandom random;

    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
};

// Wind zones' forces, scaled by one multiplier.
struct ExternalForcesModule : ParticleSystemModule
{
    ExternalForcesModule();
    void Reset();

    // The update's wind records, on the main thread before the simulation
    // job; released after it.
    static void GatherWindZones(ParticleUpdateContext& context);
    static void ReleaseWindZones(ParticleUpdateContext& context);
    static WindZoneRecord MakeWindZoneRecord(const WindZoneSample& zone, double pulseTime);
    // Adds each zone's push to the velocity: along a directional zone's
    // axis, towards a spherical zone's centre (fading to 0 at its radius).
    void Update(const ParticleUpdateContext& context, ParticleBuffer& buffer, size_t first, size_t end,
                const float deltaTimes[4]) const;
    static bool SphereTouchesBox(const Vector3f& centre, float radius, const MinMaxAABB& box);

    float multiplier = 1.0f;

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
};

// The speed limit over the lifetime.
struct ClampVelocityModule : ParticleSystemModule
{
    ClampVelocityModule();
    void Reset();
    void CheckConsistency();
    // Removes the damped share of the excess of velocity + animated velocity
    // over the limit and stores the result into the velocity.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleBuffer& buffer,
                size_t first, size_t end, const float deltaTimes[4]) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis = false;
    bool inWorldSpace = false;
    float dampen = 1.0f;

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
};

// The lattice gradient noise's rates of change along its first two inputs
// at four points (0 for the second in one dimension), scaled by the
// frequency; and their octave sum, divided by the sum of the amplitudes.
void NoiseDerivative1D(const float c0[4], float frequency, float d0[4], float d1[4]);
void NoiseDerivative2D(const float c0[4], const float c1[4], float frequency, float d0[4], float d1[4]);
void NoiseDerivative3D(const float c0[4], const float c1[4], const float c2[4], float frequency, float d0[4],
                       float d1[4]);
void FractalNoise(int dimensions, const float c0[4], const float c1[4], const float c2[4], float frequency, int octaves,
                  float octaveMultiplier, float octaveScale, float d0[4], float d1[4]);
// Three floats in [0, 1] from a generator seeded with the system's seed.
void NoiseSampleOffset(uint32_t seed, float out[3]);

struct NoiseJobData;
struct NoiseJobRange
{
    size_t first, end;
};

// Curl noise added to the animated velocity.
struct NoiseModule : ParticleSystemModule
{
    NoiseModule();
    void Reset();
    void CheckConsistency();
    void ResetScrollOffset() { scrollOffset = 0.0f; }
    // Scrolls the field by the scroll speed, then adds the curl noise to the
    // animated velocity of [first, end) through jobs, waited for. A quality
    // outside 0..2 logs an error and moves nothing.
    void Update(ParticleBuffer& buffer, const ParticleSystemSettings& settings, size_t first, size_t end, float time,
                const float deltaTimes[4]);
    void ScheduleNoiseJobs(ParticleBuffer& buffer, const ParticleSystemSettings& settings, size_t first,
                           size_t end) const;
    template <int Dimensions, bool SeparateAxes> static void NoiseJob(const NoiseJobData& job);
    // The jobs' ranges: at most 500 particles each, whole groups of four.
    static void SplitIntoJobs(size_t first, size_t end, DynamicArray<NoiseJobRange>& ranges);

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes = false;
    float frequency = 0.5f;
    bool damping = true;
    int32_t octaves = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    int32_t quality = 2;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled = false;

    float scrollOffset = 0.0f;

    static const char* GetTypeString() { return "NoiseModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(strength, "strength");
        transfer.Transfer(strengthY, "strengthY");
        transfer.Transfer(strengthZ, "strengthZ");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        transfer.Transfer(octaveScale, "octaveScale");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(scrollSpeed, "scrollSpeed");
        transfer.Transfer(remap, "remap");
        transfer.Transfer(remapY, "remapY");
        transfer.Transfer(remapZ, "remapZ");
        transfer.Transfer(remapEnabled, "remapEnabled");
    }
};

// One noise job: its particle range of the buffer and the system's offset
// in noise space.
struct NoiseJobData
{
    const NoiseModule* module;
    ParticleBuffer* buffer;
    size_t first, end;
    float offset[3];
};
