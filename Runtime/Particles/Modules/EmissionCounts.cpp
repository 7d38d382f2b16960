// How many particles a step emits: the rate over time, the rate over
// distance and the bursts, with the fraction carried between steps.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"

namespace
{
// Each operation in double on float operands, rounded back to float.
inline float Mul(float a, float b)
{
    return float(double(a) * double(b));
}
inline float Add(float a, float b)
{
    return float(double(a) + double(b));
}
inline float Sub(float a, float b)
{
    return float(double(a) - double(b));
}
inline float Div(float a, float b)
{
    return float(double(a) / double(b));
}

// Lane 0 of the curve at the normalised time with r in every lane, never negative.
float EvaluateRate(const MinMaxCurve& curve, float t, float r)
{
    const float times[4] = {t, t, t, t}, randoms[4] = {r, r, r, r};
    float out[4];
    curve.Evaluate4(times, randoms, out);
    return out[0] > 0.0f ? out[0] : 0.0f;
}

// Adds the amount to the carry and takes out the whole particles. A carry
// beyond the int range (a float that large has no fraction, and no buffer
// takes that many) gives the largest count and leaves nothing behind, so the
// emission after it is not thrown off.
int Accumulate(EmissionState& state, int& count, float amount, int extra)
{
    state.accumulator = Add(state.accumulator, amount);
    if (std::fabs(state.accumulator) < 2147483648.0f)
    {
        count = int(state.accumulator);
        state.accumulator = Sub(state.accumulator, float(count));
    }
    else
    {
        count = state.accumulator > 0.0f ? INT_MAX : 0;
        state.accumulator = 0.0f;
    }
    state.invAmount = double(amount) >= double(0.0001f) ? Div(1.0f, amount) : 1.0f;
    const int64_t total = int64_t(count) + int64_t(extra);
    return int(std::clamp<int64_t>(total, 0, INT_MAX));
}
} // namespace

int EmissionModule::CountBursts(EmissionState& state, const EmissionModule& module, float from, float to)
{
    int total = 0;
    for (int i = 0; i < module.m_BurstCount && i < kMaxNumBursts; ++i)
    {
        if (!(from <= module.time[i] && module.time[i] < to))
            continue;
        const int lo = module.cnt[i], hi = module.cntmax[i] + 1;
        if (lo == hi)
            total += lo;
        else if (lo < hi)
            total += lo + int(state.random.Next() % uint32_t(hi - lo));
        else
            total += lo - int(state.random.Next() % uint32_t(lo - hi));
    }
    return total;
}

int EmissionModule::CalculateTimeEmission(EmissionState& state, int& rateCount, const EmissionModule& module, float t0,
                                          float t1, float duration)
{
    const float r = state.random.NextFloat();
    float amount = 0.0f;
    if (module.rateOverTime.scalar > 0.0f)
    {
        const float a = t0 > 0.0f ? t0 : 0.0f;
        float b = t1 > 0.0f ? t1 : 0.0f;
        float extra = 0.0f;
        if (a > b)
        {
            extra = Mul(EvaluateRate(module.rateOverTime, Div(b, duration), r), b);
            b = duration;
        }
        const float v = EvaluateRate(module.rateOverTime, Div(b, duration), r);
        amount = Add(Mul(Sub(b, a), v), extra);
    }
    const float a = t0 > 0.0f ? t0 : 0.0f;
    float b = t1 > 0.0f ? t1 : 0.0f;
    int bursts = 0;
    if (a > b)
    {
        bursts = CountBursts(state, module, 0.0f, b);
        b = Add(duration, 0.0001f);
    }
    bursts += CountBursts(state, module, a, b);
    return Accumulate(state, rateCount, amount, bursts);
}

int EmissionModule::CalculateDistanceEmission(EmissionState& state, const EmissionModule& module,
                                              const Vector3f& velocity, float t, float dt, float duration)
{
    if (module.rateOverDistance.scalar == 0.0f)
        return 0;
    const float r = state.random.NextFloat();
    const float v = EvaluateRate(module.rateOverDistance, Div(t, duration), r);
    const float squared =
        Add(Add(Mul(velocity.x, velocity.x), Mul(velocity.y, velocity.y)), Mul(velocity.z, velocity.z));
    const float distance = std::sqrt(squared);
    int discarded = 0;
    return Accumulate(state, discarded, Mul(Mul(v, dt), distance), 0);
}
