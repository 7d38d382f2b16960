#pragma once

// Ken Perlin's improved gradient noise (2002) in two dimensions over |x| and
// |y| (mirrored at both axes), mapped to about 0..1 by (n + 0.69) / 1.483.
float PerlinNoise(float x, float y);

// The permutation of the improved noise's reference implementation.
extern const unsigned char kImprovedNoisePermutation[256];
