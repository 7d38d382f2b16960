/*
 * Checks the byte-level rules of the archive format without opening an archive: sizes and
 * positions computed from a header, flags derived from legacy names, signature detection and the
 * bounded byte reader. The expected numbers are sums of field sizes, so a changed field shows up
 * here before it shows up in whole archives.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Persistence/Archive/ArchiveFormat.h"
#include "Runtime/Foundation/Files/MemoryFile.h"

namespace
{
TEST(ArchiveFormatTest, HeaderSizeFollowsTheTextsAndTheLegacyWebFlag)
{
    ArchiveHeader header;
    EXPECT_STREQ(header.signature.CStr(), "SorviFS");
    EXPECT_EQ(header.formatVersion, 6u);
    // Signature 8, version 4, texts 6 and 8, total size 8, then three 4-byte fields: 46. Each text
    // counts its closing NUL.
    EXPECT_EQ(header.GetHeaderSize(), 46u);
    header.flags = kArchiveLegacyWebHeader;
    EXPECT_EQ(header.GetHeaderSize(), 48u);
    header.flags = 0;
    // The longer text takes 11 bytes instead of 8, so 46 becomes 49.
    header.engineVersion = "2017.4.1f1";
    EXPECT_EQ(header.GetHeaderSize(), 49u);

    // What is written is what the size says.
    for (uint32_t flags : {0u, uint32_t(kArchiveLegacyWebHeader)})
    {
        header.flags = flags;
        DynamicArray<uint8_t> bytes(kMemFile);
        ASSERT_TRUE(WriteArchiveHeader(header, bytes));
        EXPECT_EQ(bytes.Size(), header.GetHeaderSize());
    }
}

TEST(ArchiveFormatTest, DirectoryAndDataPositions)
{
    ArchiveHeader header;
    header.compressedDirectorySize = 100;
    header.totalSize = 1000;
    EXPECT_EQ(header.GetDirectoryOffset(), 46u);
    EXPECT_EQ(header.GetDataOffset(), 146u);
    // With the directory at the end it starts at 1000 - 100 = 900, and the data moves up to right
    // behind the header.
    header.flags = kArchiveDirectoryAtEnd;
    EXPECT_EQ(header.GetDirectoryOffset(), 900u);
    EXPECT_EQ(header.GetDataOffset(), 46u);
    header.totalSize = 0; // cannot be located
    EXPECT_EQ(header.GetDirectoryOffset(), 0u);

    ArchiveNodes nodes;
    nodes.push_back(ArchiveNode{0, 1, 0, String("level0", kMemFile)});
    nodes.push_back(ArchiveNode{1, 1, 0, String("a/b.txt", kMemFile)});
    // 16 bytes and the block count make 20, three blocks of 10 make 30, and the node count is 4. A
    // node takes 21 bytes besides its path: offset 8, size 8, flags 4 and the NUL.
    EXPECT_EQ(ComputeArchiveDirectorySize(3, nodes), 20u + 30u + 4u + (6 + 21) + (7 + 21));
}

TEST(ArchiveFormatTest, LegacyNodesWithoutExtensionAreSerializedFiles)
{
    const struct
    {
        // The extension is compared with case, so "x.Assets" gets 0. A dot in a folder name does
        // not count, but a trailing or leading dot in the file name does.
        const char* path;
        uint32_t flags;
    } cases[] = {
        {"level0", 4},         {"sharedassets0.assets", 4},
        {"x.sharedAssets", 4}, {"x.Assets", 0},
        {"x.resource", 0},     {"folder.v2/level1", 4},
        {"a.b/c.txt", 0},      {"file.", 0},
        {"dir/.hidden", 0},    {"", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLegacyNodeFlags(c.path), c.flags) << c.path;
}

TEST(ArchiveFormatTest, SignaturesAreRecognised)
{
    const struct
    {
        // The explicit lengths keep the NUL bytes inside the literals, which a plain C string
        // would cut off.
        std::string bytes;
        bool archive;
    } cases[] = {
        {std::string("SorviFS\0\0\0\0\6", 12), true},
        {std::string("SorviWeb\0rest", 13), true},
        {std::string("SorviRaw\0", 9), true},
        {std::string("SorviArchive\0", 13), true},
        {std::string("SorviFS", 7), false}, // no NUL before the end
        {std::string("SorviFSX\0", 9), false},
        {std::string("OtherFS\0", 8), false},
        {std::string("SorviArchiveLonger\0", 19), false},
    };
    for (const auto& c : cases)
    {
        std::string copy = c.bytes;
        FileLocator locator;
        MakeMemoryFileLocator(locator, kMemFile, kFileOpenRead, &copy[0], copy.size(), false);
        File file;
        ASSERT_TRUE(file.Open(locator, kFileOpenRead));
        EXPECT_EQ(IsArchiveSignature(file), c.archive) << c.bytes.c_str();
        file.Close();
    }
}

TEST(ArchiveFormatTest, ByteReaderNeverReadsPastItsBytes)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 'a', 'b', 0, 'c'};
    ArchiveByteReader reader(bytes, sizeof(bytes));
    uint32_t value = 0;
    ASSERT_TRUE(reader.ReadU32(value));
    // Numbers are stored with the highest byte first.
    EXPECT_EQ(value, 0x12345678u);
    String text(kMemFile);
    ASSERT_TRUE(reader.ReadString(text));
    EXPECT_STREQ(text.CStr(), "ab");
    EXPECT_FALSE(reader.ReadString(text)); // "c" has no NUL
    uint64_t wide = 0;
    EXPECT_FALSE(reader.ReadU64(wide));
    // The failed reads consumed nothing: the last byte is still there.
    EXPECT_EQ(reader.GetRemaining(), 1u);
}
} // namespace
