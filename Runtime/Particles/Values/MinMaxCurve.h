#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Particles/Values/PolynomialCurves.h"

struct ScriptMinMaxCurve;

// A particle quantity: a constant, a curve over a normalised time, or a
// random pick per particle between two constants or two curves. Values are
// evaluated four particles at a time (times and random values per lane).
class MinMaxCurve
{
public:
    enum : int16_t
    {
        kCurveModeConstant = 0,
        kCurveModeCurve = 1,
        kCurveModeTwoCurves = 2,
        kCurveModeTwoConstants = 3
    };

    // Scalar 1, constant mode, two empty curves: evaluates to 1.
    MinMaxCurve();

    // Rebuilds maxForm and minForm from the mode, the scalar and the curves;
    // returns (and stores) whether the curve modes may use the fast form.
    bool BuildFastForm();

    void SetScalar(float value);
    int16_t GetMode() const { return minMaxState; }
    void SetMode(int16_t mode);
    void SetMaxCurve(const AnimationCurve& curve);
    void SetMinCurve(const AnimationCurve& curve);

    void Evaluate4(const float times[4], const float randoms[4], float out[4]) const;
    // The curve modes through the fast forms, and through the curves themselves.
    void EvaluateFast4(const float times[4], const float randoms[4], float out[4]) const;
    void EvaluateSlow4(const float times[4], const float randoms[4], float out[4]) const;

    // (minimum, maximum) of the value, of its integral from 0 to t and of its
    // double integral, over t in 0..1.
    std::pair<float, float> FindMinMax() const;
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

    bool UsesTwoValues() const { return minMaxState == kCurveModeTwoCurves || minMaxState == kCurveModeTwoConstants; }
    // Whether both curves in use fit a SegmentedPolynomialCurve.
    bool IsIntegrable() const;
    // maxCurve into maxOut; minCurve (two-value modes) or maxCurve again into minOut.
    bool BuildSegmentedForms(SegmentedPolynomialCurve& maxOut, SegmentedPolynomialCurve& minOut) const;

    // From and to the script form. Two constants are kept as one-key curves
    // relative to the larger constant (at least 0.001), scaled back by scalar;
    // curves cross as new managed AnimationCurve objects owning a copy.
    static void FromScript(const ScriptMinMaxCurve& source, MinMaxCurve& value);
    static void ToScript(const MinMaxCurve& value, ScriptMinMaxCurve& target);

    // Stored as "minMaxState" (then aligned), "scalar", "maxCurve" unless
    // constant, "minCurve" in the two-value modes. A curve not stored keeps
    // its keys; every read rebuilds the fast form.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        transfer.Transfer(scalar, "scalar");
        if (minMaxState != kCurveModeConstant)
            transfer.Transfer(maxCurve, "maxCurve");
        if (UsesTwoValues())
            transfer.Transfer(minCurve, "minCurve");
        if constexpr (TransferFunction::IsReading())
            BuildFastForm();
    }

    // Fields in memory order.
    TwoSegmentCurve maxForm;
    TwoSegmentCurve minForm;
    float scalar;
    int16_t minMaxState;
    bool fastFormValid;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// Replaces the curve's keys by the line from (0, 0) to (1, 1) and builds its
// fast form with scale 1.
void SetLinearDefaultCurve(AnimationCurve& curve, TwoSegmentCurve& form);
