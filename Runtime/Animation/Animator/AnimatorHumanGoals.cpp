// What scripts read and write of a human Animator's goal pose: the body,
// the four IK goals with their hints, and the look-at.
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorValueConversions.h"
#include "Runtime/Animation/Animator/AnimatorGoalAccess.h"
#include "Runtime/Animation/Animator/AnimatorMotionAccess.h"
#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/AnimationEvaluation/AvatarMemory.h"

namespace
{
constexpr int32_t kGoalCount = 4;

// Goal and hint indices are unsigned: negative ones are out of range too.
bool IsGoalIndex(int32_t goal)
{
    // The cast turns -1 into 4294967295, so a single comparison rejects both ends of the range.
    return uint32_t(goal) < uint32_t(kGoalCount);
}
} // namespace

// --- human goals ------------------------------------------------------------------

Vector3f Animator::GetBodyPosition() const
{
    // The binding test comes first because m_AvatarOutput is only dereferenced for a bound human;
    // the other accessors here keep the same order.
    return IsHumanBound() ? GetGoalPoseBodyPosition(m_AvatarOutput->m_HumanPoseOutput) : Vector3f(0, 0, 0);
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    // Writes the same pose output that GetBodyPosition reads. Without a bound human the value is
    // dropped silently.
    if (IsHumanBound())
        m_AvatarOutput->m_HumanPoseOutput.m_RootX.t = ToEvaluationVector(position);
}

Quaternionf Animator::GetBodyRotation() const
{
    // Unbound, this answers an all-zero quaternion, whereas GetIKRotation answers identity, so a
    // caller can tell this case from a real rotation.
    if (!IsHumanBound())
        return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    // Normalises a copy on the way out; the stored pose is not changed by reading it.
    return NormalizeOrIdentity(ToEngineQuaternion(m_AvatarOutput->m_HumanPoseOutput.m_RootX.q));
}

void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    if (IsHumanBound())
        m_AvatarOutput->m_HumanPoseOutput.m_RootX.q = ToEvaluationQuaternion(rotation);
}

Vector3f Animator::GetIKPosition(int32_t goal) const
{
    // No index check is needed here: GetGoalPosition does its own and answers zero for a bad goal.
    return IsHumanBound() ? GetGoalPosition(m_AvatarOutput->m_HumanPoseOutput, goal) : Vector3f(0, 0, 0);
}

void Animator::SetIKPosition(int32_t goal, const Vector3f& position)
{
    // This indexes the goal array directly, so the index has to be checked here, before the write.
    if (IsHumanBound() && IsGoalIndex(goal))
        m_AvatarOutput->m_HumanPoseOutput.m_GoalArray[size_t(goal)].m_X.t = ToEvaluationVector(position);
}

Quaternionf Animator::GetIKRotation(int32_t goal) const
{
    return IsHumanBound() ? GetGoalRotation(m_AvatarOutput->m_HumanPoseOutput, goal) : Quaternionf::Identity();
}

void Animator::SetIKRotation(int32_t goal, const Quaternionf& rotation)
{
    // Goes through SetGoalRotation, which takes the goal's axis rotation out again and ignores a
    // bad index. Storing the quaternion directly would make GetIKRotation return it turned by that
    // axis.
    if (IsHumanBound())
        SetGoalRotation(m_AvatarOutput->m_HumanPoseOutput, goal, rotation);
}

float Animator::GetIKPositionWeight(int32_t goal) const
{
    // A result of 0 can mean a zero weight, a bad index or no bound human; callers cannot tell
    // these apart.
    return IsHumanBound() && IsGoalIndex(goal) ? m_AvatarOutput->m_HumanPoseOutput.m_GoalArray[size_t(goal)].m_WeightT
                                               : 0.0f;
}

void Animator::SetIKPositionWeight(int32_t goal, float weight)
{
    // The weight is stored as given, with no clamping: 1.5 reads back as 1.5.
    if (IsHumanBound() && IsGoalIndex(goal))
        m_AvatarOutput->m_HumanPoseOutput.m_GoalArray[size_t(goal)].m_WeightT = weight;
}

float Animator::GetIKRotationWeight(int32_t goal) const
{
    return IsHumanBound() && IsGoalIndex(goal) ? m_AvatarOutput->m_HumanPoseOutput.m_GoalArray[size_t(goal)].m_WeightR
                                               : 0.0f;
}

void Animator::SetIKRotationWeight(int32_t goal, float weight)
{
    if (IsHumanBound() && IsGoalIndex(goal))
        m_AvatarOutput->m_HumanPoseOutput.m_GoalArray[size_t(goal)].m_WeightR = weight;
}

Vector3f Animator::GetIKHintPosition(int32_t hint) const
{
    // A hint has no array of its own but sits in the goal entry of the same index, so hint 2 is
    // read from goal entry 2.
    return IsHumanBound() ? GetGoalHintPosition(m_AvatarOutput->m_HumanPoseOutput, hint) : Vector3f(0, 0, 0);
}

void Animator::SetIKHintPosition(int32_t hint, const Vector3f& position)
{
    if (IsHumanBound() && IsGoalIndex(hint))
        m_AvatarOutput->m_HumanPoseOutput.m_GoalArray[size_t(hint)].m_HintT = ToEvaluationVector(position);
}

float Animator::GetIKHintPositionWeight(int32_t hint) const
{
    return IsHumanBound() && IsGoalIndex(hint)
               ? m_AvatarOutput->m_HumanPoseOutput.m_GoalArray[size_t(hint)].m_HintWeightT
               : 0.0f;
}

void Animator::SetIKHintPositionWeight(int32_t hint, float weight)
{
    // Separate from the goal's position and rotation weights: changing one leaves the others as
    // they were.
    if (IsHumanBound() && IsGoalIndex(hint))
        m_AvatarOutput->m_HumanPoseOutput.m_GoalArray[size_t(hint)].m_HintWeightT = weight;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    // Sets only the target point; the look-at weights are written separately, through the lanes.
    if (IsHumanBound())
        m_AvatarOutput->m_HumanPoseOutput.m_LookAtPosition = ToEvaluationVector(position);
}

void Animator::SetLookAtWeightLane(int32_t lane, float value)
{
    // The leading :: is required: inside the class the plain name finds this two-argument member,
    // which hides the free function. That function also ignores lanes outside 0-3.
    if (IsHumanBound())
        ::SetLookAtWeightLane(m_AvatarOutput->m_HumanPoseOutput, lane, value);
}
