/*
 * Feeds a bundle a hand-written type tree with matching bytes and checks how an older stored
 * layout lands in the current fields. The registration object makes the class known to the test
 * type system, the builder describes the layout, and the byte writer supplies values in the same
 * order. Tree and bytes must agree field by field, because the guided read walks the one to
 * interpret the other.
 */
#include <gtest/gtest.h>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
void RegisterBundle(TypeRegistry& registry)
{
    AssetBundle::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterBundle);

// Reads through the stored tree rather than the current layout, so fields missing from that tree
// can be tested. The tree and the cached reader are both set to the range from 0 to data.Size().
void ReadGuided(AssetBundle& bundle, const TypeTree& stored, const ByteWriter& data)
{
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    bundle.TransferTypeTreeRead(reader);
    EXPECT_FALSE(reader.IsCorrupt());
}

// Takes 12 bytes: a 32-bit zero followed by a 64-bit zero, with no padding between them.
void WriteNullPointer(ByteWriter& data)
{
    data.WriteI32(0);
    data.WriteI64(0);
}

// Version 1 stored only pointers: they become entries without preload ranges.
TEST(AssetBundleLayoutTest, VersionOneContainersBecomeEntriesWithoutPreloadRanges)
{
    TypeTreeBuilder tree("AssetBundle");
    tree.Version(1);
    tree.String("m_Name");
    tree.BeginArray("m_Container", "map").Begin("data", "pair").String("first").PPtr("second", "Object").End();
    tree.End();
    tree.PPtr("m_MainAsset", "Object");
    const TypeTree& stored = tree.Finish();
    ByteWriter data;
    data.WriteAlignedString("old");
    data.WriteI32(2);
    data.WriteAlignedString("assets/b.txt");
    WriteNullPointer(data);
    data.WriteAlignedString("assets/a.txt");
    WriteNullPointer(data);
    // The third pointer belongs to m_MainAsset; the two before it are the map values.
    WriteNullPointer(data);

    AssetBundle* bundle = Object::Produce<AssetBundle>();
    // Both fields are made dirty because the stored tree has neither, so their cleared state
    // afterwards must come from the read itself.
    bundle->m_RuntimeCompatibility = 5;
    bundle->m_PreloadTable.emplace_back();
    ReadGuided(*bundle, stored, data);
    ASSERT_EQ(bundle->m_Container.size(), 2u);
    EXPECT_STREQ(bundle->m_Container[0].first.CStr(), "assets/a.txt"); // sorted by key
    for (const AssetBundleContainerEntry& entry : bundle->m_Container)
    {
        EXPECT_EQ(entry.second.preloadIndex, 0);
        EXPECT_EQ(entry.second.preloadSize, 0);
    }
    EXPECT_TRUE(bundle->m_PreloadTable.empty());
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u); // reset before every read
    EXPECT_EQ(bundle->m_NameLookup.count("a"), 1u);
    DestroyObjectInstance(bundle);
}
} // namespace
