// The stored SpeedTreeWindAsset read into one asset: the first input byte
// picks the form (plain binary, byte-swapped binary, or guided by the
// class's own type tree); the wind is then advanced twice toward a target
// and the asset written back. Each input reads into a fresh asset.

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"

namespace
{
SpeedTreeWindAsset* NewAsset()
{
    return static_cast<SpeedTreeWindAsset*>(
        ProduceObjectOfClass<SpeedTreeWindAsset>(kMemBaseObject, kCreateObjectDefault));
}

const TypeTree& OwnTree()
{
    static TypeTree s_Tree(kMemSerialization);
    static const bool s_Built = []
    {
        TypeTreeBuildTransfer builder(s_Tree, 0);
        SpeedTreeWindAsset* fresh = NewAsset();
        fresh->TransferTypeTreeBuild(builder);
        DestroyObjectInstance(fresh);
        return true;
    }();
    (void)s_Built;
    return s_Tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SpeedTreeWindAsset* asset = NewAsset();
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 3)
    {
    case 0:
    {
        BinaryReadTransfer reader(body, length, 0, kMemBaseObject);
        asset->TransferBinaryRead(reader);
        break;
    }
    case 1:
    {
        SwappedBinaryReadTransfer reader(body, length, 0, kMemBaseObject);
        asset->TransferBinaryReadSwapped(reader);
        break;
    }
    default:
    {
        const TypeTree& tree = OwnTree();
        BlockArrayCacheReader cache(body, length);
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(tree.Root(), 0, length, 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, length);
        asset->TransferTypeTreeRead(reader);
        break;
    }
    }
    // Stored values are used as they are, however large or odd.
    SpeedTreeWind& wind = asset->GetWind();
    wind.Advance(true, 0.0);
    wind.SetDirectionAndStrength(Vector4f(0.0f, 0.0f, 1.0f, 0.5f));
    wind.Advance(true, 0.25);
    wind.Advance(false, 0.5);
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0);
        asset->TransferBinaryWrite(writer);
    }
    DestroyObjectInstance(asset);
    return 0;
}
