/*
 * Accumulates light into nine coefficients per colour channel and turns them back into colours.
 * The light adders fold the basis normalisation into what they store, so a coefficient is the
 * plain weight of a polynomial in the direction's x, y and z. Directional lights pass through the
 * basis, the factor table and the SSE2 accumulation, while ambient light goes straight into
 * coefficient 0. Evaluation repacks the 27 floats into the seven shader vectors first and works
 * from those.
 */
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>

#include "Runtime/Foundation/Math/FloatConversion.h"

namespace
{
// The basis normalisation of each band times the band's convolution weight
// (1, 2/3, 1/4), computed from the float π in double precision and rounded to
// float. Written out as exact float values because not every compiler
// evaluates a square root at compile time; the tests recompute them.
constexpr double kPiD = double(kPI);
constexpr float kBand0 = 0x1.20dd74p-2f;  // 1 / (2√π)
constexpr float kBand1 = 0x1.4d8d7ap-2f;  // √3 / (2√π) · 2/3
constexpr float kBand2a = 0x1.17b14p-2f;  // √15 / (2√π) / 4
constexpr float kBand2b = 0x1.42f602p-4f; // √5 / (4√π) / 4
constexpr float kBand2c = 0x1.17b14p-3f;  // √15 / (4√π) / 4
// 16π / 17: scales a directional light's colour.
constexpr float kDirectionalScale = float(16.0 * kPiD / 17.0);
} // namespace

// The minus signs sit at the same indices (1, 3, 5, 7) as in EvaluateSHBasis, so they cancel in
// the product and the stored linear weights point towards the light. A sign changed in one place
// must change in the other.
const float kSHConvolutionFactors[SphericalHarmonicsL2::kCoefficientCount] = {
    kBand0, -kBand1, kBand1, -kBand1, kBand2a, -kBand2a, kBand2b, -kBand2a, kBand2c};

void EvaluateSHBasis(const Vector3f& d, float out[SphericalHarmonicsL2::kCoefficientCount])
{
    out[0] = 0.2820948f;
    out[1] = -0.48860252f * d.y;
    out[2] = 0.48860252f * d.z;
    out[3] = -0.48860252f * d.x;
    out[4] = 1.0925485f * d.x * d.y;
    out[5] = -1.0925485f * d.y * d.z;
    out[6] = 0.9461747f * (d.z * d.z - 0.33333334f);
    out[7] = -1.0925485f * d.x * d.z;
    out[8] = 0.5462742f * (d.x * d.x - d.y * d.y);
}

void SphericalHarmonicsL2::Clear()
{
    for (float& c : sh)
        c = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbientLight(const Vector3f& colour)
{
    // No basis factor is needed: coefficient 0 enters evaluation with weight 1, so an ambient
    // colour comes back unchanged in every direction.
    for (int c = 0; c < kChannelCount; ++c)
        GetCoefficient(c, 0) += colour[c];
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const Vector3f& colour)
{
    float basis[kCoefficientCount];
    EvaluateSHBasis(direction, basis);
    for (int i = 0; i < kCoefficientCount; ++i)
        basis[i] *= kSHConvolutionFactors[i];
    // The scale makes a light return its own colour when evaluated along its direction. For (0, 0,
    // 1) the weighted terms are c0 = 0.0796, c2 = 0.1592 and c6 = 0.0497; c0 + c2 + 2·c6 = 0.3382,
    // and times 16π/17 that is 1.
    AddWeightedCoefficients(*this, basis, colour * kDirectionalScale);
}

void SphericalHarmonicsL2::AddWeightedCoefficients(SphericalHarmonicsL2& target,
                                                   const float coefficients[kCoefficientCount], const Vector3f& colour)
{
    // Aligned copies, because AddWeightedBasis uses aligned loads and the caller's array need not
    // be aligned. The three padding floats stay zero.
    alignas(16) float basis[12] = {};
    alignas(16) float weights[kChannelCount * 4];
    for (int i = 0; i < kCoefficientCount; ++i)
        basis[i] = coefficients[i];
    for (int c = 0; c < kChannelCount; ++c)
        for (int lane = 0; lane < 4; ++lane)
            weights[4 * c + lane] = colour[c];
    AddWeightedBasis(target, basis, weights);
}

void SphericalHarmonicsL2::AddWeightedBasis(SphericalHarmonicsL2& coefficients, const float* basis, const float* colour)
{
    // The coefficients are read and written unaligned: a channel starts nine
    // floats after the one before it.
    const __m128 basisLow = _mm_load_ps(basis);
    const __m128 basisHigh = _mm_load_ps(basis + 4);
    const __m128 basisLast = _mm_load_ss(basis + 8);
    for (int c = 0; c < kChannelCount; ++c)
    {
        float* channel = coefficients.sh + c * kCoefficientCount;
        const __m128 weight = _mm_load_ps(colour + 4 * c);
        _mm_storeu_ps(channel, _mm_add_ps(_mm_loadu_ps(channel), _mm_mul_ps(weight, basisLow)));
        _mm_storeu_ps(channel + 4, _mm_add_ps(_mm_loadu_ps(channel + 4), _mm_mul_ps(weight, basisHigh)));
        // The ninth coefficient is stored as a single float; a four-wide store would overwrite the
        // start of the next channel or, for blue, run past the array.
        _mm_store_ss(channel + 8, _mm_add_ss(_mm_load_ss(channel + 8), _mm_mul_ss(weight, basisLast)));
    }
}

void SphericalHarmonicsL2::GetShaderConstants(SHConstants& out) const
{
    Vector4f* a[kChannelCount] = {&out.SHAr, &out.SHAg, &out.SHAb};
    Vector4f* b[kChannelCount] = {&out.SHBr, &out.SHBg, &out.SHBb};
    for (int ch = 0; ch < kChannelCount; ++ch)
    {
        // Coefficient 6 weights 3z² - 1, so it is split: 3·c6 goes with z² and -c6 joins the
        // constant term. The order c3, c1, c2 matches x, y, z.
        const float* c = sh + ch * kCoefficientCount;
        *a[ch] = Vector4f(c[3], c[1], c[2], c[0] - c[6]);
        *b[ch] = Vector4f(c[4], c[5], 3.0f * c[6], c[7]);
    }
    out.SHC = Vector4f(GetCoefficient(0, 8), GetCoefficient(1, 8), GetCoefficient(2, 8), 1.0f);
}

void SphericalHarmonicsL2::Evaluate(const Vector3f* directions, int count, ColorRGBA* out) const
{
    SHConstants k;
    GetShaderConstants(k);
    const Vector4f* a[kChannelCount] = {&k.SHAr, &k.SHAg, &k.SHAb};
    const Vector4f* b[kChannelCount] = {&k.SHBr, &k.SHBg, &k.SHBb};
    for (int i = 0; i < count; ++i)
    {
        // Directions are used as given. A length other than 1 scales the linear terms by the
        // length and the quadratic ones by its square, but not the constant.
        const Vector3f& n = directions[i];
        const Vector4f linear(n.x, n.y, n.z, 1.0f);
        const Vector4f quadratic(n.x * n.y, n.y * n.z, n.z * n.z, n.z * n.x);
        const float last = n.x * n.x - n.y * n.y;
        ColorRGBA result(0.0f, 0.0f, 0.0f, 1.0f);
        for (int ch = 0; ch < kChannelCount; ++ch)
            result[ch] = Dot(*a[ch], linear) + Dot(*b[ch], quadratic) + k.SHC[ch] * last;
        out[i] = result;
    }
}

bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& other) const
{
    // Exact float comparison: a NaN coefficient makes a probe unequal even to itself, while 0 and
    // -0 are equal.
    for (int i = 0; i < kFloatCount; ++i)
        if (sh[i] != other.sh[i])
            return false;
    return true;
}
