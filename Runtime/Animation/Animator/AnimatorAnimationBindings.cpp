/*
 * Builds, seeds and frees the record that ties an animation set's curves to the live transforms
 * and objects under a root. CreateAnimationBindings walks the hierarchy, resolves each binding's
 * path hash to a transform, and stores the results in a GenericBindingSet inside the record. It
 * then allocates the value array and the table from skeleton nodes to value slots, registers the
 * set as observer of its targets, and reads the current scene values into the array. Everything
 * comes from the BlobAllocator passed in, so DestroyAnimationBindings must be given a matching
 * one.
 */
#include <new>
#include <vector>

#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/HumanDescription.h"
#include "Runtime/Animation/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// Bits ORed into valueFlags for each bound transform. The scale mask is the plain mask 3 with bit
// 8 added, so a scale binding also sets what a position or rotation binding sets.
constexpr uint32_t kTransformBoundFlags = 3;
constexpr uint32_t kScaleBoundFlags = 0xB;

// Linear scan in walk order: when several transforms share a path hash the earliest one wins, and
// -1 means that no walked transform has it.
int32_t FirstWalkIndex(const std::vector<HierarchyWalkEntry>& walk, uint32_t hash)
{
    for (size_t i = 0; i < walk.size(); ++i)
        if (walk[i].pathHash == hash)
            return int32_t(i);
    return -1;
}

// Whether the avatar node plays a bone of the avatar's human (body or
// hand): the human pose drives those.
bool IsHumanBone(const AvatarConstant& avatar, int32_t node)
{
    const Human* human = avatar.m_Human.Get();
    const int32_t* reverse = avatar.m_HumanSkeletonReverseIndexArray.Get();
    if (human == nullptr || human->m_Skeleton.Get() == nullptr || human->m_Skeleton.Get()->m_Count == 0 ||
        reverse == nullptr || node < 0 || uint32_t(node) >= avatar.m_HumanSkeletonReverseIndexCount ||
        reverse[node] == -1)
        return false;
    // The reverse array turns an avatar skeleton index into a human skeleton index. With
    // reverse[7] == 4, node 7 counts as a bone only if 4 is listed in the body's or a hand's bone
    // indices; a node that maps into the human skeleton but is in no list stays bindable.
    const int32_t humanNode = reverse[node];
    for (int32_t index : human->m_HumanBoneIndex.elements)
        if (index == humanNode)
            return true;
    for (const Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
        if (hand != nullptr)
            for (int32_t index : hand->m_HandBoneIndex.elements)
                if (index == humanNode)
                    return true;
    return false;
}

// Binds generic bindings to the first walked transform on their path.
void BindGeneric(const GenericBinding* bindings, uint32_t count, const std::vector<HierarchyWalkEntry>& walk,
                 BoundValue* out)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t w = FirstWalkIndex(walk, bindings[i].path);
        // A missing path or a failed Bind leaves an empty entry instead of dropping it, because
        // SeedBoundGenericValues and the write functions pair entry i with value i.
        if (w < 0 || cache.Bind(bindings[i], *walk[size_t(w)].transform, out[i]) == nullptr)
            out[i] = BoundValue();
    }
}
} // namespace

AnimationBindings* CreateAnimationBindings(const AnimationSetBindings& layout, Transform& root,
                                           const AvatarConstant& avatar, bool allowTrimming, BlobAllocator& allocator)
{
    std::vector<HierarchyWalkEntry> walk;
    WalkTransformHierarchy(root, avatar, true, walk);
    // One walk index per layout binding; -1 means no target, either because the path is absent or
    // because the human pose owns the node.
    std::vector<int32_t> walkIndices(layout.transformBindingsCount, -1);
    for (uint32_t i = 0; i < layout.transformBindingsCount; ++i)
    {
        const int32_t w = FirstWalkIndex(walk, layout.transformBindings[i].path);
        // The human pose drives human bones.
        walkIndices[i] = w >= 0 && IsHumanBone(avatar, walk[size_t(w)].node) ? -1 : w;
    }
    // Only a prefix of the layout's bindings is kept, so binding i has the same index in the
    // layout and in the set, trimmed or not.
    uint32_t count = layout.transformBindingsCount;
    if (allowTrimming)
        count = FindTrimmableConstantBindings(avatar, layout, walk, walkIndices.data(), true);

    // The record counts as all constant only when trimming was allowed and cut the list down to
    // exactly the non-constant bindings.
    AnimationBindings* bindings =
        NewAnimationBindingsRecord(allocator, allowTrimming && count == layout.transformBindingsNonConstantCount);
    GenericBindingSet* set = bindings != nullptr ? bindings->set : nullptr;
    if (set == nullptr)
        return bindings;
    set->transformBindingCount = count;
    set->transformBindings = NewBlobArray<TransformBindingEntry>(allocator, count);
    for (uint32_t i = 0; i < count && set->transformBindings != nullptr; ++i)
    {
        const TransformBindingKey& key = layout.transformBindings[i];
        Transform* target = walkIndices[i] >= 0 ? walk[size_t(walkIndices[i])].transform : nullptr;
        // The entry is written even without a target, since value slots are counted by position in
        // this list. If the first of two position bindings is unresolved, the second must still
        // use position slot 1.
        set->transformBindings[i] = TransformBindingEntry{key.path, int32_t(key.attribute), target};
        if (target == nullptr)
            continue;
        bindings->valueFlags |= key.attribute == 3 ? kScaleBoundFlags : kTransformBoundFlags;
        if (target != &root)
            continue;
        // These are indices into transformBindings, not value slots; SlotOf converts them.
        // Attributes 2 and 4 both land in the rotation index, and a later root binding of the same
        // kind replaces an earlier one.
        if (key.attribute == 1)
            set->rootPositionIndex = int32_t(i);
        else if (key.attribute == 3)
            set->rootScaleIndex = int32_t(i);
        else
            set->rootRotationIndex = int32_t(i);
    }
    set->floatBindingCount = layout.genericBindingsCount;
    set->floatBindings = NewBlobArray<BoundValue>(allocator, layout.genericBindingsCount);
    if (set->floatBindings != nullptr)
        BindGeneric(layout.genericBindings, layout.genericBindingsCount, walk, set->floatBindings);
    set->objectReferenceBindingCount = layout.objectReferenceBindingsCount;
    set->objectReferenceBindings = NewBlobArray<BoundValue>(allocator, layout.objectReferenceBindingsCount);
    if (set->objectReferenceBindings != nullptr)
        BindGeneric(layout.objectReferenceBindings, layout.objectReferenceBindingsCount, walk,
                    set->objectReferenceBindings);

    const ValueArrayConstant* constant =
        layout.animationSet != nullptr ? layout.animationSet->layout : static_cast<const ValueArrayConstant*>(nullptr);
    // Stays null when the layout has no animation set or no value layout; the bindings are then
    // still made, but nothing is seeded.
    bindings->values = constant != nullptr ? CreateValueArray(constant, allocator) : nullptr;
    if (const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get(); skeleton != nullptr && skeleton->m_Count > 0)
    {
        bindings->nodeCount = skeleton->m_Count;
        bindings->nodes = NewBlobArray<SkeletonNodeValueIndices>(allocator, skeleton->m_Count);
        // Uses the full layout, not the trimmed count. Slots are running counts from the start, so
        // the kept prefix gets the same slots here as in the set.
        if (bindings->nodes != nullptr)
            MapBindingsToSkeletonNodes(layout, *skeleton, skeleton->m_Count, nullptr, bindings->nodes);
    }
    // Must follow the filling of all three arrays, because registration visits the targets found
    // in them.
    RegisterBindingTargets(*set);
    if (ValueArray* values = bindings->values)
    {
        // Starts the array from the scene's present state, so that bound slots hold sensible
        // values before any clip has been evaluated.
        ReadTransformValues(set->transformBindingCount, set->transformBindings, *values);
        SeedBoundGenericValues(*set, *values);
    }
    return bindings;
}

// Returns null if the record itself can't be allocated. If only the set fails, the record comes
// back with a null set, which CreateAnimationBindings and DestroyBindingSet both accept.
AnimationBindings* NewAnimationBindingsRecord(BlobAllocator& allocator, bool allConstant)
{
    AnimationBindings* bindings = NewBlobRecord<AnimationBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;
    bindings->set = NewBlobRecord<GenericBindingSet>(allocator);
    bindings->allConstant = allConstant;
    return bindings;
}

// Copies the current value of each bound property into the slot with the entry's own index;
// unbound entries keep what the array already held. Object references live in the int values, and
// both loops stop at the shorter of the binding and value counts.
void SeedBoundGenericValues(const GenericBindingSet& set, ValueArray& values)
{
    for (uint32_t i = 0; i < set.floatBindingCount && i < values.m_FloatCount; ++i)
        if (set.floatBindings[i].target != nullptr || set.floatBindings[i].handler != nullptr)
            values.m_FloatValues.Get()[i] = GetBoundFloat(set.floatBindings[i]);
    for (uint32_t i = 0; i < set.objectReferenceBindingCount && i < values.m_IntCount; ++i)
        if (set.objectReferenceBindings[i].handler != nullptr)
            values.m_IntValues.Get()[i] = GetBoundObjectReference(set.objectReferenceBindings[i]);
}

// Accepts null and partly built records. DestroyBindingSet also detaches the set from the objects
// it observes, and the record goes last because its pointers are read until then.
void DestroyAnimationBindings(AnimationBindings* bindings, BlobAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    DestroyBindingSet(bindings->set, allocator);
    if (bindings->values != nullptr)
        DestroyValueArray(bindings->values, allocator);
    if (bindings->nodes != nullptr)
        allocator.Deallocate(bindings->nodes);
    allocator.Deallocate(bindings);
}
