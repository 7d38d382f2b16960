#pragma once

#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/AnimationData/ValueConstants.h"

struct Human;

// Bits of a HumanPoseMask over a human pose: 0 the root, 1-55 the body
// muscles, 56-59 the goals, 60 and 61 the hands' finger muscles, 62-69 the
// translations.
constexpr uint32_t kMaskRootBit = 0;
constexpr uint32_t kMaskFirstMuscleBit = 1;
constexpr uint32_t kMaskFirstGoalBit = 56;
constexpr uint32_t kMaskLeftHandBit = 60;
constexpr uint32_t kMaskRightHandBit = 61;
constexpr uint32_t kMaskFirstTranslationBit = 62;

void InitHumanPose(HumanPose& pose);
void InitHandPose(HandPose& hand);
void ResetHumanPose(HumanPose& pose);
void ClearHumanPoseForSum(HumanPose& pose);
void SetFullHumanPoseMask(HumanPoseMask& mask);
bool IsFullHumanPoseMask(const HumanPoseMask& mask);
// The rotation between a goal as scripts set it and as the pose stores it.
float4 GetGoalRotationOffset(int32_t goal);

void CopyHandMuscles(HandPose& destination, const HandPose& source);
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly);
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask);
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

void AddHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
void SubtractHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
void ScaleHumanPose(HumanPose& out, const HumanPose& in, float weight);
void AccumulateHumanPose(HumanPose& sum, const HumanPose& in, float weight);
void FinishHumanPoseSum(HumanPose& pose, float totalWeight);
void BlendHumanPoseLayer(HumanPose& out, const HumanPose& in, float weight, const HumanPoseMask& mask);
void AddHumanPoseLayer(HumanPose& out, const HumanPose& in, float weight, const HumanPoseMask& mask);

void MirrorHumanPose(HumanPose& pose);
// Moves the muscles of bones the avatar lacks onto their neighbours.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
