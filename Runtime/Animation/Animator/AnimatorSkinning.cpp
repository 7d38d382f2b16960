/*
 * Feeds skinned renderers with bone matrices taken from an Animator's optimised skeleton pose. A
 * renderer finds its Animator by walking up the hierarchy, turns bone hashes into node indices,
 * and then has a skinning job read the matrices through AnimatorPoseSource, which lends out the
 * Animator's arrays without copying them. Because those arrays are borrowed, renderers register
 * callbacks on the Animator and are told before the pose is freed. The adapter does nothing for
 * renderers until InstallAnimatorSkinning puts it into the seam.
 */
#include "Runtime/Animation/Animator/AnimatorSkinning.h"

#include <algorithm>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonPose.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/SkinAnimationInterface.h"

// --- the Animator's side ----------------------------------------------------------

void Animator::CreateSkeletonPose(const AvatarConstant& avatar, const AnimationSetBindings& set)
{
    // This path frees the old pose without telling the receivers. CreateBindings reaches it after
    // ReleaseBindings, whose DropSkeletonPose has already notified them and cleared the pointer.
    DestroyAnimatorSkeletonPose(m_SkeletonPose, m_BlobAllocator);
    m_SkeletonPose = nullptr;
    if (Transform* root = GetAvatarRoot())
        m_SkeletonPose = CreateAnimatorSkeletonPose(*root, avatar, &set, m_BlobAllocator);
}

void Animator::DropSkeletonPose()
{
    // Skinned meshes let go of the skeleton (and wait for their jobs that
    // read it) before it is freed; bone indices they hold may be stale too.
    const DynamicArray<BindingReceiverEntry> receivers(m_BindingReceivers);
    for (const BindingReceiverEntry& entry : receivers)
    {
        // A callback may unregister other receivers, so the live list is searched before each
        // call. If A's callback removes B, B is still in the copy but is not called, and its
        // pointer is not used.
        const auto still = std::find_if(m_BindingReceivers.begin(), m_BindingReceivers.end(),
                                        [&](const BindingReceiverEntry& e)
                                        { return e.callback == entry.callback && e.receiver == entry.receiver; });
        if (still != m_BindingReceivers.end())
            entry.callback(entry.receiver, kSkinAnimatorBindingDropped);
    }
    DestroyAnimatorSkeletonPose(m_SkeletonPose, m_BlobAllocator);
    m_SkeletonPose = nullptr;
}

void Animator::AddBindingReceiver(BindingReceiver callback, void* receiver)
{
    // Each callback and receiver pair is held once, so one RemoveBindingReceiver undoes any number
    // of identical registrations.
    for (const BindingReceiverEntry& entry : m_BindingReceivers)
        if (entry.callback == callback && entry.receiver == receiver)
            return;
    m_BindingReceivers.PushBack(BindingReceiverEntry{callback, receiver});
}

void Animator::RemoveBindingReceiver(BindingReceiver callback, void* receiver)
{
    for (size_t i = 0; i < m_BindingReceivers.Size(); ++i)
        if (m_BindingReceivers[i].callback == callback && m_BindingReceivers[i].receiver == receiver)
        {
            m_BindingReceivers.Erase(i);
            return;
        }
}

// --- the skinning job's pose ------------------------------------------------------

bool AnimatorPoseSource::AcquirePose(SkeletonPoseMatrices& pose)
{
    const AnimatorSkeletonPose* skeleton = m_Animator.GetSkeletonPose();
    // A refusal leaves m_Posed false, which is how ComputeSkinMatrices learns that no matrices
    // were available.
    if (skeleton == nullptr || skeleton->nodeCount == 0 || m_RootNode < 0 ||
        uint32_t(m_RootNode) >= skeleton->nodeCount)
        return false;
    // This is a borrowed pointer into the Animator's pose, valid only until that pose is dropped
    // or rebuilt.
    pose.nodes = skeleton->matrices;
    pose.count = skeleton->nodeCount;
    // The root comes from the global pose, so it is relative to the Animator's root. Only its
    // position and rotation are passed on, not its scale.
    const xform& root = skeleton->global->m_X.Get()[m_RootNode];
    pose.rootPosition = Vector3f(root.t.x, root.t.y, root.t.z);
    pose.rootRotation = Quaternionf(root.q.x, root.q.y, root.q.z, root.q.w);
    m_Posed = true;
    return true;
}

void AnimatorPoseSource::ReleasePose()
{
    // The pose is the Animator's; nothing was made for the job.
}

// --- what skinned renderers ask ---------------------------------------------------

namespace
{
Animator* AsAnimator(Component& component)
{
    return ObjectCast<Animator>(&component);
}

class AnimatorSkinAnimation final : public SkinAnimationInterface
{
public:
    Component* FindAnimator(GameObject& gameObject) override
    {
        // The search starts at the object itself, so the nearest Animator wins over those further
        // up.
        for (Transform* t = gameObject.GetTransform(); t != nullptr; t = t->GetParent())
            if (GameObject* go = t->GetGameObject())
                if (Animator* animator = go->FindComponent<Animator>())
                    return animator;
        return nullptr;
    }

    bool BindBoneHashes(Component& component, const uint32_t* hashes, int count, int32_t* indices) override
    {
        Animator* animator = AsAnimator(component);
        if (animator == nullptr || count < 0)
            return false;
        // Until the Animator holds its skeleton's pose (it binds at its next
        // update) there is nothing to skin from: the renderer asks again.
        if (!animator->GetHasTransformHierarchy() && animator->GetSkeletonPose() == nullptr)
            return false;
        DynamicArray<int16_t> nodes(kMemTempAlloc);
        if (!nodes.Resize(size_t(count)))
            return false;
        if (!GetAnimationModuleInterface().GetBoneIndices(animator->GetAvatar(), animator->GetHasTransformHierarchy(),
                                                          hashes, uint32_t(count), nodes.Data()))
            return false;
        // The caller's array is written only once the lookup has succeeded, so a false return
        // leaves it untouched. Widening from int16_t keeps the sign: -1 arrives as -1.
        for (int i = 0; i < count; ++i)
            indices[i] = nodes[size_t(i)];
        return true;
    }

    bool ComputeSkinMatrices(Component& component, const int32_t* indices, int count, int32_t rootIndex,
                             const Matrix4x4f* bindPoses, Matrix4x4f* out) override
    {
        Animator* animator = AsAnimator(component);
        if (animator == nullptr || count <= 0)
            return false;
        uint16_t* nodes = static_cast<uint16_t*>(
            LabelAlloc(sizeof(uint16_t) * size_t(count), alignof(uint16_t), kMemTempJobAlloc, 0, __FILE__, __LINE__));
        if (nodes == nullptr)
            return false;
        // The job takes unsigned 16-bit nodes, so a negative index wraps: -1 becomes 65535.
        for (int i = 0; i < count; ++i)
            nodes[i] = uint16_t(indices[i]);
        AnimatorPoseSource source(*animator, rootIndex);
        // The renderer's request owns the bind poses for the job's lifetime:
        // the job borrows them with a reference of its own and the last one
        // stays here, so nothing is freed through it.
        SharedBindPoses borrowed;
        borrowed.references.store(2);
        borrowed.count = uint32_t(count);
        borrowed.matrices = const_cast<Matrix4x4f*>(bindPoses);
        SkinningJob* job = CreateSkinningJob();
        job->source = &source;
        job->boneNodes = nodes;
        job->boneCount = uint32_t(count);
        job->rootNode = rootIndex;
        job->bindPoses = bindPoses != nullptr ? &borrowed : nullptr;
        job->output = out;
        // The job points at locals of this function and at the nodes array. The work therefore has
        // to be finished when this call returns, since the array is freed on the next line and the
        // source is read after it.
        ComputeSkinningMatricesFromAnimator(job);
        LabelFree(nodes, kMemTempJobAlloc);
        return source.WasPosed();
    }

    JobGroupHandle GetAnimatorJobFence(Component&) override
    {
        // The Animators' jobs of the frame are waited for before it renders.
        return JobGroupHandle();
    }

    void RegisterAnimatorCallback(Component& component, SkinAnimatorCallback callback, void* receiver) override
    {
        if (Animator* animator = AsAnimator(component))
            animator->AddBindingReceiver(callback, receiver);
    }

    void UnregisterAnimatorCallback(Component& component, SkinAnimatorCallback callback, void* receiver) override
    {
        if (Animator* animator = AsAnimator(component))
            animator->RemoveBindingReceiver(callback, receiver);
    }
};

// One object with no fields of its own serves all renderers. It is static because the seam is
// given its address.
AnimatorSkinAnimation s_SkinAnimation;
} // namespace

void InstallAnimatorSkinning()
{
    SkinAnimationSeam().Install(&s_SkinAnimation);
}
