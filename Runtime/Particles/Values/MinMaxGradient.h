#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Gradient.h"

// Four colours in structure-of-arrays form.
struct ColorRGBA4
{
    float r[4], g[4], b[4], a[4];
};

// The colour of version 1 data: one "rgba" word, white when not stored.
struct StoredPackedColor
{
    uint32_t rgba = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(rgba, "rgba"); }
};

struct ScriptMinMaxGradient;

// A particle colour: a colour, a gradient over a normalised time, a random
// pick between two colours or two gradients, or a gradient sampled at the
// particle's random value.
class MinMaxGradient
{
public:
    enum : int16_t
    {
        kGradientModeColor = 0,
        kGradientModeGradient = 1,
        kGradientModeTwoColors = 2,
        kGradientModeTwoGradients = 3,
        kGradientModeRandomColor = 4
    };

    using Evaluate4Function = void (*)(const MinMaxGradient&, const float times[4], const float randoms[4],
                                       ColorRGBA4& out);

    // Two default gradients, white colours, colour mode.
    MinMaxGradient();

    // The evaluation for this value's pair of blend or fixed gradient modes;
    // a pass picks it once and calls it for every group of four.
    Evaluate4Function GetEvaluate4() const;
    void Evaluate4(const float times[4], const float randoms[4], ColorRGBA4& out) const
    {
        GetEvaluate4()(*this, times, randoms, out);
    }

    // Stored as "minMaxState" (then aligned), "maxGradient" in the gradient
    // modes but random colour, "minGradient" with two gradients, "minColor"
    // and "maxColor". Version 1 stored the colours packed in 32 bits (red in
    // the lowest byte); a packed colour not stored reads as white.
    // Byte colours at four times: the colour, the gradient, a random blend of
    // the two colours or gradients, or the gradient at the random time.
    void EvaluateColor32x4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 EvaluateColor32(float time, float random) const;

    // From and to the script form; members the mode does not use keep their
    // values, and a null gradient reads as the default two-key white one.
    static void FromScript(const ScriptMinMaxGradient& source, MinMaxGradient& value);
    static void ToScript(const MinMaxGradient& value, ScriptMinMaxGradient& target);

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (minMaxState == kGradientModeGradient || minMaxState == kGradientModeTwoGradients)
            transfer.Transfer(maxGradient, "maxGradient");
        if (minMaxState == kGradientModeTwoGradients)
            transfer.Transfer(minGradient, "minGradient");
        if (transfer.IsVersionAtMost(1))
        {
            StoredPackedColor packedMin, packedMax;
            transfer.Transfer(packedMin, "minColor");
            transfer.Transfer(packedMax, "maxColor");
            minColor = UnpackColor(packedMin.rgba);
            maxColor = UnpackColor(packedMax.rgba);
            return;
        }
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }

    // Each byte of a packed colour divided by 255.
    static ColorRGBA UnpackColor(uint32_t packed)
    {
        ColorRGBA32 bytes;
        bytes.SetPacked(packed);
        return ColorRGBA(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
    }

    // Fields in memory order.
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA minColor;
    ColorRGBA maxColor;
    int16_t minMaxState;
};
