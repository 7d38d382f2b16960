/*
 * Compares the SHA-1 and MD5 functions with known digests, through the text result of GenerateHash
 * as well as the raw bytes of ComputeDigest and ComputeMd5. Further tests feed SHA-1 in uneven
 * pieces and ask for a digest of bytes that are not there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Caching/Digests.h"

namespace
{
// The values wrap after 255, so 1000 bytes are three full rounds of 256 and the first 232 values
// of a fourth.
std::vector<uint8_t> CountingBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i % 256);
    return bytes;
}

// Reference digests from Python's hashlib.
struct Reference
{
    std::vector<uint8_t> data;
    const char* sha1;
    const char* md5;
};

std::vector<Reference> References()
{
    // These are 56 bytes. With the padding byte and the 8-byte length they no longer fit one
    // 64-byte block, so the padding has to spill into a second one.
    const std::string fips = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    return {
        {{}, "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
        {{'a', 'b', 'c'}, "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
        {std::vector<uint8_t>(fips.begin(), fips.end()), "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "8215ef0796a20bcaaae116d3876c664a"},
        {CountingBytes(1000), "af0b191c2de46fe13fe0908f5a6a4e90e0cafc46", "cbecbdb0fdd5cec1e242493b6008cc79"},
    };
}

TEST(DigestsTest, MatchReferenceDigests)
{
    for (const Reference& reference : References())
    {
        // An empty vector may return null from data(). A real pointer is passed here, and null
        // with size 0 is checked separately in the last test.
        const void* data = reference.data.empty() ? static_cast<const void*>("") : reference.data.data();
        EXPECT_EQ(std::string(GenerateHash(data, reference.data.size()).CStr()), reference.sha1);

        uint8_t sha1[kSha1DigestSize];
        ASSERT_TRUE(ComputeDigest(data, reference.data.size(), false, sha1));
        EXPECT_EQ(std::string(BytesToHexText(sha1, sizeof(sha1)).CStr()), reference.sha1);

        uint8_t md5[kMd5DigestSize];
        ASSERT_TRUE(ComputeMd5(data, reference.data.size(), md5));
        EXPECT_EQ(std::string(BytesToHexText(md5, sizeof(md5)).CStr()), reference.md5);
    }
}

TEST(DigestsTest, Sha1InPiecesEqualsSha1AtOnce)
{
    const std::vector<uint8_t> bytes = CountingBytes(1000);
    Sha1Context context;
    Sha1Init(&context);
    // The pieces are 1, 3, 7, 15, 31, 63, 127 and 255 bytes long, 502 in total. The next would be
    // 511, so min cuts it to the 498 that are left. The odd sizes make pieces straddle the block
    // borders.
    for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 2 + 1)
        Sha1Update(&context, bytes.data() + at, std::min(piece, bytes.size() - at));
    uint8_t digest[kSha1DigestSize];
    Sha1Final(&context, digest);
    EXPECT_STREQ(BytesToHexText(digest, sizeof(digest)).CStr(), "af0b191c2de46fe13fe0908f5a6a4e90e0cafc46");
}

TEST(DigestsTest, MissingBytesFailWithAClearedDigestAndAMessage)
{
    uint8_t digest[kSha1DigestSize];
    // Filled with a non-zero pattern first, so that the zeros found later prove that the failing
    // call cleared the digest.
    memset(digest, 0xAB, sizeof(digest));
    EXPECT_FALSE(ComputeDigest(nullptr, 10, false, digest));
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + sizeof(digest)), std::vector<uint8_t>(sizeof(digest), 0));

    testing::internal::CaptureStdout();
    const String hash = GenerateHash(nullptr, 10);
    fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hash.Empty());
    EXPECT_NE(printed.find("GenerateHash: failed to hash data, err=16"), std::string::npos) << printed;

    // No bytes at all is a digest like any other.
    EXPECT_STREQ(GenerateHash(nullptr, 0).CStr(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}
} // namespace
