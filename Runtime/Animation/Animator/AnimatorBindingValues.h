#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/Animation/Animator/GenericAnimationBindingCache.h"

class Object;
class Transform;
struct AnimationSetBindings;
struct AvatarConstant;
struct Skeleton;
struct ValueArray;
struct ValueArrayConstant;

// The values an Animator evaluates, tied to their targets: transforms by
// kind (the k-th binding of a kind uses slot k of that kind), floats and
// object references by position.
struct TransformBindingEntry
{
    uint32_t bindingID = 0;
    int32_t kind = 0;
    Transform* transform = nullptr;
};

struct GenericBindingSet
{
    uint32_t transformBindingCount = 0;
    TransformBindingEntry* transformBindings = nullptr;
    uint32_t floatBindingCount = 0;
    BoundValue* floatBindings = nullptr;
    uint32_t objectReferenceBindingCount = 0;
    BoundValue* objectReferenceBindings = nullptr;
    // Owned: the bound layout and its default values.
    ValueArrayConstant* valueConstant = nullptr;
    ValueArray* defaultValues = nullptr;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};

// An allocator of labelled heap blocks.
using LabelAnimationAllocator = HeapBlobAllocator;

void ReadTransformValues(uint32_t count, const TransformBindingEntry* bindings, ValueArray& values);
void WriteTransformValues(const GenericBindingSet& set, const ValueArray& values, const Transform* skipped);
void WriteRootTransformValues(const GenericBindingSet& set, const ValueArray& values, Transform& root,
                              bool keepRootMotion, bool physics);
// One OnCreatedOrLoaded (mode 16) per run of changed floats on one object.
void WriteFloatValues(const GenericBindingSet& set, const ValueArray& values);
void WriteObjectReferenceValues(const GenericBindingSet& set, const ValueArray& values);
void ReadSkeletonPoseFromTransforms(Transform* const* transforms, uint32_t count, xform* poses);
void WriteSkeletonPoseToTransforms(Transform* const* transforms, uint32_t count, const xform* poses, bool skipRoot);
void MarkNodeAndAncestors(int32_t node, const Skeleton& skeleton, int32_t* out);
void ComputeScaleAnimatedNodes(const AvatarConstant& avatar, const AnimationSetBindings& bindings, int32_t* flags);
struct SkeletonNodeValueIndices
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};
void MapBindingsToSkeletonNodes(const AnimationSetBindings& bindings, const Skeleton& skeleton, uint32_t count,
                                const int32_t* bindingToNode, SkeletonNodeValueIndices* nodes);
bool IsRootAnimated(const GenericBindingSet& set, bool ignorePositionAndRotation);
// The transform the root bindings drive (the move pass writes it, the
// write-back passes over it); null when none does.
const Transform* RootBindingTarget(const GenericBindingSet& set);
// kind 1-4 into out (Euler angles in degrees, rotation order 4); others
// leave out as it was.
void ReadTransformBindingValue(int32_t kind, const Transform& transform, float* out);

// Destroyed targets leave the set: a transform entry keeps its slot, a
// float or object-reference entry becomes empty.
void RegisterBindingTargets(GenericBindingSet& set);
void UnregisterBindingTargets(GenericBindingSet& set);
void DestroyBindingSet(GenericBindingSet* set, BlobAllocator& allocator);
