/*
 * Tests the block of common names, the hash table over it, and InternedString, which points into
 * the block for common names and otherwise holds a counted heap copy. Tests that need the table
 * run on a fixture that creates it, while plain tests work with the block alone or check the
 * behaviour without a table. The helpers read the count and label straight from the header in
 * front of a heap copy, so they must not be used on a handle that is null or points into the
 * block.
 */
#include "Runtime/Foundation/Strings/InternedString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Strings/CommonStrings.h"

namespace
{
// The process-wide table, built for the test unless something else built it
// already; only a table the fixture built is destroyed again.
class CommonStringTableFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before the create call, after which a table exists in either case.
        m_Built = GetCommonStringTable() == nullptr;
        CreateCommonStringTable();
        ASSERT_NE(GetCommonStringTable(), nullptr);
    }
    void TearDown() override
    {
        // A table that was there before the test may still be in use by others, so it stays.
        if (m_Built)
            DestroyCommonStringTable();
    }

private:
    bool m_Built = false;
};

// Reads the header of a heap copy: {count, label} before the characters.
int32_t CountOf(const InternedString& s)
{
    int32_t count;
    // Copied out with memcpy, which needs no int32_t object or alignment at that address.
    memcpy(&count, s.CStr() - InternedString::kHeaderSize, sizeof(count));
    return count;
}

MemoryLabel LabelOf(const InternedString& s)
{
    MemoryLabel label;
    memcpy(&label, s.CStr() - InternedString::kHeaderSize + 4, sizeof(label));
    return label;
}

// Address of a name inside the block, found by walking it.
const char* BlockAddressOf(const char* name)
{
    // Each step skips a name and its NUL, so p only stops at starts of names and the tail of a
    // longer name is never taken for a match.
    for (const char* p = kCommonStringBlock; p < kCommonStringBlock + kCommonStringBlockSize; p += strlen(p) + 1)
    {
        if (strcmp(p, name) == 0)
            return p;
    }
    return nullptr;
}

TEST(CommonStringsTest, BlockHoldsTheNamesInOrderFollowedByOneEmptyString)
{
    struct Case
    {
        const char* name;
        size_t offset;
    };
    // Each offset is the sum of the earlier names with their NULs: "Type*" at 1051 takes 5 + 1
    // bytes, which puts the closing empty string at 1057. Inserting or reordering a name shifts
    // the offsets after it.
    const Case cases[] = {{"AABB", 0},        {"AnimationClip", 5}, {"GameObject", 172}, {"m_Name", 427},
                          {"Gradient", 1042}, {"Type*", 1051},      {"", 1057}};
    for (const Case& c : cases)
        EXPECT_STREQ(kCommonStringBlock + c.offset, c.name) << c.offset;
    EXPECT_EQ(GetCommonEmptyString(), kCommonStringBlock + 1057);

    int strings = 0;
    // The closing empty string counts as well: its length is 0, but the step is still one byte.
    for (const char* p = kCommonStringBlock; p < kCommonStringBlock + kCommonStringBlockSize; p += strlen(p) + 1)
        ++strings;
    EXPECT_EQ(strings, kCommonStringCount);

    // The range is half open: the last byte of the block belongs to it, the address just behind it
    // does not.
    EXPECT_TRUE(IsCommonString(kCommonStringBlock));
    EXPECT_TRUE(IsCommonString(kCommonStringBlock + kCommonStringBlockSize - 1));
    EXPECT_FALSE(IsCommonString(kCommonStringBlock + kCommonStringBlockSize));
    EXPECT_FALSE(IsCommonString(nullptr));
}

TEST(CommonStringsTest, HashIsFnv1a)
{
    // Values computed with an independent FNV-1a implementation.
    EXPECT_EQ(HashCommonString(""), 0x811C9DC5u);
    // Fixed values are needed here because the table test compares stored hashes with
    // HashCommonString itself and would not notice a changed algorithm.
    EXPECT_EQ(HashCommonString("m_Name"), 0xCAE8A266u);
    EXPECT_EQ(HashCommonString("GameObject"), 0xC4167764u);
}

using CommonStringTableTest = CommonStringTableFixture;

TEST_F(CommonStringTableTest, TableHoldsEveryBlockStringInItsBucketExactlySized)
{
    const CommonStringTable* table = GetCommonStringTable();
    EXPECT_EQ(table->label, kMemString);
    size_t total = 0;
    for (int b = 0; b < kCommonStringBucketCount; ++b)
    {
        const DynamicArray<CommonStringEntry>& bucket = table->buckets[b];
        EXPECT_GE(bucket.Size(), 2u) << b;
        EXPECT_LE(bucket.Size(), 9u) << b;
        // No spare room: each bucket is allocated for exactly the entries it holds.
        EXPECT_EQ(bucket.Capacity(), bucket.Size()) << b;
        EXPECT_EQ(bucket.GetLabel(), kMemString);
        for (const CommonStringEntry& e : bucket)
        {
            EXPECT_TRUE(IsCommonString(e.text));
            EXPECT_EQ(e.hash, HashCommonString(e.text));
            // A lookup searches by hash, so an entry in any other bucket than hash modulo the
            // bucket count could not be found.
            EXPECT_EQ(e.hash % kCommonStringBucketCount, static_cast<uint32_t>(b));
        }
        total += bucket.Size();
    }
    EXPECT_EQ(total, static_cast<size_t>(kCommonStringCount));

    // Creating again keeps the table that exists.
    CreateCommonStringTable();
    EXPECT_EQ(GetCommonStringTable(), table);
}

TEST_F(CommonStringTableTest, FindCommonStringReturnsTheBlockCopyOfEqualTexts)
{
    // Every block string, given from a copy outside the block, maps to its own
    // place in the block.
    for (const char* p = kCommonStringBlock; p < kCommonStringBlock + kCommonStringBlockSize; p += strlen(p) + 1)
    {
        // The copy lies outside the block, so the result can't come from the address check and has
        // to come from comparing texts through the table.
        std::string copy(p);
        EXPECT_EQ(FindCommonString(copy.c_str()), p) << p;
    }

    EXPECT_EQ(FindCommonString(nullptr), nullptr);
    // Near misses: another case, one character short and one too many must all fail, so neither a
    // prefix nor a case-insensitive match is enough.
    for (const char* absent : {"m_name", "m_Nam", "m_Name ", "PPtr<Mesh>", "Vector5f"})
        EXPECT_EQ(FindCommonString(absent), nullptr) << absent;

    // A pointer into the block comes back as it is, even in mid-string.
    const char* clip = BlockAddressOf("AnimationClip") + 9;
    // Offset 9 skips "Animation" and leaves "Clip"; the address alone decides.
    EXPECT_EQ(FindCommonString(clip), clip);
}

TEST(CommonStringsTest, WithoutTableOnlyBlockPointersAreFound)
{
    // Runs without the fixture, since it needs the table to be absent; a table built elsewhere in
    // the process must not be destroyed for it.
    if (GetCommonStringTable() != nullptr)
        GTEST_SKIP() << "the table is owned by the process here";
    const char* name = BlockAddressOf("m_Name");
    EXPECT_EQ(FindCommonString(name), name);
    EXPECT_EQ(FindCommonString("m_Name"), nullptr);

    // Interned strings fall back to heap copies.
    InternedString s("m_Name", kMemTest);
    EXPECT_TRUE(s.IsHeapCopy());
    EXPECT_STREQ(s.CStr(), "m_Name");
    // The same handle now gets the block's own pointer, which is recognised without a table, and
    // gives up its heap copy.
    s.Assign(name, kMemTest);
    EXPECT_EQ(s.CStr(), name);
}

using InternedStringTest = CommonStringTableFixture;

TEST_F(InternedStringTest, CommonNamesPointIntoTheBlockAndAreNeverCounted)
{
    // A local array guarantees characters outside the block, so the handle must have swapped the
    // pointer for the block's.
    char buffer[] = "m_Name";
    InternedString a(buffer, kMemTest);
    InternedString b("m_Name", kMemString);
    EXPECT_EQ(a.CStr(), BlockAddressOf("m_Name"));
    // The two labels differ, yet the pointers are equal: common names need no allocation for a
    // label to apply to.
    EXPECT_EQ(b.CStr(), a.CStr());
    EXPECT_FALSE(a.IsHeapCopy());

    // Releasing holds no reference to drop: the handle keeps its block text.
    a.Release();
    EXPECT_EQ(a.CStr(), BlockAddressOf("m_Name"));

    InternedString empty("", kMemTest);
    EXPECT_EQ(empty.CStr(), GetCommonEmptyString());
}

TEST_F(InternedStringTest, OtherTextsGetOneCountedCopySharedByHandleCopies)
{
    InternedString a("texture", kMemTest); // 7 characters: a 16-byte block
    ASSERT_TRUE(a.IsHeapCopy());
    EXPECT_STREQ(a.CStr(), "texture");
    EXPECT_EQ(CountOf(a), 1);
    EXPECT_EQ(LabelOf(a), kMemTest);
    // The alignment is that of the allocated block, which starts at the header and not at the
    // characters.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.CStr() - InternedString::kHeaderSize) % 16, 0u);

    {
        InternedString b(a);
        EXPECT_EQ(b.CStr(), a.CStr());
        InternedString c;
        c = a;
        EXPECT_EQ(c.CStr(), a.CStr());
        // One reference each for a, b and c; the end of the scope drops two of them.
        EXPECT_EQ(CountOf(a), 3);
    }
    EXPECT_EQ(CountOf(a), 1);

    // Each assignment of a text makes a copy of its own.
    InternedString d("texture", kMemTest);
    // Only common names are unified, so equal pointers can't stand for equal texts in heap copies.
    EXPECT_NE(d.CStr(), a.CStr());
    EXPECT_EQ(CountOf(d), 1);

    a.Release();
    // Unlike a handle on a common name, one that held a heap copy becomes null.
    EXPECT_EQ(a.CStr(), nullptr);
    EXPECT_STREQ(d.CStr(), "texture");
}

TEST_F(InternedStringTest, AssigningReplacesAndDropsThePreviousReference)
{
    InternedString a("first text", kMemTest);
    // Holds a second reference, so the heap block outlives each change of a and its count can
    // still be read.
    InternedString keep(a);
    a.Assign("Transform", kMemTest);
    EXPECT_EQ(a.CStr(), BlockAddressOf("Transform"));
    EXPECT_EQ(CountOf(keep), 1);

    a = keep;
    EXPECT_EQ(CountOf(keep), 2);
    a.Assign(nullptr, kMemTest);
    EXPECT_EQ(a.CStr(), nullptr);
    // Assigning null drops the reference as well: the count goes from 2 back to 1.
    EXPECT_EQ(CountOf(keep), 1);
}

TEST_F(InternedStringTest, SelfAssignmentKeepsTheText)
{
    InternedString a("self text", kMemTest);
    const char* before = a.CStr();
    InternedString& alias = a;
    // Both sides are the same object with a count of 1; dropping the old reference before taking
    // the new one would free the text.
    a = alias;
    EXPECT_EQ(a.CStr(), before);
    EXPECT_EQ(CountOf(a), 1);

    // Its own characters: copied before the old block is freed.
    a.Assign(a.CStr(), kMemTest);
    EXPECT_STREQ(a.CStr(), "self text");
    EXPECT_EQ(CountOf(a), 1);
}

TEST_F(InternedStringTest, ClearLeavesTheEmptyBlockString)
{
    InternedString heap("not common", kMemTest);
    // Keeps the heap block alive, so the count can show that Clear dropped exactly one reference.
    InternedString copy(heap);
    heap.Clear();
    EXPECT_EQ(heap.CStr(), GetCommonEmptyString());
    EXPECT_STREQ(heap.CStr(), "");
    EXPECT_EQ(CountOf(copy), 1);

    InternedString none;
    // Clear gives the empty string even to a handle that was null, so the result can be read as
    // text.
    none.Clear();
    EXPECT_EQ(none.CStr(), GetCommonEmptyString());
}

TEST(InternedStringConcurrencyTest, CopiesOnManyThreadsKeepTheCountExact)
{
    InternedString shared("shared between threads", kMemTest);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    // Each pass takes two references and drops both at its end. The 4 threads do
                    // this 8000 times in all, so a single lost update would leave a final count
                    // other than 1.
                    InternedString copy(shared);
                    InternedString other;
                    other = copy;
                }
            });
    }
    // The threads use shared by reference and CountOf reads the count without synchronisation, so
    // all of them must have ended before the checks.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(CountOf(shared), 1);
    EXPECT_STREQ(shared.CStr(), "shared between threads");
}
} // namespace
