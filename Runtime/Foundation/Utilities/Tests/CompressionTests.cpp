// Compressed fixtures were produced by independent tools: the LZ4 blocks by
// the command-line lz4 (default level and -9, the high-compression encoder;
// the block taken out of its frame), the LZMA streams by Python's lzma module
// (FORMAT_ALONE with the 8-byte size field dropped, and FORMAT_RAW behind a
// properties header for lc=1, lp=1, pb=1, a 4 KB dictionary). Each decodes
// to MakePlainText().
#include "Runtime/Foundation/Utilities/Compression.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The text the fixtures decode to: six sentences of 60 characters, 360 in all. The digit runs 0,
// 1, 2, 0, 1, 2, so the second half repeats the first and gives the encoders long matches.
std::string MakePlainText()
{
    std::string text;
    char piece[96];
    for (int i = 0; i < 6; ++i)
    {
        std::snprintf(piece, sizeof(piece), "Sorvi block %d: the quick brown fox jumps over the lazy dog. ", i % 3);
        text += piece;
    }
    return text;
}

const uint8_t kLz4Block[] = {
    0xf1, 0x1e, 0x53, 0x6f, 0x72, 0x76, 0x69, 0x20, 0x62, 0x6c, 0x6f, 0x63, 0x6b, 0x20, 0x30, 0x3a, 0x20,
    0x74, 0x68, 0x65, 0x20, 0x71, 0x75, 0x69, 0x63, 0x6b, 0x20, 0x62, 0x72, 0x6f, 0x77, 0x6e, 0x20, 0x66,
    0x6f, 0x78, 0x20, 0x6a, 0x75, 0x6d, 0x70, 0x73, 0x20, 0x6f, 0x76, 0x65, 0x72, 0x1f, 0x00, 0xa8, 0x6c,
    0x61, 0x7a, 0x79, 0x20, 0x64, 0x6f, 0x67, 0x2e, 0x20, 0x3c, 0x00, 0x1f, 0x31, 0x3c, 0x00, 0x28, 0x1f,
    0x32, 0x3c, 0x00, 0x28, 0x0f, 0xb4, 0x00, 0x90, 0x50, 0x64, 0x6f, 0x67, 0x2e, 0x20,
};
const uint8_t kLz4HCBlock[] = {
    0xf1, 0x1e, 0x53, 0x6f, 0x72, 0x76, 0x69, 0x20, 0x62, 0x6c, 0x6f, 0x63, 0x6b, 0x20, 0x30, 0x3a, 0x20,
    0x74, 0x68, 0x65, 0x20, 0x71, 0x75, 0x69, 0x63, 0x6b, 0x20, 0x62, 0x72, 0x6f, 0x77, 0x6e, 0x20, 0x66,
    0x6f, 0x78, 0x20, 0x6a, 0x75, 0x6d, 0x70, 0x73, 0x20, 0x6f, 0x76, 0x65, 0x72, 0x1f, 0x00, 0xa8, 0x6c,
    0x61, 0x7a, 0x79, 0x20, 0x64, 0x6f, 0x67, 0x2e, 0x20, 0x3c, 0x00, 0x1f, 0x31, 0x3c, 0x00, 0x28, 0x1f,
    0x32, 0x3c, 0x00, 0x1c, 0x0f, 0xb4, 0x00, 0x9c, 0x50, 0x64, 0x6f, 0x67, 0x2e, 0x20,
};
const uint8_t kLzmaAlone[] = {
    0x5d, 0x00, 0x00, 0x80, 0x00, 0x00, 0x29, 0x9b, 0xca, 0x47, 0x93, 0x84, 0xbc, 0xeb, 0x09, 0x7e, 0xbb,
    0x63, 0x98, 0x75, 0x0a, 0x80, 0x34, 0x2d, 0x49, 0xe8, 0xce, 0x1a, 0x7e, 0x87, 0x6d, 0x6c, 0x50, 0x72,
    0xd1, 0xeb, 0x66, 0x17, 0x7f, 0xc9, 0x8d, 0x00, 0x35, 0xa2, 0x1d, 0x2e, 0xbe, 0xf2, 0x1a, 0x75, 0xaa,
    0xae, 0x68, 0x3b, 0x7b, 0xd9, 0x30, 0xa9, 0x42, 0x64, 0x3c, 0xdd, 0xc0, 0xb4, 0x91, 0x8f, 0x81, 0x60,
    0x06, 0x4b, 0xdb, 0xd0, 0xdc, 0x01, 0x5f, 0xb3, 0xff, 0xfe, 0xde, 0xc0, 0x60,
};
const uint8_t kLzmaRaw[] = {
    0x37, 0x00, 0x10, 0x00, 0x00, 0x00, 0x29, 0x9b, 0xcb, 0x30, 0x56, 0x16, 0x4f, 0xff, 0xed, 0xe9, 0x99,
    0x28, 0x0d, 0x0b, 0xf7, 0x78, 0x32, 0x94, 0x26, 0x34, 0x0d, 0x6b, 0xce, 0x02, 0xc0, 0x25, 0xfd, 0xac,
    0x93, 0x73, 0x20, 0x23, 0x9b, 0x1e, 0xa5, 0x58, 0x39, 0xd1, 0x6c, 0xfa, 0x6a, 0x0c, 0x55, 0x6a, 0x4b,
    0x55, 0x25, 0xaa, 0xe2, 0xdf, 0xd8, 0xd0, 0x50, 0xab, 0x3b, 0x93, 0x22, 0x55, 0x6a, 0x67, 0x14, 0xa6,
    0x07, 0xb5, 0x4c, 0xd8, 0xb6, 0xea, 0x79, 0x03, 0xff, 0xf8, 0xcc, 0x8f, 0x00,
};

// The tests hold codecs in unique_ptr because a failed ASSERT returns from the test at once, and
// the object must still go back through its destroy function.
struct DecompressorDeleter
{
    void operator()(Decompressor* d) const { DestroyDecompressor(d); }
};
struct CompressorDeleter
{
    void operator()(Compressor* c) const { DestroyCompressor(c); }
};
using DecompressorPtr = std::unique_ptr<Decompressor, DecompressorDeleter>;
using CompressorPtr = std::unique_ptr<Compressor, CompressorDeleter>;

// One-shot decode into a buffer of the given capacity; false on failure.
bool DecodeAll(Decompressor& d, const uint8_t* src, size_t srcSize, size_t capacity, std::string* out)
{
    // The extra byte keeps the buffer non-empty for a capacity of 0; the decoder is not told about
    // it.
    std::vector<char> buffer(capacity + 1);
    // Both sizes go in and out: the bytes offered and the room available on entry, and on return
    // produced holds the bytes written.
    size_t in = srcSize, produced = capacity;
    // On failure the caller's string keeps its earlier contents.
    if (!d.Decompress(src, &in, buffer.data(), &produced))
        return false;
    out->assign(buffer.data(), produced);
    return true;
}
} // namespace

// Checks which formats the factories support, the kind each codec reports, and that a refusal is
// logged while asking for no compression is not.
TEST(CompressionTest, FactoryKinds)
{
    // Must exist before the first factory call, since the test counts what is logged from here on.
    LogEntryCapture log;
    // Null is the expected answer for no compression, not an error, so the log stays empty.
    EXPECT_EQ(CreateCompressor(kCompressionNone, kMemFile), nullptr);
    EXPECT_EQ(CreateDecompressor(kCompressionNone, kMemFile), nullptr);
    EXPECT_EQ(log.Count(), 0u);

    CompressorPtr lz4(CreateCompressor(kCompressionLz4, kMemFile));
    ASSERT_NE(lz4, nullptr);
    EXPECT_EQ(lz4->GetKind(), 2);
    EXPECT_EQ(lz4->GetLabel(), kMemFile);

    // Pairs of requested format and reported kind. Both LZ4 formats report 2: the high-compression
    // encoder writes the same block format, so one decoder serves both.
    const int decompressorKinds[][2] = {{kCompressionLzma, 1}, {kCompressionLz4, 2}, {kCompressionLz4HC, 2}};
    for (const auto& k : decompressorKinds)
    {
        DecompressorPtr d(CreateDecompressor(k[0], kMemFile));
        ASSERT_NE(d, nullptr) << k[0];
        EXPECT_EQ(d->GetKind(), k[1]) << k[0];
    }
    EXPECT_EQ(log.Count(), 0u);

    // High-compression LZ4 and LZMA can be decoded but not compressed here, so these requests are
    // refused.
    EXPECT_EQ(CreateCompressor(kCompressionLz4HC, kMemFile), nullptr);
    EXPECT_EQ(CreateCompressor(kCompressionLzma, kMemFile), nullptr);
    // One value above the known formats and one below them.
    EXPECT_EQ(CreateDecompressor(4, kMemFile), nullptr);
    EXPECT_EQ(CreateDecompressor(-1, kMemFile), nullptr);
    // Comparing the whole list checks the order and the number of messages too: one for each
    // refused request, naming the format's number.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Compressing this format (3) is not supported on this platform.",
                                  "Compressing this format (1) is not supported on this platform.",
                                  "Decompressing this format (4) is not supported on this platform.",
                                  "Decompressing this format (-1) is not supported on this platform.",
                              }));
    for (const LogEntryCapture::Entry& e : log.Entries())
        EXPECT_EQ(e.type, kLogTypeError);
}

// Either LZ4 decoder kind must read the output of either encoder, so both fixtures go through
// both.
TEST(CompressionTest, Lz4DecodesBlocksOfTheReferenceEncoder)
{
    const std::string plain = MakePlainText();
    for (int kind : {kCompressionLz4, kCompressionLz4HC})
    {
        DecompressorPtr d(CreateDecompressor(kind, kMemFile));
        std::string out;
        ASSERT_TRUE(DecodeAll(*d, kLz4Block, sizeof(kLz4Block), plain.size(), &out));
        EXPECT_EQ(out, plain);
        // With 100 bytes to spare, the decoder must report the real size of 360 rather than the
        // capacity; otherwise the comparison below fails.
        ASSERT_TRUE(DecodeAll(*d, kLz4HCBlock, sizeof(kLz4HCBlock), plain.size() + 100, &out));
        EXPECT_EQ(out, plain);
        // LZ4 has no streaming form here.
        EXPECT_FALSE(d->BeginStream());
        // Sizes that are not zero, so the refusal cannot be put down to an empty input or output.
        size_t in = 1, outSize = 1;
        char byte;
        EXPECT_FALSE(d->DecompressStream(kLz4Block, &in, &byte, &outSize, 0, true));
        // Ending a stream that never began must do no harm.
        d->EndStream();
    }
}

// A block that does not fit or does not end properly must be reported as a failure, not as a
// shorter result.
TEST(CompressionTest, Lz4RejectsDamagedBlocksWithoutOverrunning)
{
    const std::string plain = MakePlainText();
    DecompressorPtr d(CreateDecompressor(kCompressionLz4, kMemFile));
    std::string out;
    // Output too small, input cut short, a corrupted match offset.
    EXPECT_FALSE(DecodeAll(*d, kLz4Block, sizeof(kLz4Block), plain.size() - 1, &out));
    EXPECT_FALSE(DecodeAll(*d, kLz4Block, sizeof(kLz4Block) - 5, plain.size(), &out));
    std::vector<uint8_t> damaged(kLz4Block, kLz4Block + sizeof(kLz4Block));
    damaged[32] = 0xFF;
    damaged[33] = 0xFF;
    DecodeAll(*d, damaged.data(), damaged.size(), plain.size(), &out); // must not crash
    // Null buffers with zero sizes are a failure as well, not an empty success.
    size_t in = 0, outSize = 0;
    EXPECT_FALSE(d->Decompress(nullptr, &in, nullptr, &outSize));
}

// Compresses and decodes the text again, then tries sizes and calls the compressor must refuse.
TEST(CompressionTest, Lz4CompressorRoundTripsAndRespectsCapacity)
{
    const std::string plain = MakePlainText();
    CompressorPtr c(CreateCompressor(kCompressionLz4, kMemFile));
    const size_t bound = c->GetMaxCompressedSize(plain.size());
    EXPECT_GE(bound, plain.size());
    // LZ4 takes inputs up to 0x7E000000 bytes, so this size has no bound, and 0 says so.
    EXPECT_EQ(c->GetMaxCompressedSize(0x7FFFFFFF), 0u);

    // A buffer of the bound's size is enough for whatever the compressor writes for this text.
    std::vector<uint8_t> packed(bound);
    size_t packedSize = packed.size();
    ASSERT_TRUE(c->Compress(plain.data(), plain.size(), packed.data(), &packedSize));
    // The repeated sentences must make the result smaller, which shows that the text was not
    // merely stored.
    EXPECT_LT(packedSize, plain.size());

    DecompressorPtr d(CreateDecompressor(kCompressionLz4, kMemFile));
    std::string out;
    ASSERT_TRUE(DecodeAll(*d, packed.data(), packedSize, plain.size(), &out));
    EXPECT_EQ(out, plain);

    // Four bytes cannot hold the packed text, so this must fail instead of writing past the stated
    // capacity.
    size_t tiny = 4;
    EXPECT_FALSE(c->Compress(plain.data(), plain.size(), packed.data(), &tiny));
    // A stated capacity of 0x7FFFFFFF is refused too, although the text itself would fit.
    size_t huge = 0x7FFFFFFF;
    EXPECT_FALSE(c->Compress(plain.data(), plain.size(), packed.data(), &huge));
    // The stated length goes far beyond the 360 characters behind the pointer, so the refusal must
    // come before any input is read.
    EXPECT_FALSE(c->Compress(plain.data(), 0x7FFFFFFF, packed.data(), &packedSize));
    // The LZ4 compressor works on whole blocks only; the refused call must not leave it in a
    // streaming state either.
    EXPECT_FALSE(c->CompressStream(plain.data(), plain.size(), packed.data(), &packedSize, true));
    EXPECT_FALSE(c->IsStreaming());
}

// Decodes both fixtures with one decompressor in turn, so nothing of the first stream, such as its
// properties or dictionary size, may carry over into the second.
TEST(CompressionTest, LzmaDecodesStreamsOfTheReferenceEncoder)
{
    const std::string plain = MakePlainText();
    DecompressorPtr d(CreateDecompressor(kCompressionLzma, kMemFile));
    // std::pair turns each array into a pointer, so the size has to travel beside it.
    for (const auto& [data, size] : {std::pair{kLzmaAlone, sizeof(kLzmaAlone)}, std::pair{kLzmaRaw, sizeof(kLzmaRaw)}})
    {
        std::vector<char> out(plain.size());
        size_t in = size, produced = out.size();
        ASSERT_TRUE(d->Decompress(data, &in, out.data(), &produced));
        EXPECT_EQ(std::string(out.data(), produced), plain);
        // On return this holds the bytes consumed, which can never exceed the bytes offered.
        EXPECT_LE(in, size);
    }
    // A header shorter than the properties fails.
    size_t in = 4, produced = plain.size();
    std::vector<char> out(plain.size());
    // The LZMA properties take five bytes and only four are offered, so the decoder cannot be set
    // up.
    EXPECT_FALSE(d->Decompress(kLzmaAlone, &in, out.data(), &produced));
}

// Feeds a stream in small pieces, then checks that the decompressor can start over and that it
// refuses input once the stream has ended.
TEST(CompressionTest, LzmaStreamsInPieces)
{
    const std::string plain = MakePlainText();
    DecompressorPtr d(CreateDecompressor(kCompressionLzma, kMemFile));
    // Two passes: the second reuses (resets) the stream.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The second pass gets here without an EndStream, so beginning again must drop the state
        // of the finished stream.
        ASSERT_TRUE(d->BeginStream());
        std::vector<char> out(plain.size());
        size_t consumed = 0, produced = 0;
        // Stops when the text is complete, even if trailing input remains, or when the input runs
        // out; the comparison after the loop catches a short result.
        while (produced < plain.size() && consumed < sizeof(kLzmaRaw))
        {
            // The fixture has 81 bytes, so with 80 consumed the minimum is 1 and nothing past the
            // array is offered.
            const size_t piece = std::min<size_t>(16, sizeof(kLzmaRaw) - consumed);
            size_t in = piece;
            size_t outSize = plain.size() - produced;
            // The start of the whole output is passed each time, with produced as the offset to
            // write at and outSize as the room left after it.
            ASSERT_TRUE(d->DecompressStream(kLzmaRaw + consumed, &in, out.data(), &outSize, produced, false));
            // Advances by what was really taken, not by the piece offered; any rest is offered
            // again in the next round.
            consumed += in;
            produced += outSize;
        }
        EXPECT_EQ(std::string(out.data(), produced), plain);
    }
    // After this the decompressor needs a new BeginStream, so the call below must fail although
    // its input is valid.
    d->EndStream();
    size_t in = 1, outSize = 1;
    char byte;
    EXPECT_FALSE(d->DecompressStream(kLzmaRaw, &in, &byte, &outSize, 0, false));
}
