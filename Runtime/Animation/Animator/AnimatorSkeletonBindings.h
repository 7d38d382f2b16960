#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Animation/Clips/LocalTransformValues.h"

class BlobAllocator;
class Transform;
struct AnimationSetBindings;
struct AvatarConstant;

// One transform of an Animator's hierarchy: the hash of its path below the
// root, and the avatar skeleton node it matches (-1 for none).
struct HierarchyWalkEntry
{
    uint32_t pathHash = 0;
    Transform* transform = nullptr;
    int32_t node = -1;
};

// Depth first, a transform before its children. byId matches skeleton node
// ids, otherwise the avatar's skeleton name ids.
void WalkTransformHierarchy(Transform& root, const AvatarConstant& avatar, bool byId,
                            std::vector<HierarchyWalkEntry>& out);

// A direct child of the root kept visible in an optimised hierarchy.
struct ExposedTransform
{
    Transform* transform = nullptr;
    int32_t node = -1;
    int32_t meshRootNode = -1;
};

// The avatar skeleton nodes tied to transforms. A destroyed transform leaves
// its node unbound.
struct SkeletonBindings
{
    uint32_t nodeCount = 0;
    Transform** transforms = nullptr;
    uint32_t boundFlags = 0;
    int32_t rootInstanceID = 0;
    uint32_t exposedCount = 0;
    ExposedTransform* exposed = nullptr;
    SkeletonPose* pose = nullptr;
};

// The transform-bound form: the human skeleton's nodes and the ancestors of
// its root, each bound to the first transform on its path.
SkeletonBindings* CreateSkeletonBindings(Transform* root, const AvatarConstant& avatar, BlobAllocator& allocator);
// The optimised form: only the root's direct children that carry a bone or
// the root bone of a skinned mesh.
SkeletonBindings* CreateSkeletonBindingsOptimized(Transform* root, const AvatarConstant& avatar,
                                                  BlobAllocator& allocator);
void DestroySkeletonBindings(SkeletonBindings* bindings, BlobAllocator& allocator);

// Type 1 translation, 2 rotation, 3 scale, 4 Euler angles in radians.
void GetBindingDefaultValue(const xform& x, uint32_t type, float* out);
// The first constant transform binding from which on every constant equals
// its reference value (the bound transform's, or the avatar pose's).
uint32_t FindTrimmableConstantBindings(const AvatarConstant& avatar, const AnimationSetBindings& layout,
                                       const std::vector<HierarchyWalkEntry>& walk, const int32_t* walkIndices,
                                       bool hierarchy);

struct GenericBindingSet;
struct SkeletonNodeValueIndices;
struct ValueArray;

// What an Animator's evaluation writes to: the set's transform values bound
// to the walked transforms, its floats and object references bound through
// the generic binding cache, the value array seeded from the scene, and per
// avatar skeleton node the value slots that drive it.
struct AnimationBindings
{
    GenericBindingSet* set = nullptr;
    // 3 when a transform value is bound, 0xB when a scale is.
    uint32_t valueFlags = 0;
    bool allConstant = false;
    ValueArray* values = nullptr;
    uint32_t nodeCount = 0;
    SkeletonNodeValueIndices* nodes = nullptr;
};

// The transform-bound form. With trimming allowed, trailing constant
// transform bindings equal to the scene's values are left out.
AnimationBindings* CreateAnimationBindings(const AnimationSetBindings& layout, Transform& root,
                                           const AvatarConstant& avatar, bool allowTrimming, BlobAllocator& allocator);
void DestroyAnimationBindings(AnimationBindings* bindings, BlobAllocator& allocator);
// An empty record with its binding set (none when memory ran out).
AnimationBindings* NewAnimationBindingsRecord(BlobAllocator& allocator, bool allConstant);
// Each bound float and object reference's current value into the values.
void SeedBoundGenericValues(const GenericBindingSet& set, ValueArray& values);
