/*
 * Computes damping, quaternion and match-target values from arguments and file constants alone,
 * with no state kept between calls. The one sequence is for match targets:
 * ComputeMatchTargetWindow makes the window that MatchTargetEvaluationTime reads.
 */
#include "Runtime/Animation/Animator/AnimatorMotionAccess.h"

#include <bit>
#include <cmath>

namespace
{
// The 0.707107 of the limb offsets, exactly as stored.
const float kHalfSqrt2 = std::bit_cast<float>(0x3F3504F7u);

const Quaternionf kLimbOffsets[4] = {
    Quaternionf(0.5f, -0.5f, 0.5f, 0.5f),
    Quaternionf(0.5f, -0.5f, 0.5f, 0.5f),
    Quaternionf(kHalfSqrt2, 0.0f, kHalfSqrt2, 0.0f),
    Quaternionf(0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2),
};
} // namespace

float DampFloat(float current, float target, float dampTime, float deltaTime)
{
    // Written as a negation so that NaN also returns the target; past it the divisor is above
    // zero.
    if (!(dampTime > 0.0f))
        return target;
    const float dt = std::fabs(deltaTime);
    return current + (target - current) * dt / (dt + dampTime);
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A NaN length fails the comparison too and yields the identity.
    if (!(lengthSquared > 1e-30f))
        return Quaternionf::Identity();
    const float length = std::sqrt(lengthSquared);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

Quaternionf GetLimbTargetOffset(int32_t target)
{
    return target >= 2 && target <= 5 ? NormalizeOrIdentity(kLimbOffsets[target - 2]) : Quaternionf::Identity();
}

Quaternionf GetTargetRotation(const Quaternionf& stored, int32_t target)
{
    return target >= 2 && target <= 5 ? stored * GetLimbTargetOffset(target) : stored;
}

MatchTargetWindow ComputeMatchTargetWindow(float normalizedTime, float startTime, float targetTime)
{
    // Sums and comparisons in double precision, stored as floats.
    const double whole = std::trunc(double(normalizedTime));
    const double fraction = double(normalizedTime) - whole;
    double start, end = whole + double(targetTime);
    // At time 2.5, the range 0.6 to 0.8 gives 2.6 to 2.8, 0.3 to 0.8 gives 2.5 to 2.8, and 0.1 to
    // 0.3 gives 3.1 to 3.3.
    if (double(startTime) >= fraction)
        start = whole + double(startTime);
    else if (double(targetTime) > fraction)
        start = whole + fraction;
    else
    {
        start = whole + double(startTime) + 1.0;
        end += 1.0;
    }
    return MatchTargetWindow{float(start), float(end)};
}

float MatchTargetEvaluationTime(const MatchTargetWindow& window)
{
    // At time 2.5 a range from 0.9 to 0.2 gives start 2.9 and end 2.2, so the evaluation aims at
    // 3.2.
    return window.start > window.end ? float(double(window.end) + 1.0) : window.end;
}
