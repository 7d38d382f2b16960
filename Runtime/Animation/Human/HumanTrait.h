#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

class Avatar;

// The catalogue of the humanoid model as scripts see it. Bones are numbered
// 0-54 (body 0-24, left hand 25-39, right hand 40-54) and muscles 0-94
// (body 0-54, left hand 55-74, right hand 75-94). Scripts number the bones
// in their own order, which moves UpperChest (internal 9) to the end.
namespace HumanTrait
{
constexpr int32_t kMuscleCount = 95;
constexpr int32_t kBoneCount = 55;
constexpr int32_t kFirstLeftHandBone = 25;
constexpr int32_t kFirstRightHandBone = 40;
constexpr int32_t kFirstLeftHandMuscle = 55;
constexpr int32_t kFirstRightHandMuscle = 75;

// Between the two bone orders; anything outside 0-54 gives -1.
int32_t BoneFromScriptIndex(int32_t scriptBone);
int32_t BoneToScriptIndex(int32_t bone);

// Names; an index out of range gives "".
const char* GetMuscleName(int32_t muscle);
const char* GetBoneNameInternal(int32_t bone);
const char* GetBoneNameScript(int32_t scriptBone);
// The internal bone of a composed bone name, -1 when none has it.
int32_t FindBoneByName(const char* name);

// Internal order.
int32_t MuscleFromBoneInternal(int32_t bone, int32_t dof);
int32_t BoneFromMuscleInternal(int32_t muscle);
// The muscle's degree of freedom on its bone (0-2), -1 when none.
int32_t DofOfMuscle(int32_t bone, int32_t muscle);

// Script operations (script bone order).
int32_t GetMuscleCount();
int32_t GetBoneCount();
int32_t GetRequiredBoneCount();
int32_t MuscleFromBone(int32_t scriptBone, int32_t dof);
int32_t BoneFromMuscle(int32_t muscle);
bool RequiredBone(int32_t scriptBone);
int32_t GetParentBone(int32_t scriptBone);
float GetMuscleDefaultMin(int32_t muscle);
float GetMuscleDefaultMax(int32_t muscle);
bool HasCollider(const Avatar* avatar, int32_t scriptBone);
} // namespace HumanTrait
