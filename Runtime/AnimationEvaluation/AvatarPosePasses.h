#pragma once

#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AvatarMemory.h"

// The passes that move an evaluation's values and human pose onto an
// avatar's skeleton poses.

// The value indices of one skeleton node's position, rotation and scale in
// a ValueArray; -1 where the part is not bound.
struct TransformValueBinding
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// The node and its ancestors below stopNode take their bound parts from the
// values and the rest from the default pose (nodeMap: binding and default
// entry of each node).
void SkeletonPoseFromValuesChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                                 const TransformValueBinding* bindings, const int32_t* nodeMap, SkeletonPose& pose,
                                 int32_t node, int32_t stopNode);
void ValuesFromSkeletonPoseChain(const Skeleton& skeleton, const SkeletonPose& pose,
                                 const TransformValueBinding* bindings, const int32_t* nodeMap, ValueArray& values,
                                 int32_t node, int32_t stopNode);
void ValuesFromSkeletonPose(uint32_t nodeCount, const SkeletonPose& pose, const TransformValueBinding* bindings,
                            ValueArray& values);
// nodeFlags: per node, -1 when it has no transform of its own; null for none.
void SkeletonPoseFromValuesUnbound(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                                   const TransformValueBinding* bindings, const int32_t* nodeFlags, SkeletonPose& pose,
                                   bool skipRoot);

// Writes the workspace's second pose (the human skeleton) into the avatar
// pose under the root X, the Hips keeping their placement.
void WriteHumanSkeletonToAvatarPose(const AvatarConstant& avatar, const xform& rootX, AvatarWorkspace& workspace,
                                    SkeletonPose& avatarPose);
void ApplyHumanPoseToAvatarPose(const AvatarConstant& avatar, const xform& rootX, AvatarWorkspace& workspace,
                                SkeletonPose& avatarPose);
void RunHumanIKPass(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalOutput& output,
                    AvatarMemory& memory, AvatarWorkspace& workspace, bool computeHints);
void RetargetEvalOutputPose(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalOutput& output,
                            AvatarMemory& memory, AvatarWorkspace& workspace, bool keepPose);
void StabilizeFootGoal(bool left, const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarMemory& memory,
                       const AvatarWorkspace& workspace, AvatarEvalOutput& output);
