#pragma once

#include "Runtime/AnimationData/Skeleton.h"

// Solvers of a three-joint limb (upper a, middle b, end c) on a local pose,
// with a global pose that holds valid transforms for the joints and their
// parent on entry. Only the local pose is meaningful on return; the caller
// recomputes the globals of the joints it changed.

// Brings the end joint towards goal with weight in [0, 1].
void SolveTwoBoneLimb(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float3& goal, float weight,
                      SkeletonPose& local, SkeletonPose& global);
// Lengthens the limb by up to 1 + stretch when the goal is nearly out of reach.
void StretchLimb(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float3& goal, float stretch,
                 SkeletonPose& local, SkeletonPose& global);
// Turns the bending plane towards hint; no effect while the bend offset is
// at most minimumBend of the limb length.
void ApplyLimbHint(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float3& hint, float weight,
                   SkeletonPose& local, SkeletonPose& global, float minimumBend);
// Gives q's bone (the node's X axis through its post-rotation) the
// direction of reference's bone, keeping q's twist.
void AlignBoneDirection(const Skeleton& skeleton, const float4& reference, float4& q, int32_t node);
void AlignBoneDirection(const Skeleton& skeleton, const SkeletonPose& reference, SkeletonPose& pose, int32_t node);
