#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

// The seven shader constants of an L2 probe, in this order.
struct SHConstants
{
    Vector4f SHAr, SHAg, SHAb;
    Vector4f SHBr, SHBg, SHBb;
    Vector4f SHC;
};

// Nine spherical-harmonic coefficients per colour channel, channel-major:
// coefficients 0..8 of red, then of green, then of blue.
struct SphericalHarmonicsL2
{
    static constexpr int kCoefficientCount = 9;
    static constexpr int kChannelCount = 3;
    static constexpr int kFloatCount = kCoefficientCount * kChannelCount;

    float sh[kFloatCount];

    SphericalHarmonicsL2() : sh() {}

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void Clear();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    // this += other × weight.
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds the colour to coefficient 0 of each channel.
    void AddAmbientLight(const Vector3f& colour);
    void AddDirectionalLight(const Vector3f& direction, const Vector3f& colour);
    void GetShaderConstants(SHConstants& out) const;
    // The colour in each of count directions; alpha is 1.
    void Evaluate(const Vector3f* directions, int count, ColorRGBA* out) const;

    // sh[c][i] += coefficients[i] × colour[c] for every channel c and coefficient i.
    // coefficients[c][k] += colour[c] lane x basis[k] for k = 0..8, four
    // coefficients a multiply and add. basis: twelve floats (nine used) in
    // three 16-byte aligned groups of four; colour: one aligned group of four a
    // channel (red, green, blue) with the channel's weight in every lane.
    static void AddWeightedBasis(SphericalHarmonicsL2& coefficients, const float* basis, const float* colour);
    static void AddWeightedCoefficients(SphericalHarmonicsL2& sh, const float coefficients[kCoefficientCount],
                                        const Vector3f& colour);

    bool operator==(const SphericalHarmonicsL2& other) const;
    bool operator!=(const SphericalHarmonicsL2& other) const { return !(*this == other); }

    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    // Fields "sh[ 0]" .. "sh[26]" in memory order, the index right-aligned in two characters.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};

// The nine basis values of a unit direction, in coefficient order.
void EvaluateSHBasis(const Vector3f& unitDirection, float out[SphericalHarmonicsL2::kCoefficientCount]);

// Per-coefficient factors of the cosine-lobe convolution applied to a directional light.
extern const float kSHConvolutionFactors[SphericalHarmonicsL2::kCoefficientCount];
