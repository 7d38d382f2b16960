/*
 * Computes the bone matrices of skinned meshes from an animator's pose and answers what other
 * modules ask of the animation module. A job comes from CreateSkinningJob, is filled by its user
 * and goes to ComputeSkinningMatricesFromAnimator, which writes the output, gives up the job's
 * reference to the bind poses and frees the job. The job pointer is therefore dead after that
 * call. Bind poses are reference counted, so several jobs can share one copy across threads.
 */
#include "Runtime/Animation/Animator/AnimationModuleInterface.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/Animation/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// Sets the bottom row to exactly 0, 0, 0, 1, whatever the multiplications left there.
void ForceAffineRow(Matrix4x4f& m)
{
    m.Get(3, 0) = 0.0f;
    m.Get(3, 1) = 0.0f;
    m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
}
} // namespace

SharedBindPoses* CreateSharedBindPoses(const Matrix4x4f* matrices, uint32_t count, MemoryLabel label)
{
    void* memory = LabelAlloc(sizeof(SharedBindPoses), alignof(SharedBindPoses), label, 0, __FILE__, __LINE__);
    // The count starts at 1, and that first reference belongs to the caller.
    SharedBindPoses* poses = new (memory) SharedBindPoses();
    poses->label = label;
    poses->count = count;
    // With a count of 0 the array stays null and the input pointer is not read.
    if (count != 0)
    {
        poses->matrices = static_cast<Matrix4x4f*>(
            LabelAlloc(sizeof(Matrix4x4f) * count, alignof(Matrix4x4f), label, 0, __FILE__, __LINE__));
        // The matrices are copied, so the caller's array need not outlive this call.
        std::copy(matrices, matrices + count, poses->matrices);
    }
    return poses;
}

void RetainSharedBindPoses(SharedBindPoses* poses)
{
    // Relaxed order is enough because the caller must already hold a reference, which keeps the
    // block alive during the increment.
    if (poses != nullptr)
        poses->references.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseSharedBindPoses(SharedBindPoses* poses)
{
    // The subtraction returns the old count: with two holders the first sees 2 and returns, the
    // last sees 1 and frees. The acquire-release order makes the other threads' use of the
    // matrices happen before the free.
    if (poses == nullptr || poses->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The label lives inside the block being freed, so it is copied out first.
    const MemoryLabel label = poses->label;
    if (poses->matrices != nullptr)
        LabelFree(poses->matrices, label);
    poses->~SharedBindPoses();
    LabelFree(poses, label);
}

SkinningJob* CreateSkinningJob()
{
    // The label has to match the one ComputeSkinningMatricesFromAnimator frees the job with.
    void* memory = LabelAlloc(sizeof(SkinningJob), alignof(SkinningJob), kMemTempJobAlloc, 0, __FILE__, __LINE__);
    return new (memory) SkinningJob();
}

void ComputeSkinningMatricesFromAnimator(SkinningJob* job)
{
    if (job == nullptr)
        return;
    SkeletonPoseMatrices pose;
    // ReleasePose is called only when this succeeds; a missing source counts as having no pose.
    const bool posed = job->source != nullptr && job->source->AcquirePose(pose);
    if (!posed)
    {
        ErrorString("no animated pose. thread failure.");
        // The output is filled even on failure, so that its reader does not find unset matrices.
        for (uint32_t i = 0; i < job->boneCount; ++i)
            job->output[i].SetIdentity();
    }
    else
    {
        Matrix4x4f inverseRoot;
        // The inverse of the root's position and rotation turns model-space node matrices into
        // root-relative ones.
        inverseRoot.SetTRInverse(pose.rootPosition, pose.rootRotation);
        const Matrix4x4f* bind = job->bindPoses != nullptr ? job->bindPoses->matrices : nullptr;
        const uint32_t bindCount = job->bindPoses != nullptr ? job->bindPoses->count : 0;
        for (uint32_t i = 0; i < job->boneCount; ++i)
        {
            const uint16_t node = job->boneNodes[i];
            Matrix4x4f& out = job->output[i];
            // A node index outside the pose gives identity instead of a read past the array: with
            // 10 nodes, index 10 is already out.
            if (node >= pose.count)
                out.SetIdentity();
            else if (job->skipRootSpace)
                out = pose.nodes[node];
            else
            {
                // This path applies the root inverse and then the bind pose, if the bone has one.
                // With skipRootSpace set, the node's matrix is taken as it is and both are passed
                // over.
                MultiplyMatrices4x4(inverseRoot, pose.nodes[node], out);
                if (bind != nullptr && i < bindCount)
                {
                    // The product is written to out, so its old value is copied first to keep
                    // input and result apart.
                    const Matrix4x4f model = out;
                    MultiplyMatrices4x4(model, bind[i], out);
                }
            }
            ForceAffineRow(out);
        }
        // Comes after the last read of pose.nodes, which may lie in memory that this call gives
        // back.
        job->source->ReleasePose();
    }
    // Both paths end here, so the reference and the job are released even when there was no pose.
    ReleaseSharedBindPoses(job->bindPoses);
    job->~SkinningJob();
    LabelFree(job, kMemTempJobAlloc);
}

namespace
{
// The animation module's answers to the modules that use it.
class AnimationModuleOperations final : public AnimationModuleInterface
{
public:
    bool GetBoneIndices(const Avatar* avatar, bool hasTransformHierarchy, const uint32_t* hashes, uint32_t count,
                        int16_t* nodes) override;
    void RegisterCustomBinding(const TypeDescriptor* type, int32_t index,
                               AnimationCustomBindingHandler* handler) override;
};
} // namespace

bool AnimationModuleOperations::GetBoneIndices(const Avatar* avatar, bool hasTransformHierarchy, const uint32_t* hashes,
                                               uint32_t count, int16_t* nodes)
{
    const AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    const Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    // Returns before anything is written to nodes.
    if (hasTransformHierarchy || skeleton == nullptr || skeleton->m_Count == 0)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t node = FindSkeletonNodeById(*skeleton, hashes[i]);
        // Stored before the check, so on failure the array is partly filled: if bone 2 is the
        // first one missing, entries 0 and 1 are valid, entry 2 is -1 and the rest are untouched.
        nodes[i] = int16_t(node);
        if (node != -1)
            continue;
        const String message = FormatString(
            "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated "
            "in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
            avatar != nullptr ? avatar->GetName() : "NULL");
        ErrorStringObject(message.CStr(), avatar);
        return false;
    }
    return true;
}

void AnimationModuleOperations::RegisterCustomBinding(const TypeDescriptor* type, int32_t index,
                                                      AnimationCustomBindingHandler* handler)
{
    GetGenericAnimationBindingCache().RegisterCustomHandler(type, index, handler);
}

AnimationModuleInterface& GetAnimationModuleInterface()
{
    // Built on the first call, so it can be used during start-up whatever the order in which other
    // static objects are initialised.
    static AnimationModuleOperations instance;
    return instance;
}
