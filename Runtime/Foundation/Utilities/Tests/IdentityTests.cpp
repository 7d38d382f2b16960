#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Hashing/Hash128.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
std::string Std(const String& s)
{
    return std::string(s.CStr(), s.Length());
}
} // namespace

TEST(Hash128TextTest, BytesInMemoryOrderAndBack)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.bytes[i] = static_cast<uint8_t>(i * 0x11 + (i == 15 ? 0 : 0));
    h.bytes[0] = 0x0A;
    h.bytes[15] = 0xF0;
    const std::string text = Std(Hash128ToString(h));
    EXPECT_EQ(text, "0a112233445566778899aabbccddeef0");
    EXPECT_EQ(Std(BytesToHexString(h.bytes)), text);
    EXPECT_EQ(Hash128FromString(text.c_str(), text.size()), h);
    EXPECT_EQ(Hash128FromString(String("0A112233445566778899AABBCCDDEEF0")), h); // either case
}

TEST(Hash128TextTest, ShortLongAndInvalidTexts)
{
    // Ten characters set bytes 0 to 4; the rest stay 0.
    Hash128 h = Hash128FromString("0102030405", 10);
    const uint8_t five[16] = {1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(h.bytes, five, 16), 0);
    // An odd last digit is ignored; non-hex characters count as 0.
    h = Hash128FromString("1g2", 3);
    EXPECT_EQ(h.bytes[0], 0x10);
    EXPECT_EQ(h.bytes[1], 0);
    h = Hash128FromString("zz", 2);
    EXPECT_EQ(h, Hash128());
    // More than 32 digits: only the first 16 bytes are read.
    const char* longText = "ffffffffffffffffffffffffffffffff1234";
    EXPECT_EQ(Hash128FromString(longText, std::strlen(longText)), Hash128(~0ull, ~0ull));
    EXPECT_EQ(Hash128FromString(nullptr, 8), Hash128());
}

TEST(Hash128TextTest, ClearZeroesBothHalves)
{
    Hash128 h(0x1234, 0x5678);
    ClearHash128(h);
    EXPECT_EQ(h, Hash128());
}

TEST(GUIDTest, TextIsWordsMostSignificantDigitFirst)
{
    GUID g;
    g.data[0] = 0x01234567;
    g.data[1] = 0x89ABCDEF;
    g.data[2] = 0x00000001;
    g.data[3] = 0xF0000000;
    EXPECT_EQ(Std(GUIDToString(g)), "0123456789abcdef00000001f0000000");
}

TEST(GUIDTest, InitMakesDistinctVersion4Identifiers)
{
    GUID a, b;
    ASSERT_EQ(a.Init(), 0);
    ASSERT_EQ(b.Init(), 0);
    EXPECT_NE(std::memcmp(a.data, b.data, 16), 0);
    EXPECT_EQ(a.data[1] >> 28, 4u);
    EXPECT_EQ(a.data[2] & 0xC0u, 0x80u);
}
