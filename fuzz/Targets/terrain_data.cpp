// The stored TerrainData read into one asset: the first input byte picks the
// form (plain binary, byte-swapped binary, guided by the class's own type
// tree with its current versions, or guided by that tree with every version
// lowered to 1, which runs the old-layout conversions); the asset is then
// checked as after loading, its tables queried and written back. Each input
// reads into a fresh asset.

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"

namespace
{
// Larger maps are valid but take seconds (and, at the most, gigabytes) to check.
constexpr int kMaxFuzzedLevels = 4;

// The class's own tree, and the same with the first layout's versions.
const TypeTree& OwnTree(bool firstLayout)
{
    static TypeTree s_Trees[2] = {TypeTree(kMemSerialization), TypeTree(kMemSerialization)};
    static const bool s_Built = []
    {
        for (TypeTree& tree : s_Trees)
        {
            TypeTreeBuildTransfer builder(tree, 0);
            TerrainData* fresh =
                static_cast<TerrainData*>(ProduceObjectOfClass<TerrainData>(kMemBaseObject, kCreateObjectDefault));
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
    TerrainData* fresh =
        static_cast<TerrainData*>(ProduceObjectOfClass<TerrainData>(kMemBaseObject, kCreateObjectDefault));
    TerrainData& asset = *fresh;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] & 3)
    {
    case 0:
    {
        BinaryReadTransfer reader(body, length, 0, kMemBaseObject);
        asset.TransferBinaryRead(reader);
        break;
    }
    case 1:
    {
        SwappedBinaryReadTransfer reader(body, length, 0, kMemBaseObject);
        asset.TransferBinaryReadSwapped(reader);
        break;
    }
    default:
    {
        const TypeTree& tree = OwnTree((data[0] & 3) == 3);
        BlockArrayCacheReader cache(body, length);
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(tree.Root(), 0, length, 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, length);
        asset.TransferTypeTreeRead(reader);
        break;
    }
    }
    Heightmap& heights = asset.GetHeightmap();
    if (heights.GetLevels() > kMaxFuzzedLevels)
    {
        DestroyObjectInstance(fresh);
        return 0;
    }
    asset.CheckConsistency();
    (void)heights.GetInterpolatedHeight(0.5f, 0.5f);
    (void)heights.GetPatchBounds(0, 0, heights.GetLevels());
    int density[16] = {};
    asset.GetDetailDatabase().GetDetailLayer(0, 0, 4, 4, 0, density);
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0);
        asset.TransferBinaryWrite(writer);
    }
    DestroyObjectInstance(fresh);
    return 0;
}
