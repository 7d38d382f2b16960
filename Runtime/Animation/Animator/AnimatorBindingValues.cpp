/*
 * Moves animated values between a ValueArray and the transforms and objects they are bound to, and
 * keeps those bindings valid while objects die. Transform values are packed by kind, so a
 * binding's slot is the number of earlier bindings of its kind, and the readers, the writers and
 * the skeleton mapping must all count the same way. Float and object reference values instead
 * share their binding's index. Targets are observed by the binding set, which clears its pointers
 * when one is about to be destroyed. Other functions here copy skeleton poses and work out which
 * nodes have animated scale.
 */
#include "Runtime/Animation/Animator/AnimatorBindingValues.h"

#include <cstdint>

#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/HumanDescription.h"
#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"

namespace
{
constexpr AwakeMode kAwakeModeAnimationWrite = 16;
constexpr uint32_t kPhysicsChangeFlag = 0x20;
constexpr int kEulerReadOrder = 4;

float3 ToFloat3(const Vector3f& v)
{
    // The fourth lane is only filler; ToVector drops it on the way back.
    return float3{v.x, v.y, v.z, 0.0f};
}
float4 ToFloat4(const Quaternionf& q)
{
    return float4{q.x, q.y, q.z, q.w};
}
Vector3f ToVector(const float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Walks the transform bindings with one running slot per kind.
template <class F> void ForEachTransformSlot(uint32_t count, const TransformBindingEntry* bindings, F&& f)
{
    // Kinds 1, 2, 1, 4, 3 get position 0, rotation 0, position 1, rotation 1 and scale 0. The
    // count moves on even when an entry has no transform, so losing a target never shifts the
    // slots after it.
    uint32_t position = 0, rotation = 0, scale = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformBindingEntry& b = bindings[i];
        switch (b.kind)
        {
        case 1:
            f(b, position++);
            break;
        // Quaternion and Euler bindings share one rotation array, so they must share one counter.
        case 2:
        case 4:
            f(b, rotation++);
            break;
        case 3:
            f(b, scale++);
            break;
        default:
            break;
        }
    }
}

// Writes one value without notifying; of the callers here, only WriteRootTransformValues flushes
// the pending messages afterwards. A slot past the end of its array, or an unknown kind, leaves
// the transform as it was.
void WriteSlot(Transform& transform, int32_t kind, const ValueArray& values, uint32_t slot)
{
    if (kind == 1 && slot < values.m_PositionCount)
        transform.SetLocalPositionNoNotify(ToVector(values.m_PositionValues.Get()[slot]));
    else if ((kind == 2 || kind == 4) && slot < values.m_QuaternionCount)
        transform.SetLocalRotationNoNotify(ToQuaternion(values.m_QuaternionValues.Get()[slot]));
    else if (kind == 3 && slot < values.m_ScaleCount)
        transform.SetLocalScaleNoNotify(ToVector(values.m_ScaleValues.Get()[slot]));
}

// The slot of the kind that the root's binding of that kind uses.
uint32_t SlotOf(const GenericBindingSet& set, int32_t index)
{
    uint32_t slot = 0;
    const int32_t kind = set.transformBindings[index].kind;
    // Folds kind 4 into 2 to match the shared rotation counter in ForEachTransformSlot. For kinds
    // 1, 4, 3, 2 and index 3, only the entry at index 1 matches, giving slot 1. If the two counts
    // disagreed, the root would receive another binding's value.
    const auto group = [](int32_t k) { return k == 4 ? 2 : k; };
    for (int32_t i = 0; i < index; ++i)
        slot += group(set.transformBindings[i].kind) == group(kind) ? 1 : 0;
    return slot;
}

// Clears pointers but removes no entries, so counts and indices stay as they were. A transform
// entry also keeps its kind, which the slot count depends on, while a generic entry is reset whole
// and is then skipped by the readers and writers.
void ClearTargetsOf(GenericBindingSet& set, const Object* object)
{
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
        if (set.transformBindings[i].transform == object)
            set.transformBindings[i].transform = nullptr;
    for (uint32_t i = 0; i < set.floatBindingCount; ++i)
        if (set.floatBindings[i].target == object)
            set.floatBindings[i] = BoundValue();
    for (uint32_t i = 0; i < set.objectReferenceBindingCount; ++i)
        if (set.objectReferenceBindings[i].target == object)
            set.objectReferenceBindings[i] = BoundValue();
}

// Observer callback; userData is the GenericBindingSet that RegisterBindingTargets passed in.
// Clearing on the destruction event keeps later reads and writes from following a dangling
// pointer.
void OnTargetEvent(void* userData, Object* object, int eventType)
{
    if (eventType != kObjectEventWillBeDestroyed)
        return;
    ClearTargetsOf(*static_cast<GenericBindingSet*>(userData), object);
    // The set no longer refers to the object, so it stops listening.
    object->RemoveObserver(&OnTargetEvent, userData);
}

// Visits targets per entry, not per object: a transform with position and rotation bindings is
// passed to f twice.
template <class F> void ForEachTarget(GenericBindingSet& set, F&& f)
{
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
        if (set.transformBindings[i].transform != nullptr)
            f(*set.transformBindings[i].transform);
    for (uint32_t i = 0; i < set.floatBindingCount; ++i)
        if (set.floatBindings[i].target != nullptr)
            f(*set.floatBindings[i].target);
    for (uint32_t i = 0; i < set.objectReferenceBindingCount; ++i)
        if (set.objectReferenceBindings[i].target != nullptr)
            f(*set.objectReferenceBindings[i].target);
}
} // namespace

// Fills the array from the transforms' local values. Rotation is stored as a quaternion for kind 4
// too, and a slot whose binding has no transform keeps its earlier value.
void ReadTransformValues(uint32_t count, const TransformBindingEntry* bindings, ValueArray& values)
{
    ForEachTransformSlot(count, bindings,
                         [&values](const TransformBindingEntry& b, uint32_t slot)
                         {
                             if (b.transform == nullptr)
                                 return;
                             if (b.kind == 1 && slot < values.m_PositionCount)
                                 values.m_PositionValues.Get()[slot] = ToFloat3(b.transform->GetLocalPosition());
                             else if ((b.kind == 2 || b.kind == 4) && slot < values.m_QuaternionCount)
                                 values.m_QuaternionValues.Get()[slot] = ToFloat4(b.transform->GetLocalRotation());
                             else if (b.kind == 3 && slot < values.m_ScaleCount)
                                 values.m_ScaleValues.Get()[slot] = ToFloat3(b.transform->GetLocalScale());
                         });
}

// Applies the array to the bound transforms without notifying. The skipped transform is left out
// for all its bindings, which lets a root be handled by WriteRootTransformValues; null leaves out
// none.
void WriteTransformValues(const GenericBindingSet& set, const ValueArray& values, const Transform* skipped)
{
    ForEachTransformSlot(set.transformBindingCount, set.transformBindings,
                         [&](const TransformBindingEntry& b, uint32_t slot)
                         {
                             if (b.transform != nullptr && b.transform != skipped)
                                 WriteSlot(*b.transform, b.kind, values, slot);
                         });
}

// Writes the root's own position, rotation and scale bindings, where an index of -1 means there is
// none. With keepRootMotion the position and rotation already on the root stay, but an animated
// scale is still applied.
void WriteRootTransformValues(const GenericBindingSet& set, const ValueArray& values, Transform& root,
                              bool keepRootMotion, bool physics)
{
    const auto write = [&](int32_t index)
    {
        if (index >= 0 && uint32_t(index) < set.transformBindingCount)
            WriteSlot(root, set.transformBindings[index].kind, values, SlotOf(set, index));
    };
    if (!keepRootMotion)
    {
        write(set.rootPositionIndex);
        write(set.rootRotationIndex);
    }
    write(set.rootScaleIndex);
    // The setters used above don't notify, so the pending changes are sent out from the root's
    // node here, after the last write. The physics flag is added only on request.
    if (TransformTree* tree = root.GetTree())
        tree->FlushPendingMessages(root.GetNodeIndex(), physics ? kPhysicsChangeFlag : 0);
}

namespace
{
// Writes value i of each bound entry; the owner of a run of changed entries
// hears OnCreatedOrLoaded once.
template <class T, class Set>
void WriteBoundValues(const BoundValue* entries, uint32_t count, const T* values, uint32_t valueCount, Set set)
{
    Object* changed = nullptr;
    for (uint32_t i = 0; i < count && i < valueCount; ++i)
    {
        const BoundValue& bound = entries[i];
        // An entry with only a handler is still written, but it has no object to notify.
        if (bound.target == nullptr && bound.handler == nullptr)
            continue;
        // The setter's result says whether to notify; an entry that reports no change neither
        // starts nor ends a run. With changed targets A, A, B, A, A is notified on reaching B, B
        // on reaching the last A, and A again after the loop, so grouping an owner's entries saves
        // calls.
        if (!set(bound, values[i]) || bound.target == changed)
            continue;
        if (changed != nullptr)
            changed->OnCreatedOrLoaded(kAwakeModeAnimationWrite);
        changed = bound.target;
    }
    // The loop notifies an owner only when the next one turns up, so the last run is still waiting
    // here.
    if (changed != nullptr)
        changed->OnCreatedOrLoaded(kAwakeModeAnimationWrite);
}
} // namespace

void WriteFloatValues(const GenericBindingSet& set, const ValueArray& values)
{
    WriteBoundValues(set.floatBindings, set.floatBindingCount, values.m_FloatValues.Get(), values.m_FloatCount,
                     &SetBoundFloat);
}

// Object references travel through the int values, at the same index as their binding.
void WriteObjectReferenceValues(const GenericBindingSet& set, const ValueArray& values)
{
    WriteBoundValues(set.objectReferenceBindings, set.objectReferenceBindingCount, values.m_IntValues.Get(),
                     values.m_IntCount, &SetBoundObjectReference);
}

// Copies only local position and rotation; a pose whose transform is null keeps what it held. Both
// arrays must have count elements.
void ReadSkeletonPoseFromTransforms(Transform* const* transforms, uint32_t count, xform* poses)
{
    for (uint32_t i = 0; i < count; ++i)
        if (transforms[i] != nullptr)
        {
            poses[i].t = ToFloat3(transforms[i]->GetLocalPosition());
            poses[i].q = ToFloat4(transforms[i]->GetLocalRotation());
        }
}

void WriteSkeletonPoseToTransforms(Transform* const* transforms, uint32_t count, const xform* poses, bool skipRoot)
{
    // Index 0 is taken as the root, so skipping it means starting at 1.
    for (uint32_t i = skipRoot ? 1 : 0; i < count; ++i)
        if (transforms[i] != nullptr)
        {
            transforms[i]->SetLocalPositionNoNotify(ToVector(poses[i].t));
            transforms[i]->SetLocalRotationNoNotify(ToQuaternion(poses[i].q));
        }
}

// Writes -1 for the node and each ancestor up to the root. With parents -1, 0, 1, 1 and node 3,
// entries 3, 1 and 0 are marked and 2 is untouched. A negative node marks nothing; out needs one
// entry per skeleton node.
void MarkNodeAndAncestors(int32_t node, const Skeleton& skeleton, int32_t* out)
{
    const Node* nodes = skeleton.m_Node.Get();
    for (int32_t n = node; n >= 0 && uint32_t(n) < skeleton.m_Count; n = nodes[n].m_ParentId)
        out[n] = -1;
}

// Sets flags to 1 for nodes whose scale is animated, directly or through an ancestor. Nodes that
// are neither reached nor human keep the caller's value, so flags must come in initialised, with
// one entry per skeleton node.
void ComputeScaleAnimatedNodes(const AvatarConstant& avatar, const AnimationSetBindings& bindings, int32_t* flags)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (skeleton == nullptr)
        return;
    for (uint32_t i = 0; i < bindings.transformBindingsCount; ++i)
    {
        if (bindings.transformBindings[i].attribute != kBindTransformScale)
            continue;
        const int32_t node = FindSkeletonNodeById(*skeleton, bindings.transformBindings[i].path);
        if (node >= 0)
            flags[node] = 1;
    }
    const bool human = !avatar.m_Human.IsNull() && avatar.m_Human.Get()->m_Skeleton.Get() != nullptr &&
                       avatar.m_Human.Get()->m_Skeleton.Get()->m_Count > 0;
    const int32_t* reverse = avatar.m_HumanSkeletonReverseIndexArray.Get();
    const Node* nodes = skeleton->m_Node.Get();
    // A single forward pass is enough only if parents come before their children. With a chain 0,
    // 1, 2, 3 and scale bound on node 1, nodes 2 and 3 become 1 as well. If node 2 maps to the
    // human skeleton it is set to 0, even with its own scale binding, and 3 no longer inherits.
    // Node 0 keeps its flag.
    for (uint32_t n = 1; n < skeleton->m_Count; ++n)
    {
        if (human && reverse != nullptr && n < avatar.m_HumanSkeletonReverseIndexCount && reverse[n] != -1)
            flags[n] = 0;
        else if (nodes[n].m_ParentId >= 0 && flags[nodes[n].m_ParentId] == 1)
            flags[n] = 1;
    }
}

// Records which value slot drives each node's position, rotation and scale. bindingToNode gives
// the node per binding; when it is null, the path hash is looked up in the skeleton. Fields
// without a binding are not written, so the caller must initialise nodes, and the last of several
// bindings for one field wins.
void MapBindingsToSkeletonNodes(const AnimationSetBindings& bindings, const Skeleton& skeleton, uint32_t count,
                                const int32_t* bindingToNode, SkeletonNodeValueIndices* nodes)
{
    int32_t position = 0, rotation = 0, scale = 0;
    for (uint32_t i = 0; i < bindings.transformBindingsCount; ++i)
    {
        const TransformBindingKey& key = bindings.transformBindings[i];
        int32_t* counter = key.attribute == kBindTransformPosition                                           ? &position
                           : key.attribute == kBindTransformRotation || key.attribute == kBindTransformEuler ? &rotation
                           : key.attribute == kBindTransformScale                                            ? &scale
                                                                                                             : nullptr;
        if (counter == nullptr)
            continue;
        // The slot is used up before the node is checked, as in ForEachTransformSlot. A position
        // binding with no node still takes slot 0, and the next one gets 1.
        const int32_t slot = (*counter)++;
        const int32_t node = bindingToNode != nullptr ? bindingToNode[i] : FindSkeletonNodeById(skeleton, key.path);
        if (node < 0 || uint32_t(node) >= count)
            continue;
        if (counter == &position)
            nodes[node].position = slot;
        else if (counter == &rotation)
            nodes[node].rotation = slot;
        else
            nodes[node].scale = slot;
    }
}

// An index of -1 means the root has no binding of that kind. Scale counts even when position and
// rotation are ignored, matching WriteRootTransformValues, which writes scale in either mode.
bool IsRootAnimated(const GenericBindingSet& set, bool ignorePositionAndRotation)
{
    if (set.rootScaleIndex != -1)
        return true;
    return !ignorePositionAndRotation && (set.rootPositionIndex != -1 || set.rootRotationIndex != -1);
}

// CreateAnimationBindings sets these indices only for bindings that target the root, so the first
// valid one is enough. The result can be null even with a valid index, once the target has been
// cleared by ClearTargetsOf.
const Transform* RootBindingTarget(const GenericBindingSet& set)
{
    for (int32_t index : {set.rootPositionIndex, set.rootRotationIndex, set.rootScaleIndex})
        if (index >= 0 && uint32_t(index) < set.transformBindingCount)
            return set.transformBindings[index].transform;
    return nullptr;
}

// Reads one binding's current value in its own form: kind 4 gives three Euler angles, unlike the
// value array, where it is a quaternion. Kinds outside 1 to 4 leave out untouched.
void ReadTransformBindingValue(int32_t kind, const Transform& transform, float* out)
{
    if (kind == 4)
    {
        const Vector3f e = transform.GetLocalEulerAngles(kEulerReadOrder);
        out[0] = e.x;
        out[1] = e.y;
        out[2] = e.z;
        return;
    }
    if (kind >= 1 && kind <= 3)
        GetBindingDefaultValue(LocalTransformOf(transform), uint32_t(kind), out);
}

void RegisterBindingTargets(GenericBindingSet& set)
{
    ForEachTarget(set,
                  [&set](Object& object)
                  {
                      // One object may be the target of many entries, so the check keeps it to one
                      // observer per set. The set's address is part of the registration, so the
                      // set must not move while registered.
                      if (!object.HasObserver(&OnTargetEvent, &set))
                          object.AddObserver(&OnTargetEvent, &set);
                  });
}

// Must use the same callback and set address as registration, since that pair identifies the
// observer.
void UnregisterBindingTargets(GenericBindingSet& set)
{
    ForEachTarget(set, [&set](Object& object) { object.RemoveObserver(&OnTargetEvent, &set); });
}

void DestroyBindingSet(GenericBindingSet* set, BlobAllocator& allocator)
{
    if (set == nullptr)
        return;
    // Comes first because it finds the targets through the arrays freed below, and because an
    // observer left behind would call OnTargetEvent with a freed set.
    UnregisterBindingTargets(*set);
    if (set->defaultValues != nullptr)
        DestroyValueArray(set->defaultValues, allocator);
    DestroyValueBlob(set->valueConstant, allocator);
    if (set->transformBindings != nullptr)
        allocator.Deallocate(set->transformBindings);
    if (set->floatBindings != nullptr)
        allocator.Deallocate(set->floatBindings);
    if (set->objectReferenceBindings != nullptr)
        allocator.Deallocate(set->objectReferenceBindings);
    allocator.Deallocate(set);
}
