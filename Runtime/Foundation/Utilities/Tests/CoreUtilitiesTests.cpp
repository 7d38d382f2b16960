// Expected CRC-32 values come from Python's zlib.crc32 over the UTF-8 text.
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Utilities/CellDirectionMap.h"
#include "Runtime/Foundation/Hashing/CityHash.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/Foundation/Utilities/SplitString.h"
#include "Runtime/Foundation/Utilities/UTF16Buffer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Split(const char* text, size_t length, char delimiter)
{
    std::vector<std::string> out;
    for (const String& s : SplitString(text, length, delimiter))
        out.emplace_back(s.CStr(), s.Length());
    return out;
}
using Strings = std::vector<std::string>;
} // namespace

TEST(SplitStringTest, SkipsEmptyPieces)
{
    EXPECT_EQ(Split(",a,,b,", 6, ','), (Strings{"a", "b"}));
    EXPECT_EQ(Split("path/to/file", 12, '/'), (Strings{"path", "to", "file"}));
    EXPECT_EQ(Split("abc", 3, ','), (Strings{"abc"}));
    EXPECT_EQ(Split("a,b,c", 3, ','), (Strings{"a", "b"})); // only the given length is read
    EXPECT_TRUE(Split(",,,", 3, ',').empty());
    EXPECT_TRUE(Split("", 0, ',').empty());
    EXPECT_TRUE(Split(nullptr, 5, ',').empty());
}

TEST(Crc32OfUTF16Test, EqualsTheCrcOfTheUTF8Text)
{
    const uint16_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(ComputeCRC32OfUTF16(abc, 3), 0x352441C2u);
    const uint16_t accented[] = {'h', 0x00E9};
    EXPECT_EQ(ComputeCRC32OfUTF16(accented, 2), 0xF658DC4Bu);
    const uint16_t pair[] = {0xD83D, 0xDE00};
    EXPECT_EQ(ComputeCRC32OfUTF16(pair, 2), 0x054DB544u);
    const uint16_t lone[] = {'x', 0xD83D};
    EXPECT_EQ(ComputeCRC32OfUTF16(lone, 2), 0x35226744u);
    EXPECT_EQ(ComputeCRC32OfUTF16(abc, 0), 0u);
    EXPECT_EQ(ComputeCRC32OfUTF16(nullptr, 3), 0u);

    // A pair straddling the converter's 64-unit pieces stays whole.
    std::vector<uint16_t> longText(63, 'a');
    longText.push_back(0xD83D);
    longText.push_back(0xDE00);
    longText.insert(longText.end(), 70, 'b');
    longText.push_back(0x00E9);
    EXPECT_EQ(ComputeCRC32OfUTF16(longText.data(), longText.size()), 0x629EF399u);
}

TEST(UTF16BufferTest, FromUTF8OwnsConvertedText)
{
    UTF16Buffer buffer;
    buffer.FromUTF8("h\xC3\xA9", kMemUTF16String);
    ASSERT_EQ(buffer.Length(), 2u);
    EXPECT_TRUE(buffer.IsOwned());
    EXPECT_EQ(buffer.Data()[0], 'h');
    EXPECT_EQ(buffer.Data()[1], 0x00E9);

    UTF16Buffer copy(buffer);
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_NE(copy.Data(), buffer.Data());
    EXPECT_EQ(std::memcmp(copy.Data(), buffer.Data(), 4), 0);
    UTF16Buffer assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Length(), 2u);
    EXPECT_NE(assigned.Data(), copy.Data());

    buffer.FromUTF8("", kMemUTF16String);
    EXPECT_EQ(buffer.Length(), 0u);
    EXPECT_FALSE(buffer.IsOwned());
    buffer.FromUTF8("bad \xED\xA0\x80", kMemUTF16String); // ill-formed: no text
    EXPECT_EQ(buffer.Length(), 0u);

    const uint16_t chars[] = {'o', 'k'};
    buffer.Borrow(chars, 2);
    EXPECT_EQ(buffer.Data(), chars);
    EXPECT_FALSE(buffer.IsOwned());
    UTF16Buffer fromBorrowed(buffer); // copying a borrowed buffer owns the copy
    EXPECT_TRUE(fromBorrowed.IsOwned());
    buffer.Free();
    EXPECT_EQ(buffer.Data(), nullptr);
}

TEST(UTF16BufferTest, AsciiChecksAndCopies)
{
    const uint16_t ascii[] = {'a', 0x7F, '0'};
    const uint16_t wide[] = {'a', 0x80, 'b'};
    EXPECT_TRUE(IsAsciiUTF16(ascii, 3));
    EXPECT_FALSE(IsAsciiUTF16(wide, 3));
    EXPECT_TRUE(IsAsciiUTF16(wide, 1));
    char out[4] = {};
    EXPECT_TRUE(CopyAsciiUTF16ToBytes(out, ascii, 3));
    EXPECT_EQ(std::string(out, 3), "a\x7F"
                                   "0");
    std::memset(out, 0, sizeof(out));
    EXPECT_FALSE(CopyAsciiUTF16ToBytes(out, wide, 3));
    EXPECT_EQ(out[0], 'a');
}

namespace
{
class Counted : public RefCounted
{
public:
    Counted(MemoryLabel label, bool* destroyed) : RefCounted(label), m_Destroyed(destroyed) {}
    ~Counted() override { *m_Destroyed = true; }

private:
    bool* m_Destroyed;
};
} // namespace

TEST(RefCountedTest, LastReleaseDestroys)
{
    bool destroyed = false;
    Counted* c = NewRefCounted<Counted>(kMemUtility, &destroyed);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(c->GetLabel(), kMemUtility);
    c->Retain();
    c->Release();
    EXPECT_FALSE(destroyed);
    c->Release();
    EXPECT_TRUE(destroyed);
}

TEST(CellDirectionKeyTest, CellsAndDominantAxes)
{
    auto cellHash = [](int32_t x, int32_t y, int32_t z)
    {
        const int32_t cell[3] = {x, y, z};
        return CityHash64(cell, sizeof(cell));
    };
    // y cells are four times as tall; positions round down.
    EXPECT_EQ(MakeCellDirectionKey(Vector3f(2.5f, 7.9f, -0.5f), Vector3f(1, 0, 0), 1.0f), cellHash(2, 1, -1));
    EXPECT_EQ(MakeCellDirectionKey(Vector3f(5.0f, -1.0f, 9.99f), Vector3f(0, 1, 0), 2.0f), cellHash(2, -1, 4) ^ 2);

    struct Case
    {
        Vector3f direction;
        uint64_t code;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 0), 0},  {Vector3f(-1, 0.5f, 0), 1}, {Vector3f(0, 2, 1), 2}, {Vector3f(0, -2, 1), 3},
        {Vector3f(0, 0, 3), 4},  {Vector3f(0.1f, 0, -3), 5}, {Vector3f(1, 1, 1), 0}, {Vector3f(-1, 1, 1), 1},
        {Vector3f(0, 1, -1), 2}, {Vector3f(0, 0, 0), 1},
    };
    const Vector3f p(0.25f, 0.25f, 0.25f);
    for (const Case& c : cases)
        EXPECT_EQ(MakeCellDirectionKey(p, c.direction, 1.0f), cellHash(0, 0, 0) ^ c.code)
            << c.direction.x << "," << c.direction.y << "," << c.direction.z;

    // Same cell, different dominant axes: different keys.
    EXPECT_NE(MakeCellDirectionKey(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), 1.0f),
              MakeCellDirectionKey(Vector3f(0.9f, 0.9f, 0.9f), Vector3f(0, 1, 0), 1.0f));
    EXPECT_EQ(MakeCellDirectionKey(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), 1.0f),
              MakeCellDirectionKey(Vector3f(0.9f, 3.9f, 0.9f), Vector3f(2, 1, 0), 1.0f));
}

TEST(CellDirectionMapTest, SetOverwriteAndFind)
{
    CellDirectionMap map;
    Vector3f a, b;
    int32_t i = 0, j = 0;
    EXPECT_FALSE(map.Find(Vector3f(1, 1, 1), Vector3f(1, 0, 0), &a, &b, &i, &j, 1.0f));

    EXPECT_TRUE(map.Set(Vector3f(1, 1, 1), Vector3f(1, 0, 0), Vector3f(1, 2, 3), Vector3f(4, 5, 6), 7, 8, 1.0f));
    ASSERT_TRUE(map.Find(Vector3f(1.5f, 1.5f, 1.5f), Vector3f(1, 0, 0), &a, &b, &i, &j, 1.0f)); // same cell
    EXPECT_EQ(a, Vector3f(1, 2, 3));
    EXPECT_EQ(b, Vector3f(4, 5, 6));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(j, 8);
    EXPECT_FALSE(map.Find(Vector3f(1, 1, 1), Vector3f(0, 0, -1), &a, &b, &i, &j, 1.0f));

    EXPECT_TRUE(map.Set(Vector3f(1, 1, 1), Vector3f(1, 0, 0), Vector3f(), Vector3f(), -1, -2, 1.0f));
    ASSERT_TRUE(map.Find(Vector3f(1, 1, 1), Vector3f(1, 0, 0), &a, &b, &i, &j, 1.0f));
    EXPECT_EQ(i, -1);
    EXPECT_EQ(map.Size(), 1u);
}

TEST(CellDirectionMapTest, GrowsAndKeepsEveryKeyIncludingTheEmptyMarker)
{
    CellDirectionMap map;
    const Vector3f dirs[] = {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)};
    for (int n = 0; n < 3000; ++n)
        ASSERT_TRUE(map.Set(Vector3f(float(n % 37), float(n / 37 * 4), -float(n % 11)), dirs[n % 3], Vector3f(),
                            Vector3f(), n, 0, 1.0f));
    for (int n = 0; n < 3000; ++n)
    {
        int32_t i = -1;
        ASSERT_TRUE(map.Find(Vector3f(float(n % 37), float(n / 37 * 4), -float(n % 11)), dirs[n % 3], nullptr, nullptr,
                             &i, nullptr, 1.0f));
        EXPECT_EQ(i, n);
    }

    // Positions beyond the integer range or not a number share the key that
    // marks empty slots; they are still stored and found.
    const Vector3f big(FLT_MAX, FLT_MAX, FLT_MAX);
    EXPECT_EQ(MakeCellDirectionKey(Vector3f(NAN, NAN, NAN), Vector3f(1, 0, 0), 1.0f), map.GetEmptyKey());
    int32_t i = 0;
    EXPECT_FALSE(map.Find(big, big, nullptr, nullptr, &i, nullptr, 1.0f));
    EXPECT_TRUE(map.Set(Vector3f(NAN, 0, 0), Vector3f(1, 0, 0), Vector3f(), Vector3f(), 42, 0, 1.0f));
    EXPECT_FALSE(map.Find(big, big, nullptr, nullptr, &i, nullptr, 1.0f)); // NaN x only: another cell
    EXPECT_TRUE(map.Set(big, big, Vector3f(), Vector3f(), 99, 0, 1.0f));
    ASSERT_TRUE(map.Find(Vector3f(NAN, NAN, NAN), Vector3f(1, 0, 0), nullptr, nullptr, &i, nullptr, 1.0f));
    EXPECT_EQ(i, 99);
}
