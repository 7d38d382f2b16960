/*
 * Opens archives assembled in memory and written to a temporary folder, then compares header,
 * tables and decoded stream with what went in. The path is mostly the same: a fixture archive
 * gives the bytes, Open writes them and has the reader parse them, and Read or ReadAll decodes
 * blocks on demand. Damaged variants are made by overwriting fields of a good archive at fixed
 * positions. Other tests cover the block cache, the older layouts and several threads on one
 * reader. A reader has to be open before it can read, and its last Close empties the cache.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// Built from a range, so NUL bytes in the archive survive the conversion.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Overwrites four existing bytes, highest first: 7 becomes 00 00 00 07. The vector is not
// extended, so at + 3 must lie inside it.
void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

// The high half comes first, in line with the byte order of PutU32.
void PutU64(Bytes& bytes, size_t at, uint64_t value)
{
    PutU32(bytes, at, uint32_t(value >> 32));
    PutU32(bytes, at + 4, uint32_t(value));
}

// Header fields of a current archive with the default texts.
constexpr size_t kVersionAt = 8;
// The signature takes 8 bytes, the version 4 and the two texts 6 and 8, so the total size starts
// at 26.
constexpr size_t kTotalAt = 26;
constexpr size_t kCompressedDirectoryAt = 34;
constexpr size_t kUncompressedDirectoryAt = 38;
constexpr size_t kFlagsAt = 42;
// Directory fields with the directory right after the 46-byte header.
constexpr size_t kBlockCountAt = 46 + 16;
// The count sits at 62 and the first block at 66. A block is two 32-bit sizes and 16 bits of
// flags, hence 10 bytes.
constexpr size_t kFirstBlockAt = kBlockCountAt + 4;
constexpr size_t kNodeCountAt = kFirstBlockAt + 10;
// Skips the node count and the node's 8-byte offset. This holds for a directory with exactly one
// block.
constexpr size_t kFirstNodeSizeAt = kNodeCountAt + 4 + 8;

// The smallest useful archive: one stored block of 5 bytes and one node that covers it. Its
// directory takes 16 + 4 + 10 + 4 + 26 = 60 bytes.
FixtureArchive HelloArchive()
{
    FixtureArchive archive;
    const std::string hello = "hello";
    archive.blocks.push_back(StoredBlock(Bytes(hello.begin(), hello.end())));
    archive.nodes.push_back({0, 5, 0, "a.txt"});
    return archive;
}

class ArchiveStorageReaderTest : public ::testing::Test
{
protected:
    std::string Write(const Bytes& bytes, const char* name = "test.archive")
    {
        return m_Folder.Write(name, Text(bytes));
    }
    // Writes over the same file name each time and keeps the path in m_Path, since the expected
    // log messages contain it.
    int Open(ArchiveStorageReader& reader, const Bytes& bytes, uint64_t start = 0)
    {
        m_Path = Write(bytes);
        return reader.OpenArchivePath(m_Path.c_str(), start);
    }
    TemporaryFolder m_Folder;
    std::string m_Path;
};

TEST_F(ArchiveStorageReaderTest, RefusesDamagedHeadersAndDirectories)
{
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
        // 0 means opened, -1 means the contents contradict the format, and 1 means the needed
        // bytes are not there or cannot be located. Among these cases only -1 is logged.
        int result;
        bool logged;
    };
    const Case cases[] = {
        {"format version 7", [](Bytes& b) { PutU32(b, kVersionAt, 7); }, -1, true},
        {"format version 0 is fine", [](Bytes& b) { PutU32(b, kVersionAt, 0); }, 0, false},
        {"compressed directory above its uncompressed size", [](Bytes& b) { PutU32(b, kUncompressedDirectoryAt, 59); },
         -1, true},
        {"directory at the end of an archive of unknown size",
         [](Bytes& b)
         {
             // The flags are stored highest byte first, so the low bits are in the fourth byte.
             // 0x80 puts the directory at the end, and its position is computed from the total
             // size, which is then set to 0.
             b[kFlagsAt + 3] |= 0x80;
             PutU64(b, kTotalAt, 0);
         },
         1, false},
        {"unknown signature", [](Bytes& b) { b[5] = 'X'; }, -1, true},
        {"header cut short", [](Bytes& b) { b.resize(30); }, 1, false},
        {"directory cut short", [](Bytes& b) { b.resize(70); }, 1, false},
        {"block count beyond the directory", [](Bytes& b) { PutU32(b, kBlockCountAt, 0xFFFFFFFF); }, -1, true},
        {"node count beyond the directory", [](Bytes& b) { PutU32(b, kNodeCountAt, 0x10000000); }, -1, true},
        {"blocks beyond the total size",
         [](Bytes& b)
         {
             // Both block sizes get the same value and the node shrinks to 1 byte, so the block
             // and the node agree with each other and the total size is what contradicts them.
             PutU32(b, kFirstBlockAt, 0x7FFFFFFF);
             PutU32(b, kFirstBlockAt + 4, 0x7FFFFFFF);
             PutU32(b, kFirstNodeSizeAt + 4, 1);
         },
         -1, true},
        {"stored block whose sizes differ", [](Bytes& b) { PutU32(b, kFirstBlockAt, 6); }, -1, true},
        {"compressed block above the largest whole block",
         [](Bytes& b)
         {
             PutU32(b, kFirstBlockAt, 0x10000000);
             // The flags are the last two bytes of the 10-byte block entry; kind 2 goes into the
             // lower one. Without a compressed kind the unequal sizes alone would be refused.
             b[kFirstBlockAt + 9] = 2;
         },
         -1, true},
        {"node beyond the data stream", [](Bytes& b) { PutU32(b, kFirstNodeSizeAt + 4, 6); }, -1, true},
        {"node end that wraps around",
         [](Bytes& b)
         {
             // Offset 1 plus the largest 64-bit size wraps around to 0. A plain comparison of that
             // sum with the 5-byte stream would let the node pass.
             PutU64(b, kFirstNodeSizeAt - 8, 1);
             PutU64(b, kFirstNodeSizeAt, UINT64_MAX);
         },
         -1, true},
        {"compressed directory of gigabytes",
         [](Bytes& b)
         {
             // The 60 stored bytes now claim to unpack to about 2 GB. Kind 1 is set so that the
             // claim belongs to a compressed directory.
             PutU32(b, kUncompressedDirectoryAt, 0x7FFFFFFF);
             b[kFlagsAt + 3] |= 1;
         },
         -1, true},
        {"total size below header and directory", [](Bytes& b) { PutU64(b, kTotalAt, 100); }, -1, true},
        {"total size 100 bytes beyond the blocks", [](Bytes& b) { PutU64(b, kTotalAt, 211); }, -1, true},
        {"total size 100 bytes beyond the blocks, bytes present",
         [](Bytes& b)
         {
             // The file is extended to the claimed 211 bytes, so the refusal comes from the
             // mismatch with the blocks and not from a file that ends early.
             PutU64(b, kTotalAt, 211);
             b.resize(211, 0);
         },
         -1, true},
        {"total size 1 byte short of the blocks", [](Bytes& b) { PutU64(b, kTotalAt, 110); }, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = HelloArchive().Build();
        // The field positions above hold for this exact layout: 46 header, 60 directory and 5 data
        // bytes. If the fixture changes, this stops the test before the damage lands on other
        // fields.
        ASSERT_EQ(bytes.size(), 111u);
        c.damage(bytes);
        // Capture and reader are new in each pass, so messages and tables of an earlier case
        // cannot count for this one.
        LogCapture log;
        ReaderHolder reader;
        EXPECT_EQ(Open(*reader.Get(), bytes), c.result);
        const std::string message = "Unable to read header from archive file: " + m_Path;
        EXPECT_EQ(log.Count(message), c.logged ? 1u : 0u);
        if (c.result != 0)
        {
            // A failed open leaves no half-filled tables behind, and a read on such a reader
            // fails.
            EXPECT_TRUE(reader->GetBlocks().Empty());
            EXPECT_TRUE(reader->GetNodes().empty());
            uint8_t byte;
            EXPECT_FALSE(reader->Read(0, 1, &byte, nullptr));
        }
    }
}

TEST_F(ArchiveStorageReaderTest, UnsupportedDirectoryKindIsReported)
{
    Bytes bytes = HelloArchive().Build();
    // The low bits select how the directory is packed. 9 is not a kind the reader can decode, so
    // it names the number in one message and then reports the header as unreadable.
    bytes[kFlagsAt + 3] |= 9;
    LogCapture log;
    ReaderHolder reader;
    EXPECT_EQ(Open(*reader.Get(), bytes), -1);
    EXPECT_EQ(log.Count("Decompressing this format (9) is not supported on this platform."), 1u);
    EXPECT_EQ(log.Count("Unable to read header from archive file: " + m_Path), 1u);
}

TEST_F(ArchiveStorageReaderTest, MissingFileIsNotAHeaderError)
{
    LogCapture log;
    ReaderHolder reader;
    const std::string path = m_Folder / "missing.archive";
    EXPECT_EQ(reader->OpenArchivePath(path.c_str(), 0), -1);
    EXPECT_EQ(log.Count("Unable to open archive file: " + path), 1u);
    // The open itself failed, so the second kind of message must stay out of the log.
    EXPECT_EQ(log.Count("Unable to read header from archive file: " + path), 0u);
}

TEST_F(ArchiveStorageReaderTest, HeaderAndTablesOfACurrentArchive)
{
    FixtureArchive archive = HelloArchive();
    // An empty node may sit exactly at the end of the stream: offset 5 plus size 0 is still within
    // 5 bytes.
    archive.nodes.push_back({5, 0, 1, "folder"});
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), archive.Build()), 0);
    const ArchiveHeader& header = reader->GetHeader();
    EXPECT_STREQ(header.signature.CStr(), "SorviFS");
    EXPECT_EQ(header.formatVersion, 6u);
    EXPECT_STREQ(header.playerVersion.CStr(), "5.x.x");
    EXPECT_STREQ(header.engineVersion.CStr(), "5.6.0b4");
    EXPECT_EQ(header.GetHeaderSize(), 46u);
    EXPECT_TRUE(reader->IsDirectoryRead());
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    EXPECT_STREQ(reader->GetNodes()[1].path.CStr(), "folder");
    EXPECT_EQ(reader->GetNodes()[1].flags, 1u);
    EXPECT_EQ(reader->GetUncompressedSize(), 5u);
}

TEST_F(ArchiveStorageReaderTest, DirectoryWithoutNodeTableAndCompressedDirectories)
{
    FixtureArchive archive = HelloArchive();
    // Many similar paths make the directory long and repetitive, so every compressed form below
    // comes out smaller than the plain one.
    for (int i = 0; i < 40; ++i)
        archive.nodes.push_back({5, 0, 0, "folder/node_" + std::to_string(i)});
    archive.withNodes = false;
    {
        ReaderHolder reader;
        ASSERT_EQ(Open(*reader.Get(), archive.Build()), 0);
        // Leaving out the node table is not an error: the blocks are read and the node list stays
        // empty.
        EXPECT_EQ(reader->GetBlocks().Size(), 1u);
        EXPECT_TRUE(reader->GetNodes().empty());
    }
    archive.withNodes = true;
    archive.directoryAtEnd = true;
    const Bytes directory = archive.Directory();
    for (uint32_t kind : {1u, 2u, 3u})
    {
        SCOPED_TRACE(kind);
        // Kind 1 is LZMA. Kinds 2 and 3 are both LZ4 and differ here in the encoder mode, but not
        // in how they are read.
        const Bytes stored = kind == 1 ? EncodeLzma(directory) : EncodeLz4(directory, kind == 3);
        ReaderHolder reader;
        // Guards the premise of the test: without a real saving, the stored size could equal the
        // plain size.
        ASSERT_LT(stored.size(), directory.size());
        ASSERT_EQ(Open(*reader.Get(), archive.Build(stored, uint32_t(directory.size()), kind)), 0);
        ASSERT_EQ(reader->GetNodes().size(), 41u);
        char text[5];
        uint64_t got = 0;
        ASSERT_TRUE(reader->Read(0, 5, text, &got));
        EXPECT_EQ(std::string(text, got), "hello");
    }
}

TEST_F(ArchiveStorageReaderTest, ArchiveInsideALargerFile)
{
    Bytes file(1000, 0xEE);
    const Bytes archive = HelloArchive().Build();
    // The archive begins at byte 300 and has foreign bytes on both sides. Its own offsets count
    // from its start, so the reader has to add 300 to each position and ignore what follows.
    file.insert(file.begin() + 300, archive.begin(), archive.end());
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), file, 300), 0);
    char text[5];
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(0, 5, text, &got));
    EXPECT_EQ(std::string(text, got), "hello");
}

TEST_F(ArchiveStorageReaderTest, BlocksOfEveryKindReadInOrder)
{
    FixtureArchive archive;
    archive.blocks.push_back(StoredBlock(NoiseBytes(3000)));
    archive.blocks.push_back(LzmaBlock(PatternBytes(70000, 1)));
    archive.blocks.push_back(Lz4Block(PatternBytes(50000, 2), 2));
    archive.blocks.push_back(Lz4Block(PatternBytes(40000, 3), 3));
    // A block of kind 1 whose two sizes are equal is stored.
    FixtureBlock equal = StoredBlock(NoiseBytes(999, 7));
    // The flag says compressed, but the equal sizes decide. Decoding this noise as LZMA would
    // fail.
    equal.flags = 1;
    archive.blocks.push_back(equal);
    const Bytes contents = archive.Contents();
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), archive.Build()), 0);
    ASSERT_EQ(reader->GetUncompressedSize(), contents.size());
    // The first piece size is larger than the whole stream of 163999 bytes. 4096 and 777 do not
    // line up with the block borders, so pieces straddle them.
    for (size_t piece : {size_t(1) << 20, size_t(4096), size_t(777)})
    {
        SCOPED_TRACE(piece);
        EXPECT_TRUE(ReadAll(*reader.Get(), piece) == contents);
    }
    // One read over three blocks.
    Bytes span(60000);
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(2000, span.size(), span.data(), &got));
    ASSERT_EQ(got, span.size());
    EXPECT_TRUE(std::equal(span.begin(), span.end(), contents.begin() + 2000));

    // The end of the stream reads nothing; a read over it gets what exists.
    uint8_t tail[10];
    // Starting at the end counts as a failed read here, unlike a read that starts 4 bytes earlier
    // and comes back short.
    EXPECT_FALSE(reader->Read(contents.size(), 1, tail, &got));
    ASSERT_TRUE(reader->Read(contents.size() - 4, sizeof(tail), tail, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_TRUE(std::equal(tail, tail + 4, contents.end() - 4));
}

TEST_F(ArchiveStorageReaderTest, StreamedLzmaBlockDecodesInWindows)
{
    FixtureArchive archive;
    // The small stored block moves the streamed one to offset 100, so stream and block positions
    // differ.
    archive.blocks.push_back(StoredBlock(PatternBytes(100, 5)));
    archive.blocks.push_back(LzmaBlock(PatternBytes(300000, 9), true));
    // The dictionary a stream asks for is cut to what the block needs, so a
    // stream that claims 4 GB decodes without allocating it.
    Bytes& stream = archive.blocks[1].stored;
    // Bytes 1 to 4 of an LZMA stream hold the dictionary size, right after the properties byte.
    for (int i = 1; i <= 4; ++i)
        stream[i] = 0xFF;
    const Bytes contents = archive.Contents();
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), archive.Build()), 0);
    EXPECT_TRUE(ReadAll(*reader.Get(), 5000) == contents);

    // Reading backwards restarts the stream; reading on continues it.
    for (uint64_t offset : {250000u, 120u, 70000u, 69000u, 299000u})
    {
        SCOPED_TRACE(offset);
        Bytes piece(1000);
        uint64_t got = 0;
        ASSERT_TRUE(reader->Read(offset, piece.size(), piece.data(), &got));
        ASSERT_EQ(got, piece.size());
        EXPECT_TRUE(std::equal(piece.begin(), piece.end(), contents.begin() + offset));
    }
}

TEST_F(ArchiveStorageReaderTest, DamagedBlockDataFailsTheRead)
{
    FixtureArchive archive;
    archive.blocks.push_back(Lz4Block(PatternBytes(20000), 2));
    archive.blocks.push_back(LzmaBlock(PatternBytes(20000), true));
    archive.blocks.push_back(LzmaBlock(PatternBytes(20000), false));
    // LZ4: literal runs that never end; LZMA: properties that do not exist.
    std::fill(archive.blocks[0].stored.begin(), archive.blocks[0].stored.end(), 0xFF);
    // The first LZMA byte packs three parameters and must be below 9 * 5 * 5 = 225, so 255 is
    // invalid.
    archive.blocks[1].stored[0] = 0xFF;
    archive.blocks[2].stored[0] = 0xFF;
    ReaderHolder reader;
    // Opening still succeeds, because block data is first decoded when it is read.
    ASSERT_EQ(Open(*reader.Get(), archive.Build()), 0);
    // Each offset is the start of one 20000-byte block and the piece covers just that block, so
    // each failure belongs to one decoder.
    for (uint64_t offset : {0u, 20000u, 40000u})
    {
        SCOPED_TRACE(offset);
        Bytes piece(20000);
        uint64_t got = 0;
        // Twice: the failed cache entry is emptied and reused.
        EXPECT_FALSE(reader->Read(offset, piece.size(), piece.data(), &got));
        EXPECT_FALSE(reader->Read(offset, piece.size(), piece.data(), &got));
    }
}

TEST_F(ArchiveStorageReaderTest, CacheRecyclesEntriesNobodyReads)
{
    FixtureArchive archive;
    // 20 different blocks, each read in pieces, would leave many entries behind if the cache kept
    // whatever it had decoded.
    for (uint32_t i = 0; i < 20; ++i)
        archive.blocks.push_back(Lz4Block(PatternBytes(4096, i), 2));
    const Bytes contents = archive.Contents();
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), archive.Build()), 0);
    // One reader at a time: the least recently used entry is taken again.
    EXPECT_TRUE(ReadAll(*reader.Get(), 1000) == contents);
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    // The last Close empties the cache.
    reader->Close();
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    // After the last Close the reader can be opened again without its path, and blocks are decoded
    // afresh.
    ASSERT_TRUE(reader->Open());
    EXPECT_TRUE(ReadAll(*reader.Get(), 4096) == contents);
}

TEST_F(ArchiveStorageReaderTest, WholeBlockReadsDecodeIntoTheCallersBufferPastTheCache)
{
    FixtureArchive archive;
    archive.blocks.push_back(Lz4Block(PatternBytes(30000, 4), 2));
    archive.blocks.push_back(LzmaBlock(PatternBytes(25000, 5), false));
    archive.blocks.push_back(Lz4Block(PatternBytes(20000, 6), 3));
    const Bytes contents = archive.Contents();
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), archive.Build()), 0);
    // Start and size match the blocks exactly: 0 + 30000 = 30000 and 30000 + 25000 = 55000. Only
    // such a read covers a block completely and can be decoded straight into the target.
    const uint64_t starts[] = {0, 30000, 55000};
    const uint64_t sizes[] = {30000, 25000, 20000};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // The filler makes bytes the decoder did not write visible in the comparison.
        Bytes whole(sizes[i], 0xAA);
        uint64_t got = 0;
        ASSERT_TRUE(reader->Read(starts[i], sizes[i], whole.data(), &got));
        ASSERT_EQ(got, sizes[i]);
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), contents.begin() + starts[i]));
    }
    // Three blocks were decoded, yet none left an entry.
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    // A part of a block goes through the cache; the whole block then comes from there.
    Bytes part(100);
    uint64_t got = 0;
    // 100 bytes from inside the second block cannot be decoded directly, so the block is unpacked
    // into a cache entry first.
    ASSERT_TRUE(reader->Read(30000 + 50, part.size(), part.data(), &got));
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    Bytes whole(25000);
    ASSERT_TRUE(reader->Read(30000, whole.size(), whole.data(), &got));
    EXPECT_EQ(got, whole.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), contents.begin() + 30000));
    // Reads over several whole blocks and block-sized reads give the same stream.
    EXPECT_TRUE(ReadAll(*reader.Get(), contents.size()) == contents);
}

TEST_F(ArchiveStorageReaderTest, ReadAheadHintScalesTheLargestBlockByTheBestRatio)
{
    FixtureArchive archive;
    archive.blocks.push_back(StoredBlock(NoiseBytes(0x18000)));
    archive.blocks.push_back(Lz4Block(Bytes(0x20000, 0), 2));
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), archive.Build()), 0);
    // The zeros shrink to very little, so this block supplies the best ratio, while the stored
    // noise block is the largest in the file with 0x18000 bytes.
    const ArchiveBlock& packed = reader->GetBlocks()[1];
    const float ratio = float(packed.compressedSize) / float(packed.uncompressedSize);
    // The stored size is divided by the ratio: at 0.25 the hint would be 98304 / 0.25 = 393216.
    // The mix of float and double follows the expected rounding, since the result is cut to an
    // integer and compared exactly.
    EXPECT_EQ(reader->GetReadAheadHint(), uint32_t(double(0x18000) / double(ratio)));
}

// ---------------------------------------------------------------------------
// Legacy layouts

const std::vector<std::pair<std::string, Bytes>> kLegacyFiles = {
    {"level0", PatternBytes(3000, 1)},       {"a.txt", PatternBytes(10, 2)},
    {"x.assets", PatternBytes(500, 3)},      {"b.sharedAssets", PatternBytes(7, 4)},
    {"dir.v1/level1", PatternBytes(900, 5)}, {"dir.v1/file.bin", PatternBytes(40000, 6)},
    {"c.ASSETS", PatternBytes(1, 7)},
};
// Runs parallel to kLegacyFiles, so both need the same order. "c.ASSETS" gets 0 because the
// extension is compared with case.
const uint32_t kLegacyFlags[] = {4, 0, 4, 4, 4, 0, 0};

// Compares the nodes by index, so the reader must keep the order of the stream. A failing ASSERT
// leaves this helper only; the calling test goes on.
void ExpectLegacyNodes(ArchiveStorageReader& reader, const LegacyStream& stream)
{
    const ArchiveNodes& nodes = reader.GetNodes();
    ASSERT_EQ(nodes.size(), stream.nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(stream.nodes[i].path);
        EXPECT_STREQ(nodes[i].path.CStr(), stream.nodes[i].path.c_str());
        EXPECT_EQ(nodes[i].offset, stream.nodes[i].offset);
        EXPECT_EQ(nodes[i].size, stream.nodes[i].size);
        EXPECT_EQ(nodes[i].flags, kLegacyFlags[i]);
    }
}

TEST_F(ArchiveStorageReaderTest, RawArchiveKnowsItsNodesAtOnce)
{
    const LegacyStream stream = MakeLegacyStream(kLegacyFiles);
    // The four versions differ in their headers, but have to lead to the same nodes and the same
    // stream.
    for (uint32_t version : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(version);
        ReaderHolder reader;
        ASSERT_EQ(Open(*reader.Get(), MakeLegacyArchive(stream, false, version)), 0);
        EXPECT_STREQ(reader->GetHeader().signature.CStr(), "SorviRaw");
        EXPECT_EQ(reader->GetHeader().flags, 0x40u);
        // The stream is not compressed, so the node list can be read while opening.
        EXPECT_TRUE(reader->IsDirectoryRead());
        ExpectLegacyNodes(*reader.Get(), stream);
        EXPECT_TRUE(ReadAll(*reader.Get(), 1000) == stream.bytes);
    }
}

TEST_F(ArchiveStorageReaderTest, WebArchiveFindsItsNodesInTheStream)
{
    const LegacyStream stream = MakeLegacyStream(kLegacyFiles);
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), MakeLegacyArchive(stream, true, 3)), 0);
    EXPECT_STREQ(reader->GetHeader().signature.CStr(), "SorviWeb");
    ASSERT_EQ(reader->GetBlocks().Size(), 1u);
    // 0x41 is kind 1, LZMA, together with 0x40 for a block decoded as a stream.
    EXPECT_EQ(reader->GetBlocks()[0].flags, 0x41u);
    // The node list is inside the compressed stream, so it is unknown until a caller reads that
    // far.
    EXPECT_FALSE(reader->IsDirectoryRead());
    EXPECT_TRUE(reader->GetNodes().empty());

    // The list is complete only after the second piece.
    uint8_t first[20];
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(0, sizeof(first), first, &got));
    EXPECT_FALSE(reader->IsDirectoryRead());
    Bytes rest(200);
    // Reads on to byte 220, which is past the end of the list; the nodes then appear without a
    // separate call.
    ASSERT_TRUE(reader->Read(sizeof(first), rest.size(), rest.data(), &got));
    EXPECT_TRUE(reader->IsDirectoryRead());
    ExpectLegacyNodes(*reader.Get(), stream);
    // The 8-byte size of the stand-alone layout is skipped.
    EXPECT_TRUE(ReadAll(*reader.Get(), 3000) == stream.bytes);
}

TEST_F(ArchiveStorageReaderTest, DamagedLegacyHeadersAreRefused)
{
    const LegacyStream stream = MakeLegacyStream(kLegacyFiles);
    const Bytes good = MakeLegacyArchive(stream, false, 3);
    // Fields after the signature (9 bytes) and the texts (14 bytes).
    constexpr size_t kHeaderSizeAt = 9 + 4 + 14 + 4;
    // The first field is at 9 + 4 + 14 + 4 = 31, and 36 bytes of fields follow, so the node list
    // begins at 67.
    constexpr size_t kNodeListAt = kHeaderSizeAt + 36;
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
        // -1 stands for fields that contradict each other, 1 for a file that ends before the bytes
        // it promises.
        int result;
    };
    const Case cases[] = {
        {"more levels before streaming than levels", [](Bytes& b) { PutU32(b, kHeaderSizeAt + 4, 3); }, -1},
        {"level table beyond the header", [](Bytes& b) { PutU32(b, kHeaderSizeAt + 8, 0x20000000); }, -1},
        {"data beyond the complete file size", [](Bytes& b) { PutU32(b, kHeaderSizeAt + 28, 100); }, -1},
        {"node list beyond the stream", [](Bytes& b) { PutU32(b, kNodeListAt, 0x40000000); }, -1},
        {"file cut inside the node list", [](Bytes& b) { b.resize(90); }, 1},
        {"node count that only gigabytes of stream could hold",
         [](Bytes& b)
         {
             // The two sizes go to their maximum and the complete file size to 0, so none of them
             // rules out the huge node count. What remains is that the file ends long before so
             // many nodes, hence 1 and not -1.
             PutU32(b, kHeaderSizeAt + 20, 0xFFFFFFFF);
             PutU32(b, kHeaderSizeAt + 24, 0xFFFFFFFF);
             PutU32(b, kHeaderSizeAt + 28, 0);
             PutU32(b, kNodeListAt, 0x10000000);
         },
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        c.damage(bytes);
        ReaderHolder reader;
        EXPECT_EQ(Open(*reader.Get(), bytes), c.result);
    }
}

TEST_F(ArchiveStorageReaderTest, LegacyArchiveLayout)
{
    // One block each of LZ4, streamed LZMA and stored data, 14100 bytes in all.
    FixtureArchive blocks;
    blocks.blocks.push_back(Lz4Block(PatternBytes(5000, 1), 2));
    blocks.blocks.push_back(LzmaBlock(PatternBytes(9000, 2), true));
    blocks.blocks.push_back(StoredBlock(NoiseBytes(100)));
    const Bytes contents = blocks.Contents();

    // The header sits after some unrelated bytes; the directory after it.
    ByteBuilder a;
    // The number after the signature says where the header starts. Signature and number take 21
    // bytes, and zeros fill the gap up to 40.
    a.Str("SorviArchive").U64(40);
    a.Zeros(40 - a.Size());
    a.U32(5).Str("5.x.x").Str("5.6.0b4").Zeros(16).U32(0).U32(0);
    // Counted from the header at 40 and not from the start of the file: 82 + 4 - 40 = 46, which is
    // byte 86, right behind this field.
    const size_t directoryOffset = a.Size() + 4 - 40;
    a.U32(uint32_t(directoryOffset));
    // The position is remembered because the data offset is known only once the tables are
    // complete.
    const size_t dataOffsetAt = a.Size();
    a.U32(0).U32(2);
    // The two nodes cover the stream without a gap: 5000 + 9100 = 14100. The second one runs over
    // two blocks.
    a.U64(0).U64(5000).U32(4).Str("level0");
    a.U64(5000).U64(9100).U32(0).Str("rest.bin");
    a.U32(3);
    uint64_t uncompressed = 0, compressed = 0;
    // Block borders are stored instead of sizes: 0, 5000, 14000, 14100. Three blocks need four
    // entries, and a size is the difference of two neighbours.
    a.U64(0);
    for (const FixtureBlock& b : blocks.blocks)
        a.U64(uncompressed += b.contents.size());
    for (const FixtureBlock& b : blocks.blocks)
    {
        // The packing kind and the streaming mark are separate fields in this layout; the reader
        // joins them into one flags value, 0x41 for the second block.
        a.U64(compressed).U32(b.flags & 0x3F).U32((b.flags & 0x40) ? 1 : 0);
        compressed += b.stored.size();
    }
    // The closing entry holds the end of the last block, without which its compressed size could
    // not be computed.
    a.U64(compressed).U32(0).U32(0);
    Bytes bytes = a.Get();
    // Unlike the directory offset, this one counts from the start of the file.
    PutU32(bytes, dataOffsetAt, uint32_t(bytes.size()));
    for (const FixtureBlock& b : blocks.blocks)
        bytes.insert(bytes.end(), b.stored.begin(), b.stored.end());

    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), bytes), 0);
    EXPECT_STREQ(reader->GetHeader().signature.CStr(), "SorviArchive");
    EXPECT_EQ(reader->GetHeader().formatVersion, 5u);
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    EXPECT_STREQ(reader->GetNodes()[1].path.CStr(), "rest.bin");
    ASSERT_EQ(reader->GetBlocks().Size(), 3u);
    EXPECT_EQ(reader->GetBlocks()[1].flags, 0x41u);
    EXPECT_TRUE(ReadAll(*reader.Get(), 4096) == contents);

    // A version other than 5 is refused.
    PutU32(bytes, 40, 6);
    ReaderHolder refused;
    EXPECT_EQ(Open(*refused.Get(), bytes), -1);
}

TEST_F(ArchiveStorageReaderTest, WebSignatureWithVersion6IsTheCurrentFormat)
{
    // The legacy web flag counts the signature field as 10 bytes, so the
    // blocks start one byte after the 9-byte signature's header.
    const std::string hello = "hello";
    const Bytes directory =
        ByteBuilder().Zeros(16).U32(1).U32(5).U32(5).U16(0).U32(1).U64(0).U64(5).U32(0).Str("a.txt").Get();
    ByteBuilder a;
    a.Str("SorviWeb").U32(6).Str("5.x.x").Str("5.6.0b4");
    // 48 header bytes, 5 data bytes and the 60-byte directory give 113.
    const uint64_t total = 48 + 5 + directory.size();
    a.U64(total).U32(uint32_t(directory.size())).U32(uint32_t(directory.size())).U32(0x1C0);
    // The fields written so far take 47 bytes, so one filler byte is needed before the data at 48.
    // The directory comes last, as flag 0x80 asks.
    a.U8(0).Raw(hello.data(), 5).Raw(directory);
    ReaderHolder reader;
    ASSERT_EQ(Open(*reader.Get(), a.Get()), 0);
    // The version decides, not the signature: the header reports the current one, and 46 + 2 for
    // the web flag gives 48.
    EXPECT_STREQ(reader->GetHeader().signature.CStr(), "SorviFS");
    EXPECT_EQ(reader->GetHeader().GetHeaderSize(), 48u);
    char text[5];
    uint64_t got = 0;
    ASSERT_TRUE(reader->Read(0, 5, text, &got));
    EXPECT_EQ(std::string(text, got), hello);
}

// ---------------------------------------------------------------------------

TEST(ArchiveStorageReaderConcurrencyTest, ThreadsReadTheSameBlocksAtOnce)
{
    TemporaryFolder folder;
    FixtureArchive archive;
    for (uint32_t i = 0; i < 6; ++i)
    {
        // The remainders alternate both LZ4 kinds and switch LZMA between streamed and whole, so
        // the threads meet every way of decoding.
        archive.blocks.push_back(Lz4Block(PatternBytes(30000, i), 2 + i % 2));
        archive.blocks.push_back(LzmaBlock(PatternBytes(20000, i + 50), i % 2 == 0));
    }
    const Bytes contents = archive.Contents();
    const Bytes bytes = archive.Build();
    const std::string path = folder.Write("shared.archive", std::string(bytes.begin(), bytes.end()));
    ReaderHolder reader;
    ASSERT_EQ(reader->OpenArchivePath(path.c_str(), 0), 0);

    // The threads only count; the total is checked once after they have ended.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // More readers than cache entries: the cache stays bounded.
    for (uint32_t t = 0; t < 12; ++t)
    {
        // The contents and the reader are shared by reference, while t is copied because the loop
        // changes it.
        threads.emplace_back(
            [&, t]()
            {
                // Each thread gets its own nonzero start value, since this generator would stay at
                // 0 forever. The sequence is the same in each run.
                uint32_t x = 0x1234567u + t * 7919u;
                Bytes piece(9000);
                for (int i = 0; i < 60; ++i)
                {
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    // The remainder is below 291000, so a piece of 9000 bytes fits within the
                    // 300000 of the stream and a short read is a real mismatch.
                    const uint64_t offset = x % (contents.size() - piece.size());
                    uint64_t got = 0;
                    if (!reader->Read(offset, piece.size(), piece.data(), &got) || got != piece.size() ||
                        !std::equal(piece.begin(), piece.end(), contents.begin() + offset))
                        mismatches.fetch_add(1);
                }
            });
    }
    // The locals captured by reference must outlive the threads, and the counter is final only
    // after the join.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // With 12 threads the cache may not grow beyond its limit, even when each of them wants
    // another block.
    EXPECT_LE(reader->GetCachedBlockCount(), ArchiveStorageReader::kMaxCachedBlocks);
}
} // namespace
