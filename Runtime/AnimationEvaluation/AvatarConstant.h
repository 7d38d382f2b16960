#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/AnimationData/ControllerBlob.h"
#include "Runtime/AnimationEvaluation/HumanDescription.h"

// The runtime blob of an avatar: its skeleton with poses and node name ids,
// the optional human with the maps between the human and avatar
// skeletons, and the root-motion node with the skeleton it is computed on.
struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    // The gap before the 16-byte aligned transform, spelled out so that the
    // one-block memory image (which packs values) lays it out as memory does.
    uint32_t m_ImagePadding[2] = {0, 0};
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferBlobPtr(transfer, m_AvatarSkeleton, "m_AvatarSkeleton");
        TransferBlobPtr(transfer, m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        TransferBlobPtr(transfer, m_DefaultPose, "m_DefaultPose");
        TransferBlobArray(transfer, m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        TransferBlobPtr(transfer, m_Human, "m_Human");
        TransferBlobArray(transfer, m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        TransferBlobArray(transfer, m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                          "m_HumanSkeletonReverseIndexArray");
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        if constexpr (GetBlobTransferKind<TransferFunction>() == BlobTransferKind::kBlobImage)
        {
            transfer.TransferBasicData(m_ImagePadding[0]);
            transfer.TransferBasicData(m_ImagePadding[1]);
        }
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        TransferBlobPtr(transfer, m_RootMotionSkeleton, "m_RootMotionSkeleton");
        TransferBlobPtr(transfer, m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        TransferBlobArray(transfer, m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray,
                          "m_RootMotionSkeletonIndexArray");
        transfer.Align();
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            BlobTransferContext* context = GetBlobTransferContext(transfer);
            if (context == nullptr || context->allocator == nullptr)
                return;
            bool ok = true;
            if (transfer.IsVersionAtMost(1))
                ok = DeriveRootMotionSkeleton(*context->allocator);
            if (ok && transfer.IsVersionAtMost(2))
                ok = RebuildHumanReverseIndex(*context->allocator);
            if (!ok)
                context->failed = true;
        }
    }

    // Human when the human has a skeleton with at least one node.
    bool IsHuman() const;

    // Upgrades of older data: the root-motion skeleton as a copy of the
    // avatar skeleton (when a root-motion bone is set), and the reverse map
    // from avatar nodes to human nodes. False when memory ran out.
    bool DeriveRootMotionSkeleton(BlobAllocator& allocator);
    bool RebuildHumanReverseIndex(BlobAllocator& allocator);
};

static_assert(offsetof(AvatarConstant, m_ImagePadding) == offsetof(AvatarConstant, m_RootMotionBoneIndex) + 4 &&
                  offsetof(AvatarConstant, m_RootMotionBoneX) == offsetof(AvatarConstant, m_ImagePadding) + 8,
              "the memory image of an avatar constant packs its fields");

// A constant pointing at the given parts (null stays null), with the maps
// between the human and avatar skeletons, or for a generic rig with a
// root-motion bone the map of the root-motion skeleton. The node name ids and
// the root-motion pose are the caller's. Null when the allocator refuses.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, BlobAllocator& allocator);

// Checks every index of a loaded avatar constant against the array it
// indexes; false with the reason when one is out of range.
bool ValidateAvatarConstant(const AvatarConstant& avatar, String& reason);

// The constant blob an Avatar owns: "m_AvatarSize" and "m_Avatar". A blob
// that cannot be read whole or holds an out-of-range index is refused: one
// error naming the object, and no avatar constant is held.
class AvatarBlob
{
public:
    AvatarBlob() = default;
    ~AvatarBlob() { Release(); }
    AvatarBlob(const AvatarBlob&) = delete;
    AvatarBlob& operator=(const AvatarBlob&) = delete;

    template <class TransferFunction> void Transfer(TransferFunction& transfer, const char* objectName)
    {
        if constexpr (TransferFunction::IsReading())
            Release();
        const bool ok = TransferBlob(transfer, m_Avatar, "m_Avatar", m_AvatarSize, "m_AvatarSize", m_Allocator);
        if constexpr (TransferFunction::IsReading())
            FinishRead(ok, objectName);
    }

    AvatarConstant* GetAvatar() const { return m_Avatar; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    void SetAvatarSize(uint32_t size) { m_AvatarSize = size; }
    ChainedBlockAllocator& GetAllocator() { return m_Allocator; }
    // Makes an empty root from the allocator when there is none.
    AvatarConstant* GetOrCreateAvatar();
    // Holds a constant already placed in this blob's allocator.
    void Adopt(AvatarConstant* avatar, uint32_t size)
    {
        m_Avatar = avatar;
        m_AvatarSize = size;
    }
    void Release();

private:
    void FinishRead(bool ok, const char* objectName);

    AvatarConstant* m_Avatar = nullptr;
    uint32_t m_AvatarSize = 0;
    ChainedBlockAllocator m_Allocator;
};
