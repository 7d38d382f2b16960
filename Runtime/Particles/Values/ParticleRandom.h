#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Random.h"

// The particle code's one generator: the engine's xorshift128 under the names
// the particle passes use. A float draw is (w & 0x7FFFFF) times the float
// 0x34000001 (the float nearest 1/8388607), so it lies in [0, 1] and
// 0x7FFFFF gives exactly 1.0.
constexpr float kParticleRandomFloatScale = 1.0f / 8388607.0f;

class XorShift128 : public Rand
{
public:
    constexpr explicit XorShift128(uint32_t seed = 0) : Rand(seed) {}

    constexpr void Seed(uint32_t seed) { SetSeed(seed); }
    uint32_t Next() { return Get(); }
    float NextFloat() { return GetFloat(); }
    static int RangeInt(XorShift128& generator, int min, int max) { return RandomRangeInt(generator, min, max); }
};

// Four XorShift128 lanes stepped together; lane k serves the k-th particle of
// a group of four.
class ParticleRandom : public Rand4
{
public:
    ParticleRandom() : Rand4(0) {}

    // Lane k from seeds[k].
    void Seed(const uint32_t seeds[4]);
    // Lane k from seed + 367·k (modulo 2^32).
    void SeedFromOne(uint32_t seed) { SetSeed(seed); }
    void Next(uint32_t out[4]) { Get(out); }
    // Every lane converted as XorShift128::NextFloat does.
    void NextFloat(float out[4]);
};

// The first float draw of a generator seeded with seed + offset: a particle's
// stored seed and a fixed per-purpose offset give the same value every step.
float ParticleRandom01(uint32_t seed, uint32_t offset);
// The first float draw of one lane seeded with seed.
inline float GetRandomFromSeed(uint32_t seed)
{
    return ParticleRandom01(seed, 0);
}
// Lane k seeded with seeds[k], then one float draw of every lane.
void GetRandomFromSeeds4(const uint32_t seeds[4], float out[4]);
