/*
 * Checks DeltaBitPacker as writer and reader over a BitStream, with and without a previous state.
 * Without one, values go out in full; with one, a flag tells whether a value changed. A delta test
 * makes a new packer for each message, and the vector that packer recorded becomes the previous
 * state of the next, so sender and receiver must carry their states forward in step. Reading
 * repeats the writer's Serialize calls in the same order.
 */
#include <gtest/gtest.h>

#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/RakNet/BitStream.h"
#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"

using LegacyNetTest::Hex;

namespace
{
// The byte count rounds up: 33 used bits give five bytes, the last seven bits being padding.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST(DeltaBitPackerTest, DeltaAgainstAnEmptyStateComparesWithZero)
{
    struct Case
    {
        int32_t value;
        size_t bits;
        const char* hex;
        bool changes;
    };
    // For 7 the stream holds a 1 bit and then 32 bits with the high byte first: moved right by one
    // bit, 00 00 00 07 becomes 80 00 00 03 80. For 0 a single 0 bit is enough.
    for (const Case& c : {Case{7, 33, "8000000380", true}, Case{0, 1, "00", false}})
    {
        BitStream stream;
        std::vector<uint8_t> recorded;
        DeltaBitPacker packer(stream, false, nullptr, 0, &recorded);
        int32_t value = c.value;
        packer.Serialize(value);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        EXPECT_EQ(Hex(Bytes(stream)), c.hex);
        EXPECT_EQ(packer.HasChanges(), c.changes);
        // The new state takes the value's four bytes even when only the flag was sent, so that
        // later fields keep their place.
        EXPECT_EQ(recorded.size(), 4u);
    }
}

// Packs one float per message against the last recorded state; returns
// the messages on which it was sent.
TEST(DeltaBitPackerTest, SlowlyDriftingFloatIsSentOnceItPassesTheDelta)
{
    std::vector<uint8_t> last;
    std::vector<int> sentOn;
    float value = 0;
    {
        BitStream first;
        DeltaBitPacker packer(first, false, nullptr, 0, &last);
        packer.Serialize(value, 0.01f);
    }
    for (int message = 1; message <= 4; ++message)
    {
        value += 0.004f;
        BitStream stream;
        std::vector<uint8_t> recorded;
        DeltaBitPacker packer(stream, false, last.data(), last.size(), &recorded);
        float sample = value;
        packer.Serialize(sample, 0.01f);
        if (packer.HasChanges())
            sentOn.push_back(message);
        // An unsent sample must leave the old value in the recorded state. The samples are 0.004,
        // 0.008, 0.012 and 0.016: 0.012 is the first to be more than 0.01 from the sent 0, and
        // 0.016 is then measured from 0.012. If each sample were recorded, every step would be
        // 0.004 and nothing would be sent.
        last = recorded;
    }
    EXPECT_EQ(sentOn, std::vector<int>{3});
}

TEST(DeltaBitPackerTest, DeltaRoundTripKeepsOneLayoutForBothStates)
{
    // A changed string, then an integer that stays: the integer is compared
    // with its own previous value.
    std::vector<uint8_t> sentState, receivedState;
    auto round = [&](std::string text, int32_t number, bool flag, size_t* bits)
    {
        BitStream stream;
        std::vector<uint8_t> recorded;
        DeltaBitPacker writer(stream, false, sentState.data(), sentState.size(), &recorded);
        writer.Serialize(text);
        writer.Serialize(number);
        writer.Serialize(flag);
        sentState = recorded;
        *bits = stream.GetNumberOfBitsUsed();
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        std::vector<uint8_t> read;
        DeltaBitPacker reader(in, true, receivedState.data(), receivedState.size(), &read);
        std::string textBack;
        // The start value differs from 9, so an integer that was not sent again has to come from
        // the receiver's own state.
        int32_t numberBack = -1;
        bool flagBack = false;
        reader.Serialize(textBack);
        reader.Serialize(numberBack);
        reader.Serialize(flagBack);
        EXPECT_TRUE(reader.IsOk());
        EXPECT_EQ(textBack, text);
        EXPECT_EQ(numberBack, number);
        EXPECT_EQ(flagBack, flag);
        receivedState = read;
        return writer.HasChanges();
    };
    size_t bits = 0;
    EXPECT_TRUE(round("abc", 9, false, &bits));
    EXPECT_EQ(bits, 1 + 16 + 24 + 1 + 32 + 1u);
    // Four bytes of string length, three characters, four bytes of integer and one of bool.
    EXPECT_EQ(sentState.size(), 4 + 3 + 4 + 1u);
    EXPECT_FALSE(round("abc", 9, false, &bits));
    EXPECT_EQ(bits, 3u);
    // A bool always costs its bit; changing it is a change.
    EXPECT_TRUE(round("abc", 9, true, &bits));
    EXPECT_EQ(bits, 3u);
    // The longer string moves the integer from offset 7 to offset 8 in the new state, while its
    // previous value still has to be read at 7.
    EXPECT_TRUE(round("abcd", 9, true, &bits));
    EXPECT_EQ(receivedState, sentState);
}

TEST(DeltaBitPackerTest, PlainValuesAndExhaustedStreams)
{
    BitStream stream;
    DeltaBitPacker writer(stream, false);
    std::string text = "abc";
    Vector3f position(1, 2, 3);
    NetworkViewID id = NetworkViewID::Allocated(60);
    char letter = 'x';
    int16_t small = -2;
    writer.Serialize(text);
    writer.Serialize(position, 0);
    writer.Serialize(id);
    writer.Serialize(letter);
    writer.Serialize(small);
    EXPECT_TRUE(writer.HasChanges());

    BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
    DeltaBitPacker reader(in, true);
    std::string text2;
    Vector3f position2;
    NetworkViewID id2;
    char letter2 = 0;
    int16_t small2 = 0;
    reader.Serialize(text2);
    reader.Serialize(position2, 0);
    reader.Serialize(id2);
    reader.Serialize(letter2);
    reader.Serialize(small2);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(text2, "abc");
    EXPECT_EQ(position2, position);
    EXPECT_EQ(id2, id);
    EXPECT_EQ(letter2, 'x');
    EXPECT_EQ(small2, -2);
    int32_t past = 5;
    reader.Serialize(past);
    EXPECT_FALSE(reader.IsOk());
    // At most padding bits are left, too few for 32, and the failed read leaves the variable as it
    // was.
    EXPECT_EQ(past, 5);

    // Delta reading of an exhausted stream yields the previous value.
    const int32_t previousValue = 42;
    BitStream empty;
    std::vector<uint8_t> recorded;
    DeltaBitPacker delta(empty, true, reinterpret_cast<const uint8_t*>(&previousValue), 4, &recorded);
    int32_t value = 0;
    delta.Serialize(value);
    EXPECT_FALSE(delta.IsOk());
    EXPECT_EQ(value, 42);

    // A string whose length passes the stream decodes to the empty string.
    BitStream truncated;
    // 4000 characters are announced and two follow. The old text is cleared, while the integer
    // above kept its value.
    truncated.Write(static_cast<uint16_t>(4000));
    truncated.Write("ab", 2);
    DeltaBitPacker strings(truncated, true);
    std::string decoded = "old";
    strings.Serialize(decoded);
    EXPECT_FALSE(strings.IsOk());
    EXPECT_EQ(decoded, "");
}
} // namespace
