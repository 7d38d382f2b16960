#pragma once

#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleBuffer;
struct Particle;
struct ParticleSystemSettings;
struct ParticleSystemState;

// The modules that sample a curve or gradient at the particle's speed mapped
// from "range" (x maps to 0, y to 1) into [0, 1].

struct SizeBySpeedModule : ParticleSystemModule
{
    SizeBySpeedModule();
    void Reset();
    // The module's own offset of the particles' random stream.
    static constexpr uint32_t kRandomOffset = 0xF3857F6Fu;

    // Keeps the range ordered (start at most end - 0.001) so the speed scale
    // stays finite; after every transfer and every script write of the range.
    void CheckRange() { LowerRangeStart(range); }
    void CheckConsistency() { CheckRange(); }
    // Sizes ×= max(0, curve at the mapped speed), four particles a step in
    // vector lanes; one axis, or three when the buffer keeps 3D sizes.
    void UpdateSizes(const ParticleBuffer& buffer, float* const sizes[3]) const;
    // The renderer's name for the pass, shared with the size module.
    void ApplyToRenderSizes(const ParticleBuffer& buffer, float* const sizes[3]) const { UpdateSizes(buffer, sizes); }
    // The same for one script-side particle, sizes scaled in place.
    void EvaluateParticle(const Particle& particle, bool size3D, float* size) const;

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes = false;
    Vector2f range{0.0f, 1.0f};

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(range, "range");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};

struct RotationBySpeedModule : ParticleSystemModule
{
    RotationBySpeedModule();
    void Reset();
    void CheckConsistency() { RaiseRangeEnd(range); }
    // rotationalSpeed += the curves' angular speed at the mapped speed.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleBuffer& buffer,
                float flipThreshold, size_t first, size_t end) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes = false;
    Vector2f range{0.0f, 1.0f};

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range");
    }
};

struct ColorBySpeedModule : ParticleSystemModule
{
    ColorBySpeedModule();
    void Reset();
    void CheckConsistency() { LowerRangeStart(range); }
    // Output colours ×= the gradient at the mapped speed.
    void UpdateColors(const ParticleBuffer& buffer, ColorRGBA32* colors) const;
    void ApplyToParticle(const Particle& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;
    Vector2f range{0.0f, 1.0f};

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }
};
