/*
 * Checks that objects stored by one layout of a class can be read into another, guided by the type
 * tree kept beside the bytes. Structs that return the same GetTypeString stand for different
 * layouts of one class: StoreLayout turns one into a tree plus bytes, and ReadGuided fills another
 * from them, optionally with flags, a start, a limit and a table of renames. Later tests damage
 * counts, lengths, data or trees and check how the read ends. Type conversions sit in a
 * process-wide table, so the fixture registers them around each test.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "Runtime/Persistence/Serialize/StreamingInfo.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Persistence/Serialize/Tests/GuidedReadTestSupport.h"

// Left incomplete on purpose of use: Mixed needs it just as the type argument of a PPtr, and the
// test compares instance IDs without touching a target object.
class GuidedTarget;

namespace
{
const char* const kCorrupt =
    "The file 'none' is corrupted! Remove it and launch sorvi again!\n[Position out of bounds!]";

// The conversions are the process's (the serialized-file registry registers
// them too); a test that clears them puts them back.
class TypeTreeReadTransferTest : public ::testing::Test
{
protected:
    // Registering before as well as after means a test does not depend on what ran earlier in the
    // same process.
    void SetUp() override { RegisterTypeTreeConversions(); }
    void TearDown() override { RegisterTypeTreeConversions(); }
};

// The stored side of the conversion test. signedByte -2 and unsignedByte 254 share the bit pattern
// 0xFE, so widening them shows whether the stored type's signedness is respected. big has its low
// 32 bits clear, so cutting it to an int and testing it for non-zero give different answers.
struct OldNumbers
{
    int32_t count = 7;
    float ratio = 2.5f;
    int32_t removed = 99;
    int16_t small = -3;
    uint64_t big = 0x100000000ull;
    int32_t negative = -1;
    int8_t signedByte = -2;
    uint8_t unsignedByte = 254;
    static const char* GetTypeString() { return "Numbers"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(removed, "removed");
        transfer.Transfer(small, "small");
        transfer.Transfer(big, "big");
        transfer.Transfer(negative, "negative");
        transfer.Transfer(signedByte, "signedByte");
        transfer.Transfer(unsignedByte, "unsignedByte");
        transfer.Align();
    }
};

// Shares the type name "Numbers" with OldNumbers but changes field types. The fields that are
// expected to stay untouched, ratio and added, start at 11 and 5, so a stray write or a zero fill
// would show.
struct NewNumbers
{
    float count = 0;    // was int: converted
    int32_t ratio = 11; // was float: no converter, keeps the default
    int32_t added = 5;  // not stored: keeps the default
    int32_t small = 0;
    bool big = false;
    uint8_t negative = 0;
    int32_t signedByte = 0;
    int32_t unsignedByte = 0;
    static const char* GetTypeString() { return "Numbers"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(added, "added");
        transfer.Transfer(small, "small");
        transfer.Transfer(big, "big");
        transfer.Transfer(negative, "negative");
        transfer.Transfer(signedByte, "signedByte");
        transfer.Transfer(unsignedByte, "unsignedByte");
    }
};

// The same fields asked for in reverse stored order, with other widths.
struct ReversedNumbers
{
    int8_t unsignedByte = 0;
    int64_t signedByte = 0;
    int16_t negative = 0;
    // Starts at 3 because the expected result is 0: with a zero default, a skipped conversion
    // would pass unnoticed.
    int32_t big = 3;
    uint64_t small = 0;
    double ratio = 0;
    int64_t count = 0;
    static const char* GetTypeString() { return "Numbers"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(unsignedByte, "unsignedByte");
        transfer.Transfer(signedByte, "signedByte");
        transfer.Transfer(negative, "negative");
        transfer.Transfer(big, "big");
        transfer.Transfer(small, "small");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(count, "count");
    }
};

TEST_F(TypeTreeReadTransferTest, ConvertsOrKeepsDefaultsAcrossChangedFieldTypes)
{
    OldNumbers old;
    const StoredLayout stored = StoreLayout(old);
    NewNumbers read;
    ASSERT_TRUE(ReadGuided(read, stored));
    EXPECT_EQ(read.count, 7.0f);
    EXPECT_EQ(read.ratio, 11);
    EXPECT_EQ(read.added, 5);
    EXPECT_EQ(read.small, -3);
    // The whole 64-bit value decides: 0x100000000 is non-zero although its low half is zero, so a
    // conversion that narrowed first would give false.
    EXPECT_TRUE(read.big);
    // -1 is 0xFFFFFFFF, and its low byte 0xFF read as unsigned is 255.
    EXPECT_EQ(read.negative, 255);
    EXPECT_EQ(read.signedByte, -2);
    EXPECT_EQ(read.unsignedByte, 254);

    ReversedNumbers reversed;
    // The same stored layout serves a second read, now with the last stored field asked for first,
    // so fields have to be found by name and not by moving forward through the bytes.
    ASSERT_TRUE(ReadGuided(reversed, stored));
    EXPECT_EQ(reversed.count, 7);
    EXPECT_EQ(reversed.ratio, 2.5);
    EXPECT_EQ(reversed.small, uint64_t(-3)); // sign-extended, then unsigned
    EXPECT_EQ(reversed.big, 0);              // the low 32 bits of 0x100000000
    EXPECT_EQ(reversed.negative, -1);
    EXPECT_EQ(reversed.signedByte, -2);
    EXPECT_EQ(reversed.unsignedByte, -2); // 254 kept as its low byte

    // Without the conversion table every changed type keeps its default.
    ClearTypeTreeConversions();
    NewNumbers unconverted;
    // A missing converter is not an error: the read still succeeds and the field is passed over.
    // count therefore stays 0 here, where the read with converters gave 7.
    ASSERT_TRUE(ReadGuided(unconverted, stored));
    EXPECT_EQ(unconverted.count, 0.0f);
    EXPECT_EQ(unconverted.small, 0);
    EXPECT_EQ(unconverted.added, 5);
}

// Stores the field under its old spelling, "m_BounceTreshold". The class name "PhysicsManager"
// matters as much as the field name, since renames are looked up by class.
struct OldPhysics
{
    float m_BounceTreshold = 4.5f;
    int32_t m_Other = 8;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_BounceTreshold, "m_BounceTreshold");
        transfer.Transfer(m_Other, "m_Other");
    }
};

// Asks for the fields in the opposite order and under the new spelling. The 2.0 default differs
// from the stored 4.5, which shows whether the old name was found.
struct NewPhysics
{
    int32_t m_Other = 0;
    float m_BounceThreshold = 2.0f;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Other, "m_Other");
        transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    }
};

// Has a class name different from the stored "PhysicsManager" and a field that the built-in
// renames do not connect with the stored one; the test supplies that link itself.
struct NewGame
{
    float m_Speed = 1.0f;
    static const char* GetTypeString() { return "GameSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Speed, "m_Speed");
    }
};

// A class whose fields are looked up under another class's renames.
struct ScriptBacked
{
    float m_BounceThreshold = 0;
    static const char* GetTypeString() { return "ScriptBacked"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Has to come before the field's Transfer, because the lookup uses the type name in force
        // at that moment. Under "ScriptBacked" the rename listed for "PhysicsManager" would not
        // apply.
        transfer.SetCurrentTypeName("PhysicsManager");
        transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    }
};

TEST_F(TypeTreeReadTransferTest, RenamedFieldIsFilledFromItsOldName)
{
    OldPhysics old;
    const StoredLayout stored = StoreLayout(old);
    NewPhysics read;
    ASSERT_TRUE(ReadGuided(read, stored));
    EXPECT_EQ(read.m_BounceThreshold, 4.5f);
    EXPECT_EQ(read.m_Other, 8);

    // A table of the caller's own is searched too, keyed by the requested class.
    NewGame game;
    // Nothing in the stored tree matches m_Speed yet, so the read succeeds and the default of 1
    // stays. This is the control for the read with a table below.
    ASSERT_TRUE(ReadGuided(game, stored));
    EXPECT_EQ(game.m_Speed, 1.0f);
    OldFieldNameTable names;
    // The arguments are the class, the stored old name and the requested new name. The class is
    // that of the object being read, "GameSettings", not that of the stored root.
    names.Add("GameSettings", "m_BounceTreshold", "m_Speed");
    // The zeros and UINT64_MAX mean no option flags, a start at byte 0 and no practical limit on
    // the data; they are spelled out to reach the last argument, the rename table.
    ASSERT_TRUE(ReadGuided(game, stored, 0, 0, UINT64_MAX, &names));
    EXPECT_EQ(game.m_Speed, 4.5f);

    ScriptBacked script;
    ASSERT_TRUE(ReadGuided(script, stored));
    EXPECT_EQ(script.m_BounceThreshold, 4.5f);

    OldFieldNameTable::NameSet storage;
    const OldFieldNameTable::NameSet* found =
        FindOldFieldNames(GetOldFieldNameTable(), "PhysicsManager", "m_DefaultSolverVelocityIterations", storage);
    ASSERT_NE(found, nullptr);
    // One field can have several old names, so a lookup yields a set: this one holds two, and
    // m_SolverVelocityIterations is among them.
    EXPECT_EQ(found->count, 2u);
    EXPECT_TRUE(found->Contains("m_SolverVelocityIterations"));
    // Both a null table and a field without renames give null and not an empty set, so callers
    // have to test the pointer before using it.
    EXPECT_EQ(FindOldFieldNames(nullptr, "PhysicsManager", "m_BounceThreshold", storage), nullptr);
    EXPECT_EQ(FindOldFieldNames(GetOldFieldNameTable(), "PhysicsManager", "m_Gravity", storage), nullptr);
}

struct Point
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Point"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// Covers three kinds of array element: plain ints, strings whose stored size varies, and structs
// of a fixed size. tail comes last, so it reads correctly only if the extent of every array before
// it was worked out correctly.
struct Lists
{
    DynamicArray<int32_t> counts{kMemTest};
    TransferVector<String> names;
    DynamicArray<Point> points{kMemTest};
    String tail{kMemTest};
    static const char* GetTypeString() { return "Lists"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(counts, "counts");
        transfer.Transfer(names, "names");
        transfer.Transfer(points, "points");
        transfer.Transfer(tail, "tail");
    }
};

// The counts asked for as floats, the rest as stored.
struct ListsAsFloats
{
    DynamicArray<float> counts{kMemTest};
    String tail{kMemTest};
    DynamicArray<Point> points{kMemTest};
    static const char* GetTypeString() { return "Lists"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Stored last but requested first, which makes the reader step over counts, names and
        // points before it has read any of them. names is never requested, so its strings are
        // crossed purely by their lengths.
        transfer.Transfer(tail, "tail");
        transfer.Transfer(points, "points");
        transfer.Transfer(counts, "counts");
    }
};

Lists SampleLists()
{
    Lists lists;
    for (int32_t v : {3, -4, 5})
        lists.counts.PushBack(v);
    // The lengths run from 1 to 6, so the start of a name cannot be found by multiplying its index
    // by one element size.
    for (const char* name : {"a", "bb", "ccc", "dddd", "eeeee", "ffffff"})
        lists.names.push_back(String(name, kMemTest));
    lists.points.PushBack(Point{1.5f, 2.5f});
    lists.points.PushBack(Point{-1.0f, 8.0f});
    lists.tail.Assign("end");
    return lists;
}

TEST_F(TypeTreeReadTransferTest, ArraysOfPlainFixedAndVariableElements)
{
    Lists old = SampleLists();
    const StoredLayout stored = StoreLayout(old);
    Lists read;
    ASSERT_TRUE(ReadGuided(read, stored));
    EXPECT_EQ(std::vector<int32_t>(read.counts.begin(), read.counts.end()), (std::vector<int32_t>{3, -4, 5}));
    ASSERT_EQ(read.names.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(read.names[i].CStr(), old.names[i].CStr());
    ASSERT_EQ(read.points.Size(), 2u);
    EXPECT_EQ(read.points[1].y, 8.0f);
    EXPECT_STREQ(read.tail.CStr(), "end");

    // Stored ints read as floats are converted one by one.
    ListsAsFloats floats;
    ASSERT_TRUE(ReadGuided(floats, stored));
    EXPECT_EQ(std::vector<float>(floats.counts.begin(), floats.counts.end()), (std::vector<float>{3, -4, 5}));
    EXPECT_STREQ(floats.tail.CStr(), "end");
    EXPECT_EQ(floats.points[0].x, 1.5f);
}

// Reads chosen elements of the stored names by index.
struct PickNames
{
    std::vector<int32_t> order;
    std::vector<std::string> picked;
    static const char* GetTypeString() { return "Lists"; }
    // Takes the guided reader itself instead of a template parameter, because picking an element
    // by index is asked of that reader alone in these tests.
    void Transfer(TypeTreeReadTransfer& transfer)
    {
        int32_t size = 0;
        // A result of 0 means that no field was opened, so the method leaves without the matching
        // EndTransfer.
        if (transfer.BeginTransfer("names", "vector", nullptr, true) == 0)
            return;
        // On failure ASSERT_TRUE returns from this method but not from the test. picked then stays
        // empty and the comparison in the test fails as well.
        ASSERT_TRUE(transfer.BeginArrayTransfer("Array", "Array", size));
        EXPECT_EQ(size, 6);
        for (int32_t index : order)
        {
            String name(kMemTest);
            // Set before each Transfer, since the index tells the reader which element the next
            // "data" refers to.
            transfer.SetArrayElementIndex(index);
            transfer.Transfer(name, "data");
            picked.push_back(name.CStr());
        }
        // The array is closed before the field that contains it, the reverse of the order in which
        // they were opened.
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
};

TEST_F(TypeTreeReadTransferTest, VariableElementsAreFoundInAnyOrder)
{
    Lists old = SampleLists();
    const StoredLayout stored = StoreLayout(old);
    PickNames pick;
    // The order goes forward, jumps from 2 to 5, turns back to 3 and 1, repeats 1 and ends on 4.
    // This exercises both seeking ahead past unread names and returning to earlier ones.
    pick.order = {0, 1, 2, 5, 3, 1, 4};
    ASSERT_TRUE(ReadGuided(pick, stored));
    EXPECT_EQ(pick.picked, (std::vector<std::string>{"a", "bb", "ccc", "ffffff", "dddd", "bb", "eeeee"}));
}

// The version is a data member so that the writing and the reading object can declare different
// ones. The three flags keep the answers given during Transfer, where the stored version can be
// queried, for the test to check afterwards.
struct Versioned
{
    int version = 1;
    int32_t value = 0;
    bool storedTwo = false, atMostTwo = false, current = false;
    static const char* GetTypeString() { return "Versioned"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Comes ahead of the queries because IsCurrentVersion compares against the version
        // declared here. When storing, it also puts the version on the root node of the tree.
        transfer.SetVersion(version);
        storedTwo = transfer.IsVersion(2);
        atMostTwo = transfer.IsVersionAtMost(2);
        current = transfer.IsCurrentVersion();
        transfer.Transfer(value, "value");
    }
};

TEST_F(TypeTreeReadTransferTest, VersionsAndRootName)
{
    Versioned old;
    old.version = 2;
    old.value = 42;
    const StoredLayout stored = StoreLayout(old);
    EXPECT_EQ(stored.tree.Root().GetNode().version, 2);

    LogCapture log;
    Versioned read;
    read.version = 3;
    // Built directly instead of through ReadGuided, so that the test can choose the root name and
    // query the transfer after the read.
    GuidedRead guided(stored);
    guided.transfer.Transfer(read, "Root"); // the stored root is named "Base"
    // A wrong root name is logged once but does not stop the read: value still arrives as 42.
    EXPECT_EQ(log.Count("name != m_OldBaseType.Name ()"), 1u);
    EXPECT_EQ(read.value, 42);
    EXPECT_TRUE(read.storedTwo);
    EXPECT_TRUE(read.atMostTwo);
    // The data was stored as version 2 while the reader declares 3, so it is not current, though
    // both version 2 queries hold.
    EXPECT_FALSE(read.current);
    EXPECT_TRUE(guided.transfer.DidReadLastField());
}

struct Mixed
{
    PPtr<GuidedTarget> target;
    StreamingInfo info;
    DynamicArray<uint8_t> block{kMemTest};
    uint8_t flag = 0;
    int32_t last = 0;
    static const char* GetTypeString() { return "Mixed"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(target, "target");
        transfer.Transfer(info, "info");
        // When storing, this is the real block length, 5 in the test. When reading, the block is
        // still empty and the value 0 is replaced by the stored length in the next call.
        uint32_t size = static_cast<uint32_t>(block.Size());
        transfer.TransferTypelessData(size, "block");
        // The block has to be resized between the two calls: the length is known only after the
        // first, and the second writes that many bytes through Data().
        if (TransferFunction::IsReading())
            block.Resize(size);
        transfer.TransferTypelessDataBytes(size, block.Data());
        transfer.Transfer(flag, "flag");
        // flag takes a single byte, so the writer and the reader both have to align here for last
        // to be found at the same place.
        transfer.Align();
        transfer.Transfer(last, "last");
    }
};

TEST_F(TypeTreeReadTransferTest, PointersStreamingInfoAndRawBlocks)
{
    Mixed old;
    old.target.SetInstanceID(-24);
    old.info.offset = 4096;
    old.info.size = 77;
    old.info.path.Assign("archive:/res");
    // Five is not a multiple of 4, so any disagreement about where the data after the block begins
    // would spoil flag or last.
    old.block.Resize(5, 0xC3);
    old.flag = 1;
    old.last = 0x55667788;
    const StoredLayout stored = StoreLayout(old);
    Mixed read;
    ASSERT_TRUE(ReadGuided(read, stored));
    EXPECT_EQ(read.target.GetInstanceID(), -24);
    EXPECT_EQ(read.info.offset, 4096u);
    EXPECT_STREQ(read.info.path.CStr(), "archive:/res");
    ASSERT_EQ(read.block.Size(), 5u);
    EXPECT_EQ(read.block[4], 0xC3);
    EXPECT_EQ(read.flag, 1);
    EXPECT_EQ(read.last, 0x55667788);

    // The same data behind a prefix of 8 bytes of another object.
    StoredLayout shifted;
    shifted.tree = stored.tree;
    shifted.bytes.Resize(8, 0xEE);
    shifted.bytes.Append(stored.bytes.Data(), stored.bytes.Size());
    Mixed again;
    // The third argument holds the option flags and the fourth the start, 8 bytes in. Positions,
    // including those used for alignment, have to work from that start, and the tree itself is
    // unchanged.
    ASSERT_TRUE(ReadGuided(again, shifted, 0, 8));
    EXPECT_EQ(again.last, 0x55667788);
    EXPECT_STREQ(again.info.path.CStr(), "archive:/res");
}

// Every value, the array count included, is 4 bytes wide. The test relies on this to turn the
// stored bytes into big-endian ones by reversing each group of four; a narrower field would break
// that step.
struct Words
{
    int32_t a = 0;
    float b = 0;
    DynamicArray<int32_t> c{kMemTest};
    static const char* GetTypeString() { return "Words"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
    }
};

// Omits b, so the reader also has to step over a field in swapped data, and asks for a and c as
// floats.
struct WordsAsFloats
{
    float a = 0;
    DynamicArray<float> c{kMemTest};
    static const char* GetTypeString() { return "Words"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(c, "c");
    }
};

TEST_F(TypeTreeReadTransferTest, BigEndianDataIsReversedValueByValue)
{
    Words old;
    old.a = 0x01020304;
    old.b = 2.5f;
    old.c.PushBack(6);
    old.c.PushBack(-7);
    StoredLayout stored = StoreLayout(old);
    // Every stored value here is one 32-bit word.
    for (size_t at = 0; at < stored.bytes.Size(); at += 4)
        std::reverse(stored.bytes.Data() + at, stored.bytes.Data() + at + 4);
    Words read;
    ASSERT_TRUE(ReadGuided(read, stored, kTransferOptionSwapEndian));
    EXPECT_EQ(read.a, 0x01020304);
    EXPECT_EQ(read.b, 2.5f);
    EXPECT_EQ(std::vector<int32_t>(read.c.begin(), read.c.end()), (std::vector<int32_t>{6, -7}));
    WordsAsFloats converted;
    ASSERT_TRUE(ReadGuided(converted, stored, kTransferOptionSwapEndian));
    // The bytes have to be swapped before the conversion to float, or the wrong integer would be
    // converted. 0x01020304 is 16909060, a multiple of 4, which a float holds exactly.
    EXPECT_EQ(converted.a, float(0x01020304));
    EXPECT_EQ(std::vector<float>(converted.c.begin(), converted.c.end()), (std::vector<float>{6, -7}));
}

TEST_F(TypeTreeReadTransferTest, RecursiveFormSInt32MatchesInt)
{
    // "Base" of "Words" with a = "SInt32" as old recursive trees name it.
    DynamicArray<uint8_t> recursive(kMemTest);
    // The added 1 copies the terminating zero, which marks where a name ends in this form.
    auto text = [&](const char* s) { recursive.Append(reinterpret_cast<const uint8_t*>(s), std::strlen(s) + 1); };
    auto word = [&](uint32_t v) { recursive.Append(reinterpret_cast<const uint8_t*>(&v), 4); };
    // A node is its type name and field name, then size, index, array flag, version, meta flags
    // and child count. The root therefore reads 4, 0, 0, 1, 0, 1, and its one child follows
    // directly.
    text("Words");
    text("Base");
    word(4);
    word(0);
    word(0);
    word(1);
    word(0);
    word(1);
    text("SInt32");
    text("a");
    word(4);
    word(1);
    word(0);
    word(1);
    word(0);
    word(0);
    StoredLayout stored;
    const uint8_t* position = recursive.Data();
    // The argument 9 selects the recursive form. Read moves position forward, so it needs a
    // variable of its own and not the result of Data().
    ASSERT_TRUE(stored.tree.Read(position, recursive.Data() + recursive.Size(), 9, false));
    const int32_t value = -123456;
    stored.bytes.Append(reinterpret_cast<const uint8_t*>(&value), 4);
    Words read;
    // The tree describes a alone. b and c are missing from it and keep their defaults, which does
    // not make the read fail.
    ASSERT_TRUE(ReadGuided(read, stored));
    EXPECT_EQ(read.a, -123456);
}

TEST_F(TypeTreeReadTransferTest, CorruptCountsAndTruncatedDataStopTheRead)
{
    LogCapture log;
    Lists old = SampleLists();
    StoredLayout stored = StoreLayout(old);
    // The first count claims more ints than the data holds.
    const int32_t huge = 0x40000000;
    // counts is the first field, so its element count fills bytes 0 to 3. At 4 bytes each,
    // 0x40000000 elements make 0x100000000 bytes, which would wrap to 0 in 32-bit arithmetic and
    // slip past a careless size check.
    std::memcpy(stored.bytes.Data(), &huge, 4);
    Lists read;
    read.tail.Assign("default");
    EXPECT_FALSE(ReadGuided(read, stored));
    EXPECT_TRUE(read.counts.Empty());
    EXPECT_TRUE(read.names.empty());
    EXPECT_STREQ(read.tail.CStr(), "default");
    // One message for the whole object: the read stops at the first bad count and does not report
    // the later fields too. The same capture serves the three cases, so the totals go 1, 2, 3.
    EXPECT_EQ(log.Count(kCorrupt), 1u);

    // Data cut inside the names: what lies before is read, the rest keeps defaults.
    StoredLayout cut = StoreLayout(old);
    Lists partial;
    partial.tail.Assign("default");
    // The limit of 30 bytes falls among the names: counts takes 4 + 12 = 16 bytes, the number of
    // names 4 more, and the strings begin at byte 20.
    EXPECT_FALSE(ReadGuided(partial, cut, 0, 0, 30));
    EXPECT_EQ(partial.counts.Size(), 3u);
    EXPECT_STREQ(partial.tail.CStr(), "default");
    EXPECT_EQ(log.Count(kCorrupt), 2u);

    // A negative string length inside a skipped field.
    StoredLayout negative = StoreLayout(old);
    const int32_t minusOne = -1;
    // Byte 20 is reached past the count of counts (4), its three ints (12) and the count of names
    // (4). ListsAsFloats never asks for names, but finding tail means walking over these lengths.
    std::memcpy(negative.bytes.Data() + 4 + 12 + 4, &minusOne, 4); // the first name's length
    ListsAsFloats skipped;
    EXPECT_FALSE(ReadGuided(skipped, negative));
    EXPECT_EQ(log.Count(kCorrupt), 3u);
}
} // namespace

namespace
{
// Corrupt data and corrupt trees never make the guided reader (or the
// stream readers) leave the data or the tree (run under the address sanitizer in CI).
TEST_F(TypeTreeReadTransferTest, MutatedDataAndTreesAreReadSafely)
{
    Lists old = SampleLists();
    const StoredLayout clean = StoreLayout(old);
    DynamicArray<uint8_t> blob(kMemTest);
    clean.tree.WriteBlob(blob, false);
    // A fixed seed makes each run draw the same sequence, so a failing round can be repeated. It
    // has to be non-zero, because the shifts and xors below would keep a zero state at zero for
    // good.
    uint32_t state = 0x9E3779B9u;
    auto next = [&]()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    LogCapture log;
    for (int round = 0; round < 2000; ++round)
    {
        StoredLayout mutated;
        mutated.bytes = clean.bytes;
        DynamicArray<uint8_t> treeBytes = blob;
        // The bound is drawn anew at each check. It lies between 1 and 6, so at least one byte is
        // written and at most six, with smaller numbers more likely.
        for (int flips = 0; flips < 1 + int(next() % 6); ++flips)
        {
            DynamicArray<uint8_t>& target = (next() & 1) != 0 ? mutated.bytes : treeBytes;
            const size_t at = next() % target.Size();
            target[at] = uint8_t(next());
        }
        const uint8_t* position = treeBytes.Data();
        // A tree that no longer parses is replaced by the clean one, so the round still tests the
        // mutated bytes instead of being lost.
        if (!mutated.tree.ReadBlob(position, treeBytes.Data() + treeBytes.Size(), false))
            mutated.tree = clean.tree;
        Lists read;
        // The result is ignored on purpose here: damaged input may be read or refused, and what
        // counts is that no access leaves the buffers.
        ReadGuided(read, mutated);
        ListsAsFloats other;
        ReadGuided(other, mutated, kTransferOptionSwapEndian);
        // The stream readers over the same bytes.
        Lists direct;
        // This reader takes no tree, so it interprets the mutated bytes purely by the order of the
        // Transfer calls in Lists.
        BinaryReadTransfer binary(mutated.bytes.Data(), mutated.bytes.Size(), 0, kMemTest);
        binary.Transfer(direct, "Base");
        Lists swapped;
        // The bytes were stored in the other order, so even undamaged counts turn into very
        // different numbers: a count of 3 reads as 0x03000000.
        SwappedBinaryReadTransfer bigEndian(mutated.bytes.Data(), mutated.bytes.Size(), 0, kMemTest);
        bigEndian.Transfer(swapped, "Base");
    }
}
} // namespace
