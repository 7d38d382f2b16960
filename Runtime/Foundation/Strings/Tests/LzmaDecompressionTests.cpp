#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/LzmaDecompression.h"

namespace
{
// Python's lzma (FORMAT_ALONE, preset 6) over kPlain below, with the 8-byte
// size field removed: the 5-byte properties header, then the stream (end mark).
const uint8_t kCompressed[] = {
    0x5d, 0x00, 0x00, 0x80, 0x00, 0x00, 0x29, 0x9b, 0xca, 0x47, 0x93, 0x84, 0xbc, 0xae, 0x31, 0x0d, 0x37, 0x47,
    0x4a, 0xfe, 0x2b, 0x59, 0x5e, 0x0a, 0x31, 0xfd, 0x10, 0xf9, 0x70, 0x32, 0x05, 0x28, 0x8f, 0x05, 0xb0, 0x00,
    0xae, 0x80, 0xe1, 0xdb, 0x70, 0xdc, 0xf5, 0x79, 0xa8, 0x65, 0x7c, 0x6a, 0x26, 0xb2, 0xf4, 0x52, 0xe9, 0xf9,
    0x3b, 0x12, 0xee, 0x51, 0x93, 0x30, 0x49, 0x9f, 0xe6, 0x09, 0x7c, 0xd5, 0x07, 0x44, 0x67, 0x5a, 0x39, 0x7d,
    0x85, 0xb0, 0x09, 0xc1, 0x44, 0x51, 0x39, 0x8a, 0xee, 0x73, 0xcb, 0x07, 0x07, 0x14, 0x38, 0x28, 0x1a, 0x77,
    0x83, 0x26, 0x4e, 0xe5, 0x6b, 0x02, 0x48, 0x12, 0x4d, 0x40, 0x33, 0xff, 0xf3, 0x2c, 0xc0, 0x00,
};

std::string Plain()
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Sorvi LZMA glue test. ";
    for (int i = 0; i < 64; ++i)
        text += static_cast<char>(i);
    return text;
}

TEST(LzmaDecompressionTest, BufferDecodesInOneCall)
{
    const std::string plain = Plain();
    std::vector<char> out(plain.size());
    size_t inputSize = sizeof(kCompressed);
    size_t outputSize = out.size();
    ASSERT_TRUE(LzmaDecompressBuffer(kCompressed, &inputSize, out.data(), &outputSize));
    // Decoding stops when the output is full; the end mark may stay unread.
    EXPECT_GT(inputSize, kLzmaPropertiesSize);
    EXPECT_LE(inputSize, sizeof(kCompressed));
    EXPECT_EQ(outputSize, plain.size());
    EXPECT_EQ(std::string(out.data(), outputSize), plain);

    // Too short for the properties header; corrupt properties.
    size_t tiny = 4;
    outputSize = out.size();
    EXPECT_FALSE(LzmaDecompressBuffer(kCompressed, &tiny, out.data(), &outputSize));
    uint8_t bad[sizeof(kCompressed)];
    memcpy(bad, kCompressed, sizeof(bad));
    bad[0] = 0xff;
    inputSize = sizeof(bad);
    outputSize = out.size();
    EXPECT_FALSE(LzmaDecompressBuffer(bad, &inputSize, out.data(), &outputSize));
}

TEST(LzmaDecompressionTest, StreamDecodesPieceByPiece)
{
    const std::string plain = Plain();
    std::vector<char> out(plain.size() + 16, '#');
    void* state = nullptr;
    ASSERT_TRUE(LzmaCreateStream(&state));

    // The first call needs the whole properties header.
    size_t inputSize = 3;
    size_t outputSize = out.size();
    EXPECT_FALSE(LzmaDecompressStream(state, kCompressed, &inputSize, out.data(), &outputSize, 0, false));

    // Feed the input 7 bytes at a time into an output of 100-byte windows.
    size_t consumed = 0;
    size_t produced = 0;
    while (consumed < sizeof(kCompressed) && produced < plain.size())
    {
        size_t in = std::min<size_t>(7, sizeof(kCompressed) - consumed);
        size_t room = std::min<size_t>(100, plain.size() - produced);
        ASSERT_TRUE(LzmaDecompressStream(state, kCompressed + consumed, &in, out.data(), &room, produced, false));
        consumed += in;
        produced += room;
    }
    EXPECT_EQ(produced, plain.size());
    EXPECT_EQ(std::string(out.data(), produced), plain);
    EXPECT_EQ(out[produced], '#'); // nothing written past the window

    // Resetting the state starts a new stream.
    ASSERT_TRUE(LzmaCreateStream(&state));
    inputSize = sizeof(kCompressed);
    outputSize = plain.size();
    ASSERT_TRUE(LzmaDecompressStream(state, kCompressed, &inputSize, out.data(), &outputSize, 0, true));
    EXPECT_EQ(outputSize, plain.size());
    EXPECT_EQ(std::string(out.data(), outputSize), plain);
    LzmaDestroyStream(state);
}

TEST(LzmaDecompressionTest, StreamRefusesOversizedDictionaries)
{
    // Found by fuzzing: a stream header claiming a dictionary of 0xFC7F3000
    // bytes made the first call allocate all of it.
    const uint8_t kClaimsFourGigabytes[] = {0x00, 0x00, 0x30, 0x7f, 0xfc, 0xb1, 0x00, 0x00};
    void* state = nullptr;
    ASSERT_TRUE(LzmaCreateStream(&state));
    uint8_t out[16];
    size_t inputSize = sizeof(kClaimsFourGigabytes);
    size_t outputSize = sizeof(out);
    EXPECT_FALSE(LzmaDecompressStream(state, kClaimsFourGigabytes, &inputSize, out, &outputSize, 0, false));

    // The largest accepted dictionary (64 MiB) still decodes the stream.
    uint8_t largest[sizeof(kCompressed)];
    memcpy(largest, kCompressed, sizeof(largest));
    largest[1] = 0x00;
    largest[2] = 0x00;
    largest[3] = 0x00;
    largest[4] = 0x04;
    const std::string plain = Plain();
    std::vector<char> decoded(plain.size());
    ASSERT_TRUE(LzmaCreateStream(&state));
    inputSize = sizeof(largest);
    outputSize = decoded.size();
    ASSERT_TRUE(LzmaDecompressStream(state, largest, &inputSize, decoded.data(), &outputSize, 0, true));
    EXPECT_EQ(std::string(decoded.data(), outputSize), plain);
    LzmaDestroyStream(state);
}
} // namespace
