/*
 * Checks the serialization code by pushing small sample objects through the transfer classes and
 * comparing bytes, field values, ids, type tree nodes and log messages. A sample type describes
 * its fields once in a templated Transfer method, and the transfer object passed in decides
 * whether that call writes, reads, remaps pointers, builds a type tree or lays out a blob. Many
 * tests go through the Write and Read helpers, which wrap one object in a memory buffer. Tests
 * that need swapped bytes, block-wise streams, positions or typeless data drive a transfer object
 * directly. Field order, Align calls and meta flags in the sample types feed the expected sizes
 * and flags, so changing a sample type means recomputing those numbers.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Serialize/BlobWrite.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Serialize/StreamingInfo.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Hashing/Hash128Transfer.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Strings/CommonStrings.h"
#include "Runtime/Foundation/Strings/InternedString.h"

// Never registered: its pointers name "[UNREGISTERED]".
class SampleTarget;

namespace
{
// Tests count captured log entries against this exact text, so a change to the wording of the
// reader's message has to be repeated here.
const char* const kCorrupt =
    "The file 'none' is corrupted! Remove it and launch sorvi again!\n[Position out of bounds!]";

// Mixes fixed-size fields, variable-length fields and pointers, so the round trip, remap and type
// tree tests can share it. The type tree test lists its field names, sizes and flags.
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
        // The type tree test expects this number in the root node.
        transfer.SetVersion(3);
        transfer.Transfer(count, "count");
        transfer.Transfer(big, "big");
        transfer.Transfer(flag, "flag");
        // Count, big and flag take 4 + 8 + 1 = 13 bytes, so this pads to 16 before the name. In a
        // type tree the call shows up as an align flag on the node of the field just transferred,
        // here flag.
        transfer.Align();
        transfer.Transfer(name, "name");
        transfer.Transfer(values, "values");
        transfer.Transfer(bytes, "bytes");
        // A byte array does not pad itself: three bytes take 4 + 3 = 7, and this call brings them
        // to 8 so that target starts on a 4-byte border.
        transfer.Align();
        // The two pointer fields use different meta flags so that the remap and type tree tests
        // can tell which flags reached which pointer.
        transfer.Transfer(target, "target", 0x41);
        transfer.Transfer(targets, "targets", 0x40);
    }
};

// Serializes one value into a fresh buffer. The flags are transfer options and must match those
// given to Read when the layout depends on them, as it does for pointers with
// kTransferOptionSerializedFile.
template <class T> DynamicArray<uint8_t> Write(T& value, uint32_t flags = 0)
{
    DynamicArray<uint8_t> buffer(kMemTest);
    BinaryWriteTransfer transfer(buffer, flags);
    transfer.Transfer(value, "value");
    return buffer;
}

// Returns false when the reader ran past the end of the buffer. The value may have been changed by
// then: an array with an impossible count comes back empty.
template <class T> bool Read(T& value, const DynamicArray<uint8_t>& buffer, uint32_t flags = 0)
{
    BinaryReadTransfer transfer(buffer.Data(), buffer.Size(), flags, kMemTest);
    transfer.Transfer(value, "value");
    return !transfer.GetCachedReader().IsOutOfBounds();
}

TEST(BinaryTransferTest, StringsArraysAndAlignment)
{
    // A string is a 4-byte length plus its characters, padded to 4. "hello" takes 4 + 5 = 9 and is
    // padded to 12, "abcd" needs no padding, and the empty string is just its length.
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
    // Five bytes after the 4-byte count end at 9; the explicit Align moves the end to 12.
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
    // The parts add up to 16 for the numbers with padding, 8 for name, 12 for values, 8 for bytes
    // with padding, 12 for target and 4 + 2 * 12 = 28 for targets, 84 bytes in total.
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
    // With no options the id is stored unconverted in the first 4 bytes. The 8 zeros after it keep
    // the record at 12 bytes, the same size as a file id and path id pair.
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

TEST(BinaryTransferTest, PersistentPointerOfFileDataIsAFileIdAndPathIdPair)
{
    // Without a file being written or read the registry gives the null
    // reference both ways: 12 zero bytes, read back as instance id 0.
    ScopedRegistry registry;
    const int32_t id = GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID("transfer/pptr-test", 0x123456789);
    ASSERT_GT(id, 0);
    PPtr<SampleTarget> p = PPtr<SampleTarget>::FromInstanceID(id);
    const DynamicArray<uint8_t> bytes = Write(p, kTransferOptionSerializedFile);
    ASSERT_EQ(bytes.Size(), 12u);
    for (uint8_t byte : bytes)
        EXPECT_EQ(byte, 0);
    // Starts at a nonzero id so that the 0 expected below must come from the read and not from the
    // initial state.
    PPtr<SampleTarget> back = PPtr<SampleTarget>::FromInstanceID(5);
    ASSERT_TRUE(Read(back, bytes, kTransferOptionSerializedFile));
    EXPECT_EQ(back.GetInstanceID(), 0);
}

TEST(BinaryTransferTest, SwappedReaderReversesWholeValues)
{
    // Holds an 8-byte, a 4-byte and a 2-byte value back to back, 14 bytes with no padding, most
    // significant byte first.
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
    // The constructor got 0 as its options, so the swapped reader sets this option itself.
    // Transfer methods can query it to learn the byte order.
    EXPECT_TRUE(transfer.HasOption(kTransferOptionSwapEndian));
}

TEST(BinaryTransferTest, Hash128BytesAreNeverSwapped)
{
    // The bytes count up from 0 to 15, so reversing a group of any width would change the result.
    // The hash is treated as 16 separate bytes, and both readers must return it unchanged.
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(i);
    DynamicArray<uint8_t> stored = Write(hash);
    ASSERT_EQ(stored.Size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stored[i], i);
    Hash128 native, swapped;
    EXPECT_TRUE(Read(native, stored));
    SwappedBinaryReadTransfer transfer(stored.Data(), stored.Size(), 0, kMemTest);
    transfer.Transfer(swapped, "value");
    EXPECT_EQ(native, hash);
    EXPECT_EQ(swapped, hash);
}

TEST(BinaryTransferTest, GrowingArrayTakesExactlyTheStoredCount)
{
    DynamicArray<Vector3f> three(kMemTest);
    three.Resize(3);
    three[2] = Vector3f(1, 2, 3);
    DynamicArray<uint8_t> stored = Write(three);
    DynamicArray<Vector3f> read(kMemTest);
    // A capacity of 1 forces the read to grow the array. It must then allocate for the stored
    // count of 3 and not round up as step-by-step growth might, which the capacity check below
    // pins down.
    read.Reserve(1);
    ASSERT_TRUE(Read(read, stored));
    EXPECT_EQ(read.Size(), 3u);
    EXPECT_EQ(read.Capacity(), 3u);
    EXPECT_EQ(read[2].z, 3.0f);
}

TEST(BinaryTransferTest, ReadsPastTheDataYieldZerosAndReportOnce)
{
    LogCapture log;
    // Six bytes hold one complete int and half of another. The second read must give 0 instead of
    // a value built from the two remaining bytes, and the position stays at 4.
    const uint8_t data[] = {1, 0, 0, 0, 2, 0};
    BinaryReadTransfer transfer(data, sizeof(data), 0, kMemTest);
    // Starting at -1 shows that the failed reads store a 0 and do not leave the variables
    // untouched.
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
    // Both b and c fail, yet the reader reports the problem once and stays quiet afterwards.
    EXPECT_EQ(log.Count(kCorrupt), 1u);
}

TEST(BinaryTransferTest, ElementCountBeyondTheDataReadsAsEmpty)
{
    LogCapture log;
    // The first four bytes are the count 0x7FFFFFFF, while just one int follows. The count has to
    // be checked against the remaining data before the array is sized, or the read would ask for
    // about 8 GB.
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    DynamicArray<int32_t> values(kMemTest);
    // An empty buffer cannot even supply the count. This call logs the first of the two expected
    // messages, because each Read creates its own reader with its own report.
    EXPECT_FALSE(Read(values, DynamicArray<uint8_t>(kMemTest)));
    DynamicArray<uint8_t> buffer(kMemTest);
    buffer.Append(data, sizeof(data));
    EXPECT_FALSE(Read(values, buffer));
    EXPECT_TRUE(values.Empty());
    EXPECT_EQ(log.Count(kCorrupt), 2u);
}

// Records each id and flag pair in visiting order and answers with the id plus 1000, so a result
// that was written back is easy to tell from an untouched one.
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
        // The last argument selects write-back. With false the remapper is asked about the
        // pointers, but its answers are dropped.
        RemapTransfer transfer(remapper, 0, false);
        transfer.Transfer(s, "s", 0x100);
    }
    // Flags given to the outer Transfer are combined with those of the field: 0x100 with 0x41
    // gives 0x141 for target, and 0x100 with 0x40 gives 0x140 for both elements of targets.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {{1, 0x141}, {2, 0x140}, {3, 0x140}};
    EXPECT_EQ(remapper.seen, expected);
    EXPECT_EQ(s.target.GetInstanceID(), 1); // not applied
    // The same object is visited again with write-back on, so id 1 becomes 1001 and id 3 becomes
    // 1003. The recorder also gains entries here, which is why its list is compared before this
    // pass.
    RemapTransfer apply(remapper, 0, true);
    apply.Transfer(s, "s");
    EXPECT_EQ(s.target.GetInstanceID(), 1001);
    EXPECT_EQ(s.targets[1].GetInstanceID(), 1003);
}

TEST(TypeTreeBuildTest, NodesCarrySizesFlagsAndVersion)
{
    Sample s;
    TypeTree tree;
    // The object's address and size let the builder turn field addresses into byte offsets inside
    // it.
    TypeTreeBuildTransfer transfer(tree, 0, &s, sizeof(s));
    transfer.Transfer(s, "Base");
    const TypeTreeCursor root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "Sample");
    EXPECT_EQ(root.GetNode().version, 3);
    // A node gets -1 as its size as soon as something below it has a variable length, here the
    // string and the arrays.
    EXPECT_EQ(root.GetNode().byteSize, -1);
    EXPECT_EQ(root.GetNode().metaFlags & kTransferMetaAnyChildAligns, kTransferMetaAnyChildAligns);

    // Align flags appear in two places: Align() marks the field transferred before it, as with
    // flag and bytes, while a string marks its inner Array node and its own node gets
    // kTransferMetaAnyChildAligns. The parts of a pointer carry 0x41 even where the pointer itself
    // has 0x40.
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
    // The size of a string's array is not a member of Sample, so it has no offset and yields -1.
    EXPECT_EQ(tree.GetByteOffset(TypeTree::FindByPath(root, "name.Array.size").GetNode().index), -1);
}

// Root "Base" of type "Thing" with m_Position (Vector3f) holding x (float);
// returns the node of x.
TypeTreeCursor BuildPositionTree(TypeTree& tree)
{
    tree.SetTypeName(tree.Root(), "Thing");
    tree.SetFieldName(tree.Root(), "Base");
    // A new tree already has its root as node 0, so this child becomes node 1 and x node 2. The
    // parent check in the test below relies on that order.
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
    // The exact handles of two built-in names are pinned, both with the top bit set, so a change
    // in how these names are numbered fails here.
    EXPECT_EQ(tree.InternName("int"), 0x800000DEu);
    EXPECT_EQ(tree.InternName("unsigned int"), 0x800003A6u);
    // A name of the tree's own must get the same handle when interned again, and GetName must turn
    // that handle back into the text.
    const uint32_t own = tree.InternName("m_MyOwnField");
    EXPECT_EQ(tree.InternName("m_MyOwnField"), own);
    EXPECT_STREQ(tree.GetName(own), "m_MyOwnField");

    const TypeTreeCursor ax = BuildPositionTree(tree);
    EXPECT_EQ(TypeTree::FindByPath(tree.Root(), "m_Position.x").GetIndex(), ax.GetIndex());
    // A path part has to match a whole field name; a prefix finds nothing. If a later part is
    // missing, the result is an empty cursor and not the deepest node that did match.
    EXPECT_TRUE(TypeTree::FindByPath(tree.Root(), "m_Pos").IsEmpty());
    EXPECT_TRUE(TypeTree::FindByPath(tree.Root(), "m_Position.y").IsEmpty());
    EXPECT_EQ(ax.Parent().GetIndex(), 1);

    // Trees whose names sit at other buffer offsets still compare equal.
    TypeTree other;
    // This tree did not intern m_MyOwnField first, so its own names are stored at different places
    // than those of the first tree.
    const TypeTreeCursor bx = BuildPositionTree(other);
    // Equality ignores the stored index and the meta flag 0x1. Flag 0x4000 does count: string
    // Array nodes carry it as kTransferMetaAlignBytes, and alignment changes the stored layout.
    other.GetNode(bx.GetIndex()).index = 99;
    other.GetNode(bx.GetIndex()).metaFlags = 0x1;
    EXPECT_TRUE(TypeTree::Equal(tree.Root(), other.Root()));
    other.GetNode(bx.GetIndex()).metaFlags = 0x4000;
    EXPECT_FALSE(TypeTree::Equal(tree.Root(), other.Root()));
}

// A raw byte block between two ints, in the two-step form classes use.
struct WithBlock
{
    int32_t before = 0;
    DynamicArray<uint8_t> block{kMemTest};
    int32_t after = 0;
    // When false, a read passes no destination and the reader steps over the stored bytes. The
    // tests clear it just on the object being read into.
    bool keepBytes = true;

    static const char* GetTypeString() { return "WithBlock"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        // Carries the current size when writing and is overwritten with the stored one when
        // reading, so it must not be taken from the block again later.
        uint32_t size = static_cast<uint32_t>(block.Size());
        transfer.TransferTypelessData(size, "m_Block");
        // Must happen between the two typeless calls: the stored size is known from here on, and
        // the Data() pointer taken below has to belong to the resized array.
        if (TransferFunction::IsReading())
            block.Resize(keepBytes ? size : 0);
        transfer.TransferTypelessDataBytes(size, keepBytes ? block.Data() : nullptr);
        transfer.Transfer(after, "after");
    }
};

TEST(BinaryTransferTest, ByteSizesOfStringsBlocksPointersAndStreamingInfo)
{
    for (const size_t count : {0u, 5u, 8u})
    {
        SCOPED_TRACE(count);
        WithBlock value;
        value.block.Resize(count, 0x5A);
        const DynamicArray<uint8_t> bytes = Write(value);
        // The count, the bytes padded to 4 (nothing follows an empty block).
        EXPECT_EQ(bytes.Size(), 4 + 4 + ((count + 3) & ~size_t(3)) + 4);
        WithBlock back;
        ASSERT_TRUE(Read(back, bytes));
        EXPECT_EQ(back.block.Size(), count);
        EXPECT_EQ(back.after, 0);
        back.keepBytes = false; // a class that keeps the bytes elsewhere skips them
        value.after = 77;
        ASSERT_TRUE(Read(back, Write(value)));
        // Finding 77 proves that the skip also covered the padding. With 5 stored bytes the reader
        // has to move on by 8, or after would be read from the wrong place.
        EXPECT_EQ(back.after, 77);
    }

    StreamingInfo info;
    info.offset = 0x10;
    info.size = 0x20;
    info.path.Assign("ab");
    const DynamicArray<uint8_t> bytes = Write(info);
    // Offset, size and path length as little-endian 32-bit values, then the two characters and two
    // bytes of padding, 16 bytes in total.
    const uint8_t expected[] = {0x10, 0, 0, 0, 0x20, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0};
    ASSERT_EQ(bytes.Size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.Data(), expected, sizeof(expected)), 0);
    StreamingInfo back;
    ASSERT_TRUE(Read(back, bytes));
    EXPECT_EQ(back.size, 0x20u);
    EXPECT_STREQ(back.path.CStr(), "ab");

    PPtr<SampleTarget> pointer = PPtr<SampleTarget>::FromInstanceID(9);
    EXPECT_EQ(Write(pointer).Size(), 12u);

    // String vectors align after each string; int vectors have no padding.
    DynamicArray<uint8_t> vectors(kMemTest);
    {
        BinaryWriteTransfer transfer(vectors, 0);
        std::vector<String> strings = {String("a", kMemTest), String("bcdef", kMemTest)};
        transfer.WriteStringVector(strings);
        DynamicArray<int32_t> ints(kMemTest);
        ints.Resize(3, -1);
        transfer.WriteIntVector(ints);
    }
    // The string count, "a" padded to 8 with its length, "bcdef" padded to 12, then the int count
    // and three ints: 40 bytes.
    EXPECT_EQ(vectors.Size(), 4 + (4 + 4) + (4 + 8) + 4 + 12u);
    // The count takes bytes 0 to 3, the length 4 to 7 and the letter byte 8, so byte 9 is the
    // first of three padding bytes.
    EXPECT_EQ(vectors[9], 0); // the padding after "a"
}

TEST(BinaryTransferTest, SwappedReaderReadsABigEndianStream)
{
    // count 2 values {1, -2}; "abc"; a raw block of 3 bytes; a PPtr with instance id 5.
    const uint8_t bigEndian[] = {0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3, 'a', 'b', 'c', 0,
                                 0, 0, 0, 3, 7, 8, 9, 0, 0,    0,    0,    5,    0, 0, 0, 0, 0,   0,   0,   0};
    SwappedBinaryReadTransfer transfer(bigEndian, sizeof(bigEndian), 0, kMemTest);
    DynamicArray<int32_t> values(kMemTest);
    String text(kMemTest);
    // Serves here as a holder for the byte array. Its Transfer is not called, because the stream
    // lacks the two ints that method expects around the block.
    WithBlock block;
    PPtr<SampleTarget> pointer;
    transfer.Transfer(values, "values");
    transfer.Transfer(text, "text");
    uint32_t size = 0;
    transfer.TransferTypelessData(size, "block");
    block.block.Resize(size);
    transfer.TransferTypelessDataBytes(size, block.block.Data());
    transfer.Transfer(pointer, "pointer");
    ASSERT_EQ(values.Size(), 2u);
    EXPECT_EQ(values[1], -2);
    EXPECT_STREQ(text.CStr(), "abc");
    ASSERT_EQ(block.block.Size(), 3u);
    // Counts and ints are swapped, but the characters and the raw block keep their stored order.
    EXPECT_EQ(block.block[2], 9);
    EXPECT_EQ(pointer.GetInstanceID(), 5);
    // The four parts take 12, 8, 8 and 12 bytes. Ending at 40 shows that the padding after the
    // text and after the block was consumed.
    EXPECT_EQ(transfer.GetPosition(), sizeof(bigEndian));
}

TEST(BinaryTransferTest, ReadingAcrossMemoryBlocks)
{
    // 100 values written and read back through 256-byte memory blocks.
    DynamicArray<uint8_t> bytes(kMemTest);
    {
        // Declared before the writer so that it outlives it: locals are destroyed in reverse
        // order, and the writer refers to this sink.
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer writer(0);
        writer.GetCachedWriter().Init(sink);
        for (int i = 0; i < 100; ++i)
        {
            // Without Align a record takes 9 bytes, so wide values end up straddling block
            // borders. Record 28 starts at byte 252 and its wide value spans 252 to 259, across
            // the border at 256; the shift puts its nonzero byte at 257, in the second block.
            int64_t wide = int64_t(i) << 40;
            uint8_t narrow = uint8_t(i);
            writer.Transfer(wide, "wide");
            writer.Transfer(narrow, "narrow");
        }
        // Called once all values are written and before the scope ends, so the byte count below is
        // taken from a finished stream.
        ASSERT_TRUE(writer.Complete());
    }
    ASSERT_EQ(bytes.Size(), 900u);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer reader(0, kMemTest);
    reader.GetCachedReader().InitRead(source, 0, bytes.Size());
    for (int i = 0; i < 100; ++i)
    {
        int64_t wide = 0;
        uint8_t narrow = 0;
        reader.Transfer(wide, "wide");
        reader.Transfer(narrow, "narrow");
        ASSERT_EQ(wide, int64_t(i) << 40) << i;
        ASSERT_EQ(narrow, uint8_t(i)) << i;
    }
    EXPECT_EQ(reader.GetCachedReader().End(), 900u);
    // Checked after End(), the last call on the reader: no block of the source may remain locked
    // by then.
    EXPECT_EQ(source.GetLockCount(), 0);
}

TEST(BinaryTransferTest, CountsAndLengthsThatCannotFitAreRefusedBeforeSizing)
{
    LogCapture log;
    // The first case claims 0x7FFFFFFF characters with one present, the second has a length of -1
    // when taken as signed, and the third holds a valid int followed by a block size of 9 with 4
    // bytes left.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"string", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"block", {0, 0, 0, 0, 9, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BinaryReadTransfer transfer(c.bytes.data(), c.bytes.size(), 0, kMemTest);
        if (std::strcmp(c.what, "block") == 0)
        {
            WithBlock block;
            // The block starts with two bytes, so finding it empty shows that the refused size
            // came back as 0 and WithBlock resized to that.
            block.block.Resize(2, 1);
            transfer.Transfer(block, "block");
            EXPECT_TRUE(block.block.Empty());
        }
        else
        {
            // Starts non-empty because a refused length must clear the string, not leave the old
            // text in it.
            String text("kept", kMemTest);
            transfer.Transfer(text, "text");
            EXPECT_TRUE(text.Empty());
        }
        EXPECT_TRUE(transfer.GetCachedReader().IsOutOfBounds());
    }
    EXPECT_EQ(log.Count(kCorrupt), 3u);
}

TEST(BinaryTransferTest, CurvesAndGradientsRoundTrip)
{
    AnimationCurve curve(kMemTest);
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(2.0f, 3.0f));
    curve.SetStoredWrapModes(AnimationCurve::kWrapClamp, AnimationCurve::kWrapPingPong);
    curve.SetRotationOrder(4);
    const DynamicArray<uint8_t> bytes = Write(curve);
    // A 4-byte key count, two keys of four floats each, then the two wrap modes and the rotation
    // order at 4 bytes each: 48 bytes.
    EXPECT_EQ(bytes.Size(), 4 + 2 * 16 + 12u);
    AnimationCurve back(kMemTest);
    // Keys with other values are set on purpose: evaluating them caches a result of 0 at time 1.
    // After the read the same time must give 2, halfway between the stored values 1 and 3, which a
    // stale cache would not.
    back.AddKey(Keyframe(0.0f, 0.0f));
    back.AddKey(Keyframe(4.0f, 0.0f));
    EXPECT_EQ(back.EvaluateClamp(1.0f), 0.0f); // fills the clamp cache before reading
    ASSERT_TRUE(Read(back, bytes));
    EXPECT_EQ(back.GetKeyCount(), 2);
    EXPECT_EQ(back.GetStoredPreInfinity(), AnimationCurve::kWrapClamp);
    EXPECT_EQ(back.GetStoredPostInfinity(), AnimationCurve::kWrapPingPong);
    EXPECT_EQ(back.GetRotationOrder(), 4);
    EXPECT_FLOAT_EQ(back.EvaluateClamp(1.0f), 2.0f); // the caches were invalidated

    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBA(0.5f, 0.25f, 1.0f, 0.75f);
    gradient.SetMode(Gradient::kModeFixed);
    const DynamicArray<uint8_t> stored = Write(gradient);
    // Eight colours of 16 bytes, eight 2-byte colour times, eight 2-byte alpha times, a 4-byte
    // mode, two 1-byte key counts and 2 bytes of padding: 168 bytes.
    EXPECT_EQ(stored.Size(), 8 * 16 + 16 + 16 + 4 + 1 + 1 + 2u);
    Gradient read;
    ASSERT_TRUE(Read(read, stored));
    EXPECT_EQ(read.GetKey(0).g, 0.25f);
    EXPECT_EQ(read.GetMode(), Gradient::kModeFixed);

    // A stored gradient with one colour key and too many alpha keys.
    DynamicArray<uint8_t> odd = stored;
    // The last four bytes are the colour key count, the alpha key count and two padding bytes, so
    // these offsets reach the two counts.
    odd[odd.Size() - 4] = 1;
    odd[odd.Size() - 3] = 200;
    ASSERT_TRUE(Read(read, odd));
    // Reading repairs the counts. A single colour key is doubled, with the copy of key 0 placed at
    // the end of the range at time 65535, and 200 alpha keys are cut down to kMaxKeys.
    EXPECT_EQ(read.GetNumColorKeys(), 2);
    EXPECT_EQ(read.GetColorTime(1), 65535);
    EXPECT_EQ(read.GetKey(1).r, 0.5f);
    EXPECT_EQ(read.GetNumAlphaKeys(), Gradient::kMaxKeys);
}

struct Mixed
{
    int32_t a = 0;
    bool b = false;
    float c = 0;
    static const char* GetTypeString() { return "Mixed"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Align();
        // This flag takes the field out of the index numbering when the tree is built with
        // kTransferOptionFilterIndices.
        transfer.Transfer(c, "c", kTransferMetaNoIndexWhenFiltered);
    }
};

struct Floats
{
    DynamicArray<float> values{kMemTest};
    DynamicArray<uint8_t> bytes{kMemTest};
    StreamingInfo info;
    static const char* GetTypeString() { return "Floats"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "values");
        // Floats is run just through the type tree builder, which needs the shape of the fields
        // and not their contents, so a size of 0 is enough.
        uint32_t size = 0;
        transfer.TransferTypelessData(size, "bytes", kTransferMetaNoIndexWhenFiltered);
        transfer.TransferTypelessDataBytes(size, bytes.Data());
        transfer.Transfer(info, "info");
    }
};

// Gives the distance in bytes between two addresses. The field has to lie inside the object for
// the result to be a usable offset.
int32_t OffsetIn(const void* object, const void* field)
{
    return int32_t(static_cast<const char*>(field) - static_cast<const char*>(object));
}

TEST(TypeTreeBuildTest, SizesFlagsIndicesAndOffsets)
{
    Mixed mixed;
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, kTransferOptionFilterIndices, &mixed, sizeof(mixed));
        transfer.Transfer(mixed, "Base");
    }
    const TypeTreeCursor root = tree.Root();
    // Sums the stored sizes 4 + 1 + 4. The padding after b is not counted; it shows up as flags on
    // b and on the root.
    EXPECT_EQ(root.GetNode().byteSize, 9);
    EXPECT_EQ(root.GetNode().metaFlags, kTransferMetaAnyChildAligns);
    EXPECT_EQ(TypeTree::FindByPath(root, "b").GetNode().metaFlags, kTransferMetaAlignBytes);
    EXPECT_EQ(TypeTree::FindByPath(root, "c").GetNode().index, -1);
    EXPECT_EQ(TypeTree::FindByPath(root, "b").GetNode().index, 2);
    // Looked up by the node's position in the tree, because the stored index of c is -1 after
    // filtering. The node still has its byte offset.
    EXPECT_EQ(tree.GetByteOffset(TypeTree::FindByPath(root, "c").GetIndex()), OffsetIn(&mixed, &mixed.c));

    Floats floats;
    TypeTree arrays;
    {
        TypeTreeBuildTransfer transfer(arrays, kTransferOptionFilterIndices, &floats, sizeof(floats));
        transfer.Transfer(floats, "Base");
    }
    // The flags on bytes are 0x4000 for its padding plus 0x1000 from the Transfer call, and its
    // two children keep just the 0x1000. The string at info.path sets 0x4000 on its Array, which
    // becomes 0x8000 on path and on info.
    const struct
    {
        const char* path;
        const char* type;
        int32_t size;
        uint32_t flags;
        int32_t index;
    } nodes[] = {
        {"values", "vector", -1, 0, 1},
        {"values.Array", "Array", -1, 0, 2},
        {"values.Array.size", "int", 4, 0, 3},
        {"values.Array.data", "float", 4, 0, 4},
        {"bytes", "TypelessData", -1, 0x5000, -1},
        {"bytes.size", "int", 4, 0x1000, -1},
        {"bytes.data", "UInt8", 1, 0x1000, -1},
        // the running count continues after the unindexed nodes
        {"info", "StreamingInfo", -1, 0x8000, 5},
        {"info.offset", "unsigned int", 4, 0, 6},
        {"info.path", "string", -1, 0x8000, 8},
        {"info.path.Array", "Array", -1, 0x4000, 9},
        {"info.path.Array.data", "char", 1, 0, 11},
    };
    for (const auto& n : nodes)
    {
        SCOPED_TRACE(n.path);
        const TypeTreeCursor c = TypeTree::FindByPath(arrays.Root(), n.path);
        ASSERT_FALSE(c.IsEmpty());
        EXPECT_STREQ(c.TypeName(), n.type);
        EXPECT_EQ(c.GetNode().byteSize, n.size);
        EXPECT_EQ(c.GetNode().metaFlags, n.flags);
        EXPECT_EQ(c.GetNode().index, n.index);
    }
    // Typeless data has no separate Array child, so its own node is marked as the array.
    EXPECT_EQ(TypeTree::FindByPath(arrays.Root(), "bytes").GetNode().isArray, 1);

    // A field of the attached script data gets its offset there, with bit 31.
    TypeTree scripted;
    {
        TypeTreeBuildTransfer transfer(scripted, 0, &mixed, sizeof(mixed));
        transfer.SetScriptData(&floats, sizeof(floats));
        // Opens the root by hand so that fields from two different objects can be placed under it;
        // EndTransfer closes it. The fields become nodes 1, 2 and 3 in call order.
        transfer.BeginTransfer("Base", "Mixed", &mixed, 0);
        transfer.Transfer(mixed.a, "a");
        transfer.Transfer(floats.info.size, "size");
        // A local variable lies neither in the object nor in the script data, so its node gets -1.
        int32_t outside = 0;
        transfer.Transfer(outside, "outside");
        transfer.EndTransfer();
    }
    EXPECT_EQ(scripted.GetByteOffset(1), 0);
    // With bit 31 set the signed offset is negative, so both sides are compared as unsigned
    // values.
    EXPECT_EQ(uint32_t(scripted.GetByteOffset(2)), 0x80000000u | uint32_t(OffsetIn(&floats, &floats.info.size)));
    EXPECT_EQ(scripted.GetByteOffset(3), -1);
    EXPECT_EQ(arrays.GetByteOffset(TypeTree::FindByPath(arrays.Root(), "values").GetIndex()),
              OffsetIn(&floats, &floats.values));
    // An element has no place in the object.
    EXPECT_EQ(arrays.GetByteOffset(TypeTree::FindByPath(arrays.Root(), "values.Array.data").GetIndex()), -1);
}

TEST(TypeTreeBuildTest, CurveAndGradientLayouts)
{
    AnimationCurve curve(kMemTest);
    TypeTree tree;
    {
        // Built without an object, so just the node layout can be checked here, not byte offsets.
        TypeTreeBuildTransfer transfer(tree, 0);
        transfer.Transfer(curve, "m_Curve");
    }
    EXPECT_STREQ(tree.Root().TypeName(), "AnimationCurve");
    std::vector<std::string> fields;
    // Walks the siblings in tree order, so the comparison below fails on a reordered field as well
    // as on a missing one.
    for (TypeTreeCursor c = tree.Root().FirstChild(); !c.IsEmpty(); c = c.NextSibling())
        fields.push_back(c.FieldName());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"}));
    const TypeTreeCursor key = TypeTree::FindByPath(tree.Root(), "m_Curve.Array.data");
    EXPECT_STREQ(key.TypeName(), "Keyframe");
    EXPECT_EQ(key.GetNode().byteSize, 16);
    EXPECT_STREQ(TypeTree::FindByPath(key, "outSlope").TypeName(), "float");

    Gradient gradient;
    TypeTree colors;
    {
        TypeTreeBuildTransfer transfer(colors, 0);
        transfer.Transfer(gradient, "m_Gradient");
    }
    EXPECT_STREQ(colors.Root().TypeName(), "Gradient");
    // This is 166, two less than the 168 bytes written for a gradient, because the trailing
    // padding is not part of the node size.
    EXPECT_EQ(colors.Root().GetNode().byteSize, 8 * 16 + 16 + 16 + 4 + 2);
    // Eight colours, eight colour times, eight alpha times, the mode and the two key counts.
    EXPECT_EQ(colors.Root().ChildCount(), 27);
    EXPECT_STREQ(TypeTree::FindByPath(colors.Root(), "key7").TypeName(), "ColorRGBA");
    EXPECT_STREQ(TypeTree::FindByPath(colors.Root(), "atime3").TypeName(), "UInt16");
    EXPECT_EQ(TypeTree::FindByPath(colors.Root(), "m_NumAlphaKeys").GetNode().metaFlags, kTransferMetaAlignBytes);
}

TEST(RemapTransferTest, MetaFlagStackAndWriteBack)
{
    RecordingRemapper remapper;
    RemapTransfer transfer(0, false);
    // This constructor takes no functor, so one has to be attached before pointers are visited.
    transfer.SetGenerateIDFunctor(&remapper);
    // A pushed flag is combined with the current top of the stack: 0x40 and then 0x1 give 0x41,
    // and one pop returns to 0x40.
    transfer.PushMetaFlag(0x40);
    transfer.PushMetaFlag(0x1);
    EXPECT_EQ(transfer.GetMetaFlags(), 0x41u);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0x40u);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    transfer.PopMetaFlag(); // the base entry stays
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);

    PPtr<SampleTarget> three[3];
    for (int i = 0; i < 3; ++i)
        three[i].SetInstanceID(10 + i);
    RemapPPtrArray(three, transfer);
    // The stack is back at its base entry, so the array elements are reported with flags of 0.
    const std::vector<std::pair<int32_t, uint32_t>> seen = {{10, 0}, {11, 0}, {12, 0}};
    EXPECT_EQ(remapper.seen, seen);
    EXPECT_EQ(three[0].GetInstanceID(), 10); // no write-back

    RemapTransfer apply(remapper, 0, true);
    RemapPPtrArray(three, apply);
    EXPECT_EQ(three[2].GetInstanceID(), 1012);
}

// Blob structures: values one after another, offset pointers of 8 bytes.
struct BlobLeaf
{
    int32_t value;
    static const char* GetTypeString() { return "BlobLeaf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(value, "value"); }
};

struct BlobRoot
{
    int32_t count;
    OffsetPtr<uint8_t> bytes;
    OffsetPtr<BlobLeaf> leaf;
    static const char* GetTypeString() { return "BlobRoot"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        // The pointer does not know its length, so the count field supplies it. The last argument
        // is the alignment of the array inside the blob.
        transfer.TransferOffsetPtrArray(bytes, static_cast<size_t>(count), 4);
        transfer.Transfer(leaf, "leaf");
    }
};

TEST(BlobWriteTest, PartsAreLaidOutAfterTheRootAtTheirAlignment)
{
    const uint8_t three[3] = {7, 8, 9};
    BlobLeaf leaf{0x11223344};
    alignas(8) uint8_t storage[sizeof(BlobRoot)];
    BlobRoot* root = new (storage) BlobRoot();
    root->count = 3;
    root->bytes.Set(const_cast<uint8_t*>(three));
    root->leaf.Set(&leaf);

    for (const bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        DynamicArray<uint8_t> buffer(kMemTest);
        BlobWrite blob(buffer, swap ? uint32_t(kTransferOptionSwapEndian) : 0u, kBlobImageTargetPlatform);
        blob.Transfer(*root, "Base");
        // The root takes 4 + 8 + 8 = 20 bytes. The three array bytes follow at 20, one padding
        // byte brings the leaf to its 4-byte alignment at 24, and its int ends at 28.
        ASSERT_EQ(buffer.Size(), 28u);
        // Undoes the swap while reading back, so the same expected numbers serve both byte orders.
        auto word = [&](size_t at)
        {
            uint32_t v;
            std::memcpy(&v, buffer.Data() + at, 4);
            return swap ? __builtin_bswap32(v) : v;
        };
        auto wide = [&](size_t at)
        {
            uint64_t v;
            std::memcpy(&v, buffer.Data() + at, 8);
            return swap ? __builtin_bswap64(v) : v;
        };
        EXPECT_EQ(word(0), 3u);
        // A stored offset counts from the position of the pointer itself, not from the start of
        // the blob.
        EXPECT_EQ(wide(4), 16u);  // 20 - 4
        EXPECT_EQ(wide(12), 12u); // 24 - 12
        // Single bytes come out the same in both passes; the last one is the padding before the
        // leaf.
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 20, buffer.begin() + 24), (std::vector<uint8_t>{7, 8, 9, 0}));
        EXPECT_EQ(word(24), 0x11223344u);
    }

    // The copied block works in place.
    size_t size = 0;
    // Because offsets are relative to the pointers holding them, the copy can be used at whatever
    // address it lands. The caller owns it and must release it with the same memory label.
    BlobRoot* copy = CopyBlob(*root, kMemTest, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, 28u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 16, 0u);
    EXPECT_EQ(copy->bytes[2], 9);
    EXPECT_EQ(copy->leaf->value, 0x11223344);
    LabelFree(copy, kMemTest);

    // One int and two null pointers: the root alone, the pointers 0.
    root->count = 0;
    root->leaf.Set(nullptr);
    DynamicArray<uint8_t> small(kMemTest);
    BlobWrite blob(small, 0, kBlobImageTargetPlatform);
    blob.Transfer(*root, "Base");
    EXPECT_EQ(small.Size(), 20u);
    for (size_t i = 4; i < 20; ++i)
        EXPECT_EQ(small[i], 0) << i;
}

TEST(BlobWriteTest, OffsetPointerRecordsAndWidePointers)
{
    DynamicArray<uint8_t> buffer(kMemTest);
    BlobWrite blob(buffer, 0, 19);
    EXPECT_EQ(blob.GetOffsetPtrSize(), 8u);
    // Opens a 16-byte area at the start of the buffer. The int written next fills bytes 0 to 3, so
    // the pointer comes to lie at position 4.
    blob.Push(16, nullptr, 4);
    int32_t first = 5;
    blob.TransferBasicData(first);
    BlobWrite::OffsetPtrRecord record{};
    blob.WriteOffsetPtr(true, &record, 8);
    EXPECT_EQ(record.pointerPosition, 4u);
    // The target goes behind the 16 bytes in use, which already is a multiple of the requested
    // alignment of 8. The stored offset is therefore 16 - 4 = 12.
    EXPECT_EQ(record.targetOffset, 16u);
    EXPECT_EQ(record.bufferLength, 16u);
    uint64_t stored = 0;
    std::memcpy(&stored, buffer.Data() + 4, 8);
    EXPECT_EQ(stored, 12u); // the whole offset in 8 bytes
    // With false there is no target, and both positions in the record are set to kNoTarget.
    blob.WriteOffsetPtr(false, &record, 8);
    EXPECT_EQ(record.targetOffset, BlobWrite::kNoTarget);
    EXPECT_EQ(record.pointerPosition, BlobWrite::kNoTarget);
}
} // namespace

namespace
{
// Stored strings as the writer lays them out: length, characters, padding to 4.
void AppendStoredString(DynamicArray<uint8_t>& bytes, const std::string& text)
{
    // Copied byte by byte in the machine's own order, so the result suits the unswapped reader.
    const int32_t length = static_cast<int32_t>(text.size());
    const uint8_t* lengthBytes = reinterpret_cast<const uint8_t*>(&length);
    for (size_t i = 0; i < sizeof(length); ++i)
        bytes.PushBack(lengthBytes[i]);
    for (char c : text)
        bytes.PushBack(static_cast<uint8_t>(c));
    // Pads by the size of the whole buffer, which is right as long as the string began on a
    // multiple of 4. Starting from an empty buffer, each call leaves it that way for the next.
    while (bytes.Size() % 4 != 0)
        bytes.PushBack(0);
}
} // namespace

// Names read into interned strings, from the block in place or across a
// block border: common names point into the common-string block, others get
// a copy of exactly their characters up to a NUL among them, and a handle
// that already holds the text keeps its copy.
TEST(BinaryTransferTest, InternedNamesReadInPlaceAndAcrossBlocks)
{
    // Remembers whether the table was missing, so that the test destroys it at the end just when
    // it created it and leaves a table set up elsewhere in place.
    const bool built = GetCommonStringTable() == nullptr;
    CreateCommonStringTable();
    struct Case
    {
        std::string stored;
        const char* expected;
        // Whether the resulting pointer must lie in the common-string block. A name one letter
        // short of a common one, or merely ending in one, must not.
        bool common;
    };
    const std::string longName(300, 'n');
    // The explicit length of 9 keeps the NUL inside the stored text, and the name is expected to
    // stop there. A null expectation means that the stored text itself is expected.
    const Case cases[] = {
        {"Transform", "Transform", true},
        {"Transfor", "Transfor", false},
        {"Object 7", "Object 7", false},
        {std::string("Cube\0tail", 9), "Cube", false},
        {"", "", true},
        {longName, longName.c_str(), false},
        {std::string(200, 'x') + "Transform", nullptr, false},
    };
    DynamicArray<uint8_t> bytes(kMemTest);
    // The last two names cross the 256-byte blocks of the memory reader.
    for (const Case& c : cases)
        AppendStoredString(bytes, c.stored);
    {
        MemoryCacheReader source(bytes);
        BinaryReadTransfer reader(0, kMemTest);
        reader.GetCachedReader().InitRead(source, 0, bytes.Size());
        for (const Case& c : cases)
        {
            InternedString name;
            reader.Transfer(name, "m_Name");
            const std::string expected = c.expected != nullptr ? c.expected : c.stored;
            ASSERT_NE(name.CStr(), nullptr) << expected;
            EXPECT_EQ(std::string(name.CStr()), expected);
            EXPECT_EQ(IsCommonString(name.CStr()), c.common) << expected;
        }
        EXPECT_EQ(reader.GetCachedReader().End(), bytes.Size());
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    }
    // One block: every name in place; a handle holding the text keeps its copy.
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTest);
    InternedString held("Object 7", kMemTest);
    // Kept to compare addresses: reading the same text into this handle must leave the pointer as
    // it was, which equal characters alone would not prove.
    const char* copy = held.CStr();
    for (const Case& c : cases)
    {
        InternedString name;
        if (c.stored == "Object 7")
        {
            reader.Transfer(held, "m_Name");
            EXPECT_EQ(held.CStr(), copy);
            // The read above already consumed this entry, so the stream stands at the next name.
            continue;
        }
        reader.Transfer(name, "m_Name");
        EXPECT_EQ(std::string(name.CStr()), c.expected != nullptr ? std::string(c.expected) : c.stored);
        EXPECT_EQ(IsCommonString(name.CStr()), c.common);
    }
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.Size());
    if (built)
        DestroyCommonStringTable();
}

TEST(CommonStringsLengthTest, FindsOnlyWholeNamesOfTheGivenLength)
{
    const bool built = GetCommonStringTable() == nullptr;
    CreateCommonStringTable();
    // The text goes on after the name, so the lookup has to respect the given length and not
    // search for a NUL. Nine letters match; eight are a mere prefix of a name, and twelve match no
    // name.
    const char text[] = "TransformXYZ";
    EXPECT_STREQ(FindCommonString(text, 9), "Transform");
    EXPECT_TRUE(IsCommonString(FindCommonString(text, 9)));
    EXPECT_EQ(FindCommonString(text, 8), nullptr);
    EXPECT_EQ(FindCommonString(text, 12), nullptr);
    EXPECT_EQ(FindCommonString(text, 0), GetCommonEmptyString());
    // One character more than the longest name in the table, which must be answered with null.
    const std::string beyond(GetCommonStringTable()->longest + 1, 'A');
    EXPECT_EQ(FindCommonString(beyond.c_str(), beyond.size()), nullptr);
    if (built)
        DestroyCommonStringTable();
}
