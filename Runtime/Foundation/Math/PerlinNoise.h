#pragma once

// Ken Perlin's improved gradient noise (2002) in two dimensions over |x| and
// |y| (mirrored at both axes), mapped to about 0..1 by (n + 0.69) / 1.483.
float PerlinNoise(float x, float y);

// The reference permutation of improved noise (beginning 151, 160, 137, 91,
// 90, 15).
extern const unsigned char kPerlinPermutation[256];
// The permutation read as its doubled 512-entry table: index & 255, so that
// P[i + 1] and P[P[i] + j] need no wrapping by the caller.
inline int PerlinPermutation(int index)
{
    return kPerlinPermutation[index & 255];
}
