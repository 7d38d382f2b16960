// Sampling one clip onto an Animator's hierarchy, outside its graph.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindingValues.h"
#include "Runtime/Animation/AnimatorSkeletonBindings.h"
#include "Runtime/Animation/AnimatorSkeletonPose.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Data/Clip.h"
#include "Runtime/Animation/Evaluation/AnimationNodeState.h"
#include "Runtime/Animation/Evaluation/ControllerMemory.h"
#include "Runtime/Animation/Evaluation/ValueArrayOperations.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"

namespace
{
// What one sampling binds and evaluates, freed as a whole when it ends.
struct SamplingContext
{
    // Has to be spelled out: declaring the copy constructor, even as deleted, suppresses the
    // implicit default constructor.
    SamplingContext() = default;
    // Each pointer is tested because SampleClip can leave after creating only some of them. The
    // binding table goes last, since the bindings were created from it.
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
            // The targets are unregistered while the binding set still exists, before the bindings
            // that hold it are destroyed.
            if (bindings->set != nullptr)
                UnregisterBindingTargets(*bindings->set);
            DestroyAnimationBindings(bindings, allocator);
        }
        DestroyBindingTable(set, allocator);
    }
    // A copy would hold the same pointers and free them a second time.
    SamplingContext(const SamplingContext&) = delete;
    SamplingContext& operator=(const SamplingContext&) = delete;

    // Members are destroyed after the destructor's body, so the allocator is still alive for the
    // frees made there.
    HeapBlobAllocator allocator{kMemAnimation};
    AnimationSetBindings* set = nullptr;
    AnimationBindings* bindings = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
};
} // namespace

// Binds the clip, evaluates it once and writes the values straight to the scene. Nothing here
// saves the former values, so the sampled pose stays until something else writes it. A looping
// clip of 2 seconds sampled at 5 is evaluated at 5, not at 1.
bool Animator::SampleClip(AnimationClip& clip, float time)
{
    if (clip.IsLegacy() || GetRuntimeAnimatorController() == nullptr)
        return false;
    Transform* root = GetAvatarRoot();
    const ClipMuscleConstant* muscle = clip.GetMuscleClip();
    const Clip* constant = muscle != nullptr ? muscle->m_Clip.Get() : nullptr;
    if (root == nullptr || constant == nullptr)
        return false;
    const Avatar* avatar = GetAvatar();
    // Falls back to the m_NoAvatar member, so the binding functions get a valid reference even
    // without an avatar.
    const AvatarConstant& avatarConstant =
        avatar != nullptr && avatar->GetAsset() != nullptr ? *avatar->GetAsset() : m_NoAvatar;
    const Skeleton* skeleton = avatarConstant.m_AvatarSkeleton.Get();
    // Missing transforms alone are not enough: without a skeleton that has nodes, the
    // transform-bound form is used.
    const bool optimized = !m_HasTransformHierarchy && skeleton != nullptr && skeleton->m_Count > 0;

    // From here on, each return frees whatever has been created so far through the destructor.
    SamplingContext context;
    // The set is built from this one clip, which is why the code below requires a clip count of 1
    // and reads index 0.
    AnimationClip* clips[] = {&clip};
    context.set = CreateAnimationSetBindings(clips, 1, context.allocator);
    const AnimationSet* animationSet = context.set != nullptr ? context.set->animationSet : nullptr;
    if (animationSet == nullptr || animationSet->layout == nullptr || animationSet->clipCount != 1)
        return false;
    context.bindings =
        optimized ? CreateAnimationBindingsOptimized(*context.set, *root, avatarConstant, false, context.allocator)
                  : CreateAnimationBindings(*context.set, *root, avatarConstant, false, context.allocator);
    context.values = CreateValueArray(animationSet->layout, context.allocator);
    context.mask = CreateValueArrayMask(animationSet->layout, context.allocator);
    context.memory = CreateClipMemory(*constant, context.allocator);
    context.output = CreateClipOutput(*constant, context.allocator);
    // One test covers all the creations above, before any of the results is dereferenced.
    if (context.bindings == nullptr || context.bindings->set == nullptr || context.bindings->values == nullptr ||
        context.values == nullptr || context.mask == nullptr || context.memory == nullptr || context.output == nullptr)
        return false;

    // The time is the caller's, not wrapped by the clip's settings.
    EvaluateClip(*constant, time, *context.memory, *context.output);
    // Cleared first, so that what the mask holds afterwards comes from this clip alone.
    ClearValueArrayMask(*context.mask);
    WriteClipValues(*context.bindings->values, *context.output, animationSet->clips[0].record,
                    animationSet->objectReferenceStride, *context.values, *context.mask, false);
    // This is the set of bound targets inside the bindings, not the binding table in context.set.
    const GenericBindingSet& set = *context.bindings->set;
    WriteFloatValues(set, *context.values);
    WriteObjectReferenceValues(set, *context.values);
    WriteTransformValues(set, *context.values, nullptr);
    // Flushed after the transform values are written, so that the changes they queued are
    // delivered before the call returns.
    if (TransformTree* tree = root->GetTree())
        tree->FlushPendingMessages(root->GetNodeIndex(), m_UpdateMode == kUpdateAnimatePhysics ? 0x20u : 0u);
    return true;
}
