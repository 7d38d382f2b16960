#pragma once

#include "Runtime/Animation/Data/AnimationMath.h"
#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Evaluation/AnimationNodeState.h"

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
// source moved by n whole cycles of the loop from start to stop.
xform ApplyLoopCycles(const xform& source, const xform& start, const xform& stop, int n, float speed);
