#pragma once

#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/AnimationEvaluation/HumanDescription.h"

// Muscle values of human bones against poses of the human skeleton. A
// missing bone or finger (index -1) is skipped; an axis without a muscle
// reads 0 and is never written.

// The axes of a body bone's node, or the default axes when the bone is
// missing or its node has none.
Axes GetHumanBoneAxes(const Human& human, int32_t bone);
float4 BoneRotationToAxesFrame(const Human& human, int32_t node, const float4& q);
float4 AxesFrameToBoneRotation(const Human& human, int32_t node, const float4& q);

void SetHumanBoneMuscles(const Human& human, const float* muscles, SkeletonPose& localPose, int32_t bone);
void GetHumanBoneMuscles(const Human& human, const SkeletonPose& localPose, float* muscles, int32_t bone);
void SetHandMuscles(const Hand& hand, const Skeleton& skeleton, const float* fingerMuscles, SkeletonPose& localPose);
void GetHandMuscles(const Hand& hand, const Skeleton& skeleton, const SkeletonPose& localPose, float* fingerMuscles);
void SetAllHumanMuscles(const Human& human, const HumanPose& pose, SkeletonPose& localPose);
void GetAllHumanMuscles(const Human& human, const SkeletonPose& localPose, HumanPose& pose);

// Projects a bone's local rotation onto its muscle axes (writing the muscles
// into the pose), then turns it so that its bone points as in the reference
// global pose, recomputing rotations between the stop bone and the bone.
void ConstrainHumanBone(const Human& human, const SkeletonPose& referenceGlobal, HumanPose& pose,
                        SkeletonPose& globalPose, SkeletonPose& localPose, int32_t bone, int32_t stopBone);
