/*
 * Opens an archive, reads its directory in one of four layouts, and serves reads from the
 * uncompressed data stream that its blocks form. OpenArchive fills the header, block and node
 * tables, checks them and then builds cumulative offset tables, which Read needs to find the
 * blocks. Read copies stored blocks straight from the file and takes compressed ones through a
 * small cache, where whole blocks are shared between readers and streamed ones are decoded window
 * by window for one reader at a time. A file lock guards the open file and a cache lock the list
 * of entries; the cache lock is not held while a block is read or decoded. The node list of a
 * "SorviWeb" archive comes last, picked out of the data that callers read.
 */
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/Compression.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
// The stand-alone LZMA layout of "SorviWeb" puts an 8-byte size after the
// 5 property bytes.
constexpr uint64_t kLzmaPropertyBytes = 5;
constexpr uint64_t kLegacyLzmaSizeField = 8;
// The smallest dictionary the LZMA decoder works with.
constexpr uint32_t kLzmaMinimumDictionary = 1 << 12;
// How often a reader looks whether another reader has decoded a block.
constexpr double kBusyWaitSeconds = 0.01;
// The first read of a "SorviRaw" node list; it doubles until the list parses.
constexpr uint64_t kRawNodeListFirstRead = 0x10000;

const ArchiveNodes& EmptyNodes()
{
    static const ArchiveNodes s_Empty;
    return s_Empty;
}

uint32_t LoadLittleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

void StoreLittleEndian32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

bool ResizeBytes(DynamicArray<uint8_t>& bytes, uint64_t size)
{
    // Refuses sizes that the conversion to size_t could cut short, which matters where size_t has
    // 32 bits.
    if (size > SIZE_MAX / 2)
        return false;
    bytes.ResizeUninitialized(size_t(size));
    // A resize that could not get its memory shows here as a size other than the one asked for.
    return bytes.Size() == size;
}
} // namespace

// One decoded block or, for a streamed block, the window last decoded. A whole block is busy just
// while it is filled; after that, any number of readers share it through refCount. A streamed
// entry stays busy for the length of a read, because moving its window would pull the bytes away
// from a second reader. An entry may be given to another block only when it is not busy and its
// refCount is 0.
struct ArchiveStorageReader::CachedBlock
{
    // -1 marks an entry whose filling failed; no lookup matches it.
    int64_t blockIndex = -1;
    uint64_t windowStart = 0; // offset inside the block of the window's first byte
    DynamicArray<uint8_t> window{kMemFile};
    std::atomic<int32_t> refCount{0};
    std::atomic<int32_t> busy{0}; // being filled, or read by the one reader of a streamed entry
    uint32_t useStamp = 0;
    Decompressor* stream = nullptr; // the stream state of a streamed block
    DynamicArray<uint8_t> input{kMemFile};
    size_t inputConsumed = 0;
    // Counts the compressed bytes fetched for the block so far, including those in input that the
    // decoder has not taken yet.
    uint64_t compressedRead = 0;
    bool temporary = false; // not in the cache: destroyed after its one use

    bool TakeBusy()
    {
        // The acquire pairs with the release in ClearBusy, so the new holder sees the window as
        // the last holder left it.
        int32_t expected = 0;
        return busy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }
    void ClearBusy() { busy.store(0, std::memory_order_release); }
};

ArchiveStorageReader::ArchiveStorageReader(MemoryLabel label)
    : RefCounted(label), m_Blocks(kMemFile), m_UncompressedOffsets(kMemFile), m_CompressedOffsets(kMemFile),
      m_LegacyDirectory(kMemFile), m_MountPrefix(kMemFile), m_Cache(kMemFile)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    {
        CriticalSection::AutoLock lock(m_FileLock);
        if (m_OpenCount > 0)
            m_File.Close();
        m_OpenCount = 0;
    }
    FreeCache();
    for (Decompressor*& decoder : m_Decoders)
    {
        DestroyDecompressor(decoder);
        decoder = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Opening

int ArchiveStorageReader::OpenArchivePath(const char* path, uint64_t startOffset)
{
    FileLocator locator(path);
    const int result = OpenArchive(locator, startOffset);
    locator.Release();
    return result;
}

int ArchiveStorageReader::OpenArchive(const FileLocator& locator, uint64_t startOffset)
{
    m_Locator = locator;
    if (!Open())
    {
        // Open counts a failed attempt as well; Close takes that count back.
        Close();
        return kArchiveReadInvalid;
    }
    int result;
    {
        // Reading the node list of a "SorviRaw" archive goes through RawRead, which takes this
        // lock again, so the lock must admit the thread that already holds it.
        CriticalSection::AutoLock lock(m_FileLock);
        result = ReadHeaderAndDirectory(startOffset);
    }
    if (result != kArchiveReadOk)
    {
        // The steps before the failure may have filled part of the tables; a reader that failed to
        // open must look empty.
        m_Blocks.Clear();
        m_Nodes.clear();
        m_DirectoryRead.store(false, std::memory_order_release);
        Close();
        if (result == kArchiveReadInvalid)
            ErrorString(FormatString("Unable to read header from archive file: %s", m_Locator.GetPath()));
        return result;
    }
    // This comes last because it trusts the block sizes that CheckTables has accepted. Nothing
    // before it may call Read, which needs these tables.
    BuildOffsetTables();
    return kArchiveReadOk;
}

bool ArchiveStorageReader::Open()
{
    CriticalSection::AutoLock lock(m_FileLock);
    // Calls nest: the first Open opens the file, later ones raise the count, and each needs its
    // own Close.
    if (m_OpenCount++ > 0)
        return true;
    if (!m_File.Open(m_Locator, kFileOpenRead, 0))
    {
        ErrorString(FormatString("Unable to open archive file: %s", m_Locator.GetPath()));
        return false;
    }
    return true;
}

void ArchiveStorageReader::Close()
{
    {
        CriticalSection::AutoLock lock(m_FileLock);
        // A Close too many is ignored, so the count never falls below zero.
        if (m_OpenCount == 0 || --m_OpenCount > 0)
            return;
        m_File.Close();
        // An accessor locator's wrapper goes away with its file: forget it so
        // that a later Open fails instead of using it.
        if (!m_Locator.GetHandler())
            m_Locator.SetHandlers(nullptr, nullptr);
    }
    // The last Close also drops the decoded blocks, after the file lock has been released.
    FreeCache();
}

int ArchiveStorageReader::ReadHeaderAndDirectory(uint64_t startOffset)
{
    ArchiveFileStream stream(m_File, startOffset);
    String signature(kMemFile);
    int result = ReadArchiveSignature(stream, signature);
    if (result != kArchiveReadOk)
        return result;

    if (signature == kArchiveSignatureFS)
        return ReadCurrentArchive(stream, startOffset);
    if (signature == kArchiveSignatureWeb)
    {
        // Version 6 under the old signature is the current format.
        const uint64_t afterSignature = stream.GetPosition();
        uint32_t version = 0;
        if ((result = stream.ReadU32(version)) != kArchiveReadOk)
            return result;
        // The version was just a look ahead: both readers below expect to read it again
        // themselves.
        stream.Seek(afterSignature);
        if (version == kArchiveFormatVersion)
            return ReadCurrentArchive(stream, startOffset);
        m_Header.signature = signature;
        return ReadLegacyStreamArchive(stream, startOffset, true);
    }
    if (signature == kArchiveSignatureRaw || signature == kArchiveSignatureArchive)
    {
        m_Header.signature = signature;
        m_Header.flags = (m_Header.flags & ~kArchiveDirectoryKindMask) | kArchiveHasNodes;
        if (signature == kArchiveSignatureRaw)
            return ReadLegacyStreamArchive(stream, startOffset, false);
        return ReadLegacyArchive(stream, startOffset);
    }
    return kArchiveReadInvalid;
}

int ArchiveStorageReader::ReadCurrentArchive(ArchiveFileStream& stream, uint64_t startOffset)
{
    // An archive that opened with "SorviWeb" and version 6 gets this signature too. CheckTables
    // relies on it to know that the blocks start at GetDataOffset.
    m_Header.signature = kArchiveSignatureFS;
    int result = ReadArchiveHeaderFields(stream, m_Header);
    if (result != kArchiveReadOk)
        return result;
    if (m_Header.IsDirectoryAtEnd() && m_Header.totalSize == 0)
        return kArchiveReadShort; // the directory cannot be located
    // Header and directory lie inside the archive, and the directory is small
    // enough to hold in memory.
    const uint64_t headerSize = m_Header.GetHeaderSize();
    // The first test keeps the subtraction in the second from wrapping. With a total size of 100
    // and a header of 46 bytes, a stored directory of up to 54 bytes passes.
    if (m_Header.totalSize < headerSize || m_Header.totalSize - headerSize < m_Header.compressedDirectorySize ||
        m_Header.uncompressedDirectorySize > kMaxArchiveDirectorySize)
        return kArchiveReadInvalid;
    if ((result = ReadCurrentDirectory(startOffset)) != kArchiveReadOk)
        return result;

    // The blocks lie between the header and the end of the archive, before
    // a directory at the end.
    const uint64_t dataLimit =
        m_Header.totalSize - (m_Header.IsDirectoryAtEnd() ? m_Header.compressedDirectorySize : 0);
    if ((result = CheckTables(dataLimit)) != kArchiveReadOk)
        return result;
    // Set after the nodes are complete, with release order, so that a thread that sees the flag
    // also sees the nodes.
    m_DirectoryRead.store(true, std::memory_order_release);
    m_DataStart = startOffset + m_Header.GetDataOffset();
    return m_File.Seek(int64_t(m_DataStart), kFileSeekBegin) ? kArchiveReadOk : kArchiveReadShort;
}

int ArchiveStorageReader::ReadCurrentDirectory(uint64_t startOffset)
{
    const uint32_t kind = m_Header.GetDirectoryKind();
    const uint32_t storedSize = m_Header.compressedDirectorySize;
    Decompressor* decoder = nullptr;
    if (kind != kCompressionNone && !(decoder = GetDecoder(int(kind))))
        return kArchiveReadInvalid;

    DynamicArray<uint8_t> stored(kMemTempAlloc);
    if (!ResizeBytes(stored, storedSize))
        return kArchiveReadInvalid;
    uint64_t got = 0;
    if (ReadArchiveFileAt(m_File, startOffset + m_Header.GetDirectoryOffset(), storedSize, stored.Data(), &got) !=
        kArchiveReadOk)
        return kArchiveReadFailed;
    // The read itself worked but the file ends too early, which callers can tell apart from a
    // failed read.
    if (got != storedSize)
        return kArchiveReadShort;

    DynamicArray<uint8_t> decoded(kMemTempAlloc);
    const DynamicArray<uint8_t>* directory = &stored;
    if (decoder)
    {
        const size_t expected = m_Header.uncompressedDirectorySize;
        if (!ResizeBytes(decoded, expected))
            return kArchiveReadInvalid;
        size_t consumed = storedSize;
        size_t produced = expected;
        if (!decoder->Decompress(stored.Data(), &consumed, decoded.Data(), &produced) || produced != expected)
            return kArchiveReadShort;
        directory = &decoded;
    }
    uint8_t hash[kArchiveHashSize];
    // The hash goes to a local array first, so m_Hash changes only when the whole directory has
    // parsed.
    if (!ParseArchiveDirectory(directory->Data(), directory->Size(), m_Header.HasNodes(), hash, m_Blocks, m_Nodes))
        return kArchiveReadInvalid;
    memcpy(m_Hash, hash, sizeof(m_Hash));
    return kArchiveReadOk;
}

int ArchiveStorageReader::ReadLegacyStreamArchive(ArchiveFileStream& stream, uint64_t startOffset, bool lzma)
{
    LegacyStreamHeader legacy;
    int result = ReadLegacyStreamHeader(stream, startOffset, legacy);
    if (result != kArchiveReadOk)
        return result;
    m_Header.formatVersion = legacy.version;
    m_Header.playerVersion = legacy.playerVersion;
    m_Header.engineVersion = legacy.engineVersion;
    m_Header.totalSize = legacy.completeFileSize;

    // The data is one streamed block with the last level's sizes.
    m_Blocks.Clear();
    // Both layouts are marked as streamed, which exempts their one block from the size limit for
    // blocks decoded whole.
    const uint16_t flags = uint16_t(int(lzma ? kCompressionLzma : kCompressionNone) | int(kArchiveBlockStreamed));
    if (legacy.levelCount > 0 &&
        !m_Blocks.PushBack(ArchiveBlock{legacy.uncompressedSize, legacy.compressedSize, flags}))
        return kArchiveReadInvalid;
    // The stored bytes are 5 property bytes, an 8-byte size and the data. Taking the 8 bytes off
    // here makes block offsets run as if the size were not there, and RawRead steps over it: 1000
    // stored bytes become 992, and offset 5 is read from byte 13. The lower bound of 9 keeps the
    // subtraction from wrapping.
    if (lzma && !m_Blocks.Empty() && m_Blocks[0].compressedSize >= kLzmaPropertyBytes + 4)
    {
        m_SkipLegacyLzmaSize = true;
        m_Blocks[0].compressedSize -= uint32_t(kLegacyLzmaSizeField);
    }
    // This layout gives no limit to compare the stored sizes with, so UINT64_MAX switches that
    // test off; the tests of each block still apply.
    if ((result = CheckTables(UINT64_MAX)) != kArchiveReadOk)
        return result;
    // Must be set before ReadRawNodeList, since RawRead adds it to every offset.
    m_DataStart = startOffset + legacy.headerSize;
    // A compressed stream cannot be parsed here without decoding it; its node list is collected by
    // FeedLegacyDirectory during later reads.
    if (!lzma && (result = ReadRawNodeList()) != kArchiveReadOk)
        return result;
    return m_File.Seek(int64_t(m_DataStart), kFileSeekBegin) ? kArchiveReadOk : kArchiveReadShort;
}

int ArchiveStorageReader::ReadRawNodeList()
{
    // The stored stream opens with the node list; read more of it until it parses.
    const uint64_t streamSize = m_Blocks.Empty() ? 0 : m_Blocks[0].uncompressedSize;
    const uint64_t limit = std::min<uint64_t>(streamSize, kMaxArchiveDirectorySize);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    // Each round reads again from the start of the stream. For a stream of 100000 bytes the sizes
    // are 65536 and then 100000, where the limit stops the doubling.
    for (uint64_t want = std::min(kRawNodeListFirstRead, limit);; want = std::min(want * 2, limit))
    {
        if (!ResizeBytes(bytes, want))
            return kArchiveReadInvalid;
        uint64_t got = 0;
        const int read = RawRead(0, want, bytes.Data(), &got);
        if (read != kArchiveReadOk)
            return read;
        const int parsed = ParseLegacyNodeList(bytes.Data(), size_t(got), streamSize, m_Nodes);
        if (parsed == kArchiveReadOk)
        {
            m_DirectoryRead.store(true, std::memory_order_release);
            return kArchiveReadOk;
        }
        // A list that does not parse counts as short when the file ended before the bytes asked
        // for. When all of them came, it is invalid if the parser rejected it or if there is
        // nothing more to read.
        if (parsed == kArchiveReadInvalid || got < want || want == limit)
            return got < want ? kArchiveReadShort : kArchiveReadInvalid;
    }
}

int ArchiveStorageReader::ReadLegacyArchive(ArchiveFileStream& stream, uint64_t startOffset)
{
    // The header position is a position in the file, not in the archive.
    uint64_t headerPosition = 0;
    uint32_t version = 0, directoryOffset = 0, dataOffset = 0, nodeCount = 0, blockCount = 0;
    // The results of single reads are not looked at: the stream keeps its first failure, and the
    // next checked read returns it.
    stream.ReadU64(headerPosition);
    stream.Seek(headerPosition);
    if (stream.ReadU32(version) != kArchiveReadOk)
        return stream.GetResult();
    if (version != kArchiveLegacyArchiveVersion)
        return kArchiveReadInvalid;
    m_Header.formatVersion = version;
    stream.ReadString(m_Header.playerVersion);
    stream.ReadString(m_Header.engineVersion);
    stream.Skip(kArchiveHashSize + 8); // hash and two values, not used
    stream.ReadU32(directoryOffset);
    // The directory offset counts from the header position, while the data offset read next counts
    // from the start of the archive.
    stream.Seek(headerPosition + directoryOffset);
    stream.ReadU32(dataOffset);
    if (stream.ReadU32(nodeCount) != kArchiveReadOk)
        return stream.GetResult();

    // No directory size is stored: the tables must fit in the file and in
    // the largest directory.
    const uint64_t fileLength = m_File.GetLength();
    // Tells whether count records can lie in the rest of the file. Dividing the room avoids an
    // overflow of count times size, and the inner minimum gives 0 room when the position is past
    // the end. With 2100 bytes left and at least 21 bytes per node (20 fixed and a NUL), 100 nodes
    // pass and 101 do not.
    const auto fitsInFile = [&](uint64_t count, uint64_t recordSize)
    {
        const uint64_t room =
            std::min<uint64_t>(fileLength - std::min(fileLength, stream.GetPosition()), kMaxArchiveDirectorySize);
        return count <= room / recordSize;
    };
    // Must come before the assignment, which allocates memory for as many nodes as the file
    // claims.
    if (!fitsInFile(nodeCount, kArchiveNodeRecordFixedSize + 1))
        return kArchiveReadInvalid;
    m_Nodes.assign(nodeCount, ArchiveNode{0, 0, 0, String(kMemFile)});
    for (ArchiveNode& node : m_Nodes)
    {
        stream.ReadU64(node.offset);
        stream.ReadU64(node.size);
        stream.ReadU32(node.flags);
        stream.ReadString(node.path);
    }

    // N + 1 uncompressed offsets, then N + 1 records {offset, kind, flags}.
    if (stream.ReadU32(blockCount) != kArchiveReadOk)
        return stream.GetResult();
    // With UINT32_MAX blocks, the 32-bit loop counter below could never exceed blockCount and the
    // loop would not end. Each of the N + 1 entries takes 8 bytes for its uncompressed offset and
    // 16 for its record.
    if (blockCount == UINT32_MAX || !fitsInFile(uint64_t(blockCount) + 1, 8 + 16))
        return kArchiveReadInvalid;
    DynamicArray<uint64_t> uncompressed(kMemTempAlloc);
    if (!uncompressed.Resize(size_t(blockCount) + 1) || !m_Blocks.Resize(blockCount))
        return kArchiveReadInvalid;
    for (uint64_t& offset : uncompressed)
        stream.ReadU64(offset);
    uint64_t previousOffset = 0;
    for (uint32_t i = 0; i <= blockCount; ++i)
    {
        uint64_t offset = 0;
        uint32_t kind = 0, flags = 0;
        stream.ReadU64(offset);
        stream.ReadU32(kind);
        if (stream.ReadU32(flags) != kArchiveReadOk)
            return stream.GetResult();
        if (i > 0)
        {
            // A block's size is the distance to the next offset: offsets 0, 400 and 1000 describe
            // two blocks of 400 and 600 bytes. Falling offsets make the differences wrap, so the
            // order is tested before they are used.
            const uint64_t compressedSize = offset - previousOffset;
            const uint64_t uncompressedSize = uncompressed[i] - uncompressed[i - 1];
            if (offset < previousOffset || uncompressed[i] < uncompressed[i - 1] || compressedSize > UINT32_MAX ||
                uncompressedSize > UINT32_MAX)
                return kArchiveReadInvalid;
            m_Blocks[i - 1].compressedSize = uint32_t(compressedSize);
            m_Blocks[i - 1].uncompressedSize = uint32_t(uncompressedSize);
        }
        // The last record just closes the last block, so its kind and flags are ignored.
        if (i < blockCount)
        {
            if (kind > kArchiveBlockKindMask)
                return kArchiveReadInvalid;
            // The lowest bit of the stored flags means streamed; the kind has been checked to fit
            // its 6 bits, so the two cannot mix.
            m_Blocks[i].flags = uint16_t(kind | ((flags & 1) ? kArchiveBlockStreamed : 0));
        }
        previousOffset = offset;
    }
    int result;
    if ((result = CheckTables(UINT64_MAX)) != kArchiveReadOk)
        return result;
    m_DirectoryRead.store(true, std::memory_order_release);
    m_DataStart = startOffset + dataOffset;
    return m_File.Seek(int64_t(m_DataStart), kFileSeekBegin) ? kArchiveReadOk : kArchiveReadShort;
}

int ArchiveStorageReader::CheckTables(uint64_t dataLimit) const
{
    // The sums have 64 bits because many 32-bit block sizes together can exceed 32 bits.
    uint64_t stored = 0;
    uint64_t streamSize = 0;
    for (const ArchiveBlock& block : m_Blocks)
    {
        stored += block.compressedSize;
        streamSize += block.uncompressedSize;
        // A block decoded whole whose two sizes are equal counts as stored uncompressed, whatever
        // its kind says. ReadFromBlock and GetRequiredFilePosition make the same test, so a change
        // here must be made there too.
        const bool storedAsIs = block.GetKind() == kCompressionNone ||
                                (!block.IsStreamed() && block.compressedSize == block.uncompressedSize);
        // A stored block is read in place, so both sizes must agree; a block
        // decoded whole must fit the largest window.
        if (block.GetKind() == kCompressionNone && block.compressedSize != block.uncompressedSize)
            return kArchiveReadInvalid;
        if (!storedAsIs && !block.IsStreamed() &&
            (block.uncompressedSize > kMaxArchiveBlockSize || block.compressedSize > kMaxArchiveBlockSize))
            return kArchiveReadInvalid;
    }
    // The blocks fill the archive exactly: its total size is header plus
    // directory plus the stored block sizes, so a copy never waits for bytes
    // that do not come.
    const uint64_t dataOffset = m_Header.signature == kArchiveSignatureFS ? m_Header.GetDataOffset() : 0;
    // Take a total size of 1000, a header of 46 bytes and a directory of 60. With the directory at
    // the end the limit is 940 and the data starts at 46; with it in front they are 1000 and 106.
    // Either way the stored sizes must add up to 894.
    if (dataLimit != UINT64_MAX && (dataOffset > dataLimit || stored != dataLimit - dataOffset))
        return kArchiveReadInvalid;
    return ArchiveNodesFitInStream(m_Nodes, streamSize) ? kArchiveReadOk : kArchiveReadInvalid;
}

void ArchiveStorageReader::BuildOffsetTables()
{
    // The tables have one entry more than there are blocks, so the last holds the total size.
    // Blocks of 100, 0 and 50 bytes give 0, 100, 100, 150.
    const size_t count = m_Blocks.Size();
    m_UncompressedOffsets.Resize(count + 1);
    m_CompressedOffsets.Resize(count + 1);
    m_UncompressedOffsets[0] = 0;
    m_CompressedOffsets[0] = 0;
    uint32_t hint = 0x10000;
    float smallestRatio = 1.0f;
    bool anyRatio = false;
    for (size_t i = 0; i < count; ++i)
    {
        const ArchiveBlock& block = m_Blocks[i];
        m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + block.uncompressedSize;
        m_CompressedOffsets[i + 1] = m_CompressedOffsets[i] + block.compressedSize;
        // Streamed blocks are left out because they are read in pieces, never as a whole.
        if (!block.IsStreamed() && block.compressedSize > hint)
            hint = block.compressedSize;
        if (block.uncompressedSize > 0 && block.compressedSize > 0)
        {
            const float ratio = float(block.compressedSize) / float(block.uncompressedSize);
            if (!anyRatio || ratio < smallestRatio)
                smallestRatio = ratio;
            anyRatio = true;
        }
    }
    // Turns the largest stored size, at least 65536, into uncompressed bytes by the strongest
    // compression found. A stored size of 65536 and a smallest ratio of 0.25 give 262144.
    const double scaled = anyRatio ? double(hint) / double(smallestRatio) : double(hint);
    // A double beyond the range of uint32_t must not be converted, so the value is capped first.
    m_ReadAheadHint = scaled >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(scaled);
}

// ---------------------------------------------------------------------------
// Reading

uint64_t ArchiveStorageReader::GetUncompressedSize() const
{
    return m_UncompressedOffsets.Empty() ? 0 : m_UncompressedOffsets.Back();
}

const ArchiveNodes& ArchiveStorageReader::GetNodes() const
{
    // Until the flag is set, FeedLegacyDirectory may still replace m_Nodes, so callers get a fixed
    // empty list instead.
    return IsDirectoryRead() ? m_Nodes : EmptyNodes();
}

int ArchiveStorageReader::RawRead(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    CriticalSection::AutoLock lock(m_FileLock);
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    *bytesRead = 0;
    // Without the skip, one read; with it, the property bytes come from
    // their place and everything after them from 8 bytes further on.
    uint64_t head = size;
    // Splits a request that spans the size field. For offset 3 and size 10, the first 2 bytes come
    // from 3 and 4, and the other 8 from byte 13 on.
    if (m_SkipLegacyLzmaSize)
        head = offset >= kLzmaPropertyBytes ? 0 : std::min(size, kLzmaPropertyBytes - offset);
    uint64_t got = 0;
    if (head > 0)
    {
        if (ReadArchiveFileAt(m_File, m_DataStart + offset, head, destination, &got) != kArchiveReadOk)
            return kArchiveReadFailed;
        *bytesRead = got;
        // Ends here when the file ran out, or when the first part was the whole request, as it is
        // for every archive without the size field.
        if (got < head || head == size)
            return kArchiveReadOk;
    }
    const uint64_t tailOffset = offset + head;
    if (ReadArchiveFileAt(m_File, m_DataStart + tailOffset + kLegacyLzmaSizeField, size - head, destination + head,
                          &got) != kArchiveReadOk)
        return kArchiveReadFailed;
    *bytesRead += got;
    return kArchiveReadOk;
}

bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    uint64_t total = 0;
    if (bytesRead)
        *bytesRead = 0;
    const uint64_t end = GetUncompressedSize();
    // Starting at or past the end is a failure, unlike a read that starts inside the stream and
    // comes back short.
    if (m_Blocks.Empty() || offset >= end)
        return false;
    size_t block = FindBlock(offset);
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t position = offset;
    while (total < size && block < m_Blocks.Size())
    {
        const uint64_t inBlock = position - m_UncompressedOffsets[block];
        const uint64_t left = m_Blocks[block].uncompressedSize - inBlock;
        // The previous round used up this block, or the block is empty; either way the next one
        // goes on at the same position.
        if (left == 0)
        {
            ++block;
            continue;
        }
        const uint64_t want = std::min(size - total, left);
        uint64_t got = 0;
        // Only negative codes fail the read. The count for the caller then stays 0, although part
        // of the buffer may have been written.
        if (ReadFromBlock(block, inBlock, want, destination + total, &got) < 0)
            return false;
        total += got;
        position += got;
        // Bytes are missing here, and another round would ask for the same ones again.
        if (got < want)
            break;
    }
    // While the node list is unknown, every successful read may bring the next piece of it.
    if (!IsDirectoryRead() && total > 0)
        FeedLegacyDirectory(offset, destination, total);
    if (bytesRead)
        *bytesRead = total;
    return true;
}

// The offset must lie below the total size, or the result is past the last block. With the table
// 0, 100, 100, 150, offset 99 gives block 0 and offset 100 gives block 2, so an empty block is
// never chosen.
size_t ArchiveStorageReader::FindBlock(uint64_t offset) const
{
    // The first cumulative offset above the offset, less one.
    const uint64_t* first = m_UncompressedOffsets.Data();
    const uint64_t* last = first + m_UncompressedOffsets.Size();
    return size_t(std::upper_bound(first, last, offset) - first) - 1;
}

uint64_t ArchiveStorageReader::GetRequiredFilePosition(uint64_t offset) const
{
    if (m_Blocks.Empty() || offset >= GetUncompressedSize())
        return UINT64_MAX;
    const size_t index = FindBlock(offset);
    const ArchiveBlock& block = m_Blocks[index];
    // How much input a streaming decoder needs for an offset is not known in advance, so no
    // position can be named.
    if (block.IsStreamed() && block.GetKind() != kCompressionNone)
        return UINT64_MAX;
    uint64_t position = m_DataStart + m_CompressedOffsets[index];
    // Stored bytes map one to one, so the exact byte can be named. For a compressed block the
    // answer is its first byte.
    if (block.GetKind() == kCompressionNone || block.compressedSize == block.uncompressedSize)
        position += offset - m_UncompressedOffsets[index];
    return position;
}

int ArchiveStorageReader::ReadFromBlock(size_t blockIndex, uint64_t offset, uint64_t size, uint8_t* buffer,
                                        uint64_t* bytesRead)
{
    const ArchiveBlock& block = m_Blocks[blockIndex];
    *bytesRead = 0;
    // Stored bytes need neither decoding nor the cache. The block offset is added to the stored
    // offset, which holds because both sizes are equal.
    if (block.GetKind() == kCompressionNone || (!block.IsStreamed() && block.compressedSize == block.uncompressedSize))
        return RawRead(m_CompressedOffsets[blockIndex] + offset, size, buffer, bytesRead);

    int result = kArchiveReadOk;
    CachedBlock* entry = FindCachedBlock(blockIndex, offset);
    if (!entry && !block.IsStreamed() && offset == 0 && size == block.uncompressedSize)
    {
        // The whole block is wanted and not cached: it is decoded straight
        // into the caller's buffer, and the cache is left as it was.
        result = DecodeBlock(blockIndex, buffer);
        if (result == kArchiveReadOk)
            *bytesRead = size;
        return result;
    }
    // A short first step still returns an entry, and result then holds the short code. The loop
    // below copies what the window has and stops.
    if (!entry && !(entry = FillCachedBlock(blockIndex, &result)))
        return result;
    uint64_t copied = 0;
    for (;;)
    {
        // A read may span several windows of a streamed block: the part in this window is copied,
        // the window moves on, and the copy resumes at the new position. Windows that lie wholly
        // before the position are decoded and passed over.
        const uint64_t position = offset + copied;
        const uint64_t windowEnd = entry->windowStart + entry->window.Size();
        if (position >= entry->windowStart && position < windowEnd)
        {
            const uint64_t n = std::min(size - copied, windowEnd - position);
            memcpy(buffer + copied, entry->window.Data() + (position - entry->windowStart), size_t(n));
            copied += n;
            if (copied == size)
                break;
            continue;
        }
        // Only a streamed window moves on; a step that made no progress ends the read.
        if (!block.IsStreamed() || result != kArchiveReadOk)
            break;
        // A short step can still have produced bytes, so the loop goes round once more to copy
        // them before the test above ends it.
        result = StreamStep(*entry, blockIndex);
        if (result < 0)
            break;
    }
    ReleaseCachedBlock(entry);
    *bytesRead = copied;
    // Running short is no error for the caller, who sees it in the number of bytes copied.
    return result < 0 ? result : kArchiveReadOk;
}

// ---------------------------------------------------------------------------
// The block cache

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FindCachedBlock(size_t blockIndex, uint64_t position)
{
    const bool streamed = m_Blocks[blockIndex].IsStreamed();
    CriticalSection::AutoLock lock(m_CacheLock);
    for (CachedBlock* entry : m_Cache)
    {
        if (entry->blockIndex != int64_t(blockIndex))
            continue;
        if (!streamed)
        {
            // Wait for a reader that is still decoding it.
            entry->refCount.fetch_add(1, std::memory_order_acq_rel);
            // The reader that decodes the block needs this lock to record a failure, so it must be
            // free during the wait. The reference taken above keeps FillCachedBlock from giving
            // the entry to another block meanwhile.
            m_CacheLock.Unlock();
            while (entry->busy.load(std::memory_order_acquire) != 0)
                ThreadSleep(kBusyWaitSeconds);
            m_CacheLock.Lock();
            // The decoding failed and the index was reset to -1. The caller gets no entry and
            // tries to fill one itself.
            if (entry->blockIndex != int64_t(blockIndex))
            {
                entry->refCount.fetch_sub(1, std::memory_order_acq_rel);
                return nullptr;
            }
            entry->useStamp = ++m_NextUseStamp;
            return entry;
        }
        // Another reader is using this stream state. The search goes on, since a streamed block
        // can have several entries at different positions.
        if (!entry->TakeBusy())
            continue;
        // The position may also lie exactly at the window's end, where the next step continues: a
        // window of 500 bytes from 1000 serves positions 1000 to 1500. Earlier bytes are gone, and
        // a reader that needs them starts a new stream at the front.
        if (entry->windowStart <= position && position <= entry->windowStart + entry->window.Size())
        {
            entry->refCount.fetch_add(1, std::memory_order_acq_rel);
            entry->useStamp = ++m_NextUseStamp;
            return entry;
        }
        entry->ClearBusy();
    }
    return nullptr;
}

// Returns an entry with one reference for the caller, who must give it back through
// ReleaseCachedBlock. A streamed entry is also still marked busy. On failure it returns null with
// the code in result.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::FillCachedBlock(size_t blockIndex, int* result)
{
    const bool streamed = m_Blocks[blockIndex].IsStreamed();
    CachedBlock* entry = nullptr;
    {
        CriticalSection::AutoLock lock(m_CacheLock);
        // The least recently used entry that nobody reads.
        for (CachedBlock* candidate : m_Cache)
        {
            // Busy is taken before refCount is read, and the best candidate so far keeps it until
            // a less recently used one replaces it. This way no one else can claim the chosen
            // entry.
            if (!candidate->TakeBusy())
                continue;
            if (candidate->refCount.load(std::memory_order_acquire) == 0 &&
                (!entry || candidate->useStamp < entry->useStamp))
            {
                if (entry)
                    entry->ClearBusy();
                entry = candidate;
            }
            else
                candidate->ClearBusy();
        }
        // The cache grows only when every entry is in use.
        if (!entry)
        {
            entry = NewLabelled<CachedBlock>(kMemFile);
            if (!entry)
            {
                *result = kArchiveReadInvalid;
                return nullptr;
            }
            entry->busy.store(1, std::memory_order_relaxed);
            // An entry that finds no place in the list serves this one read; lookups cannot find
            // it, so its user must destroy it.
            entry->temporary = m_Cache.Size() >= kMaxCachedBlocks || !m_Cache.PushBack(entry);
        }
        // The block index is set under the lock and before decoding, so that other readers of a
        // whole block find the entry and wait instead of decoding it again.
        ResetCachedBlock(*entry, blockIndex);
        entry->refCount.store(1, std::memory_order_release);
    }

    *result = streamed ? StreamStep(*entry, blockIndex) : DecodeWholeBlock(*entry, blockIndex);
    // A streamed entry is still useful after a short step, as its window holds the bytes decoded
    // so far. A whole block must be complete.
    if (*result == kArchiveReadOk || (streamed && *result == kArchiveReadShort))
    {
        if (!streamed)
            entry->ClearBusy();
        return entry;
    }
    {
        CriticalSection::AutoLock lock(m_CacheLock);
        // Waiting readers look at the index once busy is cleared, so it must be reset first.
        entry->blockIndex = -1;
        entry->refCount.fetch_sub(1, std::memory_order_acq_rel);
        entry->ClearBusy();
    }
    if (entry->temporary)
        DestroyCachedBlock(entry);
    return nullptr;
}

void ArchiveStorageReader::ResetCachedBlock(CachedBlock& entry, size_t blockIndex)
{
    const ArchiveBlock& block = m_Blocks[blockIndex];
    const bool streamed = block.IsStreamed() && block.GetKind() != kCompressionNone;
    // A decoder of the same kind is kept and restarted, which saves creating one; one of another
    // kind, or one not needed any more, is destroyed.
    if (entry.stream && (!streamed || entry.stream->GetKind() != block.GetKind()))
    {
        DestroyDecompressor(entry.stream);
        entry.stream = nullptr;
    }
    entry.windowStart = 0;
    entry.window.Clear();
    entry.input.Clear();
    entry.inputConsumed = 0;
    entry.compressedRead = 0;
    if (streamed)
    {
        if (!entry.stream)
            entry.stream = CreateDecompressor(block.GetKind(), kMemFile);
        // Without a stream, the first StreamStep returns the invalid code, so this failure needs
        // no report here.
        if (entry.stream && !entry.stream->BeginStream())
        {
            DestroyDecompressor(entry.stream);
            entry.stream = nullptr;
        }
    }
    entry.blockIndex = int64_t(blockIndex);
    entry.useStamp = ++m_NextUseStamp;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    // Must be read before the reference is dropped: after that, the entry can be given to another
    // block and its index changes.
    const bool streamed = m_Blocks[size_t(entry->blockIndex)].IsStreamed();
    entry->refCount.fetch_sub(1, std::memory_order_acq_rel);
    if (streamed)
        entry->ClearBusy();
    if (entry->temporary)
        DestroyCachedBlock(entry);
}

void ArchiveStorageReader::DestroyCachedBlock(CachedBlock* entry)
{
    DestroyDecompressor(entry->stream);
    DeleteLabelled(entry, kMemFile);
}

// Entries are destroyed without a look at refCount or busy, so all reads must be over before the
// last Close or the destructor.
void ArchiveStorageReader::FreeCache()
{
    CriticalSection::AutoLock lock(m_CacheLock);
    for (CachedBlock* entry : m_Cache)
        DestroyCachedBlock(entry);
    m_Cache.ClearDealloc();
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    CriticalSection::AutoLock lock(m_CacheLock);
    return m_Cache.Size();
}

Decompressor* ArchiveStorageReader::GetDecoder(int kind)
{
    if (kind <= kCompressionNone)
        return nullptr;
    // Whole blocks of one kind share a decoder, created at first use. The lock covers its
    // creation, not the decoding done with it later. Streamed blocks have decoders of their own
    // because those keep state between steps.
    CriticalSection::AutoLock lock(m_CacheLock);
    if (kind < int(sizeof(m_Decoders) / sizeof(m_Decoders[0])))
    {
        if (!m_Decoders[kind])
            m_Decoders[kind] = CreateDecompressor(kind, kMemFile);
        return m_Decoders[kind];
    }
    CreateDecompressor(kind, kMemFile); // reports the unsupported kind
    return nullptr;
}

int ArchiveStorageReader::DecodeWholeBlock(CachedBlock& entry, size_t blockIndex)
{
    if (!ResizeBytes(entry.window, m_Blocks[blockIndex].uncompressedSize))
        return kArchiveReadInvalid;
    const int result = DecodeBlock(blockIndex, entry.window.Data());
    if (result == kArchiveReadOk)
        entry.windowStart = 0;
    return result;
}

int ArchiveStorageReader::DecodeBlock(size_t blockIndex, uint8_t* out)
{
    const ArchiveBlock& block = m_Blocks[blockIndex];
    Decompressor* decoder = GetDecoder(block.GetKind());
    if (!decoder)
        return kArchiveReadInvalid;
    size_t consumed = block.compressedSize;
    size_t produced = block.uncompressedSize;
    // Counts from the start of the file, not of the archive, and the resident bytes are indexed in
    // the same way.
    const uint64_t start = m_DataStart + m_CompressedOffsets[blockIndex];
    // When the stored bytes are already in memory, they are decoded in place, without a copy or
    // the file lock. The start is compared first so that the subtraction cannot wrap. Streams with
    // the size field are excluded because their bytes are not contiguous.
    if (m_ResidentBytes != nullptr && !m_SkipLegacyLzmaSize && start <= m_ResidentSize &&
        block.compressedSize <= m_ResidentSize - start)
        return decoder->Decompress(m_ResidentBytes + start, &consumed, out, &produced) &&
                       produced == block.uncompressedSize
                   ? kArchiveReadOk
                   : kArchiveReadInvalid;
    DynamicArray<uint8_t> compressed(kMemFile);
    if (!ResizeBytes(compressed, block.compressedSize))
        return kArchiveReadInvalid;
    uint64_t got = 0;
    const int read = RawRead(m_CompressedOffsets[blockIndex], block.compressedSize, compressed.Data(), &got);
    if (read != kArchiveReadOk)
        return read;
    if (got != block.compressedSize)
        return kArchiveReadShort;
    // Decoding must give exactly the size in the block table, since the offsets of all later
    // blocks are computed from it.
    if (!decoder->Decompress(compressed.Data(), &consumed, out, &produced) || produced != block.uncompressedSize)
        return kArchiveReadInvalid;
    return kArchiveReadOk;
}

// Just the pointer is kept, and it is not freed here: the bytes must outlive every read that can
// use them. Null turns their use off.
void ArchiveStorageReader::SetResidentBytes(const uint8_t* bytes, uint64_t size)
{
    m_ResidentBytes = bytes;
    m_ResidentSize = bytes != nullptr ? size : 0;
}

int ArchiveStorageReader::ReadStreamInput(CachedBlock& entry, size_t blockIndex)
{
    const ArchiveBlock& block = m_Blocks[blockIndex];
    // Called only when the previous input is used up, because the buffer is overwritten. The last
    // piece is cut to what remains of the block.
    const uint64_t want = std::min<uint64_t>(kStreamWindowSize, block.compressedSize - entry.compressedRead);
    entry.inputConsumed = 0;
    if (!ResizeBytes(entry.input, want))
        return kArchiveReadInvalid;
    uint64_t got = 0;
    const int read = RawRead(m_CompressedOffsets[blockIndex] + entry.compressedRead, want, entry.input.Data(), &got);
    if (read != kArchiveReadOk)
        return read;
    if (entry.compressedRead == 0 && got >= kLzmaPropertyBytes && block.GetKind() == kCompressionLzma)
    {
        // The decoder never looks further back than what it has produced, so
        // a dictionary larger than the block is cut to the block's size; an
        // oversized one that is still needed is refused.
        const uint32_t asked = LoadLittleEndian32(entry.input.Data() + 1);
        // An LZMA stream starts with one property byte and the dictionary size in four
        // little-endian bytes. A block of 1 MB that asks for 8 MB gets 1 MB. A block of 100 MB
        // that asks for 80 MB still needs all 80, which is above the limit of 64 MB, and is
        // refused.
        const uint32_t needed = std::max(block.uncompressedSize, kLzmaMinimumDictionary);
        const uint32_t dictionary = std::min(asked, needed);
        if (dictionary > kMaxArchiveLzmaDictionarySize)
            return kArchiveReadInvalid;
        StoreLittleEndian32(entry.input.Data() + 1, dictionary);
    }
    // Fewer bytes than wanted may have come, or none; StreamStep reads an empty input as the end
    // of the file.
    entry.input.ResizeUninitialized(size_t(got));
    entry.compressedRead += got;
    return kArchiveReadOk;
}

int ArchiveStorageReader::StreamStep(CachedBlock& entry, size_t blockIndex)
{
    const ArchiveBlock& block = m_Blocks[blockIndex];
    if (!entry.stream)
        return kArchiveReadInvalid;
    // The old window's size must be added before the resize below changes it. In the first step
    // the window is empty and the start stays 0.
    entry.windowStart += entry.window.Size();
    const uint64_t capacity = std::min<uint64_t>(kStreamWindowSize, block.uncompressedSize - entry.windowStart);
    if (!ResizeBytes(entry.window, capacity))
        return kArchiveReadInvalid;
    // Needed for the finish flag, which may be given just for the window that ends the block.
    const bool windowEndsBlock = entry.windowStart + capacity == block.uncompressedSize;
    size_t produced = 0;
    int result = kArchiveReadOk;
    while (produced < capacity)
    {
        if (entry.inputConsumed == entry.input.Size() && entry.compressedRead < block.compressedSize)
        {
            if ((result = ReadStreamInput(entry, blockIndex)) != kArchiveReadOk)
                break;
        }
        const size_t available = entry.input.Size() - entry.inputConsumed;
        // With finish, the decoder is told that no more input comes, so that it can hand out bytes
        // it still holds.
        const bool finish = windowEndsBlock && entry.compressedRead == block.compressedSize && available == 0;
        // The file ended early, or the stored bytes ran out before the last window.
        if (available == 0 && !finish)
        {
            result = kArchiveReadShort;
            break;
        }
        size_t consumed = available;
        size_t made = size_t(capacity) - produced;
        if (!entry.stream->DecompressStream(entry.input.Data() + entry.inputConsumed, &consumed, entry.window.Data(),
                                            &made, produced, finish))
        {
            result = kArchiveReadInvalid;
            break;
        }
        entry.inputConsumed += consumed;
        produced += made;
        // The decoder neither took nor gave anything, so another call would repeat this one for
        // ever.
        if (consumed == 0 && made == 0)
        {
            result = kArchiveReadShort;
            break;
        }
    }
    // The window must hold only decoded bytes, since ReadFromBlock takes its size as the end of
    // valid data.
    entry.window.ResizeUninitialized(produced);
    return result;
}

// ---------------------------------------------------------------------------
// The node list of a "SorviWeb" stream

void ArchiveStorageReader::FeedLegacyDirectory(uint64_t offset, const uint8_t* data, uint64_t size)
{
    CriticalSection::AutoLock lock(m_LegacyLock);
    // The caller looked at the flag without this lock, so another reader may have finished the
    // list since.
    if (IsDirectoryRead() || m_LegacyDirectoryGivenUp || m_Blocks.Empty())
        return;
    const uint64_t streamSize = m_Blocks[0].uncompressedSize;
    ArchiveNodes nodes;
    int parsed;
    if (m_LegacyDirectory.Empty())
    {
        // Collecting can start only at the front of the stream; reads from elsewhere are of no use
        // for the list.
        if (offset != 0)
            return;
        // Most often the first read holds the whole list.
        parsed = ParseLegacyNodeList(data, size_t(size), streamSize, nodes);
        if (parsed == kArchiveReadShort)
        {
            const size_t keep = size_t(std::min<uint64_t>(size, kMaxArchiveDirectorySize));
            // A list that is still incomplete at the size limit will never be accepted, so
            // collecting stops right away.
            if (!m_LegacyDirectory.Append(data, keep) || keep == kMaxArchiveDirectorySize)
                parsed = kArchiveReadInvalid;
        }
    }
    else
    {
        // Pieces must join without a gap or an overlap: after 4096 collected bytes, only a read at
        // offset 4096 is taken.
        if (offset != m_LegacyDirectory.Size())
            return;
        const size_t keep = size_t(std::min<uint64_t>(size, kMaxArchiveDirectorySize - m_LegacyDirectory.Size()));
        if (!m_LegacyDirectory.Append(data, keep))
            parsed = kArchiveReadInvalid;
        else
        {
            parsed = ParseLegacyNodeList(m_LegacyDirectory.Data(), m_LegacyDirectory.Size(), streamSize, nodes);
            if (parsed == kArchiveReadShort && m_LegacyDirectory.Size() == kMaxArchiveDirectorySize)
                parsed = kArchiveReadInvalid;
        }
    }
    if (parsed == kArchiveReadShort)
        return;
    // The list is now either complete or refused, and the collected bytes are not needed in either
    // case.
    m_LegacyDirectory.ClearDealloc();
    if (parsed == kArchiveReadInvalid)
    {
        // Stops later reads from collecting and parsing the same bad list again.
        m_LegacyDirectoryGivenUp = true;
        return;
    }
    // The nodes must be in place before the flag is set, since GetNodes hands them out without
    // this lock.
    m_Nodes.swap(nodes);
    m_DirectoryRead.store(true, std::memory_order_release);
}
