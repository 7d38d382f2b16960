#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/DefectiveSerializedFiles.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"
#include "Tools/SerializedFile/TypeTreeDataWalker.h"

namespace
{
// "Base" of type "TestThing" holding one "int" named "m_Value".
TypeTreeBuilder OneIntTree()
{
    TypeTreeBuilder builder("TestThing");
    builder.Field("m_Value", "int", 4);
    builder.Finish();
    return builder;
}

SerializedFileWriter OneObjectFile(const SerializedFileWriter::Options& options)
{
    SerializedFileWriter writer(options);
    TypeTreeBuilder tree = OneIntTree();
    const int32_t type = writer.AddType(9001, &tree.Tree());
    writer.AddObject(1, type, {0x78, 0x56, 0x34, 0x12});
    return writer;
}

// The fixtures below are written out by hand from the format tables, not by
// the writer: every field with its offset in the file.

// Version 17, little-endian, one type with a blob tree, one object.
const std::vector<uint8_t> kVersion17File = {
    // header (big-endian): metadata size 149, file size 180, version 17, data offset 176
    0x00, 0x00, 0x00, 0x95, 0x00, 0x00, 0x00, 0xB4, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0xB0, 0x00, 0x00, 0x00,
    0x00, // endianness 0, reserved
    // 20: engine version "5.6.0b4"
    '5', '.', '6', '.', '0', 'b', '4', 0x00,
    // 28: build target 5, 32: type trees present
    0x05, 0x00, 0x00, 0x00, 0x01,
    // 33: type count 1; class id 9001, not stripped, script index -1
    0x01, 0x00, 0x00, 0x00, 0x29, 0x23, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    // 44: type hash
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 60: tree: 2 nodes, 18 bytes of strings
    0x02, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00,
    // 68: root: version 1, depth 0, type "TestThing" (0), field "Base" (common 55), size 4, index 0, flags 0
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x37, 0x00, 0x00, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00,
    // 92: child: version 1, depth 1, type "int" (common 222), field "m_Value" (10), size 4, index 1, flags 0
    0x01, 0x00, 0x01, 0x00, 0xDE, 0x00, 0x00, 0x80, 0x0A, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00,
    // 116: strings
    'T', 'e', 's', 't', 'T', 'h', 'i', 'n', 'g', 0x00, 'm', '_', 'V', 'a', 'l', 'u', 'e', 0x00,
    // 134: object count 1, two bytes of alignment, local id 1 (int64)
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 148: byte start 0, byte size 4, type index 0
    0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 160: script types 0, externals 0, 168: user information ""
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 169: padding to the data offset 176, then the object
    0, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};

// The same file big-endian: every metadata number, tree node field and the
// object's int reversed; the endianness byte is 1.
const std::vector<uint8_t> kVersion17BigEndianFile = {
    0x00, 0x00, 0x00, 0x95, 0x00, 0x00, 0x00, 0xB4, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0xB0, 0x01, 0x00,
    0x00, 0x00, '5',  '.',  '6',  '.',  '0',  'b',  '4',  0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x23, 0x29, 0x00, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x12, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x37, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x80, 0x00, 0x00, 0xDE, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x04,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 'T',  'e',  's',  't',  'T',  'h',  'i',  'n',  'g',  0x00,
    'm',  '_',  'V',  'a',  'l',  'u',  'e',  0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0,    0,    0,    0,    0,    0,    0,    0x12, 0x34, 0x56, 0x78};

// Version 8: the object right after the header (at 24), the metadata block at
// the end with the endianness byte first, the tree in recursive form.
const std::vector<uint8_t> kVersion8File = {
    // header: metadata size 129, file size 157, version 8, data offset 0
    0x00, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00, 0x9D, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00,
    // 20: padding, 24: the object
    0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12,
    // 28: endianness 0, 29: engine version, 37: build target 5
    0x00, '5', '.', '6', '.', '0', 'b', '4', 0x00, 0x05, 0x00, 0x00, 0x00,
    // 41: type count 1, type key 9001
    0x01, 0x00, 0x00, 0x00, 0x29, 0x23, 0x00, 0x00,
    // 49: root "TestThing" "Base": size 4, index 0, not an array, version 1, flags 0, one child
    'T', 'e', 's', 't', 'T', 'h', 'i', 'n', 'g', 0x00, 'B', 'a', 's', 'e', 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    // 88: "int" "m_Value": size 4, index 1, not an array, version 1, flags 0, no children
    'i', 'n', 't', 0x00, 'm', '_', 'V', 'a', 'l', 'u', 'e', 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 124: the skipped word, 128: object count 1
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    // 132: local id 1 (int32), byte start 24, byte size 4, type key 9001, class id 9001, skipped u16
    0x01, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x29, 0x23, 0x00, 0x00, 0x29, 0x23, 0x00,
    0x00,
    // 152: externals 0, 156: user information ""
    0x00, 0x00, 0x00, 0x00, 0x00};
} // namespace

TEST(SerializedFileWriterTest, MatchesHandWrittenFixtures)
{
    SerializedFileWriter::Options options;
    EXPECT_EQ(OneObjectFile(options).Write().bytes, kVersion17File);
    options.bigEndian = true;
    EXPECT_EQ(OneObjectFile(options).Write().bytes, kVersion17BigEndianFile);
    options.bigEndian = false;
    options.version = 8;
    EXPECT_EQ(OneObjectFile(options).Write().bytes, kVersion8File);
}

TEST(SerializedFileWriterTest, ExternalsFollowTheFirstPointerToThem)
{
    SerializedFileWriter writer;
    writer.MapInstanceID(10, 5);
    writer.MapInstanceID(12, "library/b", 7);
    writer.MapInstanceID(14, "library/a", 3);
    EXPECT_EQ(writer.GetPointerIdentifier(0), (std::pair<int32_t, int64_t>(0, 0)));
    EXPECT_EQ(writer.GetPointerIdentifier(99), (std::pair<int32_t, int64_t>(0, 0)));
    EXPECT_EQ(writer.GetPointerIdentifier(10), (std::pair<int32_t, int64_t>(0, 5)));
    EXPECT_EQ(writer.GetPointerIdentifier(14), (std::pair<int32_t, int64_t>(1, 3)));
    EXPECT_EQ(writer.GetPointerIdentifier(12), (std::pair<int32_t, int64_t>(2, 7)));
    EXPECT_EQ(writer.GetPointerIdentifier(14), (std::pair<int32_t, int64_t>(1, 3)));
    ASSERT_EQ(writer.GetExternalCount(), 2u);
    EXPECT_EQ(writer.GetExternal(0).path, "library/a");
    EXPECT_EQ(writer.GetExternal(1).path, "library/b");
}

TEST(SerializedFileWriterTest, DefectsChangeOnlyTheirField)
{
    SerializedFileWriter::Options options;
    SerializedFileWriter writer = OneObjectFile(options);
    const SerializedFileWriter::Written good = writer.Write();

    std::vector<uint8_t> bytes = WriteDefectiveFile(writer, SerializedFileDefect::kVersionTooNew);
    ASSERT_EQ(bytes.size(), good.bytes.size());
    EXPECT_EQ(bytes[11], 18);
    bytes[11] = 17;
    EXPECT_EQ(bytes, good.bytes);

    bytes = WriteDefectiveFile(writer, SerializedFileDefect::kObjectCountTooLarge);
    EXPECT_EQ(bytes[134 + 3], 0x10);
    bytes = WriteDefectiveFile(writer, SerializedFileDefect::kTreeNodeCountTooLarge);
    EXPECT_EQ(bytes[60 + 3], 0x10);
    bytes = WriteDefectiveFile(writer, SerializedFileDefect::kExtraMetadataByte);
    EXPECT_EQ(bytes.size(), good.bytes.size()); // the byte fits before the data offset
    EXPECT_EQ(bytes[3], 0x96);
    // The writer is unchanged afterwards.
    EXPECT_EQ(writer.Write().bytes, good.bytes);
}

TEST(SerializedFileWriterTest, BigEndianSwapWalksArraysStringsAndAlignment)
{
    TypeTreeBuilder builder("Sample");
    builder.Field("m_Flag", "bool", 1).Align();
    builder.String("m_Name");
    builder.Array("m_Values", "SInt16", 2);
    builder.PPtr("m_Target", "Object");
    const TypeTree& tree = builder.Finish();
    EXPECT_EQ(tree.GetNode(0).byteSize, -1);
    EXPECT_NE(tree.GetNode(0).metaFlags & 0x8000u, 0u);

    ByteWriter data;
    data.WriteU8(1);
    data.Align();
    data.WriteAlignedString("abcde");
    data.WriteI32(2);
    data.WriteI16(0x0102);
    data.WriteI16(0x0304);
    data.WriteI32(0x0A0B0C0D);
    data.WriteI64(0x1112131415161718);
    std::vector<uint8_t> bytes = data.Bytes();
    ASSERT_TRUE(SwapObjectDataToBigEndian(bytes, tree));

    ByteWriter expected(true);
    expected.WriteU8(1);
    expected.Align();
    expected.WriteAlignedString("abcde");
    expected.WriteI32(2);
    expected.WriteI16(0x0102);
    expected.WriteI16(0x0304);
    expected.WriteI32(0x0A0B0C0D);
    expected.WriteI64(0x1112131415161718);
    EXPECT_EQ(bytes, expected.Bytes());

    // A tree that wants more bytes than there are is refused.
    bytes.pop_back();
    EXPECT_FALSE(SwapObjectDataToBigEndian(bytes, tree));
}
