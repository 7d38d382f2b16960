#pragma once

#include <cstdint>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AnimationNodeState.h"

// One table of a clip's record in an animation set: per value of one kind,
// the position of its first float in the clip's samples, or -1.
struct ClipValueTable
{
    uint32_t count = 0;
    const int16_t* entries = nullptr;

    int32_t At(uint32_t index) const { return entries != nullptr && index < count ? entries[index] : -1; }
};

// Where a clip's samples go in the values of the set it belongs to (built
// with the set's bindings), and the objects its object-reference curves
// switch between.
struct AnimationSetClipRecord
{
    ClipValueTable positions;
    ClipValueTable rotations;
    ClipValueTable eulers;
    // Rotation order (0-5) of each Euler rotation.
    ClipValueTable rotationOrders;
    ClipValueTable scales;
    ClipValueTable floats;
    ClipValueTable objectReferences;
    uint32_t objectReferenceMappingCount = 0;
    const int32_t* objectReferenceMapping = nullptr;
};

// The quaternion of Euler angles in degrees applied in the rotation order (0-5).
float4 EulerDegreesToQuaternion(const float3& degrees, int32_t order);

// Writes the clip's samples into values, value by value of the set's layout;
// a value the clip does not animate takes the fallback and its mask flag
// becomes markUnanimated, an animated one's becomes true. Bools are left alone.
void WriteClipValues(const ValueArray& fallback, const ClipOutput& output, const AnimationSetClipRecord& record,
                     int32_t objectReferenceStride, ValueArray& values, ValueArrayMask& mask, bool markUnanimated);

// The start, stop and reference-pose values of every masked value the clip animates.
void ComputeClipReferenceValues(const ClipMuscleConstant& constant, const AnimationSetClipRecord& record,
                                const ValueArrayMask& mask, ValueArray& start, ValueArray& stop, ValueArray& reference);
