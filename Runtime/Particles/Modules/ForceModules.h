#pragma once

#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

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

// Curl noise added to the animated velocity.
struct NoiseModule : ParticleSystemModule
{
    NoiseModule();
    void Reset();
    void CheckConsistency();
    void ResetScrollOffset() { scrollOffset = 0.0f; }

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
