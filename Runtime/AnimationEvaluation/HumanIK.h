#pragma once

#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/AnimationEvaluation/HumanDescription.h"

// Inverse kinematics on a retargeted human skeleton: the look-at turns the
// spine, neck, head and eyes, then the four limb goals pull feet and hands.
// The poses are the human skeleton's local and global poses and a scratch.
void SolveHumanIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose,
                  SkeletonPose& scratchPose);

// The global rotation delta that turns a bone so that the look line of the
// origin (lookAxis measured negatively in the origin's axes frame) passes
// through target; weight scales the turn.
float4 LookRotationTowards(const xform& bone, const float3& origin, const float4& originAxesRotation,
                           const float3& lookAxis, const float3& target, float weight);
// The middle joint's global position; for the feet moved down the foot's
// axes y by a quarter of the human's scale.
float3 DefaultHintPosition(const Human& human, const SkeletonPose& globalPose, int32_t goal);
void SetGoalEndRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& localPose,
                        SkeletonPose& scratchPose, SkeletonPose& globalPose);
