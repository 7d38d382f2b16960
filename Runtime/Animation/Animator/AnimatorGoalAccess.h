#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct HumanPose;

// What scripts read and write of an Animator's goal pose, once the Animator
// has found that it is human: positions as stored, rotations turned by each
// goal's axis rotation. Goals are 0-3; any other index reads the default
// and writes nothing.
Vector3f GetGoalPoseBodyPosition(const HumanPose& pose);
Vector3f GetGoalPosition(const HumanPose& pose, int32_t goal);
Vector3f GetGoalHintPosition(const HumanPose& pose, int32_t goal);
Quaternionf GetGoalRotation(const HumanPose& pose, int32_t goal);
void SetGoalRotation(HumanPose& pose, int32_t goal, const Quaternionf& rotation);
// Lane 0 the overall weight, 1-3 body, head and eyes.
void SetLookAtWeightLane(HumanPose& pose, int32_t lane, float value);
// The script's look-at weights: lanes 1-3 are weight × each part's weight.
void SetLookAtWeights(HumanPose& pose, float weight, float body, float head, float eyes, float clamp);

// Parameter access results.
enum ParameterAccessResult : int32_t
{
    kParameterSucceeded = 1,
    kParameterTypeMismatch = 2,
    kParameterNotFound = 4,
    kParameterFailed = 8,
    kParameterControlledByCurve = 16,
};
// The player reports failed parameter accesses silently: nothing is logged
// and the parameter stays as it was.
void ReportParameterAccess(int32_t result, const char* name);
void ReportParameterAccessByHash(int32_t result, uint32_t id);

// The id of a parameter, state or layer name: the CRC-32 of its UTF-8
// bytes; a null name is 0.
uint32_t AnimatorNameHash(const uint16_t* units, size_t count);
