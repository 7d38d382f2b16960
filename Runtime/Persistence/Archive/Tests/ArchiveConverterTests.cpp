/*
 * Feeds whole archives to an ArchiveConverter, in pieces or as one borrowed buffer, and checks the
 * file it leaves behind. The converter calls its owner back twice: once when the header is known,
 * where TestOwner opens the output with the wanted block kind, and once when the node table is
 * known, where it accepts or refuses the contents. Finish then completes the output. Sources that
 * already suit the wanted kind must come out byte for byte, others are read back through
 * ArchiveStorageReader. The converter's second argument chooses between converting inside Feed and
 * on a worker thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Persistence/Archive/ArchiveConverter.h"
#include "Runtime/Persistence/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// Opens the output at the header and accepts a directory holding a
// serialized file, as the asset bundle download does.
class TestOwner : public ArchiveConverterOwner
{
public:
    TestOwner(std::string path, int wantedKind) : m_Path(std::move(path)), m_WantedKind(wantedKind) {}
    bool HeaderReady(ArchiveConverter& converter, ArchiveStorageReader&) override
    {
        ++m_HeaderCalls;
        // When the header is refused, the && keeps OpenOutput from being called, so no output is
        // opened.
        return m_AcceptHeader && converter.OpenOutput(m_Path.c_str(), m_WantedKind, 0x20000);
    }
    bool DirectoryReady(ArchiveConverter&, ArchiveStorageReader& reader) override
    {
        ++m_DirectoryCalls;
        for (const ArchiveNode& node : reader.GetNodes())
        {
            if (node.flags & kArchiveNodeSerializedFile)
                return true;
        }
        // Without a serialized file among the nodes the directory is refused; this is why the
        // sources here give one node the flags 4 or name it "level0".
        return false;
    }
    std::string m_Path;
    int m_WantedKind;
    bool m_AcceptHeader = true;
    // The counters are atomic because a converter with a worker may make these calls on another
    // thread than the one that reads them.
    std::atomic<int> m_HeaderCalls{0};
    std::atomic<int> m_DirectoryCalls{0};
};

// Feeds the bytes in pieces; the last result of Feed.
int FeedInPieces(ArchiveConverter& converter, const Bytes& bytes, size_t piece)
{
    int result = 0;
    for (size_t done = 0; done < bytes.size(); done += piece)
    {
        // The last piece is cut to what is left: 12000 bytes in pieces of 5000 go in as 5000, 5000
        // and 2000.
        result = converter.Feed(bytes.data() + done, std::min(piece, bytes.size() - done));
        // A negative result is final, so the rest is not fed and the caller sees the error itself.
        if (result < 0)
            break;
    }
    return result;
}

// Halves of noise and of pattern: LZ4 chunks of about 64 KB that arrive in
// several pieces.
Bytes HalfNoise(size_t size)
{
    Bytes bytes = PatternBytes(size);
    const Bytes noise = NoiseBytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        // Stretches of 64 KB alternate, noise first: bytes 0 to 0xFFFF are noise, 0x10000 to
        // 0x1FFFF pattern, and 0x20000 starts noise again. A chunk of 0x20000 bytes thus holds one
        // half of each.
        if ((i / 0x10000) % 2 == 0)
            bytes[i] = noise[i];
    }
    return bytes;
}

class ArchiveConverterTest : public ::testing::Test
{
protected:
    static std::string Resource() { return std::string(2000, 'r'); }
    std::string Output() const { return m_Folder / "converted"; }
    Bytes OutputBytes() const
    {
        const std::string text = ReadFileText(Output());
        return Bytes(text.begin(), text.end());
    }
    Bytes BuiltArchive(const Bytes& contents, bool directoryAtStart)
    {
        const std::string path = m_Folder / "source.archive";
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(BuildArchiveFile(
            path, {{"CAB-1", std::string(contents.begin(), contents.end()), 4}, {"CAB-1.resS", Resource()}},
            directoryAtStart));
        const std::string text = ReadFileText(path);
        return Bytes(text.begin(), text.end());
    }
    TemporaryFolder m_Folder;
};

TEST_F(ArchiveConverterTest, ArchiveThatSuitsTheWantedKindIsCopied)
{
    const Bytes source = BuiltArchive(HalfNoise(0x60000), true);
    TestOwner owner(Output(), 2);
    ArchiveConverter converter(&owner, false);
    // Nothing has been fed, so there is no header to take a size from.
    EXPECT_EQ(converter.GetEstimatedSize(), 0u);
    EXPECT_EQ(FeedInPieces(converter, source, 5000), 1);
    EXPECT_EQ(owner.m_HeaderCalls.load(), 1);
    EXPECT_EQ(owner.m_DirectoryCalls.load(), 1);
    EXPECT_FALSE(converter.NeedsConversion(2));
    EXPECT_TRUE(converter.NeedsConversion(0));
    ASSERT_NE(converter.GetNodes(), nullptr);
    EXPECT_EQ(converter.GetNodes()->size(), 2u);
    // A value is put in beforehand to show that Finish clears it: a plain copy reports no CRC at
    // all, unlike a conversion, which reports one.
    std::optional<uint32_t> crc = 7u;
    ASSERT_TRUE(converter.Finish(&crc));
    EXPECT_FALSE(crc.has_value());
    EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
    EXPECT_TRUE(OutputBytes() == source);
}

// Block kinds 3 and 2 are mixed in one archive. For the wanted kind 2 both count as suitable, so
// the source is copied with its kinds and its directory at the end, not encoded anew.
TEST_F(ArchiveConverterTest, LzHighCompressionBlocksCountAsLz4)
{
    FixtureArchive archive;
    archive.blocks.push_back(Lz4Block(PatternBytes(40000), 3));
    archive.blocks.push_back(Lz4Block(PatternBytes(30000, 1), 2));
    archive.nodes.push_back({0, 70000, 4, "CAB-2"});
    archive.directoryAtEnd = true;
    const Bytes source = archive.Build();
    TestOwner owner(Output(), 2);
    ArchiveConverter converter(&owner, false);
    FeedInPieces(converter, source, 1000);
    ASSERT_TRUE(converter.Finish());
    EXPECT_TRUE(OutputBytes() == source);
}

TEST_F(ArchiveConverterTest, WebArchiveBecomesOneStreamedStoredBlock)
{
    const LegacyStream stream = MakeLegacyStream({{"level0", PatternBytes(100000, 1)}, {"a.txt", NoiseBytes(70000)}});
    const Bytes source = MakeLegacyArchive(stream, true, 3);
    TestOwner owner(Output(), 0);
    ArchiveConverter converter(&owner, false);
    FeedInPieces(converter, source, 7000);
    EXPECT_TRUE(converter.HasStreamedCompressedBlocks());
    std::optional<uint32_t> crc;
    ASSERT_TRUE(converter.Finish(&crc));
    ASSERT_TRUE(crc.has_value());
    // The CRC is present but 0, which is what the builder reports for an archive with its
    // directory at the end, as the flags 0xC0 below confirm.
    EXPECT_EQ(*crc, 0u);
    EXPECT_EQ(owner.m_DirectoryCalls.load(), 1);

    ReaderHolder reader;
    ASSERT_EQ(reader->OpenArchivePath(Output().c_str(), 0), 0);
    EXPECT_STREQ(reader->GetHeader().signature.CStr(), "SorviFS");
    EXPECT_EQ(reader->GetHeader().flags, 0xC0u);
    ASSERT_EQ(reader->GetBlocks().Size(), 1u);
    EXPECT_EQ(reader->GetBlocks()[0].flags, 0x40u);
    // The whole uncompressed stream becomes the block, not just the files' contents. Positions in
    // it do not move, so the node offsets of the source stay valid in the output.
    EXPECT_EQ(reader->GetBlocks()[0].uncompressedSize, stream.bytes.size());
    ASSERT_EQ(reader->GetNodes().size(), 2u);
    EXPECT_STREQ(reader->GetNodes()[0].path.CStr(), "level0");
    EXPECT_EQ(reader->GetNodes()[0].flags, 4u);
    EXPECT_EQ(reader->GetNodes()[1].offset, stream.nodes[1].offset);
    EXPECT_TRUE(ReadAll(*reader.Get(), 0x8000) == stream.bytes);
}

TEST_F(ArchiveConverterTest, BlocksThatArriveInPiecesAreDecodedWhole)
{
    // LZ4 blocks of about 50 KB that do not line up with the reads of the
    // conversion: a block read while only part of it has arrived stays
    // buffered until it is whole.
    FixtureArchive archive;
    for (uint32_t i = 0; i < 6; ++i)
        archive.blocks.push_back(Lz4Block(HalfNoise(0x18000), 2));
    const Bytes contents = archive.Contents();
    archive.nodes.push_back({0, contents.size(), 4, "CAB-1"});
    TestOwner owner(Output(), 0);
    ArchiveConverter converter(&owner, false);
    FeedInPieces(converter, archive.Build(), 3000);
    ASSERT_TRUE(converter.Finish());
    // Header 46, then the directory as the source has it: hash and block count 20, six block
    // records of 10, node count 4 and 26 for the node "CAB-1", then the uncompressed data. The
    // output needs one block record instead of six, so this is an estimate and not the exact file
    // size.
    EXPECT_EQ(converter.GetEstimatedSize(), 46 + (20 + 60 + 4 + 26) + contents.size());

    ReaderHolder reader;
    ASSERT_EQ(reader->OpenArchivePath(Output().c_str(), 0), 0);
    ASSERT_EQ(reader->GetBlocks().Size(), 1u);
    EXPECT_TRUE(ReadAll(*reader.Get(), 0x10000) == contents);
}

TEST_F(ArchiveConverterTest, BorrowedInputConvertsToTheSameBytesAsAFedOne)
{
    // Converted (LZ4 chunks, a legacy stream) and copied unchanged: the
    // archive read in place gives the file the pieces fed give, and takes
    // no further bytes.
    FixtureArchive chunked;
    for (uint32_t i = 0; i < 3; ++i)
        chunked.blocks.push_back(Lz4Block(HalfNoise(0x18000), 2));
    chunked.nodes.push_back({0, chunked.Contents().size(), 4, "CAB-1"});
    const LegacyStream stream = MakeLegacyStream({{"level0", PatternBytes(90000, 1)}, {"a.txt", NoiseBytes(30000)}});
    const struct
    {
        Bytes source;
        int wantedKind;
    } cases[] = {{chunked.Build(), 0}, {MakeLegacyArchive(stream, true, 3), 0}, {chunked.Build(), 2}};
    for (const auto& c : cases)
    {
        TestOwner fedOwner(Output(), c.wantedKind);
        ArchiveConverter fed(&fedOwner, false);
        FeedInPieces(fed, c.source, 4000);
        ASSERT_TRUE(fed.Finish());
        // Both converters write to the same path, so the fed result has to be read before the
        // second one replaces it.
        const Bytes expected = OutputBytes();

        TestOwner borrowedOwner(Output(), c.wantedKind);
        ArchiveConverter borrowed(&borrowedOwner, false);
        // The converter reads the buffer in place, so it must stay alive and unchanged until the
        // conversion is over; here it belongs to the cases array, which outlives both converters.
        EXPECT_GE(borrowed.FeedBorrowed(c.source.data(), c.source.size()), 0);
        // Refusing the extra byte must not spoil the conversion: Finish succeeds right after it.
        EXPECT_EQ(borrowed.Feed(c.source.data(), 1), -1);
        ASSERT_TRUE(borrowed.Finish());
        EXPECT_EQ(borrowedOwner.m_DirectoryCalls.load(), 1);
        EXPECT_TRUE(OutputBytes() == expected);
    }
}

TEST_F(ArchiveConverterTest, HeadersThatNeverBecomeReady)
{
    // A directory at the end of an archive of unknown size.
    Bytes source = BuiltArchive(PatternBytes(0x30000), false);
    // Bytes 26 to 33 hold the total size, after 12 bytes of signature and format version and the
    // two version strings of 6 and 8 bytes. Without it the start of a directory at the end cannot
    // be worked out.
    for (size_t i = 26; i < 34; ++i)
        source[i] = 0;
    TestOwner owner(Output(), 2);
    ArchiveConverter converter(&owner, false);
    // Twelve bytes end right after the format version. A header that is merely incomplete is no
    // error, so Feed asks for nothing and does not fail.
    EXPECT_EQ(converter.Feed(source.data(), 12), 1);
    EXPECT_EQ(FeedInPieces(converter, Bytes(source.begin() + 12, source.end()), 4096), 1);
    // The missing directory becomes an error only here, when no more bytes can come.
    EXPECT_FALSE(converter.Finish());
    EXPECT_EQ(owner.m_HeaderCalls.load(), 0);
    EXPECT_EQ(converter.GetEstimatedSize(), 0u);
    EXPECT_EQ(converter.GetNodes(), nullptr);

    // Not an archive at all.
    ArchiveConverter garbage(&owner, false);
    // Bytes that cannot be an archive fail at once, in contrast to the header above that only
    // stays incomplete.
    EXPECT_EQ(FeedInPieces(garbage, NoiseBytes(0x9000), 0x9000), -1);
}

TEST_F(ArchiveConverterTest, RefusingOwnerStopsTheConversion)
{
    const Bytes source = BuiltArchive(HalfNoise(0x30000), true);
    TestOwner owner(Output(), 2);
    owner.m_AcceptHeader = false;
    ArchiveConverter converter(&owner, false);
    EXPECT_EQ(FeedInPieces(converter, source, 0x10000), -1);
    // FeedInPieces stopped at the first error, and the owner was not asked a second time.
    EXPECT_EQ(owner.m_HeaderCalls.load(), 1);
    // The failure sticks: even a single further byte is refused.
    EXPECT_EQ(converter.Feed(source.data(), 1), -1);
    EXPECT_FALSE(converter.Finish());
}

// The blocks are LZMA and the wanted kind is 2, so the worker has to decode and encode everything
// while this thread goes on feeding.
TEST(ArchiveConverterConcurrencyTest, WorkerConvertsWhileTheDownloadArrives)
{
    TemporaryFolder folder;
    FixtureArchive archive;
    Bytes contents;
    for (uint32_t i = 0; i < 8; ++i)
    {
        archive.blocks.push_back(LzmaBlock(HalfNoise(0x18000), i % 2 == 1));
        contents.insert(contents.end(), archive.blocks.back().contents.begin(), archive.blocks.back().contents.end());
    }
    archive.nodes.push_back({0, contents.size(), 4, "CAB-3"});
    const Bytes source = archive.Build();
    const std::string output = folder / "converted";
    TestOwner owner(output, 2);
    ArchiveConverter converter(&owner, true);
    converter.SetWorkerPriority(Thread::kBelowNormalPriority);
    // With a worker Feed returns 0, since it hands the bytes over and does not wait for the
    // conversion.
    EXPECT_EQ(FeedInPieces(converter, source, 10000), 0);
    std::optional<uint32_t> crc;
    ASSERT_TRUE(converter.Finish(&crc));
    // value_or(1) makes a missing CRC fail the check as well as a wrong one.
    EXPECT_EQ(crc.value_or(1), 0u);

    ReaderHolder reader;
    ASSERT_EQ(reader->OpenArchivePath(output.c_str(), 0), 0);
    for (const ArchiveBlock& block : reader->GetBlocks())
        EXPECT_TRUE(block.flags == 2 || block.flags == 0) << block.flags;
    EXPECT_TRUE(ReadAll(*reader.Get(), 0x20000) == contents);
}

TEST(ArchiveConverterConcurrencyTest, FeedAfterTheWorkerFailedIsRefused)
{
    TemporaryFolder folder;
    TestOwner owner(folder / "converted", 2);
    // Declared after the owner, so it is destroyed first and its worker never calls an owner that
    // is gone.
    ArchiveConverter converter(&owner, true);
    const Bytes garbage = NoiseBytes(0x8000);
    // Still accepted: the worker finds out later that these bytes are no archive, so the error can
    // only show in a later Feed.
    ASSERT_EQ(converter.Feed(garbage.data(), garbage.size()), 0);
    // The worker stops on its own; from then on nothing more is taken.
    int result = 0;
    // The number of tries is limited so that a worker that never reports its failure makes the
    // test fail instead of hang.
    for (int i = 0; i < 2000 && result == 0; ++i)
    {
        ThreadSleep(0.005);
        result = converter.Feed(garbage.data(), 1);
    }
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(converter.Finish());
}

TEST(ArchiveConverterConcurrencyTest, DestroyingAWaitingConverterStopsItsWorker)
{
    TemporaryFolder folder;
    TestOwner owner(folder / "converted", 2);
    // Made with new so that the moment of destruction is an explicit step, while the worker still
    // lacks data and Finish has not been called.
    ArchiveConverter* converter = new ArchiveConverter(&owner, true);
    const Bytes start = NoiseBytes(100);
    ASSERT_EQ(converter->Feed(start.data(), start.size()), 0);
    delete converter; // the worker waits for data and must be woken
    // Reaching this line is the whole check; a worker that was not woken would keep the delete
    // from returning.
    SUCCEED();
}
} // namespace
