/*
 * Seeds and draws from a four-lane random generator, and offers one-shot draws that build a new
 * generator each time and so depend on the seed alone.
 */
#include "Runtime/Particles/Values/ParticleRandom.h"

void ParticleRandom::Seed(const uint32_t seeds[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        const Rand r(seeds[lane]);
        x[lane] = r.x;
        y[lane] = r.y;
        z[lane] = r.z;
        w[lane] = r.w;
    }
}

void ParticleRandom::NextFloat(float out[4])
{
    uint32_t words[4];
    Get(words);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = static_cast<float>(words[lane] & 0x7FFFFFu) * kParticleRandomFloatScale;
}

float ParticleRandom01(uint32_t seed, uint32_t offset)
{
    // The sum wraps modulo 2^32, so a large seed plus an offset is well defined.
    XorShift128 generator(seed + offset);
    return generator.NextFloat();
}

void GetRandomFromSeeds4(const uint32_t seeds[4], float out[4])
{
    ParticleRandom random;
    random.Seed(seeds);
    random.NextFloat(out);
}
