#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"

// The value arithmetic behind the Animator's damped parameters, root and
// body rotations, target rotations and match-target windows.

// current + (target - current) * |dt| / (|dt| + dampTime); the target
// itself when the damp time is not above 0.
float DampFloat(float current, float target, float dampTime, float deltaTime);

// The quaternion divided by its length; the identity when its squared
// length is 1e-30 or less.
Quaternionf NormalizeOrIdentity(const Quaternionf& q);

// The limb offset of targets 2-5 (feet, then hands), normalised.
Quaternionf GetLimbTargetOffset(int32_t target);
// The stored target rotation, turned by the limb offset for targets 2-5.
Quaternionf GetTargetRotation(const Quaternionf& stored, int32_t target);

// Where a match of [startTime, targetTime] lies in normalized time when the
// state is at normalizedTime: in the current loop, now when its start has
// passed but its end has not, or in the next loop.
struct MatchTargetWindow
{
    float start = 0.0f;
    float end = 0.0f;
};
MatchTargetWindow ComputeMatchTargetWindow(float normalizedTime, float startTime, float targetTime);
// The target time the evaluation aims at: end, or end + 1 when the window
// wrapped past it.
float MatchTargetEvaluationTime(const MatchTargetWindow& window);
