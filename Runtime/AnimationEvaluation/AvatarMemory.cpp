/*
 * Allocates the records that one avatar instance is evaluated with, and moves its root from frame
 * to frame. For a human, UpdateFeetPivot corrects the frame's velocity against sliding of the
 * pivot between the feet and puts the resulting root in the workspace. AdvanceAvatarX applies the
 * velocity to the root in the memory, so it has to run after that correction. Between the two
 * calls the memory holds the root from the start of the frame and the workspace the one from its
 * end.
 */
#include "Runtime/AnimationEvaluation/AvatarMemory.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// T() applies the member defaults, so a new AvatarMemory starts with m_FirstEval true and
// m_PivotWeight 0.5.
template <class T> T* NewAligned(BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), 16);
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T> void Free(T* record, BlobAllocator& allocator)
{
    if (record == nullptr)
        return;
    record->~T();
    allocator.Deallocate(record);
}

// 1 / s per lane, a lane below 1e-9 in magnitude dividing as 1.
float3 SafeReciprocal(const float3& s)
{
    // The guard avoids a division by zero: a scale of (2, 0, 1) gives about (0.5, 1, 1).
    auto lane = [](float a) { return std::fabs(a) < kScaleGuard ? 1.0f : ReciprocalFast(a); };
    return float3{lane(s.x), lane(s.y), lane(s.z), 0.0f};
}

// Where a foot stood at the start of the frame: the goal carried by the
// frame delta, less the foot's own motion over the frame.
float3 FootStart(const xform& delta, const xform& goal, const xform& footMotion)
{
    // Without rotation and at scale 1, a delta of z 0.1, a goal at z 0.3 and a foot motion of z
    // 0.1 give 0.4 - 0.1 = 0.3.
    const xform a = XFormCompose(delta, goal);
    // This is the translation of the inverse foot motion: the negated move, turned back by the
    // foot's rotation.
    const float3 back = RotateVector(QuaternionConjugate(footMotion.q), float3{} - footMotion.t);
    return a.t + RotateVector(a.q, back * SafeReciprocal(a.s));
}

float Speed(const xform& footMotion, float dt)
{
    float3 t = footMotion.t;
    t.w = 0.0f;
    return dt != 0.0f ? Length3(t) / dt : 0.0f;
}

float HumanScale(const AvatarConstant& avatar)
{
    return avatar.IsHuman() ? avatar.m_Human.Get()->m_Scale : 1.0f;
}

float3 Scaled(float3 t, float h)
{
    t.x *= h;
    t.y *= h;
    t.z *= h;
    t.w = 0.0f;
    return t;
}
} // namespace

AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, BlobAllocator& allocator)
{
    (void)avatar;
    return NewAligned<AvatarMemory>(allocator);
}

void DestroyAvatarMemory(AvatarMemory* memory, BlobAllocator& allocator)
{
    Free(memory, allocator);
}

// For a generic avatar the poses stay null, which is a valid result, so code that uses them has to
// test for it.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, BlobAllocator& allocator)
{
    AvatarWorkspace* workspace = NewAligned<AvatarWorkspace>(allocator);
    if (workspace == nullptr || !avatar.IsHuman() || avatar.m_AvatarSkeleton.IsNull())
        return workspace;
    const Skeleton& skeleton = *avatar.m_Human.Get()->m_Skeleton.Get();
    workspace->m_HumanLocalPose = CreateSkeletonPose(skeleton, allocator);
    workspace->m_HumanGlobalPose = CreateSkeletonPose(skeleton, allocator);
    workspace->m_HumanScratchPose = CreateSkeletonPose(skeleton, allocator);
    if (workspace->m_HumanLocalPose == nullptr || workspace->m_HumanGlobalPose == nullptr ||
        workspace->m_HumanScratchPose == nullptr)
    {
        DestroyAvatarWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, BlobAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    // Entries can be null here, for a generic avatar or after a partly failed creation.
    for (SkeletonPose* pose :
         {workspace->m_HumanLocalPose, workspace->m_HumanGlobalPose, workspace->m_HumanScratchPose})
        DestroySkeletonPose(pose, allocator);
    Free(workspace, allocator);
}

AvatarEvalInput* CreateAvatarEvalInput(BlobAllocator& allocator)
{
    return NewAligned<AvatarEvalInput>(allocator);
}

void DestroyAvatarEvalInput(AvatarEvalInput* input, BlobAllocator& allocator)
{
    Free(input, allocator);
}

AvatarEvalOutput* CreateAvatarEvalOutput(BlobAllocator& allocator)
{
    return NewAligned<AvatarEvalOutput>(allocator);
}

void DestroyAvatarEvalOutput(AvatarEvalOutput* output, BlobAllocator& allocator)
{
    Free(output, allocator);
}

void UpdateFeetPivot(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarMemory& memory,
                     AvatarWorkspace& workspace, AvatarEvalOutput& output)
{
    if (!avatar.IsHuman())
        return;
    MotionOutput& motion = output.m_MotionOutput;
    const float dt = motion.m_DeltaTime;
    const xform delta = MotionDeltaFromVelocity(motion);
    const xform& leftGoal = output.m_HumanPose.m_GoalArray[0].m_X;
    const xform& rightGoal = output.m_HumanPose.m_GoalArray[1].m_X;
    const float3 leftStart = FootStart(delta, leftGoal, motion.m_LeftFootX);
    const float3 rightStart = FootStart(delta, rightGoal, motion.m_RightFootX);
    const float leftSpeed = Speed(motion.m_LeftFootX, dt);
    const float rightSpeed = Speed(motion.m_RightFootX, dt);
    const float horizontal = motion.m_BodyHorizontalWeight;

    float3 translation = delta.t;
    if (!memory.m_FirstEval)
    {
        // The pivot remembered from the last frame, less the same point between the feet at the
        // start of this one. It needs the old m_PivotWeight, which is why the new weight is stored
        // further down.
        const float3 slide = memory.m_Pivot - (leftStart + (rightStart - leftStart) * memory.m_PivotWeight);
        const float k = float(double(input.m_FeetPivotActive) * double(horizontal));
        // The correction stays horizontal: with k 0.5, a slide of x 0.1 adds 0.05 in x and the
        // height is untouched.
        const float3 c{slide.x * k, 0.0f, slide.z * k, 0.0f};
        translation = delta.t + RotateVector(delta.q, delta.s * c);
        translation.w = 0.0f;
        // Written back as a velocity so that AdvanceAvatarX, which derives its step from the
        // motion output, includes the correction.
        motion.m_Velocity =
            dt != 0.0f ? float4{translation.x / dt, translation.y / dt, translation.z / dt, 0.0f} : float4{};
    }

    const float sum = float(double(leftSpeed) + double(rightSpeed));
    // Weight 0 is the left foot and 1 the right, so the pivot leans to the slower foot. Speeds of
    // 3 left and 1 right give a balance of 0.75, and a horizontal weight of 0.5 softens that to
    // 0.625. With both feet still, the pivot is midway.
    const float balance = sum > 0.0f ? std::clamp(leftSpeed / sum, 0.0f, 1.0f) : 0.5f;
    memory.m_PivotWeight = float(double(horizontal) * (double(balance) - 0.5) + 0.5);
    memory.m_Pivot = leftGoal.t + (rightGoal.t - leftGoal.t) * memory.m_PivotWeight;
    memory.m_Pivot.w = 0.0f;

    xform step;
    step.t = Scaled(translation, HumanScale(avatar));
    step.q = delta.q;
    // The memory's root is left alone, because StabilizeFootGoal measures the frame's root
    // movement between the two.
    workspace.m_AvatarX = XFormCompose(memory.m_AvatarX, step);
}

// Has to run after StabilizeFootGoal as well, which needs the memory's root from before this step.
void AdvanceAvatarX(const AvatarConstant& avatar, const AvatarEvalInput& input, const AvatarEvalOutput& output,
                    AvatarMemory& memory)
{
    (void)input;
    const MotionOutput& motion = output.m_MotionOutput;
    const float4 t = DeltaPositionFromVelocity(motion);
    xform step;
    step.t = Scaled(float3{t.x, t.y, t.z, 0.0f}, HumanScale(avatar));
    step.q = RotationFromAngularVelocity(motion);
    memory.m_AvatarX = XFormCompose(memory.m_AvatarX, step);
}

// A zero step keeps the flag set, so pivot correction and foot stabilisation stay off until time
// has passed.
void ClearFirstEvaluation(AvatarMemory& memory, float deltaTime)
{
    if (deltaTime != 0.0f || std::isnan(deltaTime))
        memory.m_FirstEval = false;
}
