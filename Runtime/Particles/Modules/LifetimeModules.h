#pragma once

#include "Runtime/Particles/Modules/ParticleSystemModule.h"

// The modules that follow a particle's normalised age: size, rotation,
// colour, texture-sheet frame and velocity over the lifetime.

struct SizeModule : ParticleSystemModule
{
    SizeModule();
    void Reset();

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
