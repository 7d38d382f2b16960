#pragma once

#include <cstdint>

#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

class BlobAllocator;
struct AnimationSetBindings;
struct AvatarConstant;
struct SkeletonNodeValueIndices;
struct ValueArray;

// What an Animator keeps while its transform hierarchy is optimised away:
// the transforms it still drives (the exposed direct children of its root),
// the avatar skeleton's pose of the last evaluation (local, then relative to
// the root) and that pose as one matrix per node for skinned meshes; the
// avatar's default pose until the first evaluation.
struct AnimatorSkeletonPose
{
    SkeletonBindings* skeleton = nullptr;
    // Per exposed transform: 1 when a scale drives its node or an ancestor.
    uint8_t* exposedScale = nullptr;
    uint32_t nodeCount = 0;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    Matrix4x4f* matrices = nullptr;
    // A human avatar's retargeted pose over the whole skeleton (local, the
    // bind pose on nodes that are not human bones); humanReady once the
    // frame's pose is in it. Generic values drive a node over it.
    SkeletonPose* human = nullptr;
    bool humanReady = false;
    // The matrices hold an evaluated pose (clear until the first one).
    bool evaluated = false;
};

// The animation bindings of an optimised hierarchy: no transform targets;
// floats and object references bound to the surviving transform whose name
// matches the node of their path; transform values seeded from the avatar's
// pose. With trimming allowed, trailing constants equal to the avatar's pose
// are left out.
AnimationBindings* CreateAnimationBindingsOptimized(const AnimationSetBindings& layout, Transform& root,
                                                    const AvatarConstant& avatar, bool allowTrimming,
                                                    BlobAllocator& allocator);

// Null when the avatar has no skeleton.
AnimatorSkeletonPose* CreateAnimatorSkeletonPose(Transform& root, const AvatarConstant& avatar,
                                                 const AnimationSetBindings* layout, BlobAllocator& allocator);
void DestroyAnimatorSkeletonPose(AnimatorSkeletonPose* pose, BlobAllocator& allocator);

// The skeleton's pose from the default pose (the human pose when ready) and
// the evaluated values (node 0 is the root itself, at identity), its matrices, and the exposed
// transforms' local placement from it (marked, not yet announced).
void EvaluateAnimatorSkeletonPose(AnimatorSkeletonPose& pose, const AvatarConstant& avatar,
                                  const SkeletonNodeValueIndices* nodes, const ValueArray& values);

// The avatar's default pose relative to the root, as placements and as
// matrices, for the first count nodes.
void ComputeDefaultPose(const AvatarConstant& avatar, xform* global, Matrix4x4f* matrices, uint32_t count);
