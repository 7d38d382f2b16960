#include "Runtime/Landscape/Details/PerlinNoise.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/PerlinNoise.h"

namespace
{
float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// The gradient of improved noise in the plane z = 0.
float Grad(int hash, float x, float y)
{
    const int k = hash & 15;
    const float g1 = k < 8 ? x : y;
    const float g2 = k < 4 ? y : (k == 12 || k == 14 ? x : 0.0f);
    return ((hash & 1) ? -g1 : g1) + ((hash & 2) ? -g2 : g2);
}

// The lattice cell of a whole, non-negative coordinate, modulo 256; wrapped
// before the conversion, since a far coordinate does not fit an int (NaN
// reads cell 0).
int LatticeIndex(float whole)
{
    const float wrapped = std::fmod(whole, 256.0f);
    return wrapped >= 0.0f ? static_cast<int>(wrapped) : 0;
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    const float ix = std::trunc(x);
    const float iy = std::trunc(y);
    const int X = LatticeIndex(ix);
    const int Y = LatticeIndex(iy);
    const float fx = x - ix;
    const float fy = y - iy;
    const float u = Fade(std::min(fx, 1.0f));
    const float v = Fade(std::min(fy, 1.0f));

    const int A = PerlinPermutation(X) + Y;
    const int B = PerlinPermutation(X + 1) + Y;
    const int hAA = PerlinPermutation(PerlinPermutation(A));
    const int hBA = PerlinPermutation(PerlinPermutation(B));
    const int hAB = PerlinPermutation(PerlinPermutation(A + 1));
    const int hBB = PerlinPermutation(PerlinPermutation(B + 1));

    const float lower = Grad(hAA, fx, fy) + u * (Grad(hBA, fx - 1.0f, fy) - Grad(hAA, fx, fy));
    const float upper = Grad(hAB, fx, fy - 1.0f) + u * (Grad(hBB, fx - 1.0f, fy - 1.0f) - Grad(hAB, fx, fy - 1.0f));
    return lower + v * (upper - lower);
}
