/*
 * Keeps a whole skeleton posed for an Animator whose bones no longer exist as transforms. Creation
 * finds the transforms that remain, binds generic values to them through skeleton nodes, and
 * allocates per-node arrays that start out holding the default pose. Each evaluation lays animated
 * values over a base pose, composes it from node 0 outwards, converts it to matrices and places
 * the exposed transforms. The per-node arrays share the skeleton's node count fixed at creation,
 * and all their memory comes from the blob allocator passed in, which must also be the one used to
 * free them.
 */
#include "Runtime/Animation/Animator/AnimatorSkeletonPose.h"

#include <cmath>
#include <vector>

#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/HumanDescription.h"
#include "Runtime/Animation/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
Matrix4x4f ToMatrix(const xform& x)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}

// The pose an avatar stands in when nothing animates it.
const SkeletonPose* DefaultPoseOf(const AvatarConstant& avatar)
{
    // Both poses may be absent, so the result can be null and callers have to test it.
    const SkeletonPose* pose = avatar.m_DefaultPose.Get();
    return pose != nullptr ? pose : avatar.m_AvatarSkeletonPose.Get();
}

// The reverse array gives -1 for a node that is no human bone. A node beyond the end of the array
// counts as not human too, so the array may be shorter than the skeleton.
bool IsHumanNode(const AvatarConstant& avatar, int32_t node)
{
    const int32_t* reverse = avatar.m_HumanSkeletonReverseIndexArray.Get();
    return avatar.IsHuman() && reverse != nullptr && node >= 0 &&
           uint32_t(node) < avatar.m_HumanSkeletonReverseIndexCount && reverse[node] != -1;
}

// Per node: whether a scale binding drives it or an ancestor (human bones
// excepted, which the human pose drives).
std::vector<uint8_t> ScaleAnimatedNodes(const AvatarConstant& avatar, const AnimationSetBindings* layout)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // A missing skeleton gives an empty vector and a missing layout gives all zeros, so callers
    // must check their index against the size.
    std::vector<uint8_t> marks(skeleton != nullptr ? skeleton->m_Count : 0, 0);
    if (skeleton == nullptr || layout == nullptr)
        return marks;
    for (uint32_t i = 0; i < layout->transformBindingsCount; ++i)
        if (layout->transformBindings[i].attribute == kBindTransformScale)
        {
            // A path the skeleton does not know gives a negative node and marks nothing.
            const int32_t node = FindSkeletonNodeById(*skeleton, layout->transformBindings[i].path);
            if (node >= 0)
                marks[size_t(node)] = 1;
        }
    // One forward pass is enough because a parent's mark is settled before its children read it,
    // which relies on parents having lower indices. With 1 marked in the chain 0, 1, 2, node 2
    // reads marks[1] and becomes 1 as well. Node 0 has no parent to inherit from, so the loop
    // starts at 1.
    const Node* nodes = skeleton->m_Node.Get();
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
    {
        // Clearing the mark also stops it from being passed on. If node 1 is scaled, its child 2
        // is a human bone and 3 hangs below 2, the marks end as 1, 0, 0, unless node 3 has a scale
        // binding of its own.
        if (IsHumanNode(avatar, int32_t(i)))
            marks[i] = 0;
        else if (nodes[i].m_ParentId >= 0 && marks[size_t(nodes[i].m_ParentId)] != 0)
            marks[i] = 1;
    }
    return marks;
}

// A negative node never enters the loop and gives -1. When several walk entries share a node, the
// first in walk order wins.
int32_t FirstWalkIndexOfNode(const std::vector<HierarchyWalkEntry>& walk, int32_t node)
{
    for (size_t i = 0; node >= 0 && i < walk.size(); ++i)
        if (walk[i].node == node)
            return int32_t(i);
    return -1;
}

// Generic bindings find their target through the skeleton node of their
// path: the surviving transform that carries that node's name.
void BindGenericByNode(const GenericBinding* bindings, uint32_t count, const Skeleton* skeleton,
                       const std::vector<HierarchyWalkEntry>& walk, BoundValue* out)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    for (uint32_t i = 0; i < count; ++i)
    {
        out[i] = BoundValue();
        // Path 0 means the root, node 0, and needs no lookup. Without a skeleton it is the one
        // path that can still bind.
        const int32_t node = bindings[i].path == 0 ? 0
                             : skeleton != nullptr ? FindSkeletonNodeById(*skeleton, bindings[i].path)
                                                   : -1;
        const int32_t w = FirstWalkIndexOfNode(walk, node);
        // An unresolved binding keeps its slot as an empty BoundValue, whatever a failed Bind
        // wrote there. Slots must stay aligned with the bindings array, so entries are never
        // skipped or compacted.
        if (w < 0 || cache.Bind(bindings[i], *walk[size_t(w)].transform, out[i]) == nullptr)
            out[i] = BoundValue();
    }
}

void SeedTransformValuesFromPose(const SkeletonPose& pose, const SkeletonNodeValueIndices* nodes, uint32_t count,
                                 ValueArray& values)
{
    // The pose may hold fewer nodes than the index table; nodes beyond it keep the values the
    // array already had.
    for (uint32_t n = 0; n < count && n < pose.m_Count; ++n)
    {
        const xform& x = pose.m_X.Get()[n];
        // A negative index means the node has no value of that kind, and an index at or past the
        // count has no slot. Each channel is tested on its own, so a node may seed a rotation
        // without a position.
        if (nodes[n].position >= 0 && uint32_t(nodes[n].position) < values.m_PositionCount)
            values.m_PositionValues.Get()[nodes[n].position] = x.t;
        if (nodes[n].rotation >= 0 && uint32_t(nodes[n].rotation) < values.m_QuaternionCount)
            values.m_QuaternionValues.Get()[nodes[n].rotation] = x.q;
        if (nodes[n].scale >= 0 && uint32_t(nodes[n].scale) < values.m_ScaleCount)
            values.m_ScaleValues.Get()[nodes[n].scale] = x.s;
    }
}
} // namespace

AnimationBindings* CreateAnimationBindingsOptimized(const AnimationSetBindings& layout, Transform& root,
                                                    const AvatarConstant& avatar, bool allowTrimming,
                                                    BlobAllocator& allocator)
{
    std::vector<HierarchyWalkEntry> walk;
    WalkTransformHierarchy(root, avatar, false, walk);
    // Trimming shortens the run of transform bindings that counts as animated. The record below is
    // told so only when the cut lands exactly on the non-constant count; any other count is
    // treated as untrimmed.
    const uint32_t count = allowTrimming ? FindTrimmableConstantBindings(avatar, layout, walk, nullptr, false)
                                         : layout.transformBindingsCount;
    AnimationBindings* bindings =
        NewAnimationBindingsRecord(allocator, allowTrimming && count == layout.transformBindingsNonConstantCount);
    GenericBindingSet* set = bindings != nullptr ? bindings->set : nullptr;
    // Without a set there is nothing to bind into, so the bare record, or null, goes back and the
    // caller has to cope with either.
    if (set == nullptr)
        return bindings;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    set->floatBindingCount = layout.genericBindingsCount;
    set->floatBindings = NewBlobArray<BoundValue>(allocator, layout.genericBindingsCount);
    if (set->floatBindings != nullptr)
        BindGenericByNode(layout.genericBindings, layout.genericBindingsCount, skeleton, walk, set->floatBindings);
    set->objectReferenceBindingCount = layout.objectReferenceBindingsCount;
    set->objectReferenceBindings = NewBlobArray<BoundValue>(allocator, layout.objectReferenceBindingsCount);
    if (set->objectReferenceBindings != nullptr)
        BindGenericByNode(layout.objectReferenceBindings, layout.objectReferenceBindingsCount, skeleton, walk,
                          set->objectReferenceBindings);

    const ValueArrayConstant* constant =
        layout.animationSet != nullptr ? layout.animationSet->layout : static_cast<const ValueArrayConstant*>(nullptr);
    bindings->values = constant != nullptr ? CreateValueArray(constant, allocator) : nullptr;
    if (skeleton != nullptr && skeleton->m_Count > 0)
    {
        bindings->nodeCount = skeleton->m_Count;
        bindings->nodes = NewBlobArray<SkeletonNodeValueIndices>(allocator, skeleton->m_Count);
        if (bindings->nodes != nullptr)
            MapBindingsToSkeletonNodes(layout, *skeleton, skeleton->m_Count, nullptr, bindings->nodes);
    }
    // The flags are gathered over the whole layout, trimmed or not. A scale binding contributes
    // 0xB, which is the 3 of the other attributes plus bit 8, so a layout with one position and
    // one scale ends at 0xB. Paths outside the skeleton contribute nothing.
    for (uint32_t i = 0; i < layout.transformBindingsCount; ++i)
        if (skeleton != nullptr && FindSkeletonNodeById(*skeleton, layout.transformBindings[i].path) >= 0)
            bindings->valueFlags |= layout.transformBindings[i].attribute == kBindTransformScale ? 0xBu : 3u;
    RegisterBindingTargets(*set);
    if (ValueArray* values = bindings->values)
    {
        // Seeding needs the node table built above, since that table says which value slot belongs
        // to which node.
        if (const SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get(); pose != nullptr && bindings->nodes != nullptr)
            SeedTransformValuesFromPose(*pose, bindings->nodes, bindings->nodeCount, *values);
        SeedBoundGenericValues(*set, *values);
    }
    return bindings;
}

// Null also comes back when a required allocation fails, so callers cannot read null as a sign
// that the avatar lacks a skeleton.
AnimatorSkeletonPose* CreateAnimatorSkeletonPose(Transform& root, const AvatarConstant& avatar,
                                                 const AnimationSetBindings* layout, BlobAllocator& allocator)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return nullptr;
    AnimatorSkeletonPose* pose = NewBlobRecord<AnimatorSkeletonPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    pose->skeleton = CreateSkeletonBindingsOptimized(&root, avatar, allocator);
    pose->nodeCount = skeleton->m_Count;
    pose->local = CreateSkeletonPose(*skeleton, allocator);
    pose->global = CreateSkeletonPose(*skeleton, allocator);
    pose->matrices = NewBlobArray<Matrix4x4f>(allocator, skeleton->m_Count);
    if (avatar.IsHuman())
        pose->human = CreateSkeletonPose(*skeleton, allocator);
    // These arrays are written without further checks during evaluation, so a record lacking one
    // must not escape. Missing skeleton bindings or scale marks are tolerated instead: later code
    // tests them, and merely leaves exposed transforms or their scale untouched.
    if (pose->local == nullptr || pose->global == nullptr || pose->matrices == nullptr ||
        (avatar.IsHuman() && pose->human == nullptr))
    {
        DestroyAnimatorSkeletonPose(pose, allocator);
        return nullptr;
    }
    // Until the first evaluation skinned meshes see the avatar's default pose.
    ComputeDefaultPose(avatar, pose->global->m_X.Get(), pose->matrices, pose->nodeCount);
    const uint32_t exposedCount = pose->skeleton != nullptr ? pose->skeleton->exposedCount : 0;
    pose->exposedScale = NewBlobArray<uint8_t>(allocator, exposedCount);
    if (pose->exposedScale != nullptr)
    {
        const std::vector<uint8_t> marks = ScaleAnimatedNodes(avatar, layout);
        for (uint32_t i = 0; i < exposedCount; ++i)
        {
            // An exposed transform that maps to no node gets 0, so evaluation never writes its
            // scale.
            const int32_t node = pose->skeleton->exposed[i].meshRootNode;
            pose->exposedScale[i] = node >= 0 && size_t(node) < marks.size() ? marks[size_t(node)] : 0;
        }
    }
    return pose;
}

void DestroyAnimatorSkeletonPose(AnimatorSkeletonPose* pose, BlobAllocator& allocator)
{
    if (pose == nullptr)
        return;
    // Members go before the record that holds their pointers.
    DestroySkeletonBindings(pose->skeleton, allocator);
    DestroySkeletonPose(pose->local, allocator);
    DestroySkeletonPose(pose->global, allocator);
    DestroySkeletonPose(pose->human, allocator);
    if (pose->matrices != nullptr)
        allocator.Deallocate(pose->matrices);
    if (pose->exposedScale != nullptr)
        allocator.Deallocate(pose->exposedScale);
    allocator.Deallocate(pose);
}

void EvaluateAnimatorSkeletonPose(AnimatorSkeletonPose& pose, const AvatarConstant& avatar,
                                  const SkeletonNodeValueIndices* nodes, const ValueArray& values)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* defaults = DefaultPoseOf(avatar);
    // The pose arrays were sized for nodeCount at creation, so a skeleton of another size could
    // run past them. Returning here leaves the previous pose and matrices in place.
    if (skeleton == nullptr || defaults == nullptr || skeleton->m_Count != pose.nodeCount)
        return;
    xform* local = pose.local->m_X.Get();
    const SkeletonPose& base = pose.human != nullptr && pose.humanReady ? *pose.human : *defaults;
    const xform* fallback = base.m_X.Get();
    for (uint32_t n = 0; n < pose.nodeCount; ++n)
    {
        // Each node starts afresh from the base, so a channel with no value this time falls back
        // to the base and not to the last frame. Nodes past the end of the base pose start at
        // xform().
        local[n] = n < base.m_Count ? fallback[n] : xform();
        if (nodes == nullptr)
            continue;
        // An index outside the value array counts as not animated: with m_PositionCount at 4,
        // index 4 keeps the base position while index 3 replaces it.
        if (nodes[n].position >= 0 && uint32_t(nodes[n].position) < values.m_PositionCount)
            local[n].t = values.m_PositionValues.Get()[nodes[n].position];
        if (nodes[n].rotation >= 0 && uint32_t(nodes[n].rotation) < values.m_QuaternionCount)
            local[n].q = values.m_QuaternionValues.Get()[nodes[n].rotation];
        if (nodes[n].scale >= 0 && uint32_t(nodes[n].scale) < values.m_ScaleCount)
            local[n].s = values.m_ScaleValues.Get()[nodes[n].scale];
    }
    // Everything is relative to the root, which places itself.
    local[0] = xform();
    LocalToGlobalPose(*skeleton, *pose.local, *pose.global);
    const xform* global = pose.global->m_X.Get();
    for (uint32_t n = 0; n < pose.nodeCount; ++n)
        pose.matrices[n] = ToMatrix(global[n]);
    pose.evaluated = true;

    const SkeletonBindings* bindings = pose.skeleton;
    for (uint32_t i = 0; bindings != nullptr && i < bindings->exposedCount; ++i)
    {
        const ExposedTransform& exposed = bindings->exposed[i];
        if (exposed.transform == nullptr || exposed.meshRootNode < 0 ||
            uint32_t(exposed.meshRootNode) >= pose.nodeCount)
            continue;
        // The placement relative to the root is written as a local one, which is right only
        // because the exposed transforms are direct children of that root.
        const xform& x = global[exposed.meshRootNode];
        exposed.transform->SetLocalPositionNoNotify(Vector3f(x.t.x, x.t.y, x.t.z));
        exposed.transform->SetLocalRotationNoNotify(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
        // Scale is written only where a binding drives it, so a scale set on the transform by
        // other means survives evaluation.
        if (pose.exposedScale != nullptr && pose.exposedScale[i] != 0)
            exposed.transform->SetLocalScaleNoNotify(Vector3f(x.s.x, x.s.y, x.s.z));
    }
}

void ComputeDefaultPose(const AvatarConstant& avatar, xform* global, Matrix4x4f* matrices, uint32_t count)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* defaults = DefaultPoseOf(avatar);
    // With no skeleton or pose the outputs are left exactly as they were passed in.
    if (skeleton == nullptr || defaults == nullptr)
        return;
    const Node* nodes = skeleton->m_Node.Get();
    for (uint32_t n = 0; n < count; ++n)
    {
        const xform local = n == 0 || n >= defaults->m_Count ? xform() : defaults->m_X.Get()[n];
        const int32_t parent = n < skeleton->m_Count ? nodes[n].m_ParentId : -1;
        // A parent is composed only if its index is lower, because its global placement must
        // already have been computed. With parents -1, 0, 1, node 2 becomes global[1] composed
        // with its own local. Any other node is taken as already relative to the root.
        global[n] = parent >= 0 && uint32_t(parent) < n ? XFormCompose(global[size_t(parent)], local) : local;
        matrices[n] = ToMatrix(global[n]);
    }
}
