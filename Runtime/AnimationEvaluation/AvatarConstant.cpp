/*
 * Builds, upgrades and checks the avatar constant, and manages the allocator memory that holds it.
 * A read goes through AvatarBlob: the old contents are released, the constant is read and upgraded
 * if its data is older, and FinishRead then keeps it or drops the whole blob. Validation goes from
 * skeletons to poses to index maps, since later checks take their bounds from counts that earlier
 * ones have accepted. The maps between skeletons use -1 for a node with no counterpart, and a
 * missing skeleton counts as one with zero nodes.
 */
#include "Runtime/AnimationEvaluation/AvatarConstant.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// Stores the reason and returns false, so that a check can report and leave in one statement.
bool Fail(String& reason, const String& text)
{
    reason = text;
    return false;
}

// Accepts -1 for no target, otherwise 0 to count - 1. The sign is tested before the cast, because
// a negative index turned unsigned becomes a huge number. With count 0, nothing but -1 passes.
bool ValidIndex(int32_t index, uint32_t count)
{
    return index == -1 || (index >= 0 && uint32_t(index) < count);
}

// Null passes, as a skeleton is optional; NodeCount then makes the pose and map checks that depend
// on it expect zero entries.
bool ValidateSkeleton(const Skeleton* skeleton, const char* name, String& reason)
{
    if (skeleton == nullptr)
        return true;
    // The count and the data pointer are stored separately, so a count without data has to be
    // caught before the loop reads m_Node.
    if (skeleton->m_Count != 0 && (skeleton->m_Node.IsNull() || skeleton->m_ID.IsNull()))
        return Fail(reason, FormatString("%s has %u nodes without node data", name, skeleton->m_Count));
    if (skeleton->m_AxesCount != 0 && skeleton->m_AxesArray.IsNull())
        return Fail(reason, FormatString("%s has no axes data", name));
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const Node& node = skeleton->m_Node.Get()[i];
        // The bound is i and not m_Count: a parent has to come before its child. Node 0 can
        // therefore have no parent, and node 3 may name 0, 1 or 2, but not itself or a later node.
        // Walks up the parents, such as ChainGlobal, rely on this to reach a root and end.
        if (!ValidIndex(node.m_ParentId, i))
            return Fail(reason, FormatString("node %u of %s has parent %d", i, name, node.m_ParentId));
        if (!ValidIndex(node.m_AxesId, skeleton->m_AxesCount))
            return Fail(reason,
                        FormatString("node %u of %s has axes %d of %u", i, name, node.m_AxesId, skeleton->m_AxesCount));
    }
    return true;
}

uint32_t NodeCount(const Skeleton* skeleton)
{
    return skeleton != nullptr ? skeleton->m_Count : 0;
}

// A null pose counts as zero transforms, so it fits a missing or empty skeleton and fails for one
// with nodes.
bool ValidatePose(const SkeletonPose* pose, const Skeleton* skeleton, const char* name, String& reason)
{
    const uint32_t count = pose != nullptr ? pose->m_Count : 0;
    if (count != NodeCount(skeleton))
        return Fail(reason, FormatString("%s holds %u transforms for %u nodes", name, count, NodeCount(skeleton)));
    if (count != 0 && pose->m_X.IsNull())
        return Fail(reason, FormatString("%s has no transforms", name));
    return true;
}

// Checks a map that has one entry per source node (expectedCount), with values that index the
// targetCount nodes of another skeleton.
bool ValidateIndexArray(const int32_t* indices, uint32_t count, uint32_t expectedCount, uint32_t targetCount,
                        const char* name, String& reason)
{
    if (count != expectedCount)
        return Fail(reason, FormatString("%s has %u entries for %u nodes", name, count, expectedCount));
    if (count != 0 && indices == nullptr)
        return Fail(reason, FormatString("%s has no entries", name));
    for (uint32_t i = 0; i < count; ++i)
        if (!ValidIndex(indices[i], targetCount))
            return Fail(reason, FormatString("entry %u of %s is %d of %u", i, name, indices[i], targetCount));
    return true;
}

// A hand is optional. Its bones index the human skeleton, so nodeCount is the count of that
// skeleton.
bool ValidateHand(const Hand* hand, uint32_t nodeCount, const char* name, String& reason)
{
    if (hand == nullptr)
        return true;
    for (int32_t i = 0; i < kHandBoneCount; ++i)
        if (!ValidIndex(hand->m_HandBoneIndex[i], nodeCount))
            return Fail(reason,
                        FormatString("%s bone %d names node %d of %u", name, i, hand->m_HandBoneIndex[i], nodeCount));
    return true;
}

bool ValidateHuman(const Human& human, String& reason)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (!ValidateSkeleton(skeleton, "the human skeleton", reason) ||
        !ValidatePose(human.m_SkeletonPose.Get(), skeleton, "the human pose", reason))
        return false;
    const uint32_t nodes = NodeCount(skeleton);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!ValidIndex(human.m_HumanBoneIndex[bone], nodes))
            return Fail(reason,
                        FormatString("human bone %d names node %d of %u", bone, human.m_HumanBoneIndex[bone], nodes));
        if (!ValidIndex(human.m_ColliderIndex[bone], human.m_ColliderCount))
            return Fail(reason, FormatString("human bone %d names collider %d of %u", bone, human.m_ColliderIndex[bone],
                                             human.m_ColliderCount));
    }
    if (!ValidateHand(human.m_LeftHand.Get(), nodes, "left hand", reason) ||
        !ValidateHand(human.m_RightHand.Get(), nodes, "right hand", reason))
        return false;
    // The handles have to be present before the next loop reads them. The loop above needed just
    // the number of colliders, so their data is checked here.
    if ((human.m_HandlesCount != 0 && human.m_Handles.IsNull()) ||
        (human.m_ColliderCount != 0 && human.m_ColliderArray.IsNull()))
        return Fail(reason, "the human's handles or colliders have no data");
    for (uint32_t i = 0; i < human.m_HandlesCount; ++i)
    {
        const uint32_t parent = human.m_Handles.Get()[i].m_ParentHumanIndex;
        // The parent is unsigned, so no parent is stored as 0xFFFFFFFF, the bits of -1. Other
        // values have to be below kHumanBoneCount.
        if (parent != 0xFFFFFFFFu && parent >= uint32_t(kHumanBoneCount))
            return Fail(reason, FormatString("handle %u hangs on bone %u", i, parent));
    }
    return true;
}
} // namespace

bool AvatarConstant::IsHuman() const
{
    const Human* human = m_Human.Get();
    return human != nullptr && human->m_Skeleton.Get() != nullptr && human->m_Skeleton.Get()->m_Count > 0;
}

// Builds the copy, its pose and the map first and sets the two skeleton pointers last, so a failed
// allocation leaves those pointers as they were. Having nothing to derive counts as success.
bool AvatarConstant::DeriveRootMotionSkeleton(BlobAllocator& allocator)
{
    const Skeleton* avatar = m_AvatarSkeleton.Get();
    if (m_RootMotionBoneIndex == -1 || avatar == nullptr)
        return true;
    Skeleton* skeleton = CreateSkeleton(avatar->m_Count, avatar->m_AxesCount, allocator);
    // Counts other than those asked for are treated like a failed allocation, since the copy needs
    // room for all nodes and axes.
    if (skeleton == nullptr || skeleton->m_Count != avatar->m_Count || skeleton->m_AxesCount != avatar->m_AxesCount)
        return false;
    CopySkeleton(*avatar, *skeleton);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    if (pose == nullptr || pose->m_Count != skeleton->m_Count)
        return false;
    if (const SkeletonPose* avatarPose = m_AvatarSkeletonPose.Get())
        CopySkeletonPose(*avatarPose, *pose);
    OffsetPtrArray<int32_t> indices(m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray);
    if (!indices.Allocate(avatar->m_Count, allocator))
        return false;
    // The copy keeps the avatar's node order, so the map is the identity: node 4 maps to avatar
    // node 4.
    for (uint32_t i = 0; i < avatar->m_Count; ++i)
        indices[i] = int32_t(i);
    m_RootMotionSkeleton.Set(skeleton);
    m_RootMotionSkeletonPose.Set(pose);
    return true;
}

// Inverts the human-to-avatar map: if human node 1 lies on avatar node 2, entry 2 of the result is
// 1. The result is sized by the avatar skeleton. A missing forward map is passed on with count 0.
bool AvatarConstant::RebuildHumanReverseIndex(BlobAllocator& allocator)
{
    if (!IsHuman())
        return true;
    const uint32_t avatarCount = NodeCount(m_AvatarSkeleton.Get());
    OffsetPtrArray<int32_t> reverse(m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray);
    if (!reverse.Allocate(avatarCount, allocator))
        return false;
    const int32_t* forward = m_HumanSkeletonIndexArray.Get();
    InvertNodeIndexMap(reverse.Data(), forward, forward != nullptr ? m_HumanSkeletonIndexCount : 0, avatarCount);
    return true;
}

// The maps depend on the rig: a human with a skeleton gets the forward and reverse maps, and the
// root-motion map is built only when there is no such human. If an allocation fails midway, the
// blocks taken so far stay with the allocator.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AvatarConstant), 16);
    if (memory == nullptr)
        return nullptr;
    AvatarConstant* avatar = new (memory) AvatarConstant();
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(skeletonPose);
    avatar->m_DefaultPose.Set(defaultPose);
    avatar->m_Human.Set(human);
    avatar->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    avatar->m_RootMotionBoneIndex = rootMotionBoneIndex;
    avatar->m_RootMotionBoneX = rootMotionBoneX;
    if (human != nullptr && human->m_Skeleton.Get() != nullptr)
    {
        const Skeleton& humanSkeleton = *human->m_Skeleton.Get();
        OffsetPtrArray<int32_t> forward(avatar->m_HumanSkeletonIndexCount, avatar->m_HumanSkeletonIndexArray);
        if (!forward.Allocate(humanSkeleton.m_Count, allocator))
            return nullptr;
        if (skeleton != nullptr)
            MapSkeletonNodesById(forward.Data(), humanSkeleton, *skeleton);
        // Has to follow the mapping above, because it inverts the forward map that was just
        // filled.
        if (!avatar->RebuildHumanReverseIndex(allocator))
            return nullptr;
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        OffsetPtrArray<int32_t> map(avatar->m_RootMotionSkeletonIndexCount, avatar->m_RootMotionSkeletonIndexArray);
        if (!map.Allocate(rootMotionSkeleton->m_Count, allocator))
            return nullptr;
        if (skeleton != nullptr)
            MapSkeletonNodesById(map.Data(), *rootMotionSkeleton, *skeleton);
    }
    return avatar;
}

// Stops at the first failure, so the reason names one problem; on success the reason is left
// alone.
bool ValidateAvatarConstant(const AvatarConstant& avatar, String& reason)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const uint32_t avatarNodes = NodeCount(skeleton);
    if (!ValidateSkeleton(skeleton, "the avatar skeleton", reason) ||
        !ValidatePose(avatar.m_AvatarSkeletonPose.Get(), skeleton, "the avatar pose", reason) ||
        !ValidatePose(avatar.m_DefaultPose.Get(), skeleton, "the default pose", reason))
        return false;
    if (avatar.m_SkeletonNameIDCount != 0 && avatar.m_SkeletonNameIDArray.IsNull())
        return Fail(reason, "the node name ids have no data");
    // Stays 0 without a human, so the human skeleton index then has to be empty.
    uint32_t humanNodes = 0;
    if (const Human* human = avatar.m_Human.Get())
    {
        if (!ValidateHuman(*human, reason))
            return false;
        humanNodes = NodeCount(human->m_Skeleton.Get());
    }
    if (!ValidateIndexArray(avatar.m_HumanSkeletonIndexArray.Get(), avatar.m_HumanSkeletonIndexCount, humanNodes,
                            avatarNodes, "the human skeleton index", reason))
        return false;
    const uint32_t reverseCount = avatar.m_HumanSkeletonReverseIndexCount;
    // A human needs the reverse map; for others it is optional, but if present it has to cover the
    // whole avatar skeleton. For a generic avatar with 40 nodes, 0 entries pass and 12 fail, while
    // 40 pass if they are all -1, because humanNodes is 0.
    const uint32_t expectedReverse = avatar.IsHuman() || reverseCount != 0 ? avatarNodes : 0;
    if (!ValidateIndexArray(avatar.m_HumanSkeletonReverseIndexArray.Get(), reverseCount, expectedReverse, humanNodes,
                            "the human skeleton reverse index", reason))
        return false;
    if (!ValidIndex(avatar.m_RootMotionBoneIndex, avatarNodes))
        return Fail(reason,
                    FormatString("the root-motion bone %d is not below %u", avatar.m_RootMotionBoneIndex, avatarNodes));
    // Without a root-motion skeleton, these checks require that there are no pose transforms and
    // no map entries either.
    const Skeleton* rootMotion = avatar.m_RootMotionSkeleton.Get();
    if (!ValidateSkeleton(rootMotion, "the root-motion skeleton", reason) ||
        !ValidatePose(avatar.m_RootMotionSkeletonPose.Get(), rootMotion, "the root-motion pose", reason) ||
        !ValidateIndexArray(avatar.m_RootMotionSkeletonIndexArray.Get(), avatar.m_RootMotionSkeletonIndexCount,
                            NodeCount(rootMotion), avatarNodes, "the root-motion skeleton index", reason))
        return false;
    return true;
}

// Returns null when the allocator refuses, and a later call tries again. m_AvatarSize is not
// changed here.
AvatarConstant* AvatarBlob::GetOrCreateAvatar()
{
    if (m_Avatar == nullptr)
        if (void* memory = m_Allocator.Allocate(sizeof(AvatarConstant), alignof(AvatarConstant)))
            m_Avatar = new (memory) AvatarConstant();
    return m_Avatar;
}

// The constant lives in the allocator's memory, so its pointer has to be cleared along with the
// blocks. Pointers obtained from GetAvatar earlier are invalid afterwards.
void AvatarBlob::Release()
{
    m_Allocator.ReleaseAll();
    m_Avatar = nullptr;
    m_AvatarSize = 0;
}

void AvatarBlob::FinishRead(bool ok, const char* objectName)
{
    String reason(kMemAnimation);
    // A read that succeeds without producing a constant is accepted silently.
    if (ok && (m_Avatar == nullptr || ValidateAvatarConstant(*m_Avatar, reason)))
        return;
    // A failed read skips validation, so a general text is set here. Otherwise the reason comes
    // from the validator, such as "node 5 of the avatar skeleton has parent 7".
    if (!ok)
        reason = "its stored data does not fit the object or could not be allocated";
    // A null name is replaced by an empty string, as %s must not be given null.
    ErrorString(FormatString("The Avatar '%s' holds an invalid avatar constant (%s); it is not used.",
                             objectName != nullptr ? objectName : "", reason.CStr()));
    Release();
}
