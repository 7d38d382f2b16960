// The stored NavMeshData read into one asset: the first input byte picks the
// form (plain binary, byte-swapped binary, guided by the class's own tree,
// guided by that tree with every version lowered to 1, which runs the
// first layout's upgrade, and the guided forms flagged as the other byte
// order, which convert the tile blobs); the asset is then written back. Each
// input reads into a fresh asset.

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Navigation/NavMeshData.h"

namespace
{
const TypeTree& OwnTree(bool firstLayout)
{
    static TypeTree s_Trees[2] = {TypeTree(kMemSerialization), TypeTree(kMemSerialization)};
    static const bool s_Built = []
    {
        for (TypeTree& tree : s_Trees)
        {
            TypeTreeBuildTransfer builder(tree, 0);
            NavMeshData* fresh =
                static_cast<NavMeshData*>(ProduceObjectOfClass<NavMeshData>(kMemBaseObject, kCreateObjectDefault));
            fresh->TransferTypeTreeBuild(builder);
            DestroyObjectInstance(fresh);
        }
        for (size_t i = 0; i < s_Trees[1].GetNodeCount(); ++i)
            s_Trees[1].GetNode(int32_t(i)).version = 1;
        return true;
    }();
    (void)s_Built;
    return s_Trees[firstLayout ? 1 : 0];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    NavMeshData* asset =
        static_cast<NavMeshData*>(ProduceObjectOfClass<NavMeshData>(kMemBaseObject, kCreateObjectDefault));
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    const uint8_t form = data[0] & 7;
    if (form == 0)
    {
        BinaryReadTransfer reader(body, length, 0, kMemBaseObject);
        asset->TransferBinaryRead(reader);
    }
    else if (form == 1)
    {
        SwappedBinaryReadTransfer reader(body, length, 0, kMemBaseObject);
        asset->TransferBinaryReadSwapped(reader);
    }
    else
    {
        const TypeTree& tree = OwnTree((form & 1) != 0);
        BlockArrayCacheReader cache(body, length);
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(tree.Root(), 0, length, form >= 4 ? kTransferOptionSwapEndian : 0u, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, length);
        asset->TransferTypeTreeRead(reader);
    }
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0);
        asset->TransferBinaryWrite(writer);
    }
    DestroyObjectInstance(asset);
    return 0;
}
