#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Serialize/TransferFunctions.h"

// Never registered: its pointers name "[UNREGISTERED]".
class SampleTarget;

namespace
{
const char* const kCorrupt =
    "The file 'none' is corrupted! Remove it and launch sorvi again!\n[Position out of bounds!]";

struct Sample
{
    int32_t count = 0;
    int64_t big = 0;
    uint8_t flag = 0;
    String name{kMemTest};
    DynamicArray<int32_t> values{kMemTest};
    DynamicArray<uint8_t> bytes{kMemTest};
    PPtr<SampleTarget> target;
    DynamicArray<PPtr<SampleTarget>> targets{kMemTest};

    static const char* GetTypeString() { return "Sample"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(count, "count");
        transfer.Transfer(big, "big");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(name, "name");
        transfer.Transfer(values, "values");
        transfer.Transfer(bytes, "bytes");
        transfer.Align();
        transfer.Transfer(target, "target", 0x41);
        transfer.Transfer(targets, "targets", 0x40);
    }
};

template <class T> DynamicArray<uint8_t> Write(T& value, uint32_t flags = 0)
{
    DynamicArray<uint8_t> buffer(kMemTest);
    BinaryWriteTransfer transfer(buffer, flags);
    transfer.Transfer(value, "value");
    return buffer;
}

template <class T> bool Read(T& value, const DynamicArray<uint8_t>& buffer, uint32_t flags = 0)
{
    BinaryReadTransfer transfer(buffer.Data(), buffer.Size(), flags, kMemTest);
    transfer.Transfer(value, "value");
    return !transfer.GetCachedReader().IsOutOfBounds();
}

TEST(BinaryTransferTest, StringsArraysAndAlignment)
{
    const struct
    {
        const char* text;
        size_t bytes;
    } strings[] = {{"", 4}, {"abcd", 8}, {"hello", 12}};
    for (const auto& s : strings)
    {
        String text(s.text, kMemTest);
        EXPECT_EQ(Write(text).Size(), s.bytes) << s.text;
    }
    DynamicArray<uint8_t> five(kMemTest);
    five.Resize(5, 7);
    DynamicArray<uint8_t> buffer(kMemTest);
    BinaryWriteTransfer transfer(buffer, 0);
    transfer.Transfer(five, "five");
    transfer.Align();
    EXPECT_TRUE(transfer.Complete());
    EXPECT_EQ(buffer.Size(), 12u);
    DynamicArray<int32_t> ints(kMemTest);
    ints.Resize(3, 9);
    EXPECT_EQ(Write(ints).Size(), 16u); // no padding between 32-bit values
}

TEST(BinaryTransferTest, RoundTripKeepsEveryField)
{
    Sample a;
    a.count = -5;
    a.big = 0x0102030405060708;
    a.flag = 1;
    a.name.Assign("name");
    a.values.Resize(2, 17);
    a.bytes.Resize(3, 0xAB);
    a.target.SetInstanceID(-1234);
    a.targets.Resize(2);
    a.targets[1].SetInstanceID(88);
    const DynamicArray<uint8_t> bytes = Write(a);
    EXPECT_EQ(bytes.Size() % 4, 0u);

    Sample b;
    ASSERT_TRUE(Read(b, bytes));
    EXPECT_EQ(b.count, -5);
    EXPECT_EQ(b.big, a.big);
    EXPECT_EQ(b.flag, 1);
    EXPECT_STREQ(b.name.CStr(), "name");
    EXPECT_EQ(b.values.Size(), 2u);
    EXPECT_EQ(b.values[1], 17);
    EXPECT_EQ(b.bytes.Size(), 3u);
    EXPECT_EQ(b.target.GetInstanceID(), -1234);
    EXPECT_EQ(b.targets[1].GetInstanceID(), 88);
}

TEST(BinaryTransferTest, PersistentPointerWithoutFileOptionIsTheRawIdAndEightZeros)
{
    PPtr<SampleTarget> p = PPtr<SampleTarget>::FromInstanceID(-40);
    const DynamicArray<uint8_t> bytes = Write(p);
    ASSERT_EQ(bytes.Size(), 12u);
    int32_t id;
    std::memcpy(&id, bytes.Data(), 4);
    EXPECT_EQ(id, -40);
    for (size_t i = 4; i < 12; ++i)
        EXPECT_EQ(bytes[i], 0);
    PPtr<SampleTarget> back;
    ASSERT_TRUE(Read(back, bytes));
    EXPECT_EQ(back.GetInstanceID(), -40);
}

TEST(BinaryTransferTest, PersistentPointerOfFileDataIsAFileAndLocalIdPair)
{
    SerializedFileRegistry& files = GetSerializedFileRegistry();
    const int32_t id = files.GetInstanceIDFromPathAndFileID("transfer/pptr-test", 0x123456789);
    ASSERT_GT(id, 0);
    EXPECT_EQ(id % 2, 0);
    EXPECT_EQ(files.GetInstanceIDFromPathAndFileID("TRANSFER/PPTR-TEST", 0x123456789), id);
    PPtr<SampleTarget> p = PPtr<SampleTarget>::FromInstanceID(id);
    const DynamicArray<uint8_t> bytes = Write(p, kTransferOptionSerializedFile);
    int32_t fileIndex;
    int64_t localId;
    std::memcpy(&fileIndex, bytes.Data(), 4);
    std::memcpy(&localId, bytes.Data() + 4, 8);
    EXPECT_EQ(fileIndex, files.InsertPathName("transfer/pptr-test", false));
    EXPECT_EQ(localId, 0x123456789);
    PPtr<SampleTarget> back;
    ASSERT_TRUE(Read(back, bytes, kTransferOptionSerializedFile));
    EXPECT_EQ(back.GetInstanceID(), id);

    PPtr<SampleTarget> null;
    const DynamicArray<uint8_t> zeros = Write(null, kTransferOptionSerializedFile);
    EXPECT_EQ(zeros.Size(), 12u);
    back.SetInstanceID(5);
    ASSERT_TRUE(Read(back, zeros, kTransferOptionSerializedFile));
    EXPECT_EQ(back.GetInstanceID(), 0);
}

TEST(BinaryTransferTest, SwappedReaderReversesWholeValues)
{
    const uint8_t bigEndian[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x11, 0x22};
    SwappedBinaryReadTransfer transfer(bigEndian, sizeof(bigEndian), 0, kMemTest);
    int64_t wide = 0;
    uint32_t word = 0;
    uint16_t half = 0;
    transfer.Transfer(wide, "wide");
    transfer.Transfer(word, "word");
    transfer.Transfer(half, "half");
    EXPECT_EQ(wide, 0x0102030405060708);
    EXPECT_EQ(word, 0x0A0B0C0Du);
    EXPECT_EQ(half, 0x1122);
    EXPECT_TRUE(transfer.HasOption(kTransferOptionSwapEndian));
}

TEST(BinaryTransferTest, ReadsPastTheDataYieldZerosAndReportOnce)
{
    LogCapture log;
    const uint8_t data[] = {1, 0, 0, 0, 2, 0};
    BinaryReadTransfer transfer(data, sizeof(data), 0, kMemTest);
    int32_t a = -1;
    int32_t b = -1;
    int32_t c = -1;
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
    transfer.Transfer(c, "c");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(transfer.GetPosition(), 4u);
    EXPECT_EQ(log.Count(kCorrupt), 1u);
}

TEST(BinaryTransferTest, ElementCountBeyondTheDataReadsAsEmpty)
{
    LogCapture log;
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    DynamicArray<int32_t> values(kMemTest);
    EXPECT_FALSE(Read(values, DynamicArray<uint8_t>(kMemTest)));
    DynamicArray<uint8_t> buffer(kMemTest);
    buffer.Append(data, sizeof(data));
    EXPECT_FALSE(Read(values, buffer));
    EXPECT_TRUE(values.Empty());
    EXPECT_EQ(log.Count(kCorrupt), 2u);
}

class RecordingRemapper : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t oldInstanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back({oldInstanceID, metaFlags});
        return oldInstanceID + 1000;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};

TEST(RemapTransferTest, VisitsEveryPointerWithItsMetaFlags)
{
    Sample s;
    s.target.SetInstanceID(1);
    s.targets.Resize(2);
    s.targets[0].SetInstanceID(2);
    s.targets[1].SetInstanceID(3);
    RecordingRemapper remapper;
    {
        RemapTransfer transfer(remapper, 0, false);
        transfer.Transfer(s, "s", 0x100);
    }
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{1, 0x141}, {2, 0x140}, {3, 0x140}};
    EXPECT_EQ(remapper.seen, expected);
    EXPECT_EQ(s.target.GetInstanceID(), 1); // not applied
    RemapTransfer apply(remapper, 0, true);
    apply.Transfer(s, "s");
    EXPECT_EQ(s.target.GetInstanceID(), 1001);
    EXPECT_EQ(s.targets[1].GetInstanceID(), 1003);
}

TEST(TypeTreeBuildTest, NodesCarrySizesFlagsAndVersion)
{
    Sample s;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0, &s, sizeof(s));
    transfer.Transfer(s, "Base");
    const TypeTreeCursor root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "Sample");
    EXPECT_EQ(root.GetNode().version, 3);
    EXPECT_EQ(root.GetNode().byteSize, -1);
    EXPECT_EQ(root.GetNode().metaFlags & kTransferMetaAnyChildAligns, kTransferMetaAnyChildAligns);

    const struct
    {
        const char* path;
        const char* type;
        int32_t size;
        uint32_t flags;
    } nodes[] = {
        {"count", "int", 4, 0},
        {"big", "SInt64", 8, 0},
        {"flag", "UInt8", 1, kTransferMetaAlignBytes},
        {"name", "string", -1, kTransferMetaAnyChildAligns},
        {"name.Array", "Array", -1, kTransferMetaAlignBytes},
        {"name.Array.size", "int", 4, 0},
        {"name.Array.data", "char", 1, 0},
        {"values", "vector", -1, 0},
        {"values.Array.data", "int", 4, 0},
        {"bytes", "vector", -1, kTransferMetaAlignBytes},
        {"target", "PPtr<[UNREGISTERED]>", 12, 0x41},
        {"target.m_FileID", "int", 4, 0x41},
        {"target.m_PathID", "SInt64", 8, 0x41},
        {"targets.Array.data", "PPtr<[UNREGISTERED]>", 12, 0x40},
        {"targets.Array.data.m_FileID", "int", 4, 0x41},
    };
    for (const auto& n : nodes)
    {
        SCOPED_TRACE(n.path);
        const TypeTreeCursor c = TypeTree::FindByPath(root, n.path);
        ASSERT_FALSE(c.IsEmpty());
        EXPECT_STREQ(c.TypeName(), n.type);
        EXPECT_EQ(c.GetNode().byteSize, n.size);
        EXPECT_EQ(c.GetNode().metaFlags, n.flags);
    }
    EXPECT_EQ(TypeTree::FindByPath(root, "name.Array").GetNode().isArray, 1);
    EXPECT_EQ(tree.GetByteOffset(TypeTree::FindByPath(root, "big").GetNode().index),
              static_cast<int32_t>(offsetof(Sample, big)));
    EXPECT_EQ(tree.GetByteOffset(TypeTree::FindByPath(root, "name.Array.size").GetNode().index), -1);
}

// Root "Base" of type "Thing" with m_Position (Vector3f) holding x (float);
// returns the node of x.
TypeTreeCursor BuildPositionTree(TypeTree& tree)
{
    tree.SetTypeName(tree.Root(), "Thing");
    tree.SetFieldName(tree.Root(), "Base");
    TypeTreeCursor position = tree.AddChild(tree.Root());
    tree.SetFieldName(position, "m_Position");
    tree.SetTypeName(position, "Vector3f");
    TypeTreeCursor x = tree.AddChild(position);
    tree.SetFieldName(x, "x");
    tree.SetTypeName(x, "float");
    return x;
}

TEST(TypeTreeTest, NamesPathsAndEquality)
{
    TypeTree tree;
    EXPECT_EQ(tree.InternName("int"), 0x800000DEu);
    EXPECT_EQ(tree.InternName("unsigned int"), 0x800003A6u);
    const uint32_t own = tree.InternName("m_MyOwnField");
    EXPECT_EQ(tree.InternName("m_MyOwnField"), own);
    EXPECT_STREQ(tree.GetName(own), "m_MyOwnField");

    const TypeTreeCursor ax = BuildPositionTree(tree);
    EXPECT_EQ(TypeTree::FindByPath(tree.Root(), "m_Position.x").GetIndex(), ax.GetIndex());
    EXPECT_TRUE(TypeTree::FindByPath(tree.Root(), "m_Pos").IsEmpty());
    EXPECT_TRUE(TypeTree::FindByPath(tree.Root(), "m_Position.y").IsEmpty());
    EXPECT_EQ(ax.Parent().GetIndex(), 1);

    // Trees whose names sit at other buffer offsets still compare equal.
    TypeTree other;
    const TypeTreeCursor bx = BuildPositionTree(other);
    other.GetNode(bx.GetIndex()).index = 99;
    other.GetNode(bx.GetIndex()).metaFlags = 0x1;
    EXPECT_TRUE(TypeTree::Equal(tree.Root(), other.Root()));
    other.GetNode(bx.GetIndex()).metaFlags = 0x4000;
    EXPECT_FALSE(TypeTree::Equal(tree.Root(), other.Root()));
}
} // namespace
