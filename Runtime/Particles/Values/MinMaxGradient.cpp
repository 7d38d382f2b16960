/*
 * Evaluates a particle colour for four particles at a time in float form. GetEvaluate4 reads the
 * modes of both gradients and hands back one of the EvaluateWithModes instantiations, which then
 * switches on minMaxState at each call. The two-value modes fill a low and a high set of colours
 * and blend them by each lane's random; the other modes store a single set. Results leave as
 * separate r, g, b and a arrays.
 */
#include "Runtime/Particles/Values/MinMaxGradient.h"

namespace
{
using GradientEvaluate4 = void (*)(const Gradient&, const float[4], ColorRGBA[4]);

// Indexed by a bool, false for blend and true for fixed, so the order of the entries matters.
constexpr GradientEvaluate4 kGradientEvaluations[2] = {&Gradient::Evaluate4Blend, &Gradient::Evaluate4Fixed};

void Store(const ColorRGBA (&colors)[4], ColorRGBA4& out)
{
    for (int k = 0; k < 4; ++k)
    {
        out.r[k] = colors[k].r;
        out.g[k] = colors[k].g;
        out.b[k] = colors[k].b;
        out.a[k] = colors[k].a;
    }
}

// One random serves all four channels of a lane, so the result lies on the line between the two
// colours, with 0 giving lo.
void Lerp(const ColorRGBA (&lo)[4], const ColorRGBA (&hi)[4], const float randoms[4], ColorRGBA4& out)
{
    ColorRGBA mixed[4];
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            mixed[k][c] = lo[k][c] + (hi[k][c] - lo[k][c]) * randoms[k];
    Store(mixed, out);
}

template <bool MaxFixed, bool MinFixed>
void EvaluateWithModes(const MinMaxGradient& value, const float times[4], const float randoms[4], ColorRGBA4& out)
{
    const GradientEvaluate4 evaluateMax = kGradientEvaluations[MaxFixed];
    const GradientEvaluate4 evaluateMin = kGradientEvaluations[MinFixed];
    ColorRGBA hi[4], lo[4];
    switch (value.minMaxState)
    {
    case MinMaxGradient::kGradientModeColor:
        for (ColorRGBA& c : hi)
            c = value.maxColor;
        Store(hi, out);
        return;
    case MinMaxGradient::kGradientModeGradient:
        evaluateMax(value.maxGradient, times, hi);
        Store(hi, out);
        return;
    case MinMaxGradient::kGradientModeTwoColors:
        for (int k = 0; k < 4; ++k)
        {
            hi[k] = value.maxColor;
            lo[k] = value.minColor;
        }
        Lerp(lo, hi, randoms, out);
        return;
    case MinMaxGradient::kGradientModeTwoGradients:
        evaluateMax(value.maxGradient, times, hi);
        evaluateMin(value.minGradient, times, lo);
        Lerp(lo, hi, randoms, out);
        return;
    default: // random colour: the gradient at the particle's random value
        evaluateMax(value.maxGradient, randoms, hi);
        Store(hi, out);
        return;
    }
}

// The first index is the max gradient's mode and the second the min gradient's, as in the template
// parameters and the lookup in GetEvaluate4.
constexpr MinMaxGradient::Evaluate4Function kEvaluations[2][2] = {
    {&EvaluateWithModes<false, false>, &EvaluateWithModes<false, true>},
    {&EvaluateWithModes<true, false>, &EvaluateWithModes<true, true>}};
} // namespace

MinMaxGradient::MinMaxGradient()
    : minColor(1.0f, 1.0f, 1.0f, 1.0f), maxColor(1.0f, 1.0f, 1.0f, 1.0f), minMaxState(kGradientModeColor)
{
}

// The returned function has the gradient modes built in, so fetch it again after either gradient
// changes mode. A change of minMaxState needs no new fetch.
MinMaxGradient::Evaluate4Function MinMaxGradient::GetEvaluate4() const
{
    const bool maxFixed = maxGradient.GetMode() == Gradient::kModeFixed;
    const bool minFixed = minGradient.GetMode() == Gradient::kModeFixed;
    return kEvaluations[maxFixed][minFixed];
}
