/*
 * Converts between the goal pose as stored and the values scripts see. Positions pass through
 * unchanged, while goal rotations are multiplied by a fixed axis rotation on reading and by its
 * conjugate on writing, so the two directions must stay exact inverses. The functions keep no
 * state: each works on the pose it is handed and checks the goal or lane index itself, so callers
 * may pass an unchecked one.
 */
#include "Runtime/Animation/Animator/AnimatorGoalAccess.h"

#include "Runtime/Animation/Animator/AnimatorMotionAccess.h"
#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/Foundation/Hashing/CRC32.h"

namespace
{
constexpr int32_t kGoalCount = 4;

// Between a goal's stored rotation and the one scripts see.
const float4 kGoalAxisRotations[kGoalCount] = {
    float4{0.5f, -0.5f, 0.5f, 0.5f},
    float4{0.5f, -0.5f, 0.5f, 0.5f},
    float4{0.7071068f, 0.0f, 0.7071068f, 0.0f},
    float4{0.0f, 0.7071068f, 0.0f, 0.7071068f},
};

bool IsGoal(int32_t goal)
{
    return goal >= 0 && goal < kGoalCount;
}

Vector3f ToVector(const float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
} // namespace

Vector3f GetGoalPoseBodyPosition(const HumanPose& pose)
{
    return ToVector(pose.m_RootX.t);
}

Vector3f GetGoalPosition(const HumanPose& pose, int32_t goal)
{
    return IsGoal(goal) ? ToVector(pose.m_GoalArray[size_t(goal)].m_X.t) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GetGoalHintPosition(const HumanPose& pose, int32_t goal)
{
    return IsGoal(goal) ? ToVector(pose.m_GoalArray[size_t(goal)].m_HintT) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf GetGoalRotation(const HumanPose& pose, int32_t goal)
{
    if (!IsGoal(goal))
        return Quaternionf::Identity();
    // Computes stored × axis; the order of the factors matters, because SetGoalRotation cancels
    // the axis from the same side.
    const float4 q = NormalizeFast(QuaternionProduct(pose.m_GoalArray[size_t(goal)].m_X.q, kGoalAxisRotations[goal]));
    return NormalizeOrIdentity(Quaternionf(q.x, q.y, q.z, q.w));
}

void SetGoalRotation(HumanPose& pose, int32_t goal, const Quaternionf& rotation)
{
    if (!IsGoal(goal))
        return;
    // The axis rotations have unit length, so the conjugate is the inverse: (r × conjugate) × axis
    // gives r back when the goal is read.
    const float4 r{rotation.x, rotation.y, rotation.z, rotation.w};
    pose.m_GoalArray[size_t(goal)].m_X.q =
        NormalizeFast(QuaternionProduct(r, QuaternionConjugate(kGoalAxisRotations[goal])));
}

void SetLookAtWeightLane(HumanPose& pose, int32_t lane, float value)
{
    // A lane counts floats from x, so the check keeps the write inside the four-float vector.
    if (lane >= 0 && lane < 4)
        (&pose.m_LookAtWeight.x)[lane] = value;
}

void SetLookAtWeights(HumanPose& pose, float weight, float body, float head, float eyes, float clamp)
{
    // With weight 0.5, body 0.4, head 1 and eyes 0, lanes 1-3 become 0.2, 0.5 and 0. The weight
    // survives only as this factor, and clamp goes into lane 0 unscaled.
    SetLookAtWeightLane(pose, 1, weight * body);
    SetLookAtWeightLane(pose, 2, weight * head);
    SetLookAtWeightLane(pose, 3, weight * eyes);
    SetLookAtWeightLane(pose, 0, clamp);
}

void ReportParameterAccess(int32_t result, const char* name)
{
    (void)result;
    (void)name;
}

void ReportParameterAccessByHash(int32_t result, uint32_t id)
{
    (void)result;
    (void)id;
}

uint32_t AnimatorNameHash(const uint16_t* units, size_t count)
{
    return units != nullptr ? ComputeCRC32OfUTF16(units, count) : 0;
}
