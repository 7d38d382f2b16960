#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/AnimationEvaluation/AnimationNodeState.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"

// The per-instance state of an avatar carried from frame to frame: the
// root transform, the feet, the pivot between the feet and two flags.
struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float3 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;

    static const char* GetTypeString() { return "AvatarMemory"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
        transfer.Align();
    }
};

// Scratch of one avatar instance: three poses of the human skeleton (local,
// global, scratch; null for a generic avatar), this frame's root and the
// update driver's flags.
struct alignas(16) AvatarWorkspace
{
    SkeletonPose* m_HumanLocalPose = nullptr;
    SkeletonPose* m_HumanGlobalPose = nullptr;
    SkeletonPose* m_HumanScratchPose = nullptr;
    xform m_AvatarX;
    bool m_IKCallbacksPending = false;
    bool m_SolveIK = false;
    bool m_WritePending = false;
};

// What one evaluation of an avatar is given.
struct AvatarEvalInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    float m_FeetPivotActive = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_FootIK = false;
    bool m_LayersAffectMassCenter = false;
    bool m_LinearVelocityBlending = false;
};

// What one evaluation of an avatar produced: the blended root motion, the
// human pose and the human pose being worked on (goals, look-at).
struct alignas(16) AvatarEvalOutput
{
    MotionOutput m_MotionOutput;
    HumanPose m_HumanPose;
    HumanPose m_HumanPoseOutput;
};

// Null when the allocator refuses; each is freed with its Destroy call.
AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, BlobAllocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, BlobAllocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, BlobAllocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, BlobAllocator& allocator);
AvatarEvalInput* CreateAvatarEvalInput(BlobAllocator& allocator);
void DestroyAvatarEvalInput(AvatarEvalInput* input, BlobAllocator& allocator);
AvatarEvalOutput* CreateAvatarEvalOutput(BlobAllocator& allocator);
void DestroyAvatarEvalOutput(AvatarEvalOutput* output, BlobAllocator& allocator);

// Folds the slide of the pivot between the feet back into the root motion,
// picks the new pivot and advances the workspace's root (humanoids only).
void UpdateFeetPivot(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarMemory& memory,
                     AvatarWorkspace& workspace, AvatarEvalOutput& output);
// Applies the frame's root motion to the memory's root transform.
void AdvanceAvatarX(const AvatarConstant& avatar, const AvatarEvalInput& input, const AvatarEvalOutput& output,
                    AvatarMemory& memory);
// An evaluation with a time step (a NaN counts as one) ends the first one.
void ClearFirstEvaluation(AvatarMemory& memory, float deltaTime);
