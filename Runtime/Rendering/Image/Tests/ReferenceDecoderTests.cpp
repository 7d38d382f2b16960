// Our block decoders against an independent decoder (Mesa's software OpenGL
// driver): random blocks of every BC7 and BC6H mode and of the DXT and RGTC
// formats, and images compressed by Mesa's own encoders.

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"
#include "Runtime/Rendering/Image/Tests/MesaReference.h"

namespace
{
// Decodes the same block bytes twice, once with DecompressNativeTextureFormat and once through the
// MesaReference object, and fails on pixels that differ by more than a small rounding tolerance.
// The blocks come from RandomBlocks, patched where a mode or colour order must be forced, or from
// the reference's Encode fed with TestPicture. SetUp has to obtain the reference before a test
// body runs. Formats read as RGBA bytes go through ExpectBytesMatch; BC6H, BC4 and BC5 need
// another pixel layout and are compared inside their tests.
constexpr int kSize = 32; // 64 blocks per image
// 8 x 8 blocks of 4x4 pixels, so a random buffer holds 512 bytes for 8-byte blocks and 1024 for
// 16-byte ones.
constexpr int kBlocks = (kSize / 4) * (kSize / 4);

class ReferenceDecoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_Mesa = MesaReference::Get(&whyNot);
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use m_Mesa without a null check. A machine without the driver fails here; it does not
        // skip.
        ASSERT_NE(nullptr, m_Mesa) << "headless Mesa OpenGL is needed: " << whyNot;
    }

    std::vector<uint8_t> RandomBlocks(int blockBytes, uint32_t seed)
    {
        std::vector<uint8_t> blocks(size_t(kBlocks) * blockBytes);
        // Same seed, same bytes, so a failure can be repeated. The product wraps modulo 2^32. The
        // state must not be 0, because the xorshift steps below would then yield zeros for ever;
        // the seeds used in these tests all give a nonzero start, seed 1 for example 2654435762.
        uint32_t state = seed * 2654435761u + 1;
        for (uint8_t& b : blocks)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            b = uint8_t(state >> 24);
        }
        return blocks;
    }

    // Our RGBA32 decode against Mesa's, channel by channel within ±1 (alpha
    // within alphaTolerance: Mesa rounds interpolated alphas of DXT5 and of
    // two-channel RGTC once more than the exact interpolation).
    void ExpectBytesMatch(TextureFormat format, uint32_t glFormat, const std::vector<uint8_t>& blocks, const char* what,
                          int alphaTolerance = 1)
    {
        std::vector<uint8_t> ours(kSize * kSize * 4), theirs(kSize * kSize * 4);
        // A failed ASSERT leaves only this helper, not the calling test, so a test that loops over
        // formats goes on with its next one.
        ASSERT_TRUE(DecompressNativeTextureFormat(format, kTexFormatRGBA32, kSize, kSize, blocks.data(), kSize, kSize,
                                                  ours.data()));
        ASSERT_TRUE(m_Mesa->Decode(glFormat, blocks.data(), blocks.size(), kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE,
                                   theirs.data()));
        int mismatches = 0;
        // Stops after five reports, so that a wholly wrong format does not print up to 4096 lines.
        // Index i % 4 == 3 is the alpha channel, which has its own tolerance.
        for (size_t i = 0; i < ours.size() && mismatches < 5; ++i)
            if (std::abs(int(ours[i]) - int(theirs[i])) > (i % 4 == 3 ? alphaTolerance : 1))
            {
                ++mismatches;
                ADD_FAILURE() << what << ": pixel " << i / 4 << " channel " << i % 4 << ": ours " << int(ours[i])
                              << ", reference " << int(theirs[i]);
            }
    }

    // Borrowed from MesaReference::Get; the fixture does not delete it.
    MesaReference* m_Mesa = nullptr;
};

TEST_F(ReferenceDecoderTest, RandomBC7BlocksOfEveryModeMatch)
{
    for (int mode = 0; mode < 8; ++mode)
    {
        std::vector<uint8_t> blocks = RandomBlocks(16, uint32_t(mode + 1));
        // A BC7 block states its mode as the number of zero bits below the lowest set bit of its
        // first byte. The shift clears mode + 1 low bits and the OR sets the last of them: 0xAB in
        // mode 3 becomes 0xAB0 | 0x08, cut to 0xB8, whose low bits 1000 mean mode 3. In mode 7 the
        // byte is always 0x80.
        for (int b = 0; b < kBlocks; ++b)
            blocks[size_t(b) * 16] = uint8_t(((blocks[size_t(b) * 16] << (mode + 1)) | (1 << mode)) & 0xFF);
        // The temporary string lives until the call returns, so the pointer from c_str() stays
        // valid while the helper prints it.
        ExpectBytesMatch(kTexFormatBC7, GL_COMPRESSED_RGBA_BPTC_UNORM, blocks,
                         ("BC7 mode " + std::to_string(mode)).c_str());
    }
}

TEST_F(ReferenceDecoderTest, RandomBC6HBlocksOfEveryModeMatchInHalfFloats)
{
    // Mode codes as they stand in the low bits of a block. 0 and 1 are two-bit codes; the others
    // take five bits and end in binary 10 or 11, which tells them from the short ones. The
    // five-bit codes 19, 23, 27 and 31 are reserved and left out.
    const uint8_t modes[14] = {0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15};
    for (int m = 0; m < 14; ++m)
    {
        std::vector<uint8_t> blocks = RandomBlocks(16, uint32_t(100 + m));
        // Only the bits of the code itself are replaced. With a five-bit mask for modes 0 and 1,
        // three payload bits would be zero in every block and go untested. A first byte of 0xFF
        // becomes 0xE6 for mode 6.
        const uint8_t modeMask = modes[m] < 2 ? 0x3 : 0x1F;
        for (int b = 0; b < kBlocks; ++b)
        {
            uint8_t& first = blocks[size_t(b) * 16];
            first = uint8_t((first & ~modeMask) | modes[m]);
        }
        std::vector<uint16_t> ours(kSize * kSize * 4), theirs(kSize * kSize * 4);
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatBC6H, kTexFormatRGBAHalf, kSize, kSize, blocks.data(),
                                                  kSize, kSize, reinterpret_cast<uint8_t*>(ours.data())));
        ASSERT_TRUE(m_Mesa->Decode(GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, blocks.data(), blocks.size(), kSize, kSize,
                                   GL_RGBA, GL_HALF_FLOAT, theirs.data()));
        int mismatches = 0;
        // Half floats are compared as bit patterns: a difference of 1 means neighbouring values,
        // such as 0x3C00 (1.0) and 0x3C01. Alpha is compared too; GL reads it as 1.0 from an RGB
        // format, so our decoder has to write it as well.
        for (size_t i = 0; i < ours.size() && mismatches < 5; ++i)
            if (std::abs(int(ours[i]) - int(theirs[i])) > 1)
            {
                ++mismatches;
                ADD_FAILURE() << "BC6H mode value " << int(modes[m]) << ": pixel " << i / 4 << " channel " << i % 4
                              << ": ours 0x" << std::hex << ours[i] << ", reference 0x" << theirs[i] << std::dec;
            }
    }
}

TEST_F(ReferenceDecoderTest, RandomDXTAndRGTCBlocksMatch)
{
    // The RGBA variant is asked for, so the transparent texels of three-colour blocks are compared
    // too; random endpoints give blocks of both kinds.
    ExpectBytesMatch(kTexFormatDXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, RandomBlocks(8, 7), "DXT1");
    // Our DXT3 and DXT5 colour halves keep the three-colour mode of c0 <= c1,
    // which Mesa does not: those blocks are checked by hand elsewhere.
    for (const bool dxt5 : {false, true})
    {
        std::vector<uint8_t> blocks = RandomBlocks(16, dxt5 ? 9 : 8);
        for (int b = 0; b < kBlocks; ++b)
        {
            // The colour half follows 8 bytes of alpha and starts with two little-endian 16-bit
            // endpoints, c0 in bytes 0-1 and c1 in bytes 2-3.
            uint8_t* colour = &blocks[size_t(b) * 16 + 8];
            if ((colour[0] | colour[1] << 8) <= (colour[2] | colour[3] << 8))
            {
                std::swap(colour[0], colour[2]);
                std::swap(colour[1], colour[3]);
                // After the swap c0 >= c1, but equal endpoints would still select three colours.
                // Making the low byte of c0 odd and that of c1 even breaks the tie: 0x1234 twice
                // becomes 0x1235 and 0x1234. The OR on the high byte can only raise c0, so c0 > c1
                // holds for all patched blocks.
                colour[0] |= 1;
                colour[2] &= 0xFE;
                colour[1] |= colour[3];
            }
        }
        ExpectBytesMatch(dxt5 ? kTexFormatDXT5 : kTexFormatDXT3,
                         dxt5 ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, blocks,
                         dxt5 ? "DXT5" : "DXT3", dxt5 ? 2 : 1);
    }

    // One- and two-channel formats: only the channels they hold are compared.
    for (const bool bc5 : {false, true})
    {
        const std::vector<uint8_t> blocks = RandomBlocks(bc5 ? 16 : 8, bc5 ? 11 : 10);
        // Our decoder writes four bytes a pixel, the reference one or two. The second buffer is
        // sized for two, so BC4 fills just its first half.
        std::vector<uint8_t> ours(kSize * kSize * 4), theirs(kSize * kSize * 2);
        ASSERT_TRUE(DecompressNativeTextureFormat(bc5 ? kTexFormatBC5 : kTexFormatBC4, kTexFormatRGBA32, kSize, kSize,
                                                  blocks.data(), kSize, kSize, ours.data()));
        ASSERT_TRUE(m_Mesa->Decode(bc5 ? GL_COMPRESSED_RG_RGTC2 : GL_COMPRESSED_RED_RGTC1, blocks.data(), blocks.size(),
                                   kSize, kSize, bc5 ? GL_RG : GL_RED, GL_UNSIGNED_BYTE, theirs.data()));
        const int channels = bc5 ? 2 : 1;
        const int tolerance = bc5 ? 2 : 1;
        // The two buffers have different strides: green of pixel 5 in BC5 is ours[21] and
        // theirs[11]. The first mismatch ends the test.
        for (int p = 0; p < kSize * kSize; ++p)
            for (int c = 0; c < channels; ++c)
                ASSERT_LE(std::abs(int(ours[size_t(p) * 4 + c]) - int(theirs[size_t(p) * channels + c])), tolerance)
                    << (bc5 ? "BC5" : "BC4") << " pixel " << p;
    }
}

// A smooth picture with some hard edges, for the encoders.
std::vector<uint8_t> TestPicture()
{
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
            // With x and y at most 31 the ramps reach 248 and do not wrap, and alpha falls from
            // 255 to 131.
            p[0] = uint8_t(x * 8);
            p[1] = uint8_t(y * 8);
            // A checkerboard of 8x8-pixel squares. Its edges lie on block borders, so inside a
            // block blue is constant while red, green and alpha change smoothly.
            p[2] = uint8_t(((x / 8 + y / 8) & 1) ? 220 : 30);
            p[3] = uint8_t(255 - x * 4);
        }
    return pixels;
}

TEST_F(ReferenceDecoderTest, BlocksEncodedByMesaDecodeLikeMesaDecodesThem)
{
    const std::vector<uint8_t> picture = TestPicture();
    struct Case
    {
        TextureFormat format;
        uint32_t glFormat;
    };
    // DXT1 is taken as the RGB format here, whose alpha GL reads as 1, so our decode has to come
    // out opaque for these blocks.
    const Case cases[] = {{kTexFormatBC7, GL_COMPRESSED_RGBA_BPTC_UNORM},
                          {kTexFormatDXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
                          {kTexFormatDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> blocks;
        ASSERT_TRUE(m_Mesa->Encode(c.glFormat, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, picture.data(), blocks));
        // Checked before decoding because our decoder is given a bare pointer with no length: 1024
        // bytes for BC7 and DXT5, 512 for DXT1.
        ASSERT_EQ(CalculateImageSize(kSize, kSize, c.format), blocks.size());
        ExpectBytesMatch(c.format, c.glFormat, blocks, "encoded by Mesa", c.format == kTexFormatDXT5 ? 2 : 1);
    }

    // BC6H from float pixels, compared in half floats.
    std::vector<float> hdr(kSize * kSize * 3);
    // Drops alpha while copying: i = 5 is pixel 1, channel 2, read from picture[6]. Dividing by 40
    // gives values from 0 to 6.2, so the encoder gets colours above 1 but none below 0, which the
    // unsigned format could not hold.
    for (size_t i = 0; i < hdr.size(); ++i)
        hdr[i] = float(picture[i / 3 * 4 + i % 3]) / 40.0f;
    std::vector<uint8_t> blocks;
    ASSERT_TRUE(
        m_Mesa->Encode(GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, kSize, kSize, GL_RGB, GL_FLOAT, hdr.data(), blocks));
    std::vector<uint16_t> ours(kSize * kSize * 4), theirs(kSize * kSize * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatBC6H, kTexFormatRGBAHalf, kSize, kSize, blocks.data(), kSize,
                                              kSize, reinterpret_cast<uint8_t*>(ours.data())));
    ASSERT_TRUE(m_Mesa->Decode(GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, blocks.data(), blocks.size(), kSize, kSize,
                               GL_RGBA, GL_HALF_FLOAT, theirs.data()));
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_LE(std::abs(int(ours[i]) - int(theirs[i])), 1) << "BC6H pixel " << i / 4;
}
} // namespace
