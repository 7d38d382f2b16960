/*
 * Turns a wind direction and strength into the block of four-float vectors that wind shaders read.
 * SetDirectionAndStrength only records a target and a time span for reaching it; Advance then
 * moves the current direction and strength along that span, adds to the oscillation phases and
 * writes the block. Both share the last time seen, so a new target starts at the time of the
 * previous Advance. With wind disabled, Advance writes a still pose instead and leaves direction,
 * strength and phases as they were.
 */
#include "Runtime/Landscape/Wind/SpeedTreeWind.h"

#include <algorithm>
#include <cmath>

namespace
{
// The position in this table is the vector's index, so the order of the entries in the .def file
// decides which name GetSpeedTreeWindVectorName returns.
const char* const kVectorNames[kWindShaderVectorCount] = {
#define SPEEDTREE_WIND_VECTOR(Name) "_ST_Wind" #Name,
#include "Runtime/Landscape/Wind/SpeedTreeWindVectors.def"
};

// A zero vector stays zero instead of being divided by its own length; opposite wind directions,
// which sum to zero, depend on this.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length == 0.0f ? Vector3f(0.0f, 0.0f, 0.0f) : v / length;
}

// The smooth step 3x^2 - 2x^3.
float SmoothFraction(float x)
{
    return x * x * (3.0f - 2.0f * x);
}

// The clamped fraction of [start, end] that t has passed, as float.
float SpanFraction(double t, double start, double end)
{
    // Start 2, end 4 and t 2.5 give 0.25; times past the end give 1. Equal start and end would
    // divide by zero, so Advance tests for that before calling.
    return static_cast<float>(std::clamp((t - start) / (end - start), 0.0, 1.0));
}
} // namespace

// Vector i component c is float 4i + c of the block.
const int kWindPhaseComponents[kWindOscillationCount] = {
    4 * kWindVectorGlobal + 0,      4 * kWindVectorBranch + 0,      4 * kWindVectorBranch + 2,
    4 * kWindVectorLeaf1Ripple + 0, 4 * kWindVectorLeaf1Tumble + 0, 4 * kWindVectorLeaf1Twitch + 2,
    4 * kWindVectorLeaf2Ripple + 0, 4 * kWindVectorLeaf2Tumble + 0, 4 * kWindVectorLeaf2Twitch + 2,
    4 * kWindVectorFrondRipple + 0,
};

const char* GetSpeedTreeWindVectorName(int vector)
{
    return vector >= 0 && vector < kWindShaderVectorCount ? kVectorNames[vector] : "";
}

// Samples a curve with linear interpolation between neighbouring entries. Strength 0.25 gives k =
// 2.25, so the result is 0.75 of entry 2 plus 0.25 of entry 3.
float SpeedTreeWind::CurveAt(const float* curve, float strength)
{
    const float k = strength * 9.0f;
    // A stored NaN or huge strength reads an end entry (no integer holds it).
    if (k != k || k <= -1.0f)
        return curve[0];
    if (k >= static_cast<float>(kWindCurveSize))
        return curve[kWindCurveSize - 1];
    int i0 = static_cast<int>(k);
    int i1 = i0 + 1;
    float fraction;
    if (i1 >= kWindCurveSize)
        i0 = i1 = kWindCurveSize - 1, fraction = 0.0f;
    else if (i0 < 0)
        i0 = i1 = 0, fraction = 0.0f;
    else
        fraction = k - static_cast<float>(i0);
    return curve[i1] * fraction + curve[i0] * (1.0f - fraction);
}

// The index must be from 0 to kWindShaderVectorCount - 1, since it is used directly as an offset
// into the block.
Vector4f SpeedTreeWind::GetShaderVector(int vector) const
{
    const float* v = m_afShaderVectors + 4 * vector;
    return Vector4f(v[0], v[1], v[2], v[3]);
}

// Takes over the parameters, branch anchor, branch length and options only. Times, phases, current
// wind and shader vectors stay, so an object already running goes on from where it is.
void SpeedTreeWind::CopySerializedPart(const SpeedTreeWind& other)
{
    m_sParams = other.m_sParams;
    std::copy(other.m_afBranchWindAnchor, other.m_afBranchWindAnchor + 3, m_afBranchWindAnchor);
    m_fMaxBranchLevel1Length = other.m_fMaxBranchLevel1Length;
    std::copy(other.m_abOptions, other.m_abOptions + kWindOptionCount, m_abOptions);
}

void SpeedTreeWind::SetDirectionAndStrength(const Vector4f& value)
{
    const Vector3f direction(value.x, value.y, value.z);
    if (direction != m_TargetDirection)
    {
        // A change in mid-turn starts from the direction reached so far, not from the old target,
        // so the wind doesn't jump.
        m_DirectionAtStart = m_CurrentDirection;
        m_TargetDirection = direction;
        m_dDirectionStartTime = m_dLastTime;
        m_MiddleDirection = NormalizeOrZero((m_CurrentDirection + direction) / 2.0f);
        // 0 for the same direction, 1 for the opposite one.
        const float u = 1.0f - (Dot(m_CurrentDirection, direction) + 1.0f) / 2.0f;
        const float response = m_sParams.m_fDirectionResponse;
        // The turn lasts half the response time for a direction equal to the current one and the
        // full response for the opposite one. At a right angle u is 0.5, so a response of 2 takes
        // 1.5. This expects directions of unit length.
        m_dDirectionEndTime = m_dLastTime + (response * 0.5f * (1.0f - u) + response * u);
    }
    if (value.w != m_fTargetStrength)
    {
        m_dStrengthStartTime = m_dLastTime;
        m_fStrengthAtStart = m_fCurrentStrength;
        const float f = std::fabs(value.w - m_fCurrentStrength);
        const float response = m_sParams.m_fStrengthResponse;
        // Same weighting as for the direction, by the size of the change: from 0.2 to 0.7 f is
        // 0.5, which takes 0.75 of the response.
        m_dStrengthEndTime = m_dLastTime + (response * 0.5f * (1.0f - f) + response * f);
        m_fTargetStrength = value.w;
    }
}

void SpeedTreeWind::Advance(bool enabled, double t)
{
    // A last time of -1 marks an object not advanced yet; its first step has zero length, so the
    // phases don't leap by the whole clock value.
    const double dt = m_dLastTime == -1.0 ? 0.0 : t - m_dLastTime;
    // Stored before the disabled return, so the time spent disabled isn't added to the phases in
    // one step when the wind comes back.
    m_dLastTime = t;
    if (!enabled)
    {
        WriteCalmVectors();
        return;
    }

    // Direction: through the middle direction, eased in and out.
    const float p = m_dDirectionEndTime == m_dDirectionStartTime
                        ? 1.0f
                        : SpanFraction(t, m_dDirectionStartTime, m_dDirectionEndTime);
    // Half smooth step, half linear. p = 0.25 gives 0.078 + 0.125 = 0.203, which is about 0.41 of
    // the way from the start to the middle direction.
    const float q = p * p * (3.0f - 2.0f * p) * 0.5f + p * 0.5f;
    Vector3f direction;
    if (q < 0.5f)
    {
        const float v = 2.0f * q;
        direction = m_MiddleDirection * v + m_DirectionAtStart * (1.0f - v);
    }
    else
    {
        const float v = (q - 0.5f) * 2.0f;
        direction = m_TargetDirection * v + m_MiddleDirection * (1.0f - v);
    }
    m_CurrentDirection = NormalizeOrZero(direction);

    const float w =
        m_dStrengthEndTime == m_dStrengthStartTime ? 0.0f : SpanFraction(t, m_dStrengthStartTime, m_dStrengthEndTime);
    const float s = SmoothFraction(w);
    m_fCurrentStrength = m_fStrengthAtStart * (1.0f - s) + m_fTargetStrength * s;
    // The clamp applies to this copy alone; the member keeps the unclamped value, from which a
    // later change of strength starts.
    float strength = m_fCurrentStrength;
    if (strength >= 1.0f)
        strength = 1.0f;
    if (strength <= 0.0f)
        strength = 0.0f;

    for (int row = 0; row < kWindOscillationCount; ++row)
    {
        // The curve gives a rate, and the phase is the running sum of rate times elapsed time.
        // Multiplying the rate by the absolute time instead would make the phase jump whenever the
        // strength changed.
        m_afOscillationDeltas[row] =
            static_cast<float>(static_cast<double>(CurveAt(m_sParams.m_afOscillation[row], strength)) * dt);
        m_afOscillationPhases[row] += m_afOscillationDeltas[row];
    }
    WriteVectors(strength);
}

// The still pose: strength, distances and phases are 0, while the inverse height, height exponent,
// leeward and frond lighting factors are 1. The stored phases aren't touched, so the motion
// resumes from them.
void SpeedTreeWind::WriteCalmVectors()
{
    float* v = m_afShaderVectors;
    auto set = [v](int vector, int component, float value) { v[4 * vector + component] = value; };
    auto setAll = [&set](int vector, float x, float y, float z, float w)
    { set(vector, 0, x), set(vector, 1, y), set(vector, 2, z), set(vector, 3, w); };
    setAll(kWindVectorVector, 1, 0, 0, 0);
    setAll(kWindVectorGlobal, 0, 0, 1, 1);
    for (int vector : {kWindVectorBranch, kWindVectorBranchTwitch, kWindVectorLeaf1Tumble, kWindVectorLeaf2Tumble})
        setAll(vector, 0, 0, 0, 0);
    // Only the components the evaluation writes; the others keep their values.
    set(kWindVectorBranchWhip, 0, 0), set(kWindVectorBranchWhip, 1, 0);
    for (int c = 0; c < 3; ++c)
    {
        set(kWindVectorBranchAnchor, c, 0);
        set(kWindVectorBranchAdherences, c, 0);
        set(kWindVectorLeaf1Twitch, c, 0);
        set(kWindVectorLeaf2Twitch, c, 0);
    }
    set(kWindVectorTurbulences, 0, 0), set(kWindVectorTurbulences, 1, 0);
    for (int vector : {kWindVectorLeaf1Ripple, kWindVectorLeaf2Ripple})
        set(vector, 0, 0), set(vector, 1, 0), set(vector, 2, 1);
    setAll(kWindVectorFrondRipple, 0, 0, 0, 1);
}

void SpeedTreeWind::WriteVectors(float strength)
{
    const SParams& params = m_sParams;
    const SBranchWindLevel& level1 = params.m_BranchLevel1;
    const SBranchWindLevel& level2 = params.m_BranchLevel2;
    const SWindGroup& group1 = params.m_LeafGroup1;
    const SWindGroup& group2 = params.m_LeafGroup2;
    const float* phase = m_afOscillationPhases;
    auto c = [strength](const float* curve) { return CurveAt(curve, strength); };

    // Anchor: the direction raised by the offset, at the first level's length.
    const Vector3f raised(m_CurrentDirection.x, m_CurrentDirection.y + params.m_fAnchorOffset, m_CurrentDirection.z);
    // The offset adds to y before normalizing, so it tilts the anchor without changing its
    // distance. The sum is then split into a unit direction and a distance, the form the shader
    // vector holds.
    const Vector3f anchor = NormalizeOrZero(raised) * m_fMaxBranchLevel1Length * params.m_fAnchorDistanceScale +
                            Vector3f(m_afBranchWindAnchor[0], m_afBranchWindAnchor[1], m_afBranchWindAnchor[2]);
    const float anchorDistance = Magnitude(anchor);
    const Vector3f anchorDirection = anchorDistance == 0.0f ? Vector3f(0, 0, 0) : anchor / anchorDistance;

    // The row must be the one whose phase goes into the same twitch vector: 5 for the first leaf
    // group, 8 for the second. Rate 2 with sharpness 4 gives 0.5 * 4 * 10 = 20; a rate near zero
    // gives 0 instead of a huge quotient.
    auto sharpness = [this, &c](const SWindGroup& group, int row)
    {
        const float rate = c(m_sParams.m_afOscillation[row]);
        return rate >= 1.1920929e-07f ? (1.0f / rate) * group.m_fTwitchSharpness * 10.0f : 0.0f;
    };
    const float adherence1 = c(level1.m_afDirectionAdherence) *
                             (m_abOptions[kWindOption_BRANCH_DIRECTIONAL_1] ? m_fMaxBranchLevel1Length : 1.0f);
    const float adherence2 = c(level2.m_afDirectionAdherence) *
                             (m_abOptions[kWindOption_BRANCH_DIRECTIONAL_2] ? m_fMaxBranchLevel1Length : 1.0f);

    float* v = m_afShaderVectors;
    auto write = [v](int vector, float x, float y, float z, float w)
    { v[4 * vector] = x, v[4 * vector + 1] = y, v[4 * vector + 2] = z, v[4 * vector + 3] = w; };
    // A dash in the layout: the component is never written.
    auto write3 = [v](int vector, float x, float y, float z)
    { v[4 * vector] = x, v[4 * vector + 1] = y, v[4 * vector + 2] = z; };
    write(kWindVectorVector, m_CurrentDirection.x, m_CurrentDirection.y, m_CurrentDirection.z, strength);
    // The height is passed as its reciprocal, 20 becoming 0.05, and a height of 0 becomes 1 to
    // avoid the division.
    write(kWindVectorGlobal, phase[0], c(params.m_afGlobalDistance),
          params.m_fGlobalHeight == 0.0f ? 1.0f : 1.0f / params.m_fGlobalHeight, params.m_fGlobalHeightExponent);
    write(kWindVectorBranch, phase[1], c(level1.m_afDistance), phase[2], c(level2.m_afDistance));
    write(kWindVectorBranchTwitch, level1.m_fTwitch, level1.m_fTwitchFreqScale, level2.m_fTwitch,
          level2.m_fTwitchFreqScale);
    v[4 * kWindVectorBranchWhip] = c(level1.m_afWhip);
    v[4 * kWindVectorBranchWhip + 1] = c(level2.m_afWhip);
    write(kWindVectorBranchAnchor, anchorDirection.x, anchorDirection.y, anchorDirection.z, anchorDistance);
    write3(kWindVectorBranchAdherences, c(params.m_afGlobalDirectionAdherence), adherence1, adherence2);
    v[4 * kWindVectorTurbulences] = level1.m_fTurbulence;
    v[4 * kWindVectorTurbulences + 1] = level2.m_fTurbulence;
    // Each phase must land in the component that kWindPhaseComponents lists for its row, such as
    // row 3 in x here and row 5 in z of the twitch vector; change both together.
    write3(kWindVectorLeaf1Ripple, phase[3], c(group1.m_afRippleDistance), group1.m_fLeewardScalar);
    write(kWindVectorLeaf1Tumble, phase[4], c(group1.m_afTumbleFlip), c(group1.m_afTumbleTwist),
          c(group1.m_afTumbleDirectionAdherence));
    write3(kWindVectorLeaf1Twitch, c(group1.m_afTwitchThrow), sharpness(group1, 5), phase[5]);
    write3(kWindVectorLeaf2Ripple, phase[6], c(group2.m_afRippleDistance), group2.m_fLeewardScalar);
    write(kWindVectorLeaf2Tumble, phase[7], c(group2.m_afTumbleFlip), c(group2.m_afTumbleTwist),
          c(group2.m_afTumbleDirectionAdherence));
    write3(kWindVectorLeaf2Twitch, c(group2.m_afTwitchThrow), sharpness(group2, 8), phase[8]);
    write(kWindVectorFrondRipple, phase[9], c(params.m_afFrondRippleDistance), params.m_fFrondRippleTile,
          params.m_fFrondRippleLightingScalar);
}
