// An avatar's constant blob read from outside data. The first byte picks
// the reader: 0 binary, 1 byte-swapped binary, 2 and 3 the type-tree-guided
// reader (little- and big-endian), whose input then starts with a stored
// type tree (blob form), followed by the table of node paths. A blob that
// reads and validates is then walked by the pose and muscle kernels, and
// put through the avatar passes: feet pivot, root advance, retargeting both
// ways, the IK pass and the write into the avatar pose.

#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/AvatarPosePasses.h"
#include "Runtime/AnimationEvaluation/Retargeting.h"
#include "Runtime/AnimationEvaluation/MuscleSpace.h"
#include "fuzz/AnimationBlobRecord.h"

namespace
{
void WalkSkeleton(const Skeleton* skeleton, const SkeletonPose* pose, BlobAllocator& allocator)
{
    if (skeleton == nullptr || pose == nullptr)
        return;
    if (SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator))
        LocalToGlobalPose(*skeleton, *pose, *global);
}

void RunAvatarPasses(const AvatarConstant& avatar)
{
    HeapBlobAllocator heap(kMemSerialization);
    AvatarMemory* memory = CreateAvatarMemory(avatar, heap);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(avatar, heap);
    AvatarEvalOutput* output = CreateAvatarEvalOutput(heap);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    SkeletonPose* avatarPose = skeleton != nullptr ? CreateSkeletonPose(*skeleton, heap) : nullptr;
    if (memory != nullptr && workspace != nullptr && output != nullptr)
    {
        AvatarEvalInput input;
        input.m_DeltaTime = output->m_MotionOutput.m_DeltaTime = 0.1f;
        input.m_FootIK = input.m_StabilizeFeet = true;
        output->m_MotionOutput.m_Velocity = float4{1, 0, 0, 0};
        output->m_HumanPoseOutput.m_GoalArray[2].m_WeightT = 1.0f;
        output->m_HumanPoseOutput.m_LookAtWeight = float4{0.5f, 1, 1, 1};
        memory->m_FirstEval = false;
        UpdateFeetPivot(avatar, input, *memory, *workspace, *output);
        AdvanceAvatarX(avatar, input, *output, *memory);
        RetargetEvalOutputPose(avatar, input, *output, *memory, *workspace, false);
        RunHumanIKPass(avatar, input, *output, *memory, *workspace, true);
        if (avatarPose != nullptr && avatar.m_AvatarSkeletonPose.Get() != nullptr)
            ApplyHumanPoseToAvatarPose(avatar, xform(), *workspace, *avatarPose);
        if (avatar.IsHuman() && workspace->m_HumanLocalPose != nullptr)
        {
            const Human& human = *avatar.m_Human.Get();
            HumanPose pose;
            RetargetSkeletonToHumanPose(human, *human.m_SkeletonPose.Get(), pose, *workspace->m_HumanGlobalPose,
                                        *workspace->m_HumanScratchPose, *workspace->m_HumanLocalPose,
                                        *workspace->m_HumanScratchPose, nullptr);
        }
    }
    DestroySkeletonPose(avatarPose, heap);
    DestroyAvatarEvalOutput(output, heap);
    DestroyAvatarWorkspace(workspace, heap);
    DestroyAvatarMemory(memory, heap);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzAvatarRecord record;
    if (!ReadFuzzAnimationRecord(data, size, record))
        return 0;
    // What is held has passed validation: every kernel may index it.
    const AvatarConstant* avatar = record.blob.GetAvatar();
    if (avatar == nullptr)
        return 0;
    (void)record.tos.Find(0);
    RunAvatarPasses(*avatar);
    ChainedBlockAllocator heap(4096, kMemSerialization);
    WalkSkeleton(avatar->m_AvatarSkeleton.Get(), avatar->m_AvatarSkeletonPose.Get(), heap);
    WalkSkeleton(avatar->m_RootMotionSkeleton.Get(), avatar->m_RootMotionSkeletonPose.Get(), heap);
    if (avatar->IsHuman())
    {
        const Human& human = *avatar->m_Human.Get();
        WalkSkeleton(human.m_Skeleton.Get(), human.m_SkeletonPose.Get(), heap);
        if (SkeletonPose* local = CreateSkeletonPose(*human.m_Skeleton.Get(), heap))
        {
            HumanPose pose;
            SetAllHumanMuscles(human, pose, *local);
            GetAllHumanMuscles(human, *local, pose);
        }
    }
    return 0;
}
