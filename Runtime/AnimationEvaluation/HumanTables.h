#pragma once

#include <cstdint>

#include "Runtime/AnimationData/Axes.h"

// The fixed human model: 25 body bones, 55 body muscles, 15 finger bones
// and 20 finger muscles per hand. The script-facing numbering appends the
// fingers: bones 25-39 left hand, 40-54 right hand; muscles 55-74 left
// hand, 75-94 right hand.
enum HumanBone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kHumanBoneCount
};

constexpr int32_t kHumanFingerCount = 5;
constexpr int32_t kHumanPhalanxCount = 3;
constexpr int32_t kHandBoneCount = 15;
constexpr int32_t kHumanBodyMuscleCount = 55;
constexpr int32_t kHandFingerMuscleCount = 20;
constexpr int32_t kHumanScriptBoneCount = 55;
constexpr int32_t kHumanTranslationBoneCount = 8;
constexpr int32_t kHumanLimbGoalCount = 4;

const char* GetBoneName(int32_t bone);
const char* GetMuscleName(int32_t muscle);
const char* GetFingerName(int32_t finger);
const char* GetPhalanxName(int32_t phalanx);
const char* GetFingerMuscleName(int32_t kind);

// -1 when the bone or axis is out of range or carries no muscle.
int32_t MuscleFromBodyBone(int32_t bone, int32_t axis);
int32_t MuscleFromFingerBone(int32_t fingerBone, int32_t axis);
int32_t BodyBoneFromMuscle(int32_t muscle);
int32_t FingerBoneFromMuscle(int32_t fingerMuscle);
bool IsRequiredBone(int32_t bone);
// Parent in the script-facing numbering; -1 for Hips and out of range.
int32_t GetHumanParentBone(int32_t bone);
// The axes set-up record of a body bone and of a (left-hand) finger bone;
// bones out of range give the record of bone 0.
const AxesBoneDescription& GetBodyBoneDefaults(int32_t bone);
const AxesBoneDescription& GetFingerBoneDefaults(int32_t fingerBone);
// The relative mass weight of a body bone (they sum to 82.5).
float GetBodyBoneMassWeight(int32_t bone);
// The body bone of a translation degree of freedom and the bone it is
// measured against; -1 above 7.
int32_t GetTranslationBone(int32_t index);
int32_t GetTranslationReferenceBone(int32_t index);

// The bones of a limb goal (0 LeftFoot, 1 RightFoot, 2 LeftHand, 3 RightHand).
struct LimbGoalBones
{
    int32_t goal, upper, middle, end;
};
const LimbGoalBones& GetLimbGoalBones(int32_t goal);
