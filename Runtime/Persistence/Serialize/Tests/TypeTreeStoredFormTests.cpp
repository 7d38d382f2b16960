/*
 * Checks the two stored forms of a type tree, the flat blob and the older recursive form, against
 * bytes assembled by hand. BuildThing makes the reference tree, ThingBlob and ThingRecursive spell
 * out its expected bytes, and Describe turns trees into text so that they can be compared whole.
 * Other tests cut or distort the input to pin down what is refused, what is logged and what the
 * tree holds afterwards. The last test follows name offsets through growth, copies, moves and
 * resets, switching the process's common string table on and off and then restoring it.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Strings/CommonStrings.h"

namespace
{
const char* const kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

// Stored bytes written by hand, independent of the tree's own writer.
class Bytes
{
public:
    // The byte order is fixed for the whole buffer, so one sequence of calls can describe both
    // variants of a layout.
    explicit Bytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}
    Bytes& Word(uint32_t v)
    {
        // For 0x01020304 the big-endian shifts are 24, 16, 8, 0 and give 01 02 03 04; the
        // little-endian shifts are 0, 8, 16, 24 and give 04 03 02 01. The result does not depend
        // on the host.
        for (int i = 0; i < 4; ++i)
            m_Data.push_back(uint8_t(v >> (m_BigEndian ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    Bytes& Half(uint16_t v)
    {
        m_Data.push_back(uint8_t(m_BigEndian ? v >> 8 : v));
        m_Data.push_back(uint8_t(m_BigEndian ? v : v >> 8));
        return *this;
    }
    Bytes& Byte(uint8_t v)
    {
        m_Data.push_back(v);
        return *this;
    }
    Bytes& Text(const char* s)
    {
        // Copies the terminating zero too, since the recursive form marks the end of a name with
        // it and stores no length.
        m_Data.insert(m_Data.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    // One 24-byte node of a blob.
    Bytes& Node(uint16_t version, uint8_t depth, uint8_t isArray, uint32_t type, uint32_t field, int32_t size,
                int32_t index, uint32_t flags)
    {
        // The sizes add up to 2 + 1 + 1 + 5 * 4 = 24. Each call returns the same object, so the
        // order of the chain is the order of the bytes.
        return Half(version)
            .Byte(depth)
            .Byte(isArray)
            .Word(type)
            .Word(field)
            .Word(uint32_t(size))
            .Word(uint32_t(index))
            .Word(flags);
    }
    const std::vector<uint8_t>& Data() const { return m_Data; }

private:
    bool m_BigEndian;
    std::vector<uint8_t> m_Data;
};

// Root "Base" of the class "Thing" (not a common name) holding m_Value "int"
// (aligned after) and m_Items, an array of "float".
TypeTreeCursor AddNode(TypeTree& tree, const TypeTreeCursor& parent, const char* type, const char* field, int32_t size,
                       int32_t index, uint32_t flags = 0)
{
    // An empty parent selects the root that a fresh tree already has; any other parent gets a new
    // child. Parents therefore have to be added before their children.
    const TypeTreeCursor node = parent.IsEmpty() ? tree.Root() : tree.AddChild(parent);
    tree.SetTypeName(node, type);
    tree.SetFieldName(node, field);
    tree.GetNode(node.GetIndex()).byteSize = size;
    tree.GetNode(node.GetIndex()).index = index;
    tree.GetNode(node.GetIndex()).metaFlags = flags;
    return node;
}

void BuildThing(TypeTree& tree)
{
    // A size of -1 marks a node without a fixed size: the root contains an array, and the array's
    // length varies. The index values count the nodes from 0 in the order they are added.
    const TypeTreeCursor root = AddNode(tree, TypeTreeCursor(), "Thing", "Base", -1, 0);
    tree.GetNode(0).version = 2;
    AddNode(tree, root, "int", "m_Value", 4, 1, 0x4000);
    const TypeTreeCursor array = AddNode(tree, root, "Array", "m_Items", -1, 2);
    tree.GetNode(array.GetIndex()).isArray = 1;
    AddNode(tree, array, "int", "size", 4, 3);
    AddNode(tree, array, "float", "data", 4, 4);
}

// The blob of BuildThing as laid out by the format tables: own strings
// "Thing\0m_Value\0m_Items\0" (offsets 0, 6, 14), common names with bit 31.
Bytes ThingBlob(bool bigEndian)
{
    Bytes b(bigEndian);
    // The header holds 5 nodes and 22 bytes of strings: 6 for "Thing", 8 for "m_Value" and 8 for
    // "m_Items", each with its zero.
    b.Word(5).Word(22);
    b.Node(2, 0, 0, 0, 0x80000037, -1, 0, 0);         // Thing Base
    b.Node(1, 1, 0, 0x800000DE, 6, 4, 1, 0x4000);     // int m_Value
    b.Node(1, 1, 1, 0x80000031, 14, -1, 2, 0);        // Array m_Items
    b.Node(1, 2, 0, 0x800000DE, 0x8000031B, 4, 3, 0); // int size
    b.Node(1, 2, 0, 0x800000A1, 0x8000006A, 4, 4, 0); // float data
    const char strings[] = "Thing\0m_Value\0m_Items";
    // The loop runs over the whole array, including the zero that ends the literal. That supplies
    // the last terminator and brings the 21 written characters to the 22 bytes announced in the
    // header.
    for (char c : strings)
        b.Byte(uint8_t(c));
    return b;
}

// Names are written out as text instead of offsets, so two trees compare equal even if their
// strings are arranged differently. The columns are depth, type, field, size, index, array flag,
// version and meta flags.
std::vector<std::string> Describe(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeCursor c(&tree, int32_t(i));
        const TypeTreeNode& n = c.GetNode();
        lines.push_back(std::to_string(n.depth) + " " + c.TypeName() + " " + c.FieldName() + " " +
                        std::to_string(n.byteSize) + " " + std::to_string(n.index) + " " + std::to_string(n.isArray) +
                        " " + std::to_string(n.version) + " " + std::to_string(n.metaFlags));
    }
    return lines;
}

bool ReadBytes(TypeTree& tree, const std::vector<uint8_t>& bytes, int formatVersion, bool swap,
               size_t* consumed = nullptr)
{
    const uint8_t* position = bytes.data();
    const bool ok = tree.Read(position, bytes.data() + bytes.size(), formatVersion, swap);
    // Read advances position through a reference, so the distance from the start is what it used.
    // This reveals bytes left over or read too far, which the result alone would not.
    if (consumed)
        *consumed = size_t(position - bytes.data());
    return ok;
}

TEST(TypeTreeStoredFormTest, BlobMatchesTheFormatTablesInBothByteOrders)
{
    TypeTree thing;
    BuildThing(thing);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::vector<uint8_t> expected = ThingBlob(bigEndian).Data();
        DynamicArray<uint8_t> written(kMemTest);
        thing.WriteBlob(written, bigEndian);
        ASSERT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);

        TypeTree read;
        size_t consumed = 0;
        // Format version 17 selects the blob here, while the tests of the recursive form use
        // versions from 1 to 11.
        ASSERT_TRUE(ReadBytes(read, expected, 17, bigEndian, &consumed));
        EXPECT_EQ(consumed, expected.size());
        EXPECT_EQ(Describe(read), Describe(thing));
        EXPECT_STREQ(TypeTree::FindByPath(read.Root(), "m_Items.data").TypeName(), "float");
    }
}

TEST(TypeTreeStoredFormTest, BlobSizesAreCheckedAgainstTheEnd)
{
    const std::vector<uint8_t> blob = ThingBlob(false).Data();
    TypeTree tree;
    BuildThing(tree);
    const std::vector<std::string> before = Describe(tree);
    // Every shorter piece is refused and leaves the tree as it was.
    for (size_t cut = 0; cut < blob.size(); ++cut)
    {
        std::vector<uint8_t> piece(blob.begin(), blob.begin() + cut);
        EXPECT_FALSE(ReadBytes(tree, piece, 17, false)) << cut;
    }
    EXPECT_EQ(Describe(tree), before);

    // Counts near the 32-bit limit cannot wrap the size check.
    EXPECT_FALSE(ReadBytes(tree, Bytes().Word(0xFFFFFFFF).Word(0xFFFFFFFF).Data(), 17, false));
    // 0x0AAAAAAB nodes of 24 bytes make 4294967304 bytes, which is 8 more than 2^32. Cut to 32
    // bits that would look like a mere 8 bytes of nodes.
    EXPECT_FALSE(ReadBytes(tree, Bytes().Word(0x0AAAAAAB).Word(0).Data(), 17, false));
    // A string buffer that does not end in a zero is refused.
    std::vector<uint8_t> unterminated = blob;
    // The last byte ends "m_Items". Without it, reading that name would run on past the buffer.
    unterminated.back() = 'x';
    EXPECT_FALSE(ReadBytes(tree, unterminated, 17, false));
    EXPECT_EQ(Describe(tree), before);

    // An empty blob is 8 bytes and leaves a tree without nodes.
    size_t consumed = 0;
    // The extra 0xEE lies after the two zero counts and has to remain unread, which the consumed
    // size of 8 confirms.
    std::vector<uint8_t> empty = Bytes().Word(0).Word(0).Byte(0xEE).Data();
    ASSERT_TRUE(ReadBytes(tree, empty, 17, false, &consumed));
    EXPECT_EQ(consumed, 8u);
    EXPECT_EQ(tree.GetNodeCount(), 0u);
    EXPECT_TRUE(tree.Root().IsEmpty());
}

// The recursive form of BuildThing for one format version, by hand.
Bytes ThingRecursive(int formatVersion, bool bigEndian, const char* intName = "int")
{
    Bytes b(bigEndian);
    // Nodes are written depth first, each followed directly by its children, so the child count is
    // the only thing that shows the nesting. Version 2 has one more word after the size; version 3
    // leaves out the index and the meta flags.
    auto node = [&](const char* type, const char* field, int32_t size, int32_t index, uint32_t isArray,
                    uint32_t version, uint32_t flags, uint32_t children)
    {
        b.Text(type).Text(field).Word(uint32_t(size));
        if (formatVersion == 2)
            b.Word(0xDEADBEEF);
        if (formatVersion != 3)
            b.Word(uint32_t(index));
        b.Word(isArray).Word(version);
        if (formatVersion != 3)
            b.Word(flags);
        b.Word(children);
    };
    node("Thing", "Base", -1, 0, 0, 2, 0, 2);
    node(intName, "m_Value", 4, 1, 0, 1, 0x4000, 0);
    node("Array", "m_Items", -1, 2, 1, 1, 0, 2);
    node(intName, "size", 4, 3, 0, 1, 0, 0);
    node("float", "data", 4, 4, 0, 1, 0, 0);
    return b;
}

TEST(TypeTreeStoredFormTest, RecursiveFormOfEachVersion)
{
    TypeTree thing;
    BuildThing(thing);
    const struct
    {
        int version;
        bool bigEndian;
    } cases[] = {{1, false}, {2, false}, {3, false}, {3, true}, {5, false}, {9, true}, {11, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        std::vector<uint8_t> bytes = ThingRecursive(c.version, c.bigEndian).Data();
        DynamicArray<uint8_t> written(kMemTest);
        thing.Write(written, c.version, c.bigEndian);
        if (c.version == 2)
        {
            // Replaces the marker word by zeros in the expected bytes only. The search looks for
            // its little-endian bytes, which suffices because the version 2 case is little-endian.
            for (size_t at = 0; at + 4 <= bytes.size(); ++at) // the skipped word is written as 0
                if (std::memcmp(&bytes[at], "\xEF\xBE\xAD\xDE", 4) == 0)
                    std::memset(&bytes[at], 0, 4);
        }
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), bytes);

        TypeTree read;
        size_t consumed = 0;
        // Builds the input afresh, so for version 2 the extra word still holds its marker value.
        // The read has to ignore it instead of depending on a zero.
        ASSERT_TRUE(ReadBytes(read, ThingRecursive(c.version, c.bigEndian).Data(), c.version, c.bigEndian, &consumed));
        EXPECT_EQ(consumed, bytes.size());
        std::vector<std::string> expected = Describe(thing);
        if (c.version == 3)
        {
            // Version 3 stores neither indices nor meta flags.
            expected = {"0 Thing Base -1 -1 0 2 0", "1 int m_Value 4 -1 0 1 0", "1 Array m_Items -1 -1 1 1 0",
                        "2 int size 4 -1 0 1 0", "2 float data 4 -1 0 1 0"};
        }
        // For version 3 the absent index comes back as -1 and the flags as 0, so m_Value loses its
        // 0x4000 and cannot match the original tree.
        EXPECT_EQ(Describe(read), expected);
    }
}

TEST(TypeTreeStoredFormTest, RecursiveFormNamesSInt32AsIntAndKeepsLowBytes)
{
    TypeTree read;
    ASSERT_TRUE(ReadBytes(read, ThingRecursive(5, false, "SInt32").Data(), 5, false));
    // The same reference that the blob uses for "int", so the old name is replaced on reading and
    // not merely displayed differently.
    EXPECT_EQ(read.GetNode(1).typeNameRef, 0x800000DEu);
    Bytes b;
    // The array flag and version are stored as full words but kept in narrower fields: 0x301
    // becomes 1 and 0x20002 becomes 2.
    b.Text("UInt32").Text("Base").Word(4).Word(7).Word(0x301).Word(0x20002).Word(0x4000).Word(0);
    ASSERT_TRUE(ReadBytes(read, b.Data(), 9, false));
    EXPECT_STREQ(read.Root().TypeName(), "unsigned int");
    EXPECT_EQ(read.GetNode(0).isArray, 1);
    EXPECT_EQ(read.GetNode(0).version, 2);
}

TEST(TypeTreeStoredFormTest, TruncatedRecursiveDataIsRefusedAtEveryCut)
{
    const std::vector<uint8_t> bytes = ThingRecursive(9, false).Data();
    // The last word is a child count that the reader needs, so no shorter piece can be a complete
    // tree.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        // An exact-size copy, so a read past the piece shows under the address sanitizer.
        std::vector<uint8_t> piece(bytes.begin(), bytes.begin() + cut);
        TypeTree read;
        EXPECT_FALSE(ReadBytes(read, piece, 9, false)) << cut;
    }
}

// A chain of nested nodes, each with one child, in the recursive form.
std::vector<uint8_t> NestedChain(int levels)
{
    Bytes b;
    // Each level but the last states one child; the last states 0, which ends the chain exactly
    // where the data ends.
    for (int level = 1; level <= levels; ++level)
        b.Text("Level").Text("f").Word(uint32_t(-1)).Word(0).Word(0).Word(1).Word(0).Word(level < levels ? 1 : 0);
    return b.Data();
}

// The number of children written and the number stated are separate, so a test can make them
// disagree.
std::vector<uint8_t> WideNode(uint32_t children, uint32_t stated)
{
    Bytes b;
    b.Text("Wide").Text("Base").Word(uint32_t(-1)).Word(0).Word(0).Word(1).Word(0).Word(stated);
    for (uint32_t i = 0; i < children; ++i)
        b.Text("int").Text("x").Word(4).Word(0).Word(0).Word(1).Word(0).Word(0);
    return b.Data();
}

TEST(TypeTreeStoredFormTest, RecursiveNestingAndChildLimits)
{
    LogCapture log;
    TypeTree read;
    ASSERT_TRUE(ReadBytes(read, NestedChain(50), 9, false));
    EXPECT_EQ(read.GetNodeCount(), 50u);
    // Depth counts from 0 at the root, so 50 levels, the most accepted, end at depth 49.
    EXPECT_EQ(read.GetNode(49).depth, 49);
    ASSERT_TRUE(ReadBytes(read, WideNode(5000, 5000), 9, false));
    EXPECT_EQ(read.Root().ChildCount(), 5000);
    EXPECT_EQ(log.Count(kHeaderInvalid), 0u);

    TypeTree refused;
    // One level past the limit is refused with a logged message, as is one child too many below.
    // Each case sits directly beside its accepted neighbour, so a limit moved by one shows.
    EXPECT_FALSE(ReadBytes(refused, NestedChain(51), 9, false));
    EXPECT_EQ(log.Count(kHeaderInvalid), 1u);
    EXPECT_FALSE(ReadBytes(refused, WideNode(5001, 5001), 9, false));
    EXPECT_EQ(log.Count(kHeaderInvalid), 2u);
    // A negative stated count is a huge unsigned one.
    EXPECT_FALSE(ReadBytes(refused, WideNode(0, uint32_t(-1)), 9, false));
    EXPECT_EQ(log.Count(kHeaderInvalid), 3u);
    // A count within the limit that the data cannot hold fails quietly.
    EXPECT_FALSE(ReadBytes(refused, WideNode(2, 3), 9, false));
    EXPECT_EQ(log.Count(kHeaderInvalid), 3u);
    // After four refused reads the tree holds a single node: the children parsed before the data
    // ran out were not kept.
    EXPECT_EQ(refused.GetNodeCount(), 1u);
}
// Interning gives each name its first offset in the tree's own strings (a
// read blob may hold one twice), common names their block offset, and keeps
// them across growth, copies, moves and resets; with the process's common
// table and without it.
TEST(TypeTreeStoredFormTest, InternNameFindsEachNameAtItsFirstOffset)
{
    // The table belongs to the process and this test creates and destroys it, so its initial state
    // is noted for the end.
    const bool hadTable = GetCommonStringTable() != nullptr;
    for (const bool withTable : {true, false})
    {
        if (withTable)
            CreateCommonStringTable();
        else
            DestroyCommonStringTable();
        SCOPED_TRACE(withTable ? "common table" : "no common table");
        Bytes blob;
        blob.Word(1).Word(14).Node(1, 0, 0, 0, 4, -1, 0, 0);
        // The explicit length 14 keeps the inner zeros and includes the final one. "Dup" lies at 0
        // and again at 10, "Other" at 4.
        for (const char c : std::string("Dup\0Other\0Dup", 14))
            blob.Byte(uint8_t(c));
        TypeTree tree;
        ASSERT_TRUE(ReadBytes(tree, blob.Data(), 17, false));
        EXPECT_EQ(tree.InternName("Dup"), 0u);
        EXPECT_EQ(tree.InternName("Other"), 4u);
        // Expected in both passes: a common name gets its reference with the high bit set even
        // when the process has no table.
        EXPECT_EQ(tree.InternName("int"), 0x800000DEu);
        EXPECT_EQ(tree.InternName("New"), 14u);
        EXPECT_EQ(tree.InternName("New"), 14u);
        // The empty name is not the block's final empty string.
        EXPECT_EQ(tree.InternName(""), 18u);
        EXPECT_EQ(tree.InternName(""), 18u);

        std::vector<uint32_t> offsets;
        for (int i = 0; i < 1000; ++i)
            offsets.push_back(tree.InternName(("m_Name" + std::to_string(i)).c_str()));
        // Taken after the names were added and before they are looked up again, so the copy has to
        // hold the strings itself.
        const TypeTree copy = tree;
        for (int i = 0; i < 1000; ++i)
        {
            const std::string name = "m_Name" + std::to_string(i);
            ASSERT_EQ(tree.InternName(name.c_str()), offsets[size_t(i)]) << name;
            EXPECT_STREQ(copy.GetName(offsets[size_t(i)]), name.c_str());
            if (i > 0)
            {
                // Each new name is appended behind the earlier ones, so the offsets rise strictly
                // and those already given out stay valid.
                EXPECT_GT(offsets[size_t(i)], offsets[size_t(i) - 1]);
            }
        }
        TypeTree copied = copy;
        EXPECT_EQ(copied.InternName("m_Name999"), offsets.back());
        EXPECT_EQ(copied.InternName("Dup"), 0u);

        TypeTree moved = std::move(tree);
        EXPECT_EQ(moved.InternName("m_Name500"), offsets[500]);
        EXPECT_EQ(tree.InternName("m_Name500"), 0u); // the moved-from tree starts empty
        // "m_Name500" has 9 characters and a zero, so the next name starts at 10. Its old offset,
        // 4, went with the moved tree.
        EXPECT_EQ(tree.InternName("Other"), 10u);
        moved.Reset();
        EXPECT_EQ(moved.InternName("m_Name7"), 0u);
        EXPECT_STREQ(moved.GetName(0), "m_Name7");
    }
    // The last pass ran without the table, so it has to be created again if it existed before;
    // otherwise its absence is already the initial state.
    if (hadTable)
        CreateCommonStringTable();
}

} // namespace
