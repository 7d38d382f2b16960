#pragma once

#include <cstdint>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/AnimationData/ValueConstants.h"

// Which values of a ValueArray an evaluation wrote: one flag per position,
// quaternion, scale, float and integer (bools are never masked).
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
};

// All flags false; the header and one byte block. Null when the allocator refuses.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, BlobAllocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, BlobAllocator& allocator);
// Byte copy of the flags the destination has room for.
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);

// The root motion a playable produced. Transforms carry position, rotation
// and scale; the fourth lanes of positions and scales are not read.
struct alignas(16) MotionOutput
{
    float m_DeltaTime = 0.0f;
    float4 m_Velocity;
    float4 m_AngularVelocity;
    xform m_RootX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float m_LeftFootSpeed = 0.0f;
    float m_LeftFootAngularSpeed = 0.0f;
    float m_RightFootSpeed = 0.0f;
    float m_RightFootAngularSpeed = 0.0f;
    float m_GravityWeight = 0.0f;
    float m_BodyHorizontalWeight = 0.0f;
    xform m_TargetX;
};

// What one playable evaluated into.
struct AnimationNodeState
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    bool m_HasRootMotion = false;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_SecondHumanPose = nullptr;
    bool m_HasHumanPose = false;
};

AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant* layout, bool rootMotion, bool humanoid,
                                             bool noSecondPose, BlobAllocator& allocator);
void DestroyAnimationNodeState(AnimationNodeState* state, BlobAllocator& allocator);
void ResetAnimationNodeState(AnimationNodeState& state, bool humanoid);
void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination, bool rootMotion,
                            bool humanoid, const HumanPoseMask& mask);

void ResetMotionOutput(MotionOutput& motion);
// Zero sums to add weighted motions into (the delta time is kept).
void ClearMotionOutputForSum(MotionOutput& motion);
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool humanoid,
                      const HumanPoseMask& mask);
void AccumulateMotionOutput(MotionOutput& sum, const MotionOutput& source, float weight, bool rootMotion, bool humanoid,
                            const HumanPoseMask& mask);
// Completes a sum whose weights total totalWeight: a total below 1 is filled up with identity.
void FinishMotionOutputSum(MotionOutput& sum, bool rootMotion, bool humanoid, const HumanPoseMask& mask,
                           float totalWeight);
void BlendMotionOutput(MotionOutput& destination, const MotionOutput& source, float weight, bool rootMotion,
                       bool humanoid, const HumanPoseMask& mask);

void VelocityFromMotionDelta(MotionOutput& motion, const xform& delta);
float4 AngularVelocityFromRotation(const float4& rotation, float deltaTime);
float4 DeltaPositionFromVelocity(const MotionOutput& motion);
void VelocityFromDeltaPosition(MotionOutput& motion, const float4& deltaPosition);
float4 RotationFromAngularVelocity(const MotionOutput& motion);
xform MotionDeltaFromVelocity(const MotionOutput& motion);
