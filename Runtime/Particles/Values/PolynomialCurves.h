#pragma once

#include "Runtime/Foundation/Math/AnimationCurve.h"

// Cubic coefficients (a, b, c, d) of the value ((a·t + b)·t + c)·t + d.
using CubicCoefficients = float[4];

// The cubic of the curve's segment between keys index and index + 1, in time
// local to key index (the curve's own Hermite segment).
void GetCurveSegmentCubic(const AnimationCurve& curve, int index, CubicCoefficients out);
inline float EvaluateCubic(const CubicCoefficients c, float t)
{
    return ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
}
// Real roots of a·u³ + b·u² + c·u + d; returns how many were written (at most
// 3, possibly repeated). |a| below 0.0001 solves the quadratic (or linear) rest.
int SolvePolynomialRoots(float a, float b, float c, float d, float roots[3]);

// Fast form of a curve with at most three keys spanning 0..1: two cubics split
// at the middle key's time, the scale already applied. In the constant modes
// of a MinMaxCurve the first four floats hold the constant in all four lanes.
struct alignas(16) TwoSegmentCurve
{
    float segment0[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float segment1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float split = 1.0f;
    // The integral of segment 0 over 0..split; set by DoubleIntegrate only.
    float splitValue = 0.0f;

    // False (leaving the form cleared) for more than three keys, or for two or
    // three keys that do not start at 0 and end at 1 within 0.0001.
    bool Build(const AnimationCurve& curve, float scale);
    // Segment 0 up to and including split, segment 1 in time t - split after it.
    void Evaluate(const float times[4], float out[4]) const;

    // In place: the integral (or double integral) form of the plain form.
    void Integrate();
    void DoubleIntegrate();
    void EvaluateIntegral(const float times[4], float out[4]) const;
    void EvaluateDoubleIntegral(const float times[4], float out[4]) const;
};

// A curve as up to eight cubics in local time, for exact integration. Built on
// demand, never stored.
struct SegmentedPolynomialCurve
{
    static constexpr int kMaxSegments = 8;

    float coefficients[kMaxSegments][4] = {};
    float integralStart[kMaxSegments] = {};
    float doubleIntegralStart[kMaxSegments] = {};
    float endTimes[kMaxSegments] = {};
    int segmentCount = 0;

    // Whether the curve's keys, with constant lead-in and lead-out segments
    // where the keys do not start at 0 or end at 1, fit eight segments.
    static bool CanBuild(const AnimationCurve& curve);
    // Builds the form; a curve that CanBuild refuses leaves it empty and gives false.
    bool Build(const AnimationCurve& curve, float scale);

    void Integrate();
    void DoubleIntegrate();
    // An empty form (no segment) gives 1.0.
    void EvaluateIntegral(const float times[4], float out[4]) const;
    void EvaluateDoubleIntegral(const float times[4], float out[4]) const;

    float SegmentStart(int index) const { return index == 0 ? 0.0f : endTimes[index - 1]; }
    // The segment holding time: the first whose end is not below it, else the last.
    int FindSegment(float time) const;

private:
    void FillIntegralStarts();
    // out[k] = lane(segment, time local to the segment) for each lane's time.
    template <class Lane> void ForEachLane(const float times[4], float out[4], const Lane& lane) const;
};
