/*
 * Pins the byte layout of input signatures, containers and program blobs, and checks that damaged
 * containers are refused. Two helpers build the shared sample: a one-element signature, wrapped as
 * the only chunk of a container. The layout tests compare that sample with fixed offsets, and the
 * checksum and damage tests alter copies of it. A change in the writer's layout therefore also
 * moves the offsets that the damage tests poke at.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Utilities/LoadLittleEndian.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCSignature.h"

namespace
{
// One float4 "POSITION" in register 0, all components read.
std::vector<uint8_t> PositionSignature()
{
    const DXBCSignatureElement position = {"POSITION", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0xF};
    return WriteDXBCSignature(&position, 1);
}

std::vector<uint8_t> PositionContainer()
{
    const std::vector<uint8_t> signature = PositionSignature();
    // The chunk only points into signature, which has to stay alive until the container is
    // written.
    const DXBCChunk chunk = {kDXBCInputSignature, signature.data(), static_cast<uint32_t>(signature.size())};
    return WriteDXBCContainer(&chunk, 1);
}
} // namespace

TEST(DXBCContainerTest, TheSignatureChunkLaysOutItsElementAndPaddedName)
{
    const std::vector<uint8_t> s = PositionSignature();
    // 8 bytes of header, 24 for the element, 9 for the name with its terminator and 3 of padding
    // make 44.
    ASSERT_EQ(s.size(), 44u);
    // In order: element count, offset of the elements, offset of the name (8 + 24 = 32), semantic
    // index, system value, component type and register.
    const uint32_t words[] = {1, 8, 32, 0, 0, 3, 0};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(LoadLE32(s.data() + 4 * i), words[i]) << i;
    EXPECT_EQ(LoadLE32(s.data() + 28), 0x0F0Fu);
    EXPECT_EQ(std::memcmp(s.data() + 32, "POSITION\0", 9), 0);
    // The name ends at byte 40, so bytes 41 to 43 are filler up to a multiple of four, and the
    // filler is 0xAB, not zero.
    EXPECT_EQ(s[41], 0xAB);
    EXPECT_EQ(s[43], 0xAB);
}

TEST(DXBCContainerTest, AOneChunkContainerHasItsSizeTableAndChecksum)
{
    const std::vector<uint8_t> c = PositionContainer();
    // 32 bytes of header, a 4-byte table entry, 8 bytes of chunk header and the 44-byte signature.
    ASSERT_EQ(c.size(), 88u);
    EXPECT_EQ(LoadLE32(c.data()), kDXBCMagic);
    const uint32_t checksum[4] = {0x12ab16f5, 0xca53c0e8, 0x2d81c520, 0x75fc5ba9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LoadLE32(c.data() + 4 + 4 * i), checksum[i]) << i;
    EXPECT_EQ(LoadLE32(c.data() + 20), 1u);
    EXPECT_EQ(LoadLE32(c.data() + 24), 88u);
    EXPECT_EQ(LoadLE32(c.data() + 28), 1u);
    // The only table entry: the chunk starts right behind the table, at 32 + 4.
    EXPECT_EQ(LoadLE32(c.data() + 32), 36u);
    EXPECT_EQ(LoadLE32(c.data() + 36), kDXBCInputSignature);
    EXPECT_EQ(LoadLE32(c.data() + 40), 44u);
    EXPECT_TRUE(DXBCChecksumMatches(c.data(), c.size()));
}

TEST(DXBCContainerTest, ChangingAnyCoveredByteChangesTheChecksumButTheHeadIsNotCovered)
{
    std::vector<uint8_t> c = PositionContainer();
    // The first byte after the checksum, one inside the signature data, and the container's last
    // byte.
    for (size_t at : {size_t(20), size_t(50), size_t(87)})
    {
        std::vector<uint8_t> changed = c;
        changed[at] ^= 1;
        EXPECT_FALSE(DXBCChecksumMatches(changed.data(), changed.size())) << at;
    }
    EXPECT_FALSE(DXBCChecksumMatches(c.data(), 10));
}

TEST(DXBCContainerTest, TheReaderGivesTheChunksBack)
{
    const uint8_t a[] = {1, 2, 3};
    const uint8_t b[] = {9};
    const DXBCChunk chunks[] = {{kDXBCInputSignature, a, 3}, {kDXBCShaderModel5, b, 1}, {kDXBCOutputSignature, a, 0}};
    const std::vector<uint8_t> c = WriteDXBCContainer(chunks, 3);
    // A chunk costs 12 bytes besides its data, 4 in the table and 8 in its header. The data adds 3
    // + 1 + 0 bytes, so chunks are packed without padding and may start at unaligned offsets.
    EXPECT_EQ(c.size(), 32u + 3 * 12 + 4);
    std::vector<DXBCChunk> read;
    ASSERT_TRUE(ReadDXBCContainer(c.data(), c.size(), read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].fourCC, kDXBCShaderModel5);
    ASSERT_EQ(read[1].size, 1u);
    EXPECT_EQ(read[1].data[0], 9);
    // The result points into the vector that was searched, and a chunk without data is still
    // found.
    EXPECT_EQ(FindDXBCChunk(read, kDXBCOutputSignature), &read[2]);
    EXPECT_EQ(FindDXBCChunk(read, kDXBCShaderModel4), nullptr);
}

TEST(DXBCContainerTest, TheReaderRefusesContainersWhoseTableOrSizesLeaveTheBytes)
{
    const std::vector<uint8_t> good = PositionContainer();
    struct Fault
    {
        const char* what;
        size_t at; // where a 32-bit value is stored, or the size to cut to
        uint32_t value;
        bool cut;
    };
    // Each row breaks one rule of the 88-byte sample. A count of 0x40000000 times 4 wraps to 0 in
    // 32 bits, an offset of 84 leaves no room for an 8-byte chunk header, and data starting at 44
    // with size 45 would end at 89.
    const Fault faults[] = {
        {"magic", 0, 0x43425844 ^ 1, false},
        {"version", 20, 2, false},
        {"total size", 24, 87, false},
        {"chunk count", 28, 0x40000000, false},
        {"offset in the table", 32, 32, false},
        {"offset past the end", 32, 84, false},
        {"chunk size past the end", 40, 45, false},
        {"cut header", 31, 0, true},
        {"cut chunk", 60, 0, true},
    };
    for (const Fault& f : faults)
    {
        std::vector<uint8_t> bad = good;
        if (f.cut)
            bad.resize(f.at);
        else
            for (int i = 0; i < 4; ++i)
                bad[f.at + i] = static_cast<uint8_t>(f.value >> (8 * i));
        // Starts with one entry, so the check for empty proves that a refused container also
        // clears the list.
        std::vector<DXBCChunk> read = {{}};
        EXPECT_FALSE(ReadDXBCContainer(bad.data(), bad.size(), read)) << f.what;
        EXPECT_TRUE(read.empty()) << f.what;
    }
    std::vector<DXBCChunk> read;
    EXPECT_FALSE(ReadDXBCContainer(nullptr, 0, read));
}

TEST(DXBCContainerTest, TheProgramBlobIsItsVersionAndCountsThenTheWholeContainer)
{
    const std::vector<uint8_t> container = {0xAA, 0xBB, 0xCC};
    // The leading 1 is written by the function itself; the five counts follow as one byte each.
    EXPECT_EQ(WriteDXBCProgramBlob({2, 3, 4, 5, 6}, container),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(WriteDXBCProgramBlob({}, {}), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
}
