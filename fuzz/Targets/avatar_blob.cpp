// An avatar's constant blob read from outside data. The first byte picks
// the reader: 0 binary, 1 byte-swapped binary, 2 and 3 the type-tree-guided
// reader (little- and big-endian), whose input then starts with a stored
// type tree (blob form). A blob that reads and validates is then walked by
// the pose and muscle kernels.

#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/MuscleSpace.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "fuzz/AnimationBlobRecord.h"

namespace
{
void WalkSkeleton(const Skeleton* skeleton, const SkeletonPose* pose, BlobAllocator& allocator)
{
    if (skeleton == nullptr || pose == nullptr)
        return;
    if (SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator))
        LocalToGlobalPose(*skeleton, *pose, *global);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Registered =
        (RegisterTypeTreeConversions(), AddAnimationFieldRenames(*GetOldFieldNameTable()), true);
    (void)s_Registered;
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] & 3;
    const uint8_t* position = data + 1;
    const uint8_t* end = data + size;
    FuzzAvatarRecord record;
    if (mode < 2)
    {
        const size_t length = size_t(end - position);
        if (mode == 0)
        {
            BinaryReadTransfer read(position, length, 0, kMemSerialization);
            read.Transfer(record, "Base");
        }
        else
        {
            SwappedBinaryReadTransfer read(position, length, 0, kMemSerialization);
            read.Transfer(record, "Base");
        }
    }
    else
    {
        TypeTree tree(kMemSerialization);
        if (!tree.ReadBlob(position, end, false) || tree.Root().IsEmpty())
            return 0;
        const uint64_t dataSize = uint64_t(end - position);
        BlockArrayCacheReader cache(position, dataSize);
        TypeTreeReadTransfer read;
        read.SetupReadTypeTree(tree.Root(), 0, dataSize, mode == 3 ? kTransferOptionSwapEndian : 0u, kMemSerialization);
        read.GetCachedReader().InitRead(cache, 0, dataSize);
        read.Transfer(record, "Base");
    }
    // What is held has passed validation: every kernel may index it.
    const AvatarConstant* avatar = record.blob.GetAvatar();
    if (avatar == nullptr)
        return 0;
    ChainedBlockAllocator heap(4096, kMemSerialization);
    WalkSkeleton(avatar->m_AvatarSkeleton.Get(), avatar->m_AvatarSkeletonPose.Get(), heap);
    WalkSkeleton(avatar->m_RootMotionSkeleton.Get(), avatar->m_RootMotionSkeletonPose.Get(), heap);
    if (avatar->IsHuman())
    {
        const Human& human = *avatar->m_Human.Get();
        WalkSkeleton(human.m_Skeleton.Get(), human.m_SkeletonPose.Get(), heap);
        if (SkeletonPose* local = CreateSkeletonPose(*human.m_Skeleton.Get(), heap))
        {
            HumanPose pose;
            SetAllHumanMuscles(human, pose, *local);
            GetAllHumanMuscles(human, *local, pose);
        }
    }
    return 0;
}
