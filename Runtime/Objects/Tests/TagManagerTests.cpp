/*
 * Checks how a tag manager looks up tags, layers and sorting layers, and how it reads and writes
 * them. Expected data is described as StoredTagData and turned into bytes by Encode, which spells
 * out the layout by hand instead of asking the manager for it. Read feeds such bytes to the
 * manager, and the writing test compares the manager's output with them, so a change to the stored
 * layout has to be made here too. Each test gets its own manager, which starts with the built-in
 * names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Serialized data of a tag manager in the stored layout: tags, layers,
// sorting layers.
struct StoredTagData
{
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    // Name and id of each layer. The position in the list matters, because a layer's sorting value
    // is worked out from it.
    std::vector<std::pair<std::string, uint32_t>> sortingLayers;
};

void WriteString(BinaryWriteTransfer& writer, const std::string& text)
{
    // The length goes first and counts only the text. The padding that WriteAlignedBytes may add
    // is not part of it.
    writer.WriteInt(static_cast<int32_t>(text.size()));
    writer.WriteAlignedBytes(text.size(), text.data());
}

void EncodeInto(BinaryWriteTransfer& writer, const StoredTagData& data)
{
    // Each of the three lists is its element count followed by the elements, and an empty list is
    // just a count of 0. The order must stay tags, layers, sorting layers, since the bytes carry
    // no field names.
    writer.WriteInt(static_cast<int32_t>(data.tags.size()));
    for (const std::string& tag : data.tags)
        WriteString(writer, tag);
    writer.WriteInt(static_cast<int32_t>(data.layers.size()));
    for (const std::string& layer : data.layers)
        WriteString(writer, layer);
    writer.WriteInt(static_cast<int32_t>(data.sortingLayers.size()));
    for (const auto& [name, id] : data.sortingLayers)
    {
        WriteString(writer, name);
        // TransferBasicData takes a variable it may modify, and the id is const here, so a copy is
        // passed.
        uint32_t value = id;
        writer.TransferBasicData(value);
    }
}

DynamicArray<uint8_t> Encode(const StoredTagData& data)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        // The inner block ends the writer's life before the array it writes into is returned.
        BinaryWriteTransfer writer(bytes, 0);
        EncodeInto(writer, data);
    }
    return bytes;
}

class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Manager = Object::Produce<TagManager>(); }
    void TearDown() override { DestroyObjectInstance(m_Manager); }

    void Read(const StoredTagData& data)
    {
        // The reader is given a pointer to these bytes, so they have to stay alive until the
        // transfer is done.
        const DynamicArray<uint8_t> bytes = Encode(data);
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        m_Manager->TransferBinaryRead(reader);
    }

    TagManager* m_Manager = nullptr;
};

TEST_F(TagManagerTest, DefaultsNameTheBuiltinTagsLayersAndOneSortingLayer)
{
    // The ids are not consecutive: 4 belongs to no tag, so it gives an empty name below. An
    // unknown name gives -1, which cannot be confused with "Untagged" at 0.
    const std::pair<const char*, int> tags[] = {{"Untagged", 0},      {"Respawn", 1},    {"Finish", 2},
                                                {"EditorOnly", 3},    {"MainCamera", 5}, {"Player", 6},
                                                {"GameController", 7}};
    for (const auto& [name, id] : tags)
    {
        EXPECT_EQ(m_Manager->TagFromName(name), id) << name;
        EXPECT_STREQ(m_Manager->TagName(id).CStr(), name);
    }
    EXPECT_STREQ(m_Manager->TagName(4).CStr(), "");
    EXPECT_EQ(m_Manager->TagFromName("Enemy"), -1);

    // The empty entries at 3, 6 and 7 are built-in layers without a name.
    const char* layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(m_Manager->LayerName(i).CStr(), layers[i]) << i;
    EXPECT_EQ(m_Manager->LayerFromName("Ignore Raycast"), 2);
    EXPECT_EQ(m_Manager->LayerFromName("Nope"), -1);

    ASSERT_EQ(m_Manager->SortingLayerCount(), 1);
    EXPECT_EQ(m_Manager->SortingLayerIdAt(0), 0u);
    EXPECT_STREQ(m_Manager->SortingLayerNameFromId(0).CStr(), "Default");

    ObjectLogCapture log;
    // Valid layers are 0 to 31, so 32 is the first index outside. It yields an empty name and one
    // log message.
    EXPECT_STREQ(m_Manager->LayerName(32).CStr(), "");
    EXPECT_EQ(log.Count("Layer index out of bounds"), 1u);
}

TEST_F(TagManagerTest, ReadingTakesUserTagsAndUserLayersAndKeepsBuiltins)
{
    ObjectLogCapture log;
    StoredTagData data;
    // User tags are numbered from 20000 in list order, so "Player" is stored as 20002 even though
    // a built-in tag has that name. Looking up id 20002 gives the name, while looking up the name
    // gives the built-in id 6.
    data.tags = {"Enemy", "Pickup", "Player"};
    // There are more entries than the 32 layers. Slot 0 is built in and keeps "Default", 8 and 31
    // are taken over, and 33 lies outside and is dropped.
    data.layers.assign(34, "");
    data.layers[0] = "Foo";
    data.layers[8] = "Ground";
    data.layers[31] = "Last";
    data.layers[33] = "Beyond";
    Read(data);

    EXPECT_EQ(m_Manager->TagFromName("Enemy"), 20000);
    EXPECT_EQ(m_Manager->TagFromName("Pickup"), 20001);
    EXPECT_STREQ(m_Manager->TagName(20002).CStr(), "Player");
    // The built-in tag wins and the duplicate is told.
    EXPECT_EQ(m_Manager->TagFromName("Player"), 6);
    EXPECT_EQ(log.Count("Default GameObject Tag: Player already registered"), 1u);

    EXPECT_STREQ(m_Manager->LayerName(0).CStr(), "Default");
    EXPECT_EQ(m_Manager->LayerFromName("Foo"), -1);
    EXPECT_EQ(m_Manager->LayerFromName("Ground"), 8);
    EXPECT_EQ(m_Manager->LayerFromName("Last"), 31);
    EXPECT_EQ(m_Manager->LayerFromName("Beyond"), -1);

    // A second read starts from the defaults again.
    Read(StoredTagData{});
    EXPECT_EQ(m_Manager->TagFromName("Enemy"), -1);
    EXPECT_EQ(m_Manager->LayerFromName("Ground"), -1);
    EXPECT_EQ(m_Manager->SortingLayerCount(), 1);
}

TEST_F(TagManagerTest, SortingLayersAreNumberedFromTheDefaultLayer)
{
    StoredTagData data;
    // A layer's value is its index minus that of the layer with id 0. "Default" is at index 2, so
    // "Back" gets 0 - 2 = -2, "Middle" -1 and "Front" 1.
    data.sortingLayers = {{"Back", 11}, {"Middle", 12}, {"Default", 0}, {"Front", 13}};
    Read(data);
    ASSERT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 2);
    EXPECT_EQ(m_Manager->SortingLayerValueFromId(0), 0);
    EXPECT_EQ(m_Manager->SortingLayerValueFromId(11), -2);
    EXPECT_EQ(m_Manager->SortingLayerValueFromId(13), 1);
    // An unknown id gives 0, the same value as the default layer. Callers that must tell the two
    // apart need IsValidSortingLayerID.
    EXPECT_EQ(m_Manager->SortingLayerValueFromId(99), 0);
    EXPECT_EQ(m_Manager->SortingLayerIdFromValue(-1), 12u);
    // Value 2 would be index 4 in a list of four, so the id falls back to 0. The name lookups
    // treat an outside value differently and return "<unknown layer>".
    EXPECT_EQ(m_Manager->SortingLayerIdFromValue(2), 0u);
    EXPECT_EQ(m_Manager->SortingLayerIdFromName("Front"), 13u);
    EXPECT_EQ(m_Manager->SortingLayerIdFromName(""), 0u);
    EXPECT_EQ(m_Manager->SortingLayerValueFromName("Back"), -2);
    EXPECT_EQ(m_Manager->SortingLayerValueFromName("Nowhere"), 0);
    EXPECT_STREQ(m_Manager->SortingLayerNameFromId(12).CStr(), "Middle");
    EXPECT_STREQ(m_Manager->SortingLayerNameFromId(99).CStr(), "<unknown layer>");
    EXPECT_STREQ(m_Manager->SortingLayerNameFromValue(-2).CStr(), "Back");
    EXPECT_STREQ(m_Manager->SortingLayerNameFromValue(-3).CStr(), "<unknown layer>");
    EXPECT_TRUE(m_Manager->IsValidSortingLayerID(0));
    EXPECT_TRUE(m_Manager->IsValidSortingLayerID(12));
    EXPECT_FALSE(m_Manager->IsValidSortingLayerID(14));

    // Without an entry of id 0 the default layer is put first.
    data.sortingLayers = {{"Back", 11}, {"Front", 13}};
    Read(data);
    ASSERT_EQ(m_Manager->SortingLayerCount(), 3);
    EXPECT_EQ(m_Manager->SortingLayerIdAt(0), 0u);
    // The inserted default layer takes index 0 and moves the others back by one, so "Front" is at
    // index 2 and has the value 2.
    EXPECT_EQ(m_Manager->SortingLayerValueFromId(13), 2);
}

TEST_F(TagManagerTest, WritingStoresUserTagsInIdOrderAndEveryLayer)
{
    // The tags are defined out of order on purpose: the output has to follow the ids 20000, 20001,
    // 20002. The empty name at 20000 shows how an unnamed tag is treated.
    m_Manager->DefineTag(20001, "Second");
    m_Manager->DefineTag(20000, "");
    m_Manager->DefineTag(20002, "Third");
    m_Manager->DefineLayer(9, "Water2");

    for (uint32_t options : {0u, static_cast<uint32_t>(kTransferOptionSerializedFile)})
    {
        DynamicArray<uint8_t> written(kMemTempAlloc);
        {
            BinaryWriteTransfer writer(written, options);
            m_Manager->TransferBinaryWrite(writer);
        }
        StoredTagData expected;
        expected.tags = {"Second", "Third"};
        // Without the option the empty tag is written and keeps its place. With
        // kTransferOptionSerializedFile it is left out, so only "Second" and "Third" are stored.
        if (options == 0)
            expected.tags.insert(expected.tags.begin(), "");
        expected.layers = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "", "Water2"};
        // All 32 layers are written, built-in ones included, with an empty string for each that
        // has no name.
        expected.layers.resize(32);
        expected.sortingLayers = {{"Default", 0}};
        const DynamicArray<uint8_t> encoded = Encode(expected);
        ASSERT_EQ(written.Size(), encoded.Size()) << options;
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()),
                  std::vector<uint8_t>(encoded.begin(), encoded.end()));
    }

    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        m_Manager->TransferTypeTreeBuild(builder);
    }
    std::vector<std::string> fields;
    // Walks the direct children of the root, so each entry is one stored field with its name and
    // type.
    for (TypeTreeCursor c = tree.Root().FirstChild(); !c.IsEmpty(); c = c.NextSibling())
        fields.push_back(std::string(c.FieldName()) + " " + c.TypeName());
    EXPECT_EQ(fields, (std::vector<std::string>{"tags vector", "layers vector", "m_SortingLayers vector"}));
    EXPECT_EQ(tree.Root().GetNode().version, 2);
    // Goes to the third field, m_SortingLayers, then into its array node and past that node's
    // first child to the one describing an element.
    const TypeTreeCursor entry =
        tree.Root().FirstChild().NextSibling().NextSibling().FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(entry.TypeName(), "SortingLayerEntry");
    EXPECT_STREQ(entry.FirstChild().FieldName(), "name");
    EXPECT_STREQ(entry.FirstChild().NextSibling().TypeName(), "unsigned int");
}

// Data stored with the layout of version 1 (separate layer fields) or 2 (the
// layer list), read through the type-tree-guided reader.
TEST_F(TagManagerTest, TypeTreeReadsTakeBothStoredLayouts)
{
    // Both rounds use the same manager, so the second read also has to replace what the first one
    // left.
    for (int16_t version : {1, 2})
    {
        SCOPED_TRACE(version);
        TypeTreeBuilder tree("TagManager");
        tree.Version(version).BeginArray("tags").String("data").End();
        ByteWriter data;
        data.WriteI32(1);
        data.WriteAlignedString("Enemy");
        if (version == 1)
        {
            // Version 1 has one string field per layer and no count in the data. The field name
            // carries the index: 7 is "Builtin Layer 7" and 12 is "User Layer 12".
            for (int i = 0; i < 32; ++i)
            {
                const std::string name = (i < 8 ? "Builtin Layer " : "User Layer ") + std::to_string(i);
                tree.String(name.c_str());
                data.WriteAlignedString(i == 0 ? "Foo" : i == 12 ? "Twelve" : "");
            }
        }
        else
        {
            tree.BeginArray("layers").String("data").End();
            // The list stops after 13 entries, so index 12 is the last one stored. A list shorter
            // than 32 has to be accepted.
            data.WriteI32(13);
            for (int i = 0; i < 13; ++i)
                data.WriteAlignedString(i == 0 ? "Foo" : i == 12 ? "Twelve" : "");
        }
        tree.BeginArray("m_SortingLayers")
            .Begin("data", "SortingLayerEntry")
            .String("name")
            .Field("uniqueID", "unsigned int", 4)
            .End()
            .End();
        data.WriteI32(1);
        // No entry has id 0, so the default layer is put in front. That makes two layers and gives
        // id 7 the value 1.
        data.WriteAlignedString("Front");
        data.WriteU32(7);
        const TypeTree& stored = tree.Finish();

        // The cache gets a pointer to the bytes and their size as they are now, so the data must
        // be complete before this line.
        BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, data.Size());
        m_Manager->TransferTypeTreeRead(reader);
        EXPECT_FALSE(reader.IsCorrupt());

        EXPECT_EQ(m_Manager->TagFromName("Enemy"), 20000);
        EXPECT_EQ(m_Manager->LayerFromName("Twelve"), 12);
        // "Foo" was stored for layer 0 in both layouts, and the built-in name has to win in both.
        EXPECT_STREQ(m_Manager->LayerName(0).CStr(), "Default");
        ASSERT_EQ(m_Manager->SortingLayerCount(), 2);
        EXPECT_EQ(m_Manager->SortingLayerValueFromId(7), 1);
    }
}
} // namespace
