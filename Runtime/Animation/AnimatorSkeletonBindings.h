#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Data/AnimationMath.h"
#include "Runtime/Animation/Data/Skeleton.h"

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
