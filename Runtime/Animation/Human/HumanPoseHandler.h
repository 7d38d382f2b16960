#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Avatar;
class Transform;
struct AvatarConstant;

// Reads and writes a humanoid pose (body position, body rotation and the
// 95 muscles) on a transform hierarchy that matches a human avatar, without
// an Animator. The handler keeps its own copy of the avatar data as it was
// at creation, and refers to the transforms by instance id, so that either
// may go away first.
class HumanPoseHandler
{
public:
    static constexpr int32_t kMuscleCount = 95;

    // Null when the avatar is not a valid human avatar.
    static HumanPoseHandler* Create(const Avatar& avatar, Transform& root);
    // Either may be missing: without an avatar the handler reads the neutral
    // pose (no body offset or turn, every muscle 0) and writes nothing;
    // without a root it binds no transform, reading the avatar's own pose.
    // Null only for an avatar that is not a valid human one.
    static HumanPoseHandler* Create(const Avatar* avatar, Transform* root);
    ~HumanPoseHandler();
    HumanPoseHandler(const HumanPoseHandler&) = delete;
    HumanPoseHandler& operator=(const HumanPoseHandler&) = delete;

    void GetHumanPose(Vector3f& bodyPosition, Quaternionf& bodyRotation, float* muscles);
    void SetHumanPose(const Vector3f& bodyPosition, const Quaternionf& bodyRotation, const float* muscles);

private:
    HumanPoseHandler();
    bool Bind(const Avatar& avatar, Transform* root);
    Transform* BoundTransform(uint32_t node) const;

    ChainedBlockAllocator m_ConstantAllocator;
    HeapBlobAllocator m_Allocator;
    AvatarConstant* m_Avatar = nullptr;
    int32_t m_RootID = 0;
    std::vector<int32_t> m_Bindings;
    SkeletonPose* m_PoseA = nullptr;
    SkeletonPose* m_PoseB = nullptr;
    SkeletonPose* m_Human[5] = {};
};
