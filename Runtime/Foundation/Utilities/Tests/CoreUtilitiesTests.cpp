// Expected CRC-32 values come from Python's zlib.crc32 over the UTF-8 text.
#include "Runtime/Foundation/Hashing/CRC32.h"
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
