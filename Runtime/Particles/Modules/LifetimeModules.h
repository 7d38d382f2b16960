#pragma once

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleBuffer;
struct ParticleSystemSettings;
struct ParticleSystemState;

// The modules that follow a particle's normalised age: size, rotation,
// colour, texture-sheet frame and velocity over the lifetime.

struct Particle;

struct SizeModule : ParticleSystemModule
{
    SizeModule();
    void Reset();
    // Render sizes (x, or x, y, z for 3D sizes) ×= max(0, curve at the age).
    void ApplyToRenderSizes(const ParticleBuffer& buffer, float* const sizes[3]) const;
    // The same for one script particle's size (1 or 3 floats).
    void ComputeParticleSize(const Particle& particle, bool size3D, float* size) const;

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes = false;

    static const char* GetTypeString() { return "SizeModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};

// Angular velocity over the lifetime, radians per second.
struct RotationModule : ParticleSystemModule
{
    RotationModule();
    void Reset();
    // rotationalSpeed += the curves' angular speed at each particle's age,
    // reversed for the particles the flip threshold turns.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleBuffer& buffer,
                float flipThreshold, size_t first, size_t end) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;

    static const char* GetTypeString() { return "RotationModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};

struct ColorModule : ParticleSystemModule
{
    ColorModule();
    void Reset();
    // Output colours ×= the gradient at each particle's age.
    void UpdateColors(const ParticleBuffer& buffer, ColorRGBA32* colors) const;
    // One script particle's colour ×= the gradient at its age.
    void ApplyToParticle(const Particle& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;

    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
    }
};

// Texture-sheet animation.
struct UVModule : ParticleSystemModule
{
    UVModule();
    void Reset();
    void CheckConsistency();
    // Each particle's position in the sheet (0 to 1) for the renderer; out
    // has room for the count rounded up to 4.
    void ComputeFrames(const ParticleBuffer& buffer, float* out) const;

    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    int32_t uvChannelMask = -1;
    float flipU = 0.0f;
    float flipV = 0.0f;
    bool randomRow = true;

    static const char* GetTypeString() { return "UVModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(startFrame, "startFrame");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
};

struct VelocityModule : ParticleSystemModule
{
    VelocityModule();
    void Reset();
    // Adds the curves' velocity at each particle's age to its animated
    // velocity, taken into the simulation space.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleBuffer& buffer,
                size_t first, size_t end) const;
    // The box the curves can carry a particle over the time span.
    MinMaxAABB GetBoundsOffset(const Matrix4x4f& matrix, float span) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;

    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
};
