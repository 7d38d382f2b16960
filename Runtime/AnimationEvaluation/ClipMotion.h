#pragma once

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/AnimationNodeState.h"

// What a clip playable asks of one evaluation of its clip's root motion.
struct ClipMotionInput
{
    float m_CurrentTime = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_AbsoluteMotion = false;
    bool m_RemoveStartOffset = false;
};

// The motion of the clip between two samples (the previous and the current
// time) into motion.
void ComputeClipMotion(const ClipMotionInput& input, const ClipMuscleConstant& constant, const ClipOutput& previous,
                       const ClipOutput& current, MotionOutput& motion, bool humanoid);
// The human pose at the current time, placed by the motion's root.
void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipMotionInput& input, const ClipOutput& current,
                           const MotionOutput& motion, HumanPose& pose);
// A pose from one float per curve, respectively from each curve's start value.
void HumanPoseFromCurveValues(const ClipMuscleConstant& constant, const float* values, uint32_t count, HumanPose& pose);
void HumanPoseFromDeltaStartValues(const ClipMuscleConstant& constant, HumanPose& pose);
// A generic avatar's root bone carries its root motion: the bone's place on
// the ground in the avatar's space (its height and tilt stay with the bone)
// drives the root, and the bone keeps only what is left of its pose.
struct AvatarConstant;
struct ValueArray;
struct ValueArrayConstant;
constexpr uint32_t kMaxRootBoneChain = 64;
// Whether the avatar has a root bone (with a chain not deeper than the cap).
bool HasRootBone(const AvatarConstant* avatar);
// The root the values put the bone at, in the avatar's space (without what
// the clip bakes into the pose: its horizontal place, its heading).
xform RootBoneX(const AvatarConstant& avatar, const ValueArrayConstant& layout, const ValueArray& values,
                const ClipMuscleConstant& clip);
// The bone's position and rotation values made relative to the root.
void RemoveRootBoneMotion(const AvatarConstant& avatar, const ValueArrayConstant& layout, const xform& root,
                          ValueArray& values);
// The roots of the bone at the previous and current samples and at the
// clip's start and stop, and the loops played between the two samples.
struct RootBoneSamples
{
    xform previous, current, start, stop;
    int cycles = 0;
};
// The motion between the two samples (a loop's whole cycles included).
void ComputeRootBoneMotion(const ClipMotionInput& input, const ClipMuscleConstant& constant,
                           const RootBoneSamples& samples, MotionOutput& motion);
// source moved by n whole cycles of the loop from start to stop.
xform ApplyLoopCycles(const xform& source, const xform& start, const xform& stop, int n, float speed);
