// One record read through the type-tree-guided transfer: the input is a
// stored type tree (blob form) followed by the data it describes.

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "fuzz/GuidedRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression registers the conversions and yields true, so the static's initialiser
    // runs them once per process, before the first read.
    static const bool s_Registered = (RegisterTypeTreeConversions(), true);
    (void)s_Registered;
    const uint8_t* position = data;
    const uint8_t* end = data + size;
    TypeTree tree(kMemSerialization);
    // Reading the tree moves position past it, so the data size below must be computed afterwards:
    // a 100-byte input with a 60-byte tree leaves 40 bytes of data.
    if (!tree.ReadBlob(position, end, false) || tree.Root().IsEmpty())
        return 0;
    const uint64_t dataSize = uint64_t(end - position);
    BlockArrayCacheReader cache(position, dataSize);
    TypeTreeReadTransfer transfer;
    transfer.SetupReadTypeTree(tree.Root(), 0, dataSize, 0, kMemSerialization);
    // Gets the same dataSize as the tree setup, so both agree on where the record's data ends.
    transfer.GetCachedReader().InitRead(cache, 0, dataSize);
    GuidedRecord record;
    transfer.Transfer(record, "Base");
    (void)transfer.IsCorrupt();
    return 0;
}
