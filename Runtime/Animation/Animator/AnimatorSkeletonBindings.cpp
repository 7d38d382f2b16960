/*
 * Ties an avatar's skeleton to the transforms of a live hierarchy and finds constant curves that
 * need no binding. A depth-first walk gives each transform a path hash and an avatar index, and
 * both create functions pick their transforms from its result. The record they return observes the
 * transforms it holds, and the observer clears an entry when its transform is destroyed, so
 * readers must accept null entries. Destroying the record removes the observers before its memory
 * is released. The trimming search reuses the walk's entries to compare constant values with the
 * scene, or uses the avatar's pose when there is no hierarchy.
 */
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"

#include <cmath>
#include <new>

#include "Runtime/Animation/Clips/AnimationBindingKeys.h"
#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/EulerConversion.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

namespace
{
// Absolute and applied to each component: a difference of 0.000005 counts as equal, 0.00002 does
// not.
constexpr float kTrimTolerance = 0.00001f;
constexpr uint32_t kAnyTransformBound = 3;

const char* NameOf(const Transform& transform)
{
    const GameObject* go = transform.GetGameObject();
    return go != nullptr ? go->GetName() : transform.GetName();
}

// Returns a position in the name id array, not the hash; with duplicate ids the first wins. The
// search is linear and runs once per walked transform when matching by name, so 200 transforms
// against 60 ids cost up to 12000 comparisons.
int32_t FindNameId(const AvatarConstant& avatar, uint32_t hash)
{
    const uint32_t* ids = avatar.m_SkeletonNameIDArray.Get();
    for (uint32_t i = 0; ids != nullptr && i < avatar.m_SkeletonNameIDCount; ++i)
        if (ids[i] == hash)
            return int32_t(i);
    return -1;
}

void Walk(Transform& transform, uint32_t state, const AvatarConstant& avatar, bool byId,
          std::vector<HierarchyWalkEntry>& out)
{
    // The hash is finished into a separate value while the running state stays open, so each child
    // extends its parent's path without hashing it again. Siblings with the same name therefore
    // get the same hash and the same match.
    const uint32_t hash = Crc32End(state);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // The two modes return different kinds of index: a skeleton node, or a position in the name id
    // array. Do not use one where the other is expected.
    const int32_t node =
        byId ? (skeleton != nullptr ? FindSkeletonNodeById(*skeleton, hash) : -1) : FindNameId(avatar, hash);
    out.push_back(HierarchyWalkEntry{hash, &transform, node});
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        Transform& child = *transform.GetChild(c);
        Walk(child, ContinuePathHash(state, NameOf(child)), avatar, byId, out);
    }
}

SkeletonBindings* NewBindings(BlobAllocator& allocator, Transform* root)
{
    SkeletonBindings* bindings = NewBlobRecord<SkeletonBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;
    bindings->rootInstanceID = root != nullptr ? root->GetInstanceID() : 0;
    return bindings;
}

// One registration serves the whole record, so both arrays are searched to the end and every
// matching entry is cleared.
void OnBoundTransformEvent(void* userData, Object* object, int eventType)
{
    if (eventType != kObjectEventWillBeDestroyed)
        return;
    auto* bindings = static_cast<SkeletonBindings*>(userData);
    for (uint32_t i = 0; i < bindings->nodeCount; ++i)
        if (bindings->transforms[i] == object)
            bindings->transforms[i] = nullptr;
    for (uint32_t i = 0; i < bindings->exposedCount; ++i)
        if (bindings->exposed[i].transform == object)
            bindings->exposed[i].transform = nullptr;
    // The record no longer refers to the object, so it stops listening.
    object->RemoveObserver(&OnBoundTransformEvent, userData);
}

// Keeps a single registration per transform and record, which the one RemoveObserver in the event
// handler then fully undoes.
void Watch(SkeletonBindings& bindings, Transform& transform)
{
    if (!transform.HasObserver(&OnBoundTransformEvent, &bindings))
        transform.AddObserver(&OnBoundTransformEvent, &bindings);
}

// Works for both forms of the record, since the array a form does not use has a count of 0. Null
// entries are nodes that found no transform or whose transform has been destroyed.
template <class F> void ForEachBound(SkeletonBindings& bindings, F&& f)
{
    for (uint32_t i = 0; i < bindings.nodeCount; ++i)
        if (bindings.transforms[i] != nullptr)
            f(*bindings.transforms[i]);
    for (uint32_t i = 0; i < bindings.exposedCount; ++i)
        if (bindings.exposed[i].transform != nullptr)
            f(*bindings.exposed[i].transform);
}

// A private value, never a transform's address.
Transform* const kMarked = reinterpret_cast<Transform*>(uintptr_t(1));

// Also the step through the packed constant values, so it must agree with how many floats each
// type stores there. Types outside 1 to 4 count as one float.
uint32_t ComponentCount(uint32_t type)
{
    return type == 2 ? 4 : (type == 1 || type == 3 || type == 4) ? 3 : 1;
}

} // namespace

void WalkTransformHierarchy(Transform& root, const AvatarConstant& avatar, bool byId,
                            std::vector<HierarchyWalkEntry>& out)
{
    out.clear();
    // The walk starts from an empty path, so the root's own name is in no hash and renaming the
    // root changes no match.
    Walk(root, Crc32Begin(), avatar, byId, out);
}

// Wanted nodes are marked first, then the walk replaces marks with transforms, then leftover marks
// are cleared. With nodes 0 root, 1 hips (parent 0), 2 spine (parent 1) and 3 prop, and human
// indices {1, 2}, nodes 0, 1 and 2 are marked; node 3 stays unbound even if a transform matches
// it. Null is returned only when the record itself cannot be allocated; a missing root or skeleton
// gives an empty record.
SkeletonBindings* CreateSkeletonBindings(Transform* root, const AvatarConstant& avatar, BlobAllocator& allocator)
{
    SkeletonBindings* bindings = NewBindings(allocator, root);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (bindings == nullptr || skeleton == nullptr || root == nullptr)
        return bindings;
    std::vector<HierarchyWalkEntry> walk;
    WalkTransformHierarchy(*root, avatar, true, walk);
    bindings->nodeCount = skeleton->m_Count;
    bindings->transforms = NewBlobArray<Transform*>(allocator, skeleton->m_Count);
    if (bindings->transforms == nullptr)
    {
        // The count goes back to 0 so that later loops do not index the null array.
        bindings->nodeCount = 0;
        return bindings;
    }
    const int32_t* human = avatar.m_HumanSkeletonIndexArray.Get();
    const uint32_t humanCount = human != nullptr ? avatar.m_HumanSkeletonIndexCount : 0;
    const Node* nodes = skeleton->m_Node.Get();
    // Human indices may be negative for bones the avatar lacks, so out-of-range values are
    // skipped.
    const auto mark = [&](int32_t node)
    {
        if (node >= 0 && uint32_t(node) < skeleton->m_Count)
            bindings->transforms[node] = kMarked;
    };
    // Climbs from the first human bone to the top of the skeleton, marking ancestors that are not
    // human bones themselves.
    if (humanCount > 0)
        for (int32_t n = human[0]; n >= 0 && uint32_t(n) < skeleton->m_Count; n = nodes[n].m_ParentId)
            mark(n);
    for (uint32_t i = 0; i < humanCount; ++i)
        mark(human[i]);
    // Binding a node replaces its mark, so a later transform with the same path fails this test
    // and the first one in walk order is kept.
    for (const HierarchyWalkEntry& entry : walk)
        if (entry.node >= 0 && bindings->transforms[entry.node] == kMarked)
        {
            bindings->transforms[entry.node] = entry.transform;
            bindings->boundFlags = kAnyTransformBound;
        }
    // Must come before the pose and observer steps, which would treat a leftover mark as a real
    // transform and dereference it.
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (bindings->transforms[i] == kMarked)
            bindings->transforms[i] = nullptr;
    bindings->pose = CreateSkeletonPose(*skeleton, allocator);
    if (bindings->pose != nullptr)
        for (uint32_t i = 0; i < skeleton->m_Count; ++i)
            if (const Transform* t = bindings->transforms[i])
            {
                // Position and rotation are taken from the scene as it is now; scale is not
                // copied, and unbound nodes keep what CreateSkeletonPose gave them.
                const Vector3f p = t->GetLocalPosition();
                const Quaternionf q = t->GetLocalRotation();
                bindings->pose->m_X.Get()[i].t = float3{p.x, p.y, p.z, 0.0f};
                bindings->pose->m_X.Get()[i].q = float4{q.x, q.y, q.z, q.w};
            }
    ForEachBound(*bindings, [bindings](Transform& t) { Watch(*bindings, t); });
    return bindings;
}

SkeletonBindings* CreateSkeletonBindingsOptimized(Transform* root, const AvatarConstant& avatar,
                                                  BlobAllocator& allocator)
{
    SkeletonBindings* bindings = NewBindings(allocator, root);
    if (bindings == nullptr || root == nullptr)
        return bindings;
    std::vector<HierarchyWalkEntry> walk;
    WalkTransformHierarchy(*root, avatar, false, walk);
    std::vector<ExposedTransform> kept;
    for (const HierarchyWalkEntry& entry : walk)
    {
        // Deeper transforms are walked but dropped here, and so is the root's own entry.
        if (entry.transform->GetParent() != root)
            continue;
        // A child matching index 4 starts as {4, 4}; if its mesh's root bone is at index 7 it
        // becomes {4, 7}. A child with no match but the same mesh becomes {-1, 7}.
        ExposedTransform exposed{entry.transform, -1, -1};
        if (entry.node != -1)
            exposed.node = exposed.meshRootNode = entry.node;
        const GameObject* go = entry.transform->GetGameObject();
        const auto* skin = go != nullptr ? go->FindComponent<SkinnedMeshRenderer>() : nullptr;
        const Mesh* mesh = skin != nullptr ? skin->GetSharedMesh() : nullptr;
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0)
        {
            const int32_t index = FindNameId(avatar, mesh->GetRootBoneNameHash());
            if (index != -1)
                exposed.meshRootNode = index;
        }
        // Testing this one field is enough, because it is set whenever node is.
        if (exposed.meshRootNode != -1)
            kept.push_back(exposed);
    }
    bindings->exposed = NewBlobArray<ExposedTransform>(allocator, uint32_t(kept.size()));
    // The count is set only once the array exists, so a failed allocation leaves a record with
    // nothing exposed.
    if (bindings->exposed != nullptr)
    {
        bindings->exposedCount = uint32_t(kept.size());
        std::copy(kept.begin(), kept.end(), bindings->exposed);
    }
    ForEachBound(*bindings, [bindings](Transform& t) { Watch(*bindings, t); });
    return bindings;
}

void DestroySkeletonBindings(SkeletonBindings* bindings, BlobAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Comes first because it reads the arrays freed below. The allocator must be the one the
    // record was created with.
    ForEachBound(*bindings, [bindings](Transform& t) { t.RemoveObserver(&OnBoundTransformEvent, bindings); });
    DestroySkeletonPose(bindings->pose, allocator);
    if (bindings->transforms != nullptr)
        allocator.Deallocate(bindings->transforms);
    if (bindings->exposed != nullptr)
        allocator.Deallocate(bindings->exposed);
    allocator.Deallocate(bindings);
}

// Writes four floats for a rotation, three for the other known types and none for an unknown one,
// so out needs room for four and may come back unchanged.
void GetBindingDefaultValue(const xform& x, uint32_t type, float* out)
{
    switch (type)
    {
    case 1:
        out[0] = x.t.x;
        out[1] = x.t.y;
        out[2] = x.t.z;
        break;
    case 2:
        out[0] = x.q.x;
        out[1] = x.q.y;
        out[2] = x.q.z;
        out[3] = x.q.w;
        break;
    case 3:
        out[0] = x.s.x;
        out[1] = x.s.y;
        out[2] = x.s.z;
        break;
    case 4:
    {
        const float4 euler = QuaternionToEuler(x.q, 0);
        out[0] = euler.x;
        out[1] = euler.y;
        out[2] = euler.z;
        break;
    }
    default:
        break;
    }
}

// Returns one past the last constant binding that differs from its reference, because only the
// tail can be cut. With constants at 2 to 5 and a difference at 3 alone, the result is 4: bindings
// 4 and 5 can go, while 2 stays although it is equal. With no difference the result is the first
// constant.
uint32_t FindTrimmableConstantBindings(const AvatarConstant& avatar, const AnimationSetBindings& layout,
                                       const std::vector<HierarchyWalkEntry>& walk, const int32_t* walkIndices,
                                       bool hierarchy)
{
    const uint32_t first = layout.transformBindingsNonConstantCount;
    uint32_t result = first;
    // Counts floats from the first constant binding, not from binding 0. A translation followed by
    // a rotation puts the next binding at 0 + 3 + 4 = 7.
    uint32_t offset = 0;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    for (uint32_t i = first; i < layout.transformBindingsCount; ++i)
    {
        const TransformBindingKey& key = layout.transformBindings[i];
        const uint32_t count = ComponentCount(key.attribute);
        float reference[4] = {};
        bool known = false;
        if (hierarchy)
        {
            // Indexed by the binding's position in the full list, non-constant bindings included.
            const int32_t w = walkIndices != nullptr ? walkIndices[i] : -1;
            if (w >= 0 && size_t(w) < walk.size())
            {
                GetBindingDefaultValue(LocalTransformOf(*walk[size_t(w)].transform), key.attribute, reference);
                known = true;
            }
        }
        else if (skeleton != nullptr && pose != nullptr)
        {
            const int32_t node = FindSkeletonNodeById(*skeleton, key.path);
            if (node >= 0 && uint32_t(node) < pose->m_Count)
            {
                GetBindingDefaultValue(pose->m_X.Get()[node], key.attribute, reference);
                known = true;
            }
        }
        // A binding without a reference does not move the result, so it does not hold back the
        // trimming of the tail. Rotations are compared component by component, so a negated
        // quaternion counts as different and is kept.
        if (known && offset + count <= layout.constantCurveValueCount)
            for (uint32_t c = 0; c < count; ++c)
                if (std::fabs(layout.constantCurveValues[offset + c] - reference[c]) > kTrimTolerance)
                {
                    result = i + 1;
                    break;
                }
        // Advances for skipped bindings too; otherwise the later ones would be compared with
        // another binding's values.
        offset += count;
    }
    return result;
}
