// The texture-sheet frame of every particle, for the geometry jobs.
#include <cmath>

#include "Runtime/Particles/Modules/LifetimeModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

namespace
{
// Rounded to the nearest integer, less one where that exceeds the value.
float FloorBySteps(float v)
{
    // Rounding 2.7 gives 3, which is above the value, so the result is 2; -0.5 ends at -1. The
    // value must fit an int32_t for the cast.
    const float r = float(int32_t(std::nearbyint(v)));
    return r > v ? r - 1.0f : r;
}
} // namespace

void UVModule::ComputeFrames(const ParticleBuffer& buffer, float* out) const
{
    const size_t n = buffer.Count();
    // out needs room for the count rounded up to four: 5 particles write 8 floats, the spare ones
    // repeating the last particle. With no particles the loop is skipped, so n - 1 is never
    // formed.
    const size_t padded = (n + 3) & ~size_t(3);
    // Works out to the height of one row, 1 / tilesY: 0.25 for four rows.
    const float h = float(tilesX) * (1.0f / float(tilesY * tilesX));
    const bool singleRow = animationType == 1;
    const float fixedRowStart = FloorBySteps(h * float(rowIndex) * float(tilesY)) * h;
    for (size_t g = 0; g < padded; g += 4)
    {
        float times[4], r1[4], r2[4], zero[4] = {0, 0, 0, 0}, s[4], f[4];
        size_t p[4];
        for (int j = 0; j < 4; ++j)
        {
            p[j] = g + size_t(j) < n ? g + size_t(j) : n - 1;
            times[j] = buffer.agePercent[p[j]] * 0.01f;
            r1[j] = ParticleRandom01(buffer.randomSeed[p[j]], 1454627760u);
            r2[j] = ParticleRandom01(buffer.randomSeed[p[j]], 326370691u);
        }
        startFrame.Evaluate4(zero, r1, s);
        frameOverTime.Evaluate4(times, r2, f);
        for (int j = 0; j < 4; ++j)
        {
            const float v = f[j] * cycles + s[j];
            // Keeps the fraction, so cycles repeat: 3 cycles at 0.5 plus a start of 0.25 make
            // 1.75, which wraps to 0.75.
            const float wrapped = v - FloorBySteps(v);
            if (!singleRow)
                out[g + size_t(j)] = wrapped;
            else
            {
                const float rowStart =
                    randomRow ? FloorBySteps(ParticleRandom01(buffer.randomSeed[p[j]], uint32_t(-1353703356)) *
                                             float(tilesY)) *
                                    h
                              : fixedRowStart;
                // Squeezes the frame into one row: 0.75 * 0.25 + 0.5 = 0.6875 for the third of
                // four rows.
                out[g + size_t(j)] = wrapped * h + rowStart;
            }
        }
    }
}
