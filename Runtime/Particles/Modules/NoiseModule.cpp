// Curl noise: three gradient-noise potentials with analytic derivatives,
// summed over octaves, sampled at each particle's position; their curl is
// added to the animated velocity. Large systems run as jobs of at most 500
// particles; smaller ranges run on the calling thread.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Particles/Modules/ForceModules.h"
#include "Runtime/Particles/Modules/ModuleLanes.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"

namespace
{
// Added to every particle's own seed before the random values are drawn, so a particle gets the
// same three values at every step for as long as its seed stays the same.
constexpr uint32_t kNoiseSeedOffset = 0x3EDCBA94u;
// A multiple of four on purpose: rounding a chunk of at most 500 up to whole groups of four can
// then not push it past the limit.
constexpr size_t kMaxParticlesPerJob = 500;

int Perm(int i)
{
    return PerlinPermutation(i);
}

// The quintic 6u^5 - 15u^4 + 10u^3. It runs from 0 to 1 with zero first and second derivatives at
// both ends, so the blend stays smooth across cell borders.
float Fade(float u)
{
    return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f);
}

// The exact derivative of Fade; at u = 0.5 it is 30 * 0.25 * 0.25 = 1.875. The two must change
// together, or the derivatives stop matching the noise they belong to.
float FadeSlope(float u)
{
    return 30.0f * u * u * (u - 1.0f) * (u - 1.0f);
}

// The gradient of a corner's hash, per dimension count.
void Gradient(int dimensions, int hash, float g[3])
{
    static const float k2D[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    // The twelve edge directions of a cube, four of them repeated to fill sixteen entries, so that
    // hash & 15 can index the table without a modulo.
    static const float k3D[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                     {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                     {1, 1, 0},  {-1, 1, 0},  {0, -1, 1}, {0, -1, -1}};
    g[0] = g[1] = g[2] = 0.0f;
    if (dimensions == 1)
        g[0] = (hash & 1) == 0 ? 1.0f : -1.0f;
    else if (dimensions == 2)
        g[0] = k2D[hash & 7][0], g[1] = k2D[hash & 7][1];
    else
        g[0] = k3D[hash & 15][0], g[1] = k3D[hash & 15][1], g[2] = k3D[hash & 15][2];
}

// The partial derivatives of the lattice noise along its first two inputs
// at one point, in units of the scaled coordinates.
void LatticeDerivative(int dimensions, const float point[3], float frequency, float& d0, float& d1)
{
    int cell[3] = {0, 0, 0};
    float u[3] = {0, 0, 0}, s[3] = {0, 0, 0}, ds[3] = {0, 0, 0};
    for (int k = 0; k < dimensions; ++k)
    {
        const float x = point[k] * frequency;
        const float f = std::floor(x);
        // The lattice repeats after 256 cells. The mask also wraps negative cells into range: a
        // floor of -1 becomes 255.
        cell[k] = int(f) & 255;
        u[k] = x - f;
        s[k] = Fade(u[k]);
        ds[k] = FadeSlope(u[k]);
    }
    d0 = d1 = 0.0f;
    // Bit k of corner picks the lower or upper side of the cell along axis k, giving 2, 4 or 8
    // corners. In 2D, corner 2 is the one at (0, 1).
    for (int corner = 0; corner < (1 << dimensions); ++corner)
    {
        int hash = 0;
        float offset[3], weight = 1.0f, slope[2] = {1.0f, 1.0f};
        for (int k = 0; k < dimensions; ++k)
        {
            const int bit = (corner >> k) & 1;
            // The hash is chained through the axes, so it depends on their order as well as on the
            // cell.
            hash = Perm(hash + cell[k] + bit);
            offset[k] = u[k] - float(bit);
            const float w = bit ? s[k] : 1.0f - s[k];
            const float dw = bit ? ds[k] : -ds[k];
            // Product rule: slope[axis] is the corner's weight with that one axis's factor
            // replaced by its derivative, while the other factors stay as they are.
            for (int axis = 0; axis < 2; ++axis)
                slope[axis] *= axis == k ? dw : w;
            weight *= w;
        }
        float g[3];
        Gradient(dimensions, hash, g);
        float value = 0.0f;
        for (int k = 0; k < dimensions; ++k)
            value += g[k] * offset[k];
        // d(weight × value): the weight's slope times the value, plus the
        // weight times the gradient.
        d0 += slope[0] * value + weight * g[0];
        if (dimensions > 1)
            d1 += slope[1] * value + weight * g[1];
    }
    // Scale per dimension count; entry 0 is a placeholder for the index. The factor frequency is
    // the chain rule for x = point * frequency, so the results are slopes along the unscaled
    // position and grow in proportion to the frequency.
    static const float kScale[4] = {0.0f, 2.0f, 1.4142135f, 1.0f};
    d0 *= kScale[dimensions] * frequency;
    d1 = dimensions > 1 ? d1 * kScale[dimensions] * frequency : 0.0f;
}

// Overwrites d0 and d1 for all four lanes rather than adding to them. Coordinates beyond the
// dimension count are still read here, which is why the 1D and 2D wrappers pass zeros.
void Derivative4(int dimensions, const float c0[4], const float c1[4], const float c2[4], float frequency, float d0[4],
                 float d1[4])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        const float point[3] = {c0[lane], c1[lane], c2[lane]};
        LatticeDerivative(dimensions, point, frequency, d0[lane], d1[lane]);
    }
}

} // namespace

namespace
{
// Adapts the typed job to the plain void* signature of the job table. userData must point to a
// NoiseJobData that outlives the call.
template <int Dimensions, bool SeparateAxes> void RunNoiseJob(void* userData)
{
    NoiseModule::NoiseJob<Dimensions, SeparateAxes>(*static_cast<const NoiseJobData*>(userData));
}
} // namespace

void NoiseDerivative1D(const float c0[4], float frequency, float d0[4], float d1[4])
{
    const float zero[4] = {0, 0, 0, 0};
    Derivative4(1, c0, zero, zero, frequency, d0, d1);
}

void NoiseDerivative2D(const float c0[4], const float c1[4], float frequency, float d0[4], float d1[4])
{
    const float zero[4] = {0, 0, 0, 0};
    Derivative4(2, c0, c1, zero, frequency, d0, d1);
}

void NoiseDerivative3D(const float c0[4], const float c1[4], const float c2[4], float frequency, float d0[4],
                       float d1[4])
{
    Derivative4(3, c0, c1, c2, frequency, d0, d1);
}

// The first octave is sampled whatever octaves says, so a count of 0 or 1 gives plain noise. The
// outputs must not overlap the inputs, because c0 to c2 are read again after d0 and d1 are first
// written.
void FractalNoise(int dimensions, const float c0[4], const float c1[4], const float c2[4], float frequency, int octaves,
                  float octaveMultiplier, float octaveScale, float d0[4], float d1[4])
{
    Derivative4(dimensions, c0, c1, c2, frequency, d0, d1);
    float amplitude = 1.0f, total = 1.0f;
    for (int octave = 1; octave < octaves; ++octave)
    {
        // Since the derivatives grow with the frequency, an octave at twice the frequency and half
        // the amplitude still contributes slopes as large as the one before it.
        frequency *= octaveScale;
        amplitude *= octaveMultiplier;
        float e0[4], e1[4];
        Derivative4(dimensions, c0, c1, c2, frequency, e0, e1);
        for (int lane = 0; lane < 4; ++lane)
            d0[lane] += amplitude * e0[lane], d1[lane] += amplitude * e1[lane];
        total += amplitude;
    }
    // Dividing by the summed amplitudes keeps the strength comparable for any octave count. Three
    // octaves with a multiplier of 0.5 divide by 1 + 0.5 + 0.25 = 1.75.
    for (int lane = 0; lane < 4; ++lane)
        d0[lane] /= total, d1[lane] /= total;
}

// Depends on nothing but the seed, so a system finds the same place in the noise field at each
// call without storing it.
void NoiseSampleOffset(uint32_t seed, float out[3])
{
    XorShift128 generator(seed);
    for (int k = 0; k < 3; ++k)
        out[k] = generator.NextFloat();
}

void NoiseModule::SplitIntoJobs(size_t first, size_t end, DynamicArray<NoiseJobRange>& ranges)
{
    ranges.Clear();
    const size_t n = end - first;
    if (n == 0)
        return;
    // Both divisions round up, and the chunk is then rounded to whole groups of four so that no
    // group is shared by two jobs. For n = 1001 this gives 3 jobs and a chunk of 334 rounded to
    // 336, so the ranges hold 336, 336 and 329 particles.
    const size_t jobs = (n + kMaxParticlesPerJob - 1) / kMaxParticlesPerJob;
    const size_t chunk = ((n + jobs - 1) / jobs + 3) & ~size_t(3);
    // The rounding can use up the range before the last job when there are very many of them; the
    // test against end then stops the loop instead of adding an empty range.
    for (size_t k = 0; k < jobs && first + k * chunk < end; ++k)
        ranges.PushBack(NoiseJobRange{first + k * chunk, std::min(first + (k + 1) * chunk, end)});
}

void NoiseModule::Update(ParticleBuffer& buffer, const ParticleSystemSettings& settings, size_t first, size_t end,
                         float time, const float deltaTimes[4])
{
    const float t = time / settings.lengthInSec;
    const float times[4] = {t, t, t, t}, ones[4] = {1, 1, 1, 1};
    float speed[4];
    scrollSpeed.Evaluate4(times, ones, speed);
    // The scroll advances once per call, before the jobs read it. ScheduleNoiseJobs is const and
    // leaves it alone, so further ranges can be run in the same step without moving the field
    // again.
    scrollOffset += speed[0] * deltaTimes[0];
    // quality is the dimension count minus one and indexes the job table in ScheduleNoiseJobs,
    // which does not test it again.
    if (quality < 0 || quality > 2)
    {
        LogMessage("Unexpected number of dimensions passed to particle noise", 0, "", 707, kLogModeError);
        return;
    }
    ScheduleNoiseJobs(buffer, settings, first, end);
}

void NoiseModule::ScheduleNoiseJobs(ParticleBuffer& buffer, const ParticleSystemSettings& settings, size_t first,
                                    size_t end) const
{
    using Job = void (*)(void*);
    static const Job kJobs[3][2] = {{&RunNoiseJob<1, false>, &RunNoiseJob<1, true>},
                                    {&RunNoiseJob<2, false>, &RunNoiseJob<2, true>},
                                    {&RunNoiseJob<3, false>, &RunNoiseJob<3, true>}};
    float sample[3];
    NoiseSampleOffset(settings.randomSeed, sample);
    // The seed shifts the sampling position, so systems with different seeds read different
    // regions of the one noise field.
    NoiseJobData shared{this, &buffer, first, end, {sample[0] * 100.0f, sample[1] * 100.0f, sample[2] * 100.0f}};
    const Job job = kJobs[quality][separateAxes ? 1 : 0];
    // Below one job's worth (the emission's groups of four among them) the
    // range runs here: the same job body, without a job group per call.
    if (end - first < kMaxParticlesPerJob)
    {
        job(&shared);
        return;
    }
    DynamicArray<NoiseJobRange> ranges(kMemTempAlloc);
    SplitIntoJobs(first, end, ranges);
    DynamicArray<NoiseJobData> data(kMemTempAlloc);
    DynamicArray<JobArrayEntry> jobs(kMemTempAlloc);
    data.Reserve(ranges.Size());
    for (const NoiseJobRange& range : ranges)
    {
        NoiseJobData part = shared;
        part.first = range.first;
        part.end = range.end;
        data.PushBack(part);
    }
    // The entries' addresses are taken in a second pass, after data has stopped growing, since a
    // reallocation would leave the jobs with dangling pointers.
    for (NoiseJobData& entry : data)
        jobs.PushBack({job, &entry});
    JobGroupHandle fence;
    SubmitJobArray(fence, jobs.Data(), int(jobs.Size()));
    // The jobs point into data, which is freed on return, and the caller goes on to use the
    // velocities they write, so the wait can't be dropped.
    WaitForJobGroup(fence);
}

template <int Dimensions, bool SeparateAxes> void NoiseModule::NoiseJob(const NoiseJobData& job)
{
    const NoiseModule& module = *job.module;
    ParticleBuffer& buffer = *job.buffer;
    // The floor keeps both the reciprocal below and the division by f in the remap finite at a
    // frequency of zero.
    const float f = std::max(module.frequency, 0.00001f);
    // The noise slopes are proportional to f. Damping multiplies by 1/f to cancel that, so the
    // speed then depends on the strength and not on the frequency.
    const float damping = module.damping ? ModuleLanes::RefinedReciprocal(f) : 1.0f;
    const float s = module.scrollOffset;
    const MinMaxCurve* const strengths[3] = {&module.strength, SeparateAxes ? &module.strengthY : &module.strength,
                                             SeparateAxes ? &module.strengthZ : &module.strength};
    const MinMaxCurve* const remaps[3] = {&module.remap, SeparateAxes ? &module.remapY : &module.remap,
                                          SeparateAxes ? &module.remapZ : &module.remap};
    // Whole groups are evaluated even when the range ends inside one, so up to three elements past
    // end are read and must exist in the buffer.
    for (size_t group = job.first; group < job.end; group += 4)
    {
        float t[4], r1[4], r2[4], r3[4];
        ModuleLanes::Ages(buffer, group, t);
        ParticleRandom random = ModuleLanes::Seeded(buffer, group, kNoiseSeedOffset);
        random.NextFloat(r1), random.NextFloat(r2), random.NextFloat(r3);
        // With one shared curve, all axes use r1 and get equal strength. With separate axes, x
        // uses r3, y uses r2 and z uses r1. All three values are drawn in both cases.
        const float* const randoms[3] = {SeparateAxes ? r3 : r1, SeparateAxes ? r2 : r1, r1};
        float strength[3][4];
        for (int a = 0; a < 3; ++a)
        {
            strengths[a]->Evaluate4(t, randoms[a], strength[a]);
            for (int lane = 0; lane < 4; ++lane)
                strength[a][lane] *= damping;
        }
        float p[3][4];
        for (int a = 0; a < 3; ++a)
            for (int lane = 0; lane < 4; ++lane)
                p[a][lane] = buffer.position[a][group + size_t(lane)] + job.offset[a];
        float u0[4], u1[4], v0[4], v1[4], w0[4], w1[4], c0[4], c1[4];
        // Returns the slope along a in d0 and along b in d1; c is just the third noise input. c0
        // and c1 are scratch shared by the three calls.
        const auto sample =
            [&](const float* a, float add, const float* b, float addB, const float* c, float* d0, float* d1)
        {
            for (int lane = 0; lane < 4; ++lane)
                c0[lane] = a[lane] + add, c1[lane] = b[lane] + addB;
            FractalNoise(Dimensions, c0, c1, c, f, module.octaves, module.octaveMultiplier, module.octaveScale, d0, d1);
        };
        // The potentials U, V and W come from one noise function. The axis order and the shifts by
        // 100 make them read different places, and s scrolls U along z, V along x and W along y.
        sample(p[2], s, p[1], 0.0f, p[0], u0, u1);
        float shifted[4];
        for (int lane = 0; lane < 4; ++lane)
            shifted[lane] = p[0][lane] + 100.0f;
        sample(p[0], 100.0f + s, p[2], 0.0f, p[1], v0, v1);
        sample(p[1], s, shifted, 0.0f, p[2], w0, w1);
        float n[3][4];
        for (int lane = 0; lane < 4; ++lane)
        {
            // The curl of (U, V, W): x = dW/dy - dV/dz, y = dU/dz - dW/dx, z = dV/dx - dU/dy. The
            // argument order of the sample calls decides which slope is which, so the two must
            // change together. In 1D the second slopes are zero and w0, u0 and v0 remain.
            n[0][lane] = w0[lane] - v1[lane];
            n[1][lane] = u0[lane] - w1[lane];
            n[2][lane] = v0[lane] - u1[lane];
        }
        if (module.remapEnabled)
            for (int a = 0; a < 3; ++a)
            {
                float at[4], mapped[4];
                const float ones[4] = {1, 1, 1, 1};
                // Dividing by f removes the frequency, then -2..2 is mapped to 0..1 for the curve
                // lookup. With f = 0.5, a value of 0.5 becomes 0.25 * 0.5 / 0.5 + 0.5 = 0.75.
                for (int lane = 0; lane < 4; ++lane)
                    at[lane] = std::clamp(0.25f * n[a][lane] / f + 0.5f, 0.0f, 1.0f);
                remaps[a]->Evaluate4(at, ones, mapped);
                // f is multiplied back in so that damping still cancels it, as it does for noise
                // that was not remapped.
                for (int lane = 0; lane < 4; ++lane)
                    n[a][lane] = 2.0f * f * mapped[lane];
            }
        // Writes stop at job.end: with two particles left, lanes 2 and 3 are computed but dropped.
        // Adding keeps what is already in the animated velocity.
        const size_t lanes = std::min<size_t>(4, job.end - group);
        for (int a = 0; a < 3; ++a)
            for (size_t lane = 0; lane < lanes; ++lane)
                buffer.animatedVelocity[a].Data()[group + lane] += strength[a][lane] * n[a][lane];
    }
}

// One instantiation per entry of the table in ScheduleNoiseJobs; a new dimension count or axis
// mode needs both.
template void NoiseModule::NoiseJob<1, false>(const NoiseJobData&);
template void NoiseModule::NoiseJob<1, true>(const NoiseJobData&);
template void NoiseModule::NoiseJob<2, false>(const NoiseJobData&);
template void NoiseModule::NoiseJob<2, true>(const NoiseJobData&);
template void NoiseModule::NoiseJob<3, false>(const NoiseJobData&);
template void NoiseModule::NoiseJob<3, true>(const NoiseJobData&);
