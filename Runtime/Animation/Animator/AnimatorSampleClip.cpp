// Sampling one clip onto an Animator's hierarchy, outside its graph.
#include <algorithm>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonPose.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/AnimationData/Clip.h"
#include "Runtime/AnimationEvaluation/AnimationNodeState.h"
#include "Runtime/AnimationEvaluation/AvatarMemory.h"
#include "Runtime/AnimationEvaluation/AvatarPosePasses.h"
#include "Runtime/AnimationEvaluation/ClipMotion.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/Retargeting.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"

namespace
{
// What one sampling binds and evaluates, freed as a whole when it ends.
struct SamplingContext
{
    SamplingContext() = default;
    // Runs on each exit from a sampling, including those where a creation failed halfway, so any
    // of the pointers may still be null here.
    ~SamplingContext()
    {
        if (values != nullptr)
            DestroyValueArray(values, allocator);
        if (mask != nullptr)
            DestroyValueArrayMask(mask, allocator);
        if (memory != nullptr)
            DestroyClipMemory(memory, allocator);
        if (output != nullptr)
            DestroyClipOutput(output, allocator);
        if (bindings != nullptr)
        {
            // The targets are unregistered while the binding set can still be reached; the next
            // call frees the record that points to it.
            if (bindings->set != nullptr)
                UnregisterBindingTargets(*bindings->set);
            DestroyAnimationBindings(bindings, allocator);
        }
        DestroyBindingTable(set, allocator);
        // Returns at once on null, the usual case for a clip on a non-human avatar. Otherwise it
        // takes the record's observers off the bones, which outlive the sampling and would later
        // call back into freed memory.
        DestroySkeletonBindings(skeleton, allocator);
        DestroySkeletonPose(avatarPose, allocator);
        if (avatarMemory != nullptr)
            DestroyAvatarMemory(avatarMemory, allocator);
        if (workspace != nullptr)
            DestroyAvatarWorkspace(workspace, allocator);
        if (evalOutput != nullptr)
            DestroyAvatarEvalOutput(evalOutput, allocator);
    }

    // The records a human pose is retargeted and written with; false when
    // memory ran out.
    bool CreateHumanRecords(Transform& root, const AvatarConstant& avatar)
    {
        // The five records are all requested before any is tested, and a partial result stays in
        // the members for the destructor to free. Call this once per context: a second call would
        // overwrite the pointers and lose the first records. The avatar must have a skeleton,
        // since the next line dereferences it.
        skeleton = CreateSkeletonBindings(&root, avatar, allocator);
        avatarPose = CreateSkeletonPose(*avatar.m_AvatarSkeleton.Get(), allocator);
        avatarMemory = CreateAvatarMemory(avatar, allocator);
        workspace = CreateAvatarWorkspace(avatar, allocator);
        evalOutput = CreateAvatarEvalOutput(allocator);
        return skeleton != nullptr && avatarPose != nullptr && avatarMemory != nullptr && workspace != nullptr &&
               evalOutput != nullptr;
    }
    // The retargeted human skeleton onto the bound bone transforms (the root
    // keeps its place).
    void WriteHumanPose(const AvatarConstant& avatar)
    {
        // The workspace is an input here, so a retarget must have filled it before this method is
        // called.
        ApplyHumanPoseToAvatarPose(avatar, avatarMemory->m_AvatarX, *workspace, *avatarPose);
        // The smaller count keeps the write inside both arrays. Entries may be null, for nodes
        // outside the human skeleton or without a matching transform.
        WriteSkeletonPoseToTransforms(skeleton->transforms, std::min(skeleton->nodeCount, avatarPose->m_Count),
                                      avatarPose->m_X.Get(), true);
    }
    // A copy would own the same raw pointers and free them a second time.
    SamplingContext(const SamplingContext&) = delete;
    SamplingContext& operator=(const SamplingContext&) = delete;

    // The records below are allocated here and returned here; the destructor's body runs before
    // this member is destroyed.
    HeapBlobAllocator allocator{kMemAnimation};
    AnimationSetBindings* set = nullptr;
    AnimationBindings* bindings = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
    SkeletonBindings* skeleton = nullptr;
    SkeletonPose* avatarPose = nullptr;
    AvatarMemory* avatarMemory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarEvalOutput* evalOutput = nullptr;
};

// Does nothing for a root without a tree. Call it after the writes, so that the changes they left
// pending are part of the flush.
void NotifyHierarchy(Transform& root, bool physics)
{
    if (TransformTree* tree = root.GetTree())
        tree->FlushPendingMessages(root.GetNodeIndex(), physics ? 0x20u : 0u);
}
} // namespace

// Returns true when the clip's values were written. False does not mean an untouched hierarchy,
// because a human without clip data is still posed before false is returned.
bool Animator::SampleClip(AnimationClip& clip, float time)
{
    if (clip.IsLegacy() || GetRuntimeAnimatorController() == nullptr)
        return false;
    Transform* root = GetAvatarRoot();
    if (root == nullptr)
        return false;
    const Avatar* avatar = GetAvatar();
    // Falling back to m_NoAvatar gives the code below a valid reference, so it tests the avatar's
    // parts and not the avatar itself.
    const AvatarConstant& avatarConstant =
        avatar != nullptr && avatar->GetAsset() != nullptr ? *avatar->GetAsset() : m_NoAvatar;
    const Skeleton* skeleton = avatarConstant.m_AvatarSkeleton.Get();
    // A missing hierarchy is not enough: without at least one skeleton node, the transform-bound
    // bindings are used instead.
    const bool optimized = !m_HasTransformHierarchy && skeleton != nullptr && skeleton->m_Count > 0;
    // Human bones are written only where they have transforms.
    const bool human = avatarConstant.IsHuman() && m_HasTransformHierarchy;
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;

    // Created after the early exits above; from here on a plain return releases whatever has been
    // built.
    SamplingContext context;
    const ClipMuscleConstant* muscle = clip.GetMuscleClip();
    // A non-null constant implies a non-null muscle, which is why muscle is dereferenced further
    // down without another test.
    const Clip* constant = muscle != nullptr ? muscle->m_Clip.Get() : nullptr;
    if (constant == nullptr)
    {
        // Without runtime data a human stands in the pose of zero muscles.
        if (human && context.CreateHumanRecords(*root, avatarConstant))
        {
            HumanPose pose;
            InitHumanPose(pose);
            RetargetHumanPoseToSkeleton(*avatarConstant.m_Human.Get(), pose, nullptr, xform(),
                                        context.evalOutput->m_HumanPoseOutput, *context.workspace->m_HumanLocalPose,
                                        *context.workspace->m_HumanGlobalPose);
            context.WriteHumanPose(avatarConstant);
            NotifyHierarchy(*root, physics);
        }
        return false;
    }

    AnimationClip* clips[] = {&clip};
    context.set = CreateAnimationSetBindings(clips, 1, context.allocator);
    const AnimationSet* animationSet = context.set != nullptr ? context.set->animationSet : nullptr;
    // Exactly one clip is required because clips[0] is read below.
    if (animationSet == nullptr || animationSet->layout == nullptr || animationSet->clipCount != 1)
        return false;
    // Trimming is refused, so constant transforms that already equal the scene's values stay bound
    // and are written like the others.
    context.bindings =
        optimized ? CreateAnimationBindingsOptimized(*context.set, *root, avatarConstant, false, context.allocator)
                  : CreateAnimationBindings(*context.set, *root, avatarConstant, false, context.allocator);
    // Separate from the bindings' own values, which were seeded from the scene and go into
    // WriteClipValues as an input. This array is the one the writers at the end read.
    context.values = CreateValueArray(animationSet->layout, context.allocator);
    context.mask = CreateValueArrayMask(animationSet->layout, context.allocator);
    context.memory = CreateClipMemory(*constant, context.allocator);
    context.output = CreateClipOutput(*constant, context.allocator);
    // One test covers all the creations; those that succeeded are freed by the context.
    if (context.bindings == nullptr || context.bindings->set == nullptr || context.bindings->values == nullptr ||
        context.values == nullptr || context.mask == nullptr || context.memory == nullptr || context.output == nullptr)
        return false;

    // The time is the caller's, not wrapped by the clip's settings.
    EvaluateClip(*constant, time, *context.memory, *context.output);
    ClearValueArrayMask(*context.mask);
    WriteClipValues(*context.bindings->values, *context.output, animationSet->clips[0].record,
                    animationSet->objectReferenceStride, *context.values, *context.mask, false);
    // Running out of memory here drops the human pose but not the sampling: the generic and
    // transform values are still written and the result is still true.
    const bool humanPose = human && context.CreateHumanRecords(*root, avatarConstant);
    if (humanPose)
    {
        // The clip's muscles at the time, retargeted keeping that pose.
        AvatarEvalOutput& output = *context.evalOutput;
        ClipMotionInput motionInput;
        // Equal times make the step zero: sampling at 1.5 runs from 1.5 to 1.5, so no motion
        // between two moments is involved.
        motionInput.m_CurrentTime = time;
        motionInput.m_PreviousTime = time;
        EvaluateClipHumanPose(*muscle, motionInput, *context.output, output.m_MotionOutput, output.m_HumanPose);
        // The retarget below works on the whole output record, so the evaluated pose must be
        // copied into its output pose first.
        CopyHumanPose(output.m_HumanPoseOutput, output.m_HumanPose, false);
        AvatarEvalInput input;
        RetargetEvalOutputPose(avatarConstant, input, output, *context.avatarMemory, *context.workspace, true);
    }
    const GenericBindingSet& set = *context.bindings->set;
    WriteFloatValues(set, *context.values);
    WriteObjectReferenceValues(set, *context.values);
    if (humanPose)
        context.WriteHumanPose(avatarConstant);
    // Transform values follow the human pose, so where both reach the same bone, the clip's own
    // transform curve is what remains.
    WriteTransformValues(set, *context.values, nullptr);
    // A single flush after the last write covers the human pose and the transform values together.
    NotifyHierarchy(*root, physics);
    return true;
}
