/*
 * Builds a small manifest and checks that its binary, byte-swapped and type-tree forms agree, then
 * queries a larger one for names, dependencies and hashes. The base fixture owns a fresh manifest
 * for each test, with helpers that fill it, spell out its expected bytes and compare a loaded
 * copy. The query fixture extends this setup with six named bundles and their dependency graph.
 * Bundles are referred to by index throughout, and the names map turns an index into text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Bundles/AssetBundleManifest.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
void RegisterManifest(TypeRegistry& registry)
{
    AssetBundleManifest::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterManifest);

class AssetBundleManifestTest : public testing::Test
{
protected:
    // Each test starts with a new manifest, and TearDown destroys it; other manifests made inside
    // a test must be destroyed there.
    void SetUp() override { m_Manifest = Object::Produce<AssetBundleManifest>(); }
    void TearDown() override { DestroyObjectInstance(m_Manifest); }

    // Two bundles; bundle 1 has a variant and depends on bundle 0.
    void Fill(AssetBundleManifest& manifest)
    {
        manifest.SetName("m");
        // Index 1 goes in before index 0 on purpose: the expected bytes list 0 first, so the map
        // has to sort by index.
        manifest.GetNames().GetOrInsert(1) = InternedString("b", kMemTempAlloc);
        manifest.GetNames().GetOrInsert(0) = InternedString("a", kMemTempAlloc);
        manifest.GetBundlesWithVariant().Insert(1);
        AssetBundleInfo& info = manifest.GetInfos().GetOrInsert(1);
        for (int i = 0; i < 16; ++i)
            info.hash.value.bytes[i] = static_cast<uint8_t>(0xA0 + i);
        info.dependencies.Insert(0);
    }

    // The binary form of Fill's manifest in the byte order asked for.
    static std::vector<uint8_t> FilledBytes(bool bigEndian)
    {
        ByteWriter w(bigEndian);
        w.WriteAlignedString("m");
        // Two names follow, each an index and a string: 0 is "a" and 1 is "b".
        w.WriteI32(2);
        w.WriteI32(0);
        w.WriteAlignedString("a");
        w.WriteI32(1);
        w.WriteAlignedString("b");
        // The variant set: one element, the index 1.
        w.WriteI32(1);
        w.WriteI32(1);
        // The infos map: one element with key 1, followed by its hash and dependencies.
        w.WriteI32(1);
        w.WriteI32(1);
        // The hash is 16 single bytes, so it looks the same in both byte orders.
        for (int i = 0; i < 16; ++i)
            w.WriteU8(static_cast<uint8_t>(0xA0 + i));
        // The dependency set: one element, the index 0.
        w.WriteI32(1);
        w.WriteI32(0);
        return w.Bytes();
    }

    static void ExpectFilled(AssetBundleManifest& manifest)
    {
        EXPECT_STREQ(manifest.GetName(), "m");
        ASSERT_EQ(manifest.GetNames().size(), 2u);
        EXPECT_EQ(manifest.GetNames()[0].first, 0);
        EXPECT_STREQ(manifest.GetNames()[0].second.CStr(), "a");
        EXPECT_STREQ(manifest.GetNames()[1].second.CStr(), "b");
        ASSERT_EQ(manifest.GetBundlesWithVariant().size(), 1u);
        EXPECT_EQ(manifest.GetBundlesWithVariant()[0], 1);
        const AssetBundleInfo* info = manifest.GetInfos().Find(1);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->hash.value.bytes[0], 0xA0);
        EXPECT_EQ(info->hash.value.bytes[15], 0xAF);
        ASSERT_EQ(info->dependencies.size(), 1u);
        EXPECT_EQ(info->dependencies[0], 0);
        // Bundle 0 has a name but no info. Find leaves the map as it is, whereas GetOrInsert would
        // add an entry.
        EXPECT_EQ(manifest.GetInfos().Find(0), nullptr);
    }

    static std::vector<uint8_t> Write(AssetBundleManifest& manifest)
    {
        DynamicArray<uint8_t> bytes(kMemTempAlloc);
        {
            // The writer lives in its own scope, so it is finished with the array before the bytes
            // are copied out.
            BinaryWriteTransfer writer(bytes, 0);
            manifest.TransferBinaryWrite(writer);
        }
        return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size());
    }

    AssetBundleManifest* m_Manifest = nullptr;
};

TEST_F(AssetBundleManifestTest, EmptyManifestIsItsNameAndThreeZeroCounts)
{
    m_Manifest->SetName("m");
    ByteWriter expected;
    expected.WriteAlignedString("m");
    // One zero each for the names, the variants and the infos; an empty container still writes its
    // count.
    expected.WriteI32(0);
    expected.WriteI32(0);
    expected.WriteI32(0);
    EXPECT_EQ(Write(*m_Manifest), expected.Bytes());
}

TEST_F(AssetBundleManifestTest, BinaryFormsInBothByteOrdersGiveTheSameManifest)
{
    Fill(*m_Manifest);
    // The writer's output matches the form that is not big-endian.
    EXPECT_EQ(Write(*m_Manifest), FilledBytes(false));

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const std::vector<uint8_t> bytes = FilledBytes(bigEndian);
        AssetBundleManifest* loaded = Object::Produce<AssetBundleManifest>();
        size_t position = 0;
        if (bigEndian)
        {
            // The swapped reader is paired with its own transfer method; the plain reader below
            // takes the other one.
            SwappedBinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemBaseObject);
            loaded->TransferBinaryReadSwapped(reader);
            position = reader.GetPosition();
        }
        else
        {
            BinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemBaseObject);
            loaded->TransferBinaryRead(reader);
            position = reader.GetPosition();
        }
        // Ending exactly at the last byte shows that nothing was skipped or left over, which the
        // field values alone would not reveal.
        EXPECT_EQ(position, bytes.size());
        ExpectFilled(*loaded);
        DestroyObjectInstance(loaded);
    }
}

TEST_F(AssetBundleManifestTest, TypeTreeNestsMapsAndSetsAroundArrays)
{
    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        m_Manifest->TransferTypeTreeBuild(builder);
    }
    std::vector<std::string> fields;
    // Visits only the direct children of the root, so the list holds the manifest's own fields in
    // the order they are transferred.
    for (TypeTreeCursor c = tree.Root().FirstChild(); !c.IsEmpty(); c = c.NextSibling())
        fields.push_back(std::string(c.FieldName()) + " " + c.TypeName());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name string", "AssetBundleNames map", "AssetBundlesWithVariant set",
                                                "AssetBundleInfos map"}));
    EXPECT_STREQ(tree.Root().TypeName(), "AssetBundleManifest");

    // Steps from m_Name to the names map and into its single Array child. An Array node has two
    // children: first its size, then a data node that describes one element.
    const TypeTreeCursor namesArray = tree.Root().FirstChild().NextSibling().FirstChild();
    EXPECT_STREQ(namesArray.FieldName(), "Array");
    EXPECT_STREQ(namesArray.FirstChild().FieldName(), "size");
    const TypeTreeCursor pair = namesArray.FirstChild().NextSibling();
    EXPECT_STREQ(pair.FieldName(), "data");
    EXPECT_STREQ(pair.TypeName(), "pair");
    EXPECT_STREQ(pair.FirstChild().FieldName(), "first");
    // The key is a 32-bit index, hence 4 bytes.
    EXPECT_EQ(pair.FirstChild().GetNode().byteSize, 4);
    EXPECT_STREQ(pair.FirstChild().NextSibling().TypeName(), "string");

    // Three sibling steps lead from m_Name to the infos map; then down into Array and its size,
    // and one step on to the pair.
    const TypeTreeCursor info =
        tree.Root().FirstChild().NextSibling().NextSibling().NextSibling().FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(info.FirstChild().NextSibling().TypeName(), "AssetBundleInfo");
    const TypeTreeCursor hash = info.FirstChild().NextSibling().FirstChild();
    EXPECT_STREQ(hash.FieldName(), "AssetBundleHash");
    EXPECT_STREQ(hash.TypeName(), "Hash128");
    int bytes = 0;
    // The hash is described as 16 separate one-byte fields named bytes[0] to bytes[15], not as an
    // array with a size.
    for (TypeTreeCursor b = hash.FirstChild(); !b.IsEmpty(); b = b.NextSibling(), ++bytes)
    {
        EXPECT_EQ(b.FieldName(), "bytes[" + std::to_string(bytes) + "]");
        EXPECT_STREQ(b.TypeName(), "UInt8");
    }
    EXPECT_EQ(bytes, 16);
    EXPECT_STREQ(hash.NextSibling().FieldName(), "AssetBundleDependencies");
    EXPECT_STREQ(hash.NextSibling().TypeName(), "set");
}

TEST_F(AssetBundleManifestTest, StoredLayoutWithoutTheVariantSetKeepsTheOneInMemory)
{
    // A value from before the read. The stored tree has no variant set, so the read must leave
    // this one untouched.
    m_Manifest->GetBundlesWithVariant().Insert(7);
    TypeTreeBuilder tree("AssetBundleManifest");
    tree.String("m_Name");
    // The End in this line closes the pair; the one on the next line closes the map.
    tree.BeginArray("AssetBundleNames", "map").Begin("data", "pair").Field("first", "int", 4).String("second").End();
    tree.End();
    tree.BeginArray("AssetBundleInfos", "map").Begin("data", "pair").Field("first", "int", 4);
    tree.Begin("second", "AssetBundleInfo").Begin("AssetBundleHash", "Hash128");
    for (int i = 0; i < 16; ++i)
        tree.Field(("bytes[" + std::to_string(i) + "]").c_str(), "UInt8", 1);
    // The first End closes the hash, and the dependencies then sit beside it. The last three close
    // the info, the pair and the map, in that order.
    tree.End().Array("AssetBundleDependencies", "int", 4, "set").End().End().End();
    const TypeTree& stored = tree.Finish();

    ByteWriter data;
    data.WriteAlignedString("m");
    // Names stored out of order come back sorted by index.
    data.WriteI32(2);
    data.WriteI32(5);
    data.WriteAlignedString("later");
    data.WriteI32(2);
    data.WriteAlignedString("earlier");
    // One info with key 5, followed directly by its 16 hash bytes.
    data.WriteI32(1);
    data.WriteI32(5);
    for (int i = 0; i < 16; ++i)
        data.WriteU8(static_cast<uint8_t>(i));
    // A count of 2, followed by the index 2 twice.
    data.WriteI32(2);
    data.WriteI32(2);
    data.WriteI32(2);

    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    m_Manifest->TransferTypeTreeRead(reader);
    // A field missing from the stored tree is a normal case and must not mark the data as corrupt.
    EXPECT_FALSE(reader.IsCorrupt());

    ASSERT_EQ(m_Manifest->GetNames().size(), 2u);
    EXPECT_EQ(m_Manifest->GetNames()[0].first, 2);
    EXPECT_STREQ(m_Manifest->GetNames()[0].second.CStr(), "earlier");
    EXPECT_STREQ(m_Manifest->GetNames()[1].second.CStr(), "later");
    ASSERT_EQ(m_Manifest->GetBundlesWithVariant().size(), 1u);
    EXPECT_EQ(m_Manifest->GetBundlesWithVariant()[0], 7);
    const AssetBundleInfo* info = m_Manifest->GetInfos().Find(5);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->hash.value.bytes[15], 15);
    // A repeated dependency is held once.
    ASSERT_EQ(info->dependencies.size(), 1u);
    EXPECT_EQ(info->dependencies[0], 2);
}
// Bundles "base", "shared/Tex", "level10", "level2" and "cycle-a"/"cycle-b",
// each with its dependencies.
class AssetBundleManifestQueryTest : public AssetBundleManifestTest
{
protected:
    void SetUp() override
    {
        AssetBundleManifestTest::SetUp();
        // The position in this array is the bundle's index, which the Depend calls below use.
        const char* names[] = {"base", "shared/tex", "level10", "level2", "cycle-a", "cycle-b"};
        for (int i = 0; i < 6; ++i)
            m_Manifest->GetNames().GetOrInsert(i) = InternedString(names[i], kMemTempAlloc);
        m_Manifest->GetBundlesWithVariant().Insert(3);
        m_Manifest->GetBundlesWithVariant().Insert(2);
        // The graph is a chain with a shortcut: level2 needs level10, level10 needs shared/tex and
        // base, and shared/tex needs base as well. The two cycle bundles need each other.
        Depend(2, {1, 0});
        Depend(3, {2, 7}); // 7 has no name
        Depend(1, {0});
        Depend(4, {5});
        Depend(5, {4});
        m_Manifest->GetInfos().GetOrInsert(2).hash.value.bytes[0] = 0x5A;
    }
    // Creates the info on first use and adds to it afterwards. "base" is never passed as the
    // index, so it stays without an info, which the hash test depends on.
    void Depend(int32_t index, std::initializer_list<int32_t> dependencies)
    {
        for (int32_t dependency : dependencies)
            m_Manifest->GetInfos().GetOrInsert(index).dependencies.Insert(dependency);
    }
    static std::vector<std::string> Texts(const std::vector<String>& names)
    {
        std::vector<std::string> texts;
        for (const String& name : names)
            texts.push_back(name.CStr());
        return texts;
    }
    using Strings = std::vector<std::string>;
};

TEST_F(AssetBundleManifestQueryTest, ListsAreSortedByBytesAndNamesAreFoundInAnyCase)
{
    std::vector<String> out;
    m_Manifest->GetAllAssetBundles(out);
    // Comparison goes byte by byte, not by number, so "level10" comes before "level2" because '1'
    // is less than '2'.
    EXPECT_EQ(Texts(out), (Strings{"base", "cycle-a", "cycle-b", "level10", "level2", "shared/tex"}));
    // The same vector is passed again; each query replaces its content, so the six earlier names
    // do not remain.
    m_Manifest->GetAllAssetBundlesWithVariant(out);
    EXPECT_EQ(Texts(out), (Strings{"level10", "level2"}));
    // The query is brought to lower case and forward slashes before it is compared with the stored
    // name.
    EXPECT_EQ(m_Manifest->GetIndexOfName(String("Shared\\TEX")), 1);
    m_Manifest->GetDirectDependencies(String("LEVEL10"), out);
    // Only the bundles named by level10 itself are listed, in sorted order although they were
    // added as 1, then 0.
    EXPECT_EQ(Texts(out), (Strings{"base", "shared/tex"}));
    m_Manifest->GetDirectDependencies(String("missing"), out);
    // An unknown name clears the previous result instead of leaving it in place.
    EXPECT_TRUE(out.empty());
}

TEST_F(AssetBundleManifestQueryTest, AllDependenciesReachEveryBundleOnceAndNeverTheBundleItself)
{
    std::vector<String> out;
    m_Manifest->GetAllDependencies(String("level2"), out);
    // From level2 the walk reaches level10 and index 7, then shared/tex and base. Base can be
    // reached through both level10 and shared/tex, yet it is listed once.
    EXPECT_EQ(Texts(out), (Strings{"", "base", "level10", "shared/tex"})); // index 7 has an empty name
    // The walk goes from 4 to 5 and back to 4. It has to stop there, and the bundle that was asked
    // about is left out of its own result.
    m_Manifest->GetAllDependencies(String("cycle-a"), out);
    EXPECT_EQ(Texts(out), (Strings{"cycle-b"}));
    m_Manifest->GetAllDependencies(String("nothing"), out);
    EXPECT_TRUE(out.empty());
}

TEST_F(AssetBundleManifestQueryTest, HashesOfUnknownNamesWarnAndNamedBundlesWithoutInfoAnswerZeros)
{
    EXPECT_EQ(m_Manifest->GetAssetBundleHash(String("Level10")).bytes[0], 0x5A);
    {
        LogEntryCapture log;
        // A known bundle without an info gives a default hash silently, which a caller can tell
        // from an unknown name only by the missing warning.
        EXPECT_EQ(m_Manifest->GetAssetBundleHash(String("base")), Hash128());
        EXPECT_EQ(log.Count(), 0u);
    }
    LogEntryCapture log;
    // The answer is the same default hash, but this time with a warning that repeats the name as
    // the caller wrote it.
    EXPECT_EQ(m_Manifest->GetAssetBundleHash(String("Nope")), Hash128());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "AssetBundle with name \"Nope\" doesn't exist in the AssetBundleManifest.");
}
} // namespace
