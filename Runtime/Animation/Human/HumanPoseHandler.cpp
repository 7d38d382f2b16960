/*
 * Moves a pose between a transform hierarchy and muscle values by way of two skeletons, the
 * avatar's and the smaller human one. Bind sets up what both directions share: a private copy of
 * the avatar constant, one instance id per skeleton node and the scratch poses. GetHumanPose
 * gathers local transforms into m_PoseA, carries them to the human skeleton and retargets them to
 * muscles. SetHumanPose runs the other way and ends by writing local positions and rotations. Both
 * overwrite the same scratch poses, so calls on one handler must not overlap.
 */
#include "Runtime/Animation/Human/HumanPoseHandler.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Runtime/Animation/Clips/LocalTransformValues.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"
#include "Runtime/AnimationEvaluation/Retargeting.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// The transforms under the root by the CRC-32 of their paths (the first in
// pre-order wins).
void CollectPaths(Transform& transform, const String& path, std::map<uint32_t, int32_t>& out)
{
    // emplace leaves an existing key alone, so a later sibling of the same name does not displace
    // the first.
    out.emplace(ComputeCRC32OfString(path.CStr()), transform.GetInstanceID());
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = *transform.GetChild(i);
        // The root's own name never enters a path: below a root Hero, the child Hips is "Hips" and
        // its child Spine is "Hips/Spine".
        const String childPath =
            path.Empty() ? String(child.GetName(), kMemAnimation) : FormatString("%s/%s", path.CStr(), child.GetName());
        CollectPaths(child, childPath, out);
    }
}

float3 ToFloat3(const Vector3f& v)
{
    return float3{v.x, v.y, v.z, 0.0f};
}

float4 ToFloat4(const Quaternionf& q)
{
    return float4{q.x, q.y, q.z, q.w};
}
} // namespace

HumanPoseHandler::HumanPoseHandler() : m_ConstantAllocator(ChainedBlockAllocator::kDefaultBlockSize, kMemAnimation) {}

HumanPoseHandler* HumanPoseHandler::Create(const Avatar& avatar, Transform& root)
{
    return Create(&avatar, &root);
}

HumanPoseHandler* HumanPoseHandler::Create(const Avatar* avatar, Transform* root)
{
    // This handler stays unbound; its null m_Avatar is what GetHumanPose and SetHumanPose test
    // for.
    if (avatar == nullptr)
        return new HumanPoseHandler();
    if (!avatar->IsHuman() || !HasRequiredHumanBones(*avatar->GetAsset()->m_Human.Get()))
        return nullptr;
    HumanPoseHandler* handler = new HumanPoseHandler();
    if (!handler->Bind(*avatar, root))
    {
        delete handler;
        return nullptr;
    }
    return handler;
}

// On false the handler may be half built, and Create deletes it; the destructor then frees what
// was allocated so far.
bool HumanPoseHandler::Bind(const Avatar& avatar, Transform* root)
{
    size_t size = 0;
    m_Avatar = CopyBlob(const_cast<AvatarConstant&>(*avatar.GetAsset()), m_ConstantAllocator, size);
    if (m_Avatar == nullptr || m_Avatar->m_AvatarSkeleton.IsNull())
        return false;
    std::map<uint32_t, int32_t> paths;
    if (root != nullptr)
    {
        m_RootID = root->GetInstanceID();
        CollectPaths(*root, String(kMemAnimation), paths);
    }
    const Skeleton& skeleton = *m_Avatar->m_AvatarSkeleton.Get();
    // Runs parallel to the skeleton's nodes. An id of 0 marks a node without a transform, which
    // BoundTransform turns into null.
    m_Bindings.assign(skeleton.m_Count, 0);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        auto it = paths.find(skeleton.m_ID.Get()[i]);
        m_Bindings[i] = it != paths.end() ? it->second : 0;
    }
    m_PoseA = CreateSkeletonPose(skeleton, m_Allocator);
    m_PoseB = CreateSkeletonPose(skeleton, m_Allocator);
    const Skeleton& human = *m_Avatar->m_Human.Get()->m_Skeleton.Get();
    // The first failed allocation stops the rest through the short circuit, leaving the remaining
    // entries at their initial null.
    bool ok = m_PoseA != nullptr && m_PoseB != nullptr;
    for (SkeletonPose*& pose : m_Human)
        ok = ok && (pose = CreateSkeletonPose(human, m_Allocator)) != nullptr;
    if (ok)
    {
        // Seeding gives nodes without a transform a usable value. It also supplies the scales,
        // since GetHumanPose refreshes only translation and rotation.
        CopySkeletonPose(*m_Avatar->m_AvatarSkeletonPose.Get(), *m_PoseA);
        CopySkeletonPose(*m_Avatar->m_AvatarSkeletonPose.Get(), *m_PoseB);
    }
    return ok;
}

HumanPoseHandler::~HumanPoseHandler()
{
    DestroySkeletonPose(m_PoseA, m_Allocator);
    DestroySkeletonPose(m_PoseB, m_Allocator);
    for (SkeletonPose* pose : m_Human)
        DestroySkeletonPose(pose, m_Allocator);
    m_ConstantAllocator.ReleaseAll();
}

Transform* HumanPoseHandler::BoundTransform(uint32_t node) const
{
    // The id is looked up on each call instead of keeping a pointer, so callers must test the
    // result for null.
    return m_Bindings[node] != 0 ? ObjectCast<Transform>(Object::FindByInstanceID(m_Bindings[node])) : nullptr;
}

// The caller provides room for kMuscleCount floats, in the order body, left hand, right hand.
void HumanPoseHandler::GetHumanPose(Vector3f& bodyPosition, Quaternionf& bodyRotation, float* muscles)
{
    if (m_Avatar == nullptr)
    {
        bodyPosition = Vector3f(0, 0, 0);
        bodyRotation = Quaternionf::Identity();
        std::fill(muscles, muscles + kMuscleCount, 0.0f);
        return;
    }
    const Skeleton& skeleton = *m_Avatar->m_AvatarSkeleton.Get();
    const Human& human = *m_Avatar->m_Human.Get();
    const Skeleton& humanSkeleton = *human.m_Skeleton.Get();
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (const Transform* t = BoundTransform(i))
        {
            const xform local = LocalTransformOf(*t);
            m_PoseA->m_X.Get()[i].t = local.t;
            m_PoseA->m_X.Get()[i].q = local.q;
        }
    // The avatar node that the human skeleton's node 0 stands for, or -1 when it has none.
    const int32_t c = m_Avatar->m_HumanSkeletonIndexArray.Get()[0];
    SkeletonPose& g = *m_Human[0];
    CopySkeletonPoseByIds(skeleton, *m_PoseA, humanSkeleton, g);
    if (c != -1)
    {
        // Nodes above c have no place in the human skeleton, so its root takes the transform of c
        // accumulated from node 0. With the local one, their offsets and turns would be lost.
        LocalToGlobalNode(skeleton, *m_PoseA, *m_PoseB, c, 0);
        g.m_X.Get()[0] = m_PoseB->m_X.Get()[c];
    }
    HumanPose pose;
    InitHumanPose(pose);
    RetargetSkeletonToHumanPose(human, g, pose, *m_Human[1], *m_Human[2], *m_Human[3], *m_Human[4], nullptr);
    bodyPosition = Vector3f(pose.m_RootX.t.x, pose.m_RootX.t.y, pose.m_RootX.t.z);
    const float4& q = pose.m_RootX.q;
    // Summing the squares in double keeps very small components from vanishing. For (0, 0, 0, 2) n
    // is 4 and k is 0.5, giving w = 1; a length of about 1e-15 or less gives the identity.
    const double n = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    if (n > 1e-30)
    {
        const float k = float(1.0 / std::sqrt(n));
        bodyRotation = Quaternionf(q.x * k, q.y * k, q.z * k, q.w * k);
    }
    else
        bodyRotation = Quaternionf::Identity();
    for (size_t m = 0; m < kHumanMuscleCount; ++m)
        muscles[m] = pose.m_DoFArray[m];
    for (size_t m = 0; m < kHandMuscleCount; ++m)
    {
        muscles[kHumanMuscleCount + m] = pose.m_LeftHandPose.m_DoFArray[m];
        muscles[kHumanMuscleCount + kHandMuscleCount + m] = pose.m_RightHandPose.m_DoFArray[m];
    }
}

void HumanPoseHandler::SetHumanPose(const Vector3f& bodyPosition, const Quaternionf& bodyRotation, const float* muscles)
{
    // Without an avatar or a live root there is no world transform to solve against, so nothing is
    // written.
    Transform* root = m_Avatar != nullptr ? ObjectCast<Transform>(Object::FindByInstanceID(m_RootID)) : nullptr;
    if (root == nullptr)
        return;
    const Skeleton& skeleton = *m_Avatar->m_AvatarSkeleton.Get();
    const Human& human = *m_Avatar->m_Human.Get();
    const Skeleton& humanSkeleton = *human.m_Skeleton.Get();
    xform x;
    x.t = ToFloat3(root->GetPosition());
    x.q = ToFloat4(root->GetRotation());
    x.s = ToFloat3(root->GetLossyScale());

    HumanPose pose;
    InitHumanPose(pose);
    pose.m_RootX.t = ToFloat3(bodyPosition);
    // A rotation without length (all zero) stands for none.
    const float4 rotation = ToFloat4(bodyRotation);
    pose.m_RootX.q = Dot4(rotation, rotation) > 1e-30f ? NormalizeFast(rotation) : float4{0, 0, 0, 1};
    for (size_t m = 0; m < kHumanMuscleCount; ++m)
        pose.m_DoFArray[m] = muscles[m];
    for (size_t m = 0; m < kHandMuscleCount; ++m)
    {
        pose.m_LeftHandPose.m_DoFArray[m] = muscles[kHumanMuscleCount + m];
        pose.m_RightHandPose.m_DoFArray[m] = muscles[kHumanMuscleCount + kHandMuscleCount + m];
    }
    HumanPose work;
    InitHumanPose(work);
    SkeletonPose& g = *m_Human[0];
    SkeletonPose& w1 = *m_Human[1];
    RetargetHumanPoseToSkeleton(human, pose, nullptr, x, work, g, w1);
    // From here w1 carries the result: it starts as the solved pose, is adjusted in place, and is
    // what reaches the avatar skeleton below.
    CopySkeletonPose(g, w1);
    DistributeLimbTwists(human, w1, *m_Human[2]);

    // Starting again from the avatar's pose means that bound nodes outside the human map are also
    // written, with the avatar's default local values and not their current ones.
    CopySkeletonPose(*m_Avatar->m_AvatarSkeletonPose.Get(), *m_PoseA);
    // Node 0 holds the root's world transform, so the globals computed from m_PoseA are in world
    // space.
    m_PoseA->m_X.Get()[0] = x;
    const int32_t* map = m_Avatar->m_HumanSkeletonIndexArray.Get();
    const int32_t c = map[0];
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (c != -1 && hips != -1 && humanSkeleton.m_Node.Get()[hips].m_ParentId == 0)
    {
        // The Hips keep their placement under the avatar node of the human root.
        SkeletonPose& w1Global = *m_Human[3];
        LocalToGlobalNode(skeleton, *m_PoseA, *m_PoseB, c, 0);
        // The Hips' global is computed under the solved root first, then the parent's global is
        // swapped for that of c and the local is derived again. With translations only, a root at
        // y 1 and Hips at local y 0.1 give 1.1; with c at y 0.2, the new local y is 0.9.
        w1Global.m_X.Get()[0] = w1.m_X.Get()[0];
        LocalToGlobalNode(humanSkeleton, w1, w1Global, hips, hips);
        w1Global.m_X.Get()[0] = m_PoseB->m_X.Get()[c];
        GlobalToLocalChain(humanSkeleton, w1Global, w1, hips, hips);
        // The copy by index writes this entry to node c, so it must hold c's own local value or
        // the avatar node would move.
        w1.m_X.Get()[0] = m_PoseA->m_X.Get()[c];
    }
    CopySkeletonPoseByIndex(w1, *m_PoseA, humanSkeleton.m_Count, map);
    // Node 0 is skipped because its entry is a world transform, not a local one; the root itself
    // is not moved. Scales are not written either.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        if (Transform* t = BoundTransform(i))
        {
            const xform& local = m_PoseA->m_X.Get()[i];
            t->SetLocalPosition(Vector3f(local.t.x, local.t.y, local.t.z));
            t->SetLocalRotation(Quaternionf(local.q.x, local.q.y, local.q.z, local.q.w));
        }
}
