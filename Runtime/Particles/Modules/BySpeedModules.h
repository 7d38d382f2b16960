#pragma once

#include "Runtime/Particles/Modules/ParticleSystemModule.h"

// The modules that sample a curve or gradient at the particle's speed mapped
// from "range" (x maps to 0, y to 1) into [0, 1].

struct SizeBySpeedModule : ParticleSystemModule
{
    SizeBySpeedModule();
    void Reset();
    void CheckConsistency() { LowerRangeStart(range); }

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
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range");
    }
};

struct RotationBySpeedModule : ParticleSystemModule
{
    RotationBySpeedModule();
    void Reset();
    void CheckConsistency() { RaiseRangeEnd(range); }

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
