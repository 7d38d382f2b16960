/*
 * Pins the wire format of BitStream, its addresses, compressed texts and database tables. Most
 * tests compare the written bytes with literals or read them back through a second stream, and
 * then feed short or oversized input that must be refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Net/Legacy/RakNet/BitStream.h"
#include "Runtime/Net/Legacy/RakNet/DatabaseTable.h"
#include "Runtime/Net/Legacy/RakNet/StringCompressor.h"

namespace
{
// Includes the padding bits of a partly filled last byte. The explicit length keeps zero bytes,
// which a plain C string would end at.
std::string Bytes(const BitStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
}

TEST(BitStreamTest, FieldsFollowBitByBitInNetworkOrder)
{
    BitStream out;
    out.Write(true);
    out.Write(static_cast<int32_t>(0x01020304));
    const uint8_t three = 0x5; // 101, right aligned
    out.WriteBits(&three, 3);
    // 1 + 32 + 3 bits. They take 5 bytes, the last one 0101 plus four zero bits, which is 0x50.
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 36u);
    // 1 then 0x01020304 shifted by one bit, then 101.
    EXPECT_EQ(Bytes(out), std::string("\x80\x81\x01\x82\x50", 5));

    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    bool flag = false;
    int32_t value = 0;
    uint8_t bits = 0;
    ASSERT_TRUE(in.Read(flag));
    ASSERT_TRUE(in.Read(value));
    ASSERT_TRUE(in.ReadBits(&bits, 3));
    EXPECT_TRUE(flag);
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(bits, 5);
    // Only the 4 padding bits are left, too few for 32, so the read fails and must not touch the
    // value.
    int32_t past = 7;
    EXPECT_FALSE(in.Read(past));
    EXPECT_EQ(past, 7);
}

TEST(BitStreamTest, AddressIsInvertedThenThePort)
{
    SystemAddress address;
    ASSERT_TRUE(address.SetBinaryAddress("127.0.0.1"));
    address.port = 25000;
    BitStream out;
    out.Write(address);
    EXPECT_EQ(Bytes(out), std::string("\x80\xFF\xFF\xFE\x61\xA8", 6));
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    SystemAddress read;
    ASSERT_TRUE(in.Read(read));
    EXPECT_EQ(read, address);
    EXPECT_EQ(read.ToString(), "127.0.0.1:25000");
    EXPECT_EQ(read.ToString(false), "127.0.0.1");
}

TEST(StringCompressorTest, LengthThenAtMost4095Bytes)
{
    StringCompressor& texts = *StringCompressor::Instance();
    BitStream out;
    texts.EncodeString("hi", 0, &out);
    EXPECT_EQ(Bytes(out), std::string("\x00\x02hi", 4));

    // Too long: cut to 4095 bytes, never inside a character ("é" is 2 bytes).
    std::string longText(4094, 'a');
    // Makes 4096 bytes. A cut at 4095 would split the last character, so its first byte goes too
    // and 4094 remain.
    longText += "\xC3\xA9";
    BitStream cut;
    texts.EncodeString(longText.c_str(), 0, &cut);
    std::string read;
    ASSERT_TRUE(texts.DecodeString(read, 0, &cut));
    EXPECT_EQ(read, std::string(4094, 'a'));

    // A stored length above the limit, or past the end, is refused.
    for (const std::string& bad : {std::string("\x10\x00", 2), std::string("\x00\x05hi", 4)})
    {
        // The first input claims 0x1000 = 4096 bytes, one above the limit; the second claims 5 but
        // holds 2.
        BitStream in(reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
        EXPECT_FALSE(texts.DecodeString(read, 0, &in));
    }
}

TEST(DatabaseTableTest, TablesRoundTripAndTruncationsFail)
{
    DatabaseTable table;
    table.columns = {{"n", kDatabaseNumeric}, {"t", kDatabaseString}, {"b", kDatabaseBinary}};
    DatabaseTable::Row row;
    row.rowId = 3;
    // The default cell stands for an empty value and must come back as empty despite its binary
    // column.
    row.cells = {DatabaseCell::Numeric(2.5), DatabaseCell::Text("x"), DatabaseCell()};
    table.rows.push_back(row);
    BitStream out;
    SerializeDatabaseTable(table, out);
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    DatabaseTable read;
    ASSERT_TRUE(DeserializeDatabaseTable(in, read));
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0].rowId, 3u);
    EXPECT_EQ(read.rows[0].cells[0].number, 2.5);
    EXPECT_EQ(read.rows[0].cells[1].bytes, "x");
    EXPECT_TRUE(read.rows[0].cells[2].isEmpty);
    // Tries prefixes from 0 bytes up to two short of the full size.
    for (size_t length = 0; length + 1 < out.GetNumberOfBytesUsed(); ++length)
    {
        BitStream partial(out.GetData(), length);
        EXPECT_FALSE(DeserializeDatabaseTable(partial, read)) << length;
        // The table still held a row from the good read above, so this also shows that a failure
        // clears old rows.
        EXPECT_TRUE(read.rows.empty());
    }
}
} // namespace
