#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

class Avatar;
class AnimationCustomBindingHandler;
struct TypeDescriptor;

// The model-space matrix of every avatar-skeleton node of an animator's
// current pose, with the root node's position and rotation.
struct SkeletonPoseMatrices
{
    const Matrix4x4f* nodes = nullptr;
    uint32_t count = 0;
    Vector3f rootPosition{0.0f, 0.0f, 0.0f};
    Quaternionf rootRotation;
};

// Where a skinning job reads an animator's pose; it may compute the pose on
// demand in temporary job memory, which ReleasePose gives back.
class SkeletonPoseSource
{
public:
    virtual bool AcquirePose(SkeletonPoseMatrices& pose) = 0;
    virtual void ReleasePose() = 0;

protected:
    ~SkeletonPoseSource() = default;
};

// Bind poses shared by the jobs of one mesh; the last job to let go frees them.
struct SharedBindPoses
{
    std::atomic<int32_t> references{1};
    MemoryLabel label = kMemAnimation;
    uint32_t count = 0;
    Matrix4x4f* matrices = nullptr;
};
SharedBindPoses* CreateSharedBindPoses(const Matrix4x4f* matrices, uint32_t count, MemoryLabel label);
void RetainSharedBindPoses(SharedBindPoses* poses);
void ReleaseSharedBindPoses(SharedBindPoses* poses);

// One skinned mesh's bone matrices for one frame, filled by the renderer
// and freed by the skinning callback.
struct SkinningJob
{
    SkeletonPoseSource* source = nullptr;
    const uint16_t* boneNodes = nullptr;
    uint32_t boneCount = 0;
    int32_t rootNode = 0;
    SharedBindPoses* bindPoses = nullptr;
    bool skipRootSpace = false;
    Matrix4x4f* output = nullptr;
};
// In temporary job memory.
SkinningJob* CreateSkinningJob();
// Runs on a job thread: writes the job's output, releases what the job
// holds and frees the job.
void ComputeSkinningMatricesFromAnimator(SkinningJob* job);

// What other modules use of the animation module.
class AnimationModuleInterface
{
public:
    virtual ~AnimationModuleInterface() = default;
    // Skeleton node indices of bone path hashes for an animator whose
    // hierarchy was optimised away; false (without a word) when it keeps
    // its hierarchy or its avatar has no skeleton, and false with an error
    // at the first bone the skeleton lacks.
    virtual bool GetBoneIndices(const Avatar* avatar, bool hasTransformHierarchy, const uint32_t* hashes,
                                uint32_t count, int16_t* nodes) = 0;
    virtual void RegisterCustomBinding(const TypeDescriptor* type, int32_t index,
                                       AnimationCustomBindingHandler* handler) = 0;
};

AnimationModuleInterface& GetAnimationModuleInterface();
