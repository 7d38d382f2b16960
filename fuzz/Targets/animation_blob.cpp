// An animator controller's stored fields (its constant blob, strings, clip
// and behaviour tables) read from outside data. The first
// byte picks the reader: 0 binary, 1 byte-swapped binary, 2 and 3 the
// type-tree-guided reader (little- and big-endian), whose input then starts
// with a stored type tree (blob form). A blob that reads and validates is
// also turned into a controller memory and copied into one block.

#include "Runtime/Animation/Evaluation/ControllerMemory.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "fuzz/AnimationBlobRecord.h"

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
    FuzzControllerRecord record;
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
    // Behaviour lookups go through the (sorted) ranges.
    for (const StateBehaviourRangeEntry& entry : record.behaviourDescription.m_StateMachineBehaviourRanges.entries)
        (void)record.behaviourDescription.Find(entry.first.m_StateID, entry.first.m_LayerIndex);
    const ControllerConstant* controller = record.blob.GetController();
    String reason(kMemSerialization);
    if (controller != nullptr && ValidateControllerConstant(*controller, reason))
    {
        HeapBlobAllocator heap(kMemSerialization);
        if (ControllerMemory* memory = CreateControllerMemory(*controller, heap))
        {
            size_t copySize = 0;
            if (ControllerMemory* copy = CopyBlob(*memory, heap, copySize))
                heap.Deallocate(copy);
            DestroyControllerMemory(memory, heap);
        }
    }
    return 0;
}
