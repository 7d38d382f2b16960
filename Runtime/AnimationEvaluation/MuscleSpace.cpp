/*
 * Converts between flat muscle arrays and joint rotations in a skeleton pose. Body bones are found
 * through the human's bone table and finger bones through a hand's own table; both then share the
 * same read and write templates, which take a lambda that maps an axis to a muscle index. The
 * whole-pose functions loop over these per-bone steps, and ConstrainHumanBone runs one bone in
 * both directions to reduce its rotation to what its muscles express. No state is kept between
 * calls: results go into the poses and arrays the caller passes in.
 */
#include "Runtime/AnimationEvaluation/MuscleSpace.h"

#include "Runtime/AnimationData/LimbSolvers.h"

namespace
{
const Skeleton* HumanSkeleton(const Human& human)
{
    return human.m_Skeleton.Get();
}

// A null skeleton also gives -1, so a caller that has tested the node may dereference
// HumanSkeleton without a second check.
int32_t BoneNode(const Human& human, int32_t bone)
{
    if (bone < 0 || bone >= kHumanBoneCount || HumanSkeleton(human) == nullptr)
        return -1;
    return human.m_HumanBoneIndex[bone];
}

const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node.Get()[node].m_AxesId;
    return id == -1 ? nullptr : skeleton.m_AxesArray.Get() + id;
}

template <class MuscleOf> float4 ReadMuscles(const float* muscles, MuscleOf muscleOf)
{
    float4 values{0.0f, 0.0f, 0.0f, 0.0f};
    // Indexing from &values.x needs x, y and z to lie next to each other in float4; w stays 0.
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const int32_t muscle = muscleOf(axis);
        if (muscle != -1)
            (&values.x)[axis] = muscles[muscle];
    }
    return values;
}

template <class MuscleOf> void WriteMuscles(float* muscles, const float4& values, MuscleOf muscleOf)
{
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const int32_t muscle = muscleOf(axis);
        if (muscle != -1)
            muscles[muscle] = (&values.x)[axis];
    }
}

// A node without axes gives the identity, so the two frame conversions below then just normalise
// their input. The node itself is not range-checked.
float4 PostQ(const Human& human, int32_t node)
{
    const Axes* axes = NodeAxes(*HumanSkeleton(human), node);
    return axes != nullptr ? axes->m_PostQ : float4{0.0f, 0.0f, 0.0f, 1.0f};
}
} // namespace

Axes GetHumanBoneAxes(const Human& human, int32_t bone)
{
    const int32_t node = BoneNode(human, bone);
    if (node == -1)
        return Axes();
    const Axes* axes = NodeAxes(*HumanSkeleton(human), node);
    return axes != nullptr ? *axes : Axes();
}

float4 BoneRotationToAxesFrame(const Human& human, int32_t node, const float4& q)
{
    return NormalizeFast(QuaternionProduct(q, PostQ(human, node)));
}

// Undoes BoneRotationToAxesFrame: (q * p) * conjugate(p) is q again for a unit p. Both must keep
// multiplying on the right.
float4 AxesFrameToBoneRotation(const Human& human, int32_t node, const float4& q)
{
    return NormalizeFast(QuaternionProduct(q, QuaternionConjugate(PostQ(human, node))));
}

void SetHumanBoneMuscles(const Human& human, const float* muscles, SkeletonPose& localPose, int32_t bone)
{
    const int32_t node = BoneNode(human, bone);
    if (node == -1)
        return;
    const float4 values = ReadMuscles(muscles, [bone](int32_t axis) { return MuscleFromBodyBone(bone, axis); });
    SetNodeAxisValues(*HumanSkeleton(human), localPose, values, node);
}

void GetHumanBoneMuscles(const Human& human, const SkeletonPose& localPose, float* muscles, int32_t bone)
{
    const int32_t node = BoneNode(human, bone);
    if (node == -1)
        return;
    const float4 values = GetNodeAxisValues(*HumanSkeleton(human), localPose, node);
    WriteMuscles(muscles, values, [bone](int32_t axis) { return MuscleFromBodyBone(bone, axis); });
}

// The array holds one hand's muscles counted from 0, not the script-facing numbers, so both hands
// can use the same lookup.
void SetHandMuscles(const Hand& hand, const Skeleton& skeleton, const float* fingerMuscles, SkeletonPose& localPose)
{
    for (int32_t fingerBone = 0; fingerBone < kHandBoneCount; ++fingerBone)
    {
        const int32_t node = hand.m_HandBoneIndex[fingerBone];
        if (node == -1)
            continue;
        const float4 values =
            ReadMuscles(fingerMuscles, [fingerBone](int32_t axis) { return MuscleFromFingerBone(fingerBone, axis); });
        SetNodeAxisValues(skeleton, localPose, values, node);
    }
}

void GetHandMuscles(const Hand& hand, const Skeleton& skeleton, const SkeletonPose& localPose, float* fingerMuscles)
{
    for (int32_t fingerBone = 0; fingerBone < kHandBoneCount; ++fingerBone)
    {
        const int32_t node = hand.m_HandBoneIndex[fingerBone];
        if (node == -1)
            continue;
        const float4 values = GetNodeAxisValues(skeleton, localPose, node);
        WriteMuscles(fingerMuscles, values,
                     [fingerBone](int32_t axis) { return MuscleFromFingerBone(fingerBone, axis); });
    }
}

void SetAllHumanMuscles(const Human& human, const HumanPose& pose, SkeletonPose& localPose)
{
    // Starts at 1 because the Hips are not posed by muscles here; their transform is left as the
    // caller set it.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        SetHumanBoneMuscles(human, pose.m_DoFArray.elements, localPose, bone);
    const Skeleton* skeleton = HumanSkeleton(human);
    if (skeleton == nullptr)
        return;
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        SetHandMuscles(*human.m_LeftHand.Get(), *skeleton, pose.m_LeftHandPose.m_DoFArray.elements, localPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        SetHandMuscles(*human.m_RightHand.Get(), *skeleton, pose.m_RightHandPose.m_DoFArray.elements, localPose);
}

// Nothing is cleared first, so muscles of missing bones or hands keep the values that pose already
// held.
void GetAllHumanMuscles(const Human& human, const SkeletonPose& localPose, HumanPose& pose)
{
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        GetHumanBoneMuscles(human, localPose, pose.m_DoFArray.elements, bone);
    const Skeleton* skeleton = HumanSkeleton(human);
    if (skeleton == nullptr)
        return;
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        GetHandMuscles(*human.m_LeftHand.Get(), *skeleton, localPose, pose.m_LeftHandPose.m_DoFArray.elements);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        GetHandMuscles(*human.m_RightHand.Get(), *skeleton, localPose, pose.m_RightHandPose.m_DoFArray.elements);
}

void ConstrainHumanBone(const Human& human, const SkeletonPose& referenceGlobal, HumanPose& pose,
                        SkeletonPose& globalPose, SkeletonPose& localPose, int32_t bone, int32_t stopBone)
{
    const int32_t node = BoneNode(human, bone);
    if (node == -1)
        return;
    const Skeleton& skeleton = *HumanSkeleton(human);
    const int32_t stopNode = BoneNode(human, stopBone);
    // The round trip drops what muscles cannot express: a turn about an axis without a muscle
    // reads back as 0.
    GetHumanBoneMuscles(human, localPose, pose.m_DoFArray.elements, bone);
    SetHumanBoneMuscles(human, pose.m_DoFArray.elements, localPose, bone);
    // The global rotation has to follow the new local one before it is aligned, and the local one
    // is derived again afterwards so that both poses agree. The muscles stored above describe the
    // bone before this alignment.
    LocalToGlobalRotationNode(skeleton, localPose, globalPose, node, stopNode);
    AlignBoneDirection(skeleton, referenceGlobal, globalPose, node);
    GlobalToLocalRotationChain(skeleton, globalPose, localPose, node, stopNode);
}
