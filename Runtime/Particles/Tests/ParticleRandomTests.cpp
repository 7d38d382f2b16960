/*
 * Pins the particle random generator to exact values, so a change to its seeding, its step or its
 * float scale fails. The stateless draws, the single-lane XorShift128 and the four-lane
 * ParticleRandom are also compared with one another, since equal seeds must give equal numbers.
 */
#include <gtest/gtest.h>

#include <bit>

#include "Runtime/Particles/Values/ParticleRandom.h"

TEST(ParticleRandomTest, SeedZeroAndTheFirstDraw)
{
    XorShift128 r;
    r.Seed(0);
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    // Each word is the one before times 1812433253 plus 1, modulo 2^32, so 1 gives 1812433254.
    EXPECT_EQ(r.z, 1812433254u);
    EXPECT_EQ(r.w, 1900727103u);
    EXPECT_EQ(r.Next(), 0x714AC516u);
    EXPECT_FLOAT_EQ(ParticleRandom01(0, 0), 0.58413965f);
    EXPECT_EQ(ParticleRandom01(0, 0), GetRandomFromSeed(0));
}

TEST(ParticleRandomTest, FloatDrawReachesExactlyOne)
{
    // This is one float step above 2^-23. That excess makes the largest 23-bit value round to
    // exactly 1, so callers must expect 1.0 as a possible draw.
    EXPECT_EQ(std::bit_cast<uint32_t>(kParticleRandomFloatScale), 0x34000001u);
    EXPECT_EQ(static_cast<float>(0x7FFFFFu) * kParticleRandomFloatScale, 1.0f);
    // A state whose next word has the low 23 bits set, and one with them clear.
    for (const uint32_t low : {0x7FFFFFu, 0u})
    {
        XorShift128 r;
        r.x = 0;
        r.y = 0;
        r.z = 0;
        r.w = low; // t = 0, so the next w is w ^ (w >> 19)
        const uint32_t expected = low ^ (low >> 19);
        EXPECT_EQ(r.NextFloat(), static_cast<float>(expected & 0x7FFFFFu) * kParticleRandomFloatScale);
    }
}

TEST(ParticleRandomTest, StatelessDrawDependsOnSeedPlusOffset)
{
    EXPECT_EQ(ParticleRandom01(1234, 0x96AA4DE3u), ParticleRandom01(1234, 0x96AA4DE3u));
    EXPECT_NE(ParticleRandom01(1234, 0x96AA4DE3u), ParticleRandom01(1234, 0x33E627u));
    // The sum wraps modulo 2^32.
    EXPECT_EQ(ParticleRandom01(0xFFFFFFFFu, 2), ParticleRandom01(1, 0));
}

TEST(ParticleRandomTest, FourLanesAreSeededAndSteppedAsSingleLanes)
{
    const uint32_t seed = 0xFFFFFF00u; // the lane seeds wrap past 2^32
    ParticleRandom four;
    four.SeedFromOne(seed);
    uint32_t words[4];
    float floats[4];
    four.Next(words);
    four.NextFloat(floats);
    for (uint32_t k = 0; k < 4; ++k)
    {
        // Lanes lie 367 apart: lane 1 has the seed 0xFFFFFF00 + 367, which wraps to 111.
        XorShift128 lane(seed + 367u * k);
        EXPECT_EQ(words[k], lane.Next()) << k;
        EXPECT_EQ(floats[k], lane.NextFloat()) << k;
    }

    const uint32_t seeds[4] = {7, 0, 99, 0x80000000u};
    float firsts[4];
    GetRandomFromSeeds4(seeds, firsts);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(firsts[k], GetRandomFromSeed(seeds[k])) << k;
}

TEST(ParticleRandomTest, RangeIntDrawsLikeTheEngineGenerator)
{
    XorShift128 a(55);
    Rand b(55);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(XorShift128::RangeInt(a, -3, 9), RandomRangeInt(b, -3, 9));
}
