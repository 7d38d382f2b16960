/*
 * Turns a stream of added bytes into block records on disk, then surrounds them with a header and
 * a directory once their sizes are known. AddData hands bytes to the chunk or the stream path, and
 * both write to m_File at once, append to m_Blocks and advance the running totals. Nodes only name
 * ranges of the uncompressed data and never touch the file until Complete. The layout flag in
 * m_Header, set by Open, decides whether m_File is first a temporary file and whether a CRC is
 * kept. Complete depends on the order of its steps, since each one writes at the position the
 * previous one left.
 */
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Utilities/Compression.h"
#include "Runtime/Foundation/Files/FileSystem.h"

namespace
{
constexpr uint32_t kLargestRecord = 0xFFFFFFFF;
// Piece size of the copy of the temporary data behind the directory.
constexpr uint64_t kCopyPieceSize = 0x8000;
} // namespace

ArchiveBuilder::ArchiveBuilder()
    : m_Path(kMemFile), m_Blocks(kMemFile), m_ChunkBuffer(kMemFile), m_CompressedBuffer(kMemFile)
{
}

ArchiveBuilder::~ArchiveBuilder()
{
    DestroyCompressor(m_Compressor);
    m_File.Close();
}

// The format needs exactly one %s, which receives the given path or, without one, the path of the
// final archive.
void ArchiveBuilder::Fail(const char* format, const char* path) const
{
    ErrorString(FormatString(format, path ? path : m_Path.CStr()));
}

// A short write counts as a failure. Size 0 succeeds without touching the file, so an empty piece
// needs no check by the caller.
bool ArchiveBuilder::WriteAll(const void* bytes, uint64_t size)
{
    uint64_t written = 0;
    return size == 0 || (m_File.Write(size, bytes, &written) && written == size);
}

// Leaves a gap of header size and moves behind it, so whatever is written next lands after the
// header. The header size must not change from here on, because Complete fills exactly this gap.
bool ArchiveBuilder::ReserveHeader()
{
    if (m_File.SetLength(m_Header.GetHeaderSize()) && m_File.Seek(0, kFileSeekEnd))
        return true;
    Fail("Unable to reserve header in the archive file: '%s'");
    return false;
}

bool ArchiveBuilder::Open(const char* path, bool directoryAtStart)
{
    m_Path.Assign(path ? path : "");
    m_NodeNames.clear();
    m_Blocks.Clear();
    m_Nodes.clear();
    memset(m_Hash, 0, sizeof(m_Hash));
    m_TotalAdded = 0;
    m_TotalWritten = 0;
    m_DataOffset = 0;
    // The fresh header also resets the layout flag, which is the only record of the chosen layout:
    // IsDirectoryAtStart reads it back in all later steps.
    m_Header = ArchiveHeader();
    if (!directoryAtStart)
        m_Header.flags |= kArchiveDirectoryAtEnd;
    m_Crc = directoryAtStart ? Crc32Begin() : 0;

    // The size of a leading directory depends on the number of blocks and nodes, which is known
    // only at the end, so the data waits in a temporary file.
    const String target = directoryAtStart ? m_Path + ".tmp" : m_Path;
    if (!m_File.OpenPath(target.CStr(), kFileOpenWrite))
    {
        Fail("Unable to open archive file for writing: '%s'", target.CStr());
        return false;
    }
    // The temporary file holds nothing but block data, so its header gap is made later, in the
    // final file.
    return directoryAtStart || ReserveHeader();
}

bool ArchiveBuilder::BeginBlock(bool streamed, int kind, uint32_t level, uint32_t chunkSize)
{
    // Must come before the settings below change: a partial chunk still in the buffer has to be
    // written with the compressor and flags of its own block.
    if (m_BlockOpen && !EndBlock())
        return false;
    // A compressor is reused across blocks of the same kind. Asking for no compression drops it,
    // and WriteChunk takes a null compressor as the sign to store.
    if (m_Compressor && m_Compressor->GetKind() != kind)
    {
        DestroyCompressor(m_Compressor);
        m_Compressor = nullptr;
    }
    m_ChunkSize = chunkSize;
    m_Level = level;
    if (kind != kCompressionNone && !m_Compressor && !(m_Compressor = CreateCompressor(kind, kMemFile)))
        return false;
    // No compressor of this platform has a stream mode.
    if (streamed && m_Compressor && !m_Compressor->IsStreaming())
        return false;
    // A chunk is held in memory here and decoded whole by readers.
    if (!streamed && (chunkSize == 0 || chunkSize > kMaxArchiveBlockSize))
    {
        ErrorString(FormatString("Chunk size %u is not usable for the archive '%s'!", chunkSize, m_Path.CStr()));
        return false;
    }
    // For a streamed block this record collects the sizes as data arrives. For a chunked block
    // only its flags matter, as WriteChunk pushes a separate record for each chunk.
    m_CurrentBlock = ArchiveBlock{0, 0, uint16_t(kind | (streamed ? kArchiveBlockStreamed : 0))};
    m_BlockOpen = true;
    return true;
}

// Splits input at chunk borders regardless of how the caller slices it; the buffer is never left
// full between successful calls. With a chunk size of 100 and 30 bytes buffered, adding 250 first
// fills the buffer with 70 and writes it, then writes 100 directly from the input and keeps the
// last 80 for later.
bool ArchiveBuilder::AddData(const void* bytes, uint32_t size)
{
    if (!m_BlockOpen)
    {
        Fail("BeginBlock must be called before adding any data to the archive '%s'!");
        return false;
    }
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    if (m_CurrentBlock.IsStreamed())
        return AddStreamedData(input, size);

    while (size > 0)
    {
        // A whole chunk is written straight from the caller's bytes.
        if (m_ChunkBuffer.Empty() && size >= m_ChunkSize)
        {
            if (!WriteChunk(input, m_ChunkSize))
                return false;
            input += m_ChunkSize;
            size -= m_ChunkSize;
            continue;
        }
        const uint32_t n = std::min<uint32_t>(size, m_ChunkSize - uint32_t(m_ChunkBuffer.Size()));
        if (!m_ChunkBuffer.Append(input, n))
            return false;
        input += n;
        size -= n;
        if (m_ChunkBuffer.Size() == m_ChunkSize)
        {
            if (!WriteChunk(m_ChunkBuffer.Data(), m_ChunkSize))
                return false;
            m_ChunkBuffer.Clear();
        }
    }
    return true;
}

bool ArchiveBuilder::AddStreamedData(const uint8_t* bytes, uint32_t size)
{
    // Buffered bytes would belong in front of these, so writing past them would break the order of
    // the data.
    if (!m_ChunkBuffer.Empty())
    {
        ErrorString("Compression buffer must not be used for the streamed block!");
        return false;
    }
    if (IsDirectoryAtStart())
        m_Crc = Crc32Update(m_Crc, bytes, size);
    while (size > 0)
    {
        // A record holds 32-bit sizes: a full one is closed and another with
        // the same flags takes the rest.
        if (m_CurrentBlock.uncompressedSize == kLargestRecord)
        {
            if (!m_Blocks.PushBack(m_CurrentBlock))
                return false;
            m_CurrentBlock.uncompressedSize = 0;
            m_CurrentBlock.compressedSize = 0;
        }
        // Takes only what still fits the record. With 10 bytes of room and 25 to add, 10 complete
        // this record; the next round pushes it and puts 15 into a new one. A full record is
        // pushed only when more data follows, otherwise EndBlock does it.
        const uint32_t n = std::min(size, kLargestRecord - m_CurrentBlock.uncompressedSize);
        if (!WriteAll(bytes, n))
        {
            Fail("Failed to write compressed stream to the archive '%s'!");
            return false;
        }
        m_TotalAdded += n;
        m_TotalWritten += n;
        m_CurrentBlock.uncompressedSize += n;
        m_CurrentBlock.compressedSize += n;
        bytes += n;
        size -= n;
    }
    return true;
}

bool ArchiveBuilder::WriteChunk(const uint8_t* bytes, uint32_t size)
{
    // The CRC runs over the bytes as added, before compression, so it does not depend on the kind
    // or on the chunk size.
    if (IsDirectoryAtStart())
        m_Crc = Crc32Update(m_Crc, bytes, size);
    const uint8_t* output = bytes;
    size_t outputSize = size;
    int kind = kCompressionNone;
    if (m_Compressor)
    {
        // Kept only when strictly smaller than the chunk.
        m_CompressedBuffer.ResizeUninitialized(size);
        size_t compressedSize = m_CompressedBuffer.Size();
        // The size goes in as the room available and comes back as the size used. The first
        // comparison catches a buffer that could not be resized; a failed compression is no error,
        // the chunk is just stored.
        if (compressedSize == size && m_Compressor->Compress(bytes, size, m_CompressedBuffer.Data(), &compressedSize) &&
            compressedSize < size)
        {
            output = m_CompressedBuffer.Data();
            outputSize = compressedSize;
            kind = m_Compressor->GetKind();
        }
    }
    if (!WriteAll(output, outputSize))
    {
        Fail("Failed to write compressed chunk to the archive '%s'!");
        return false;
    }
    m_TotalAdded += size;
    m_TotalWritten += outputSize;
    // The record names the kind really used, not the one asked for, so one block can mix both. A
    // 1000-byte chunk that compresses to 999 keeps the kind, while one that stays at 1000 is
    // stored with kind none.
    const uint16_t flags = uint16_t((m_CurrentBlock.flags & ~kArchiveBlockKindMask) | kind);
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    return m_Blocks.PushBack(ArchiveBlock{size, uint32_t(outputSize), flags}) != nullptr;
}

bool ArchiveBuilder::EndBlock()
{
    if (!m_BlockOpen)
        return true;
    // Cleared before the last write, so a failed block is not written a second time by a later
    // call.
    m_BlockOpen = false;
    if (!m_CurrentBlock.IsStreamed())
    {
        // The last chunk may be shorter than the chunk size. A block that received no data leaves
        // no record at all, in either mode.
        const bool written = m_ChunkBuffer.Empty() || WriteChunk(m_ChunkBuffer.Data(), uint32_t(m_ChunkBuffer.Size()));
        m_ChunkBuffer.Clear();
        return written;
    }
    return m_CurrentBlock.uncompressedSize == 0 || m_Blocks.PushBack(m_CurrentBlock) != nullptr;
}

bool ArchiveBuilder::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    const String name(path ? path : "", kMemFile);
    if (m_NodeNames.find(name) != m_NodeNames.end())
    {
        ErrorString(FormatString("Node '%s' already exists in the archive", name.CStr()));
        return false;
    }
    // A range that would run past 64 bits is cut at the maximum instead of wrapping to a small
    // end, which would hide an overlap.
    const uint64_t end = size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
    for (const ArchiveNode& node : m_Nodes)
    {
        const uint64_t nodeEnd = node.size > UINT64_MAX - node.offset ? UINT64_MAX : node.offset + node.size;
        // Ranges are half open: after [0, 100) a node at 100 passes because 100 < 100 is false,
        // while one at 99 is refused. Every node is compared with all earlier ones, so the cost
        // grows with the square of their number.
        if (offset < nodeEnd && node.offset < end)
        {
            ErrorString(FormatString("Node '%s' overlaps with existing node '%s' in the archive", name.CStr(),
                                     node.path.CStr()));
            return false;
        }
    }
    m_NodeNames.emplace(name, m_Nodes.size());
    m_Nodes.push_back(ArchiveNode{offset, size, flags, name});
    return true;
}

// Writes at the current file position: right behind the header gap or behind the last block. It
// also completes the header fields, so all blocks and nodes must be known by now.
bool ArchiveBuilder::WriteDirectory()
{
    const uint64_t directorySize = ComputeArchiveDirectorySize(m_Blocks.Size(), m_Nodes);
    DynamicArray<uint8_t> directory(kMemTempAlloc);
    // A directory a reader would refuse is not written.
    if (directorySize > kMaxArchiveDirectorySize || !directory.Reserve(size_t(directorySize)) ||
        !WriteArchiveDirectory(m_Hash, m_Blocks, m_Nodes, directory) || !WriteAll(directory.Data(), directory.Size()))
    {
        Fail("Unable to write directory to archive file: '%s'");
        return false;
    }
    m_Header.flags = (m_Header.flags & ~uint32_t(kArchiveDirectoryKindMask | kArchiveHasNodes)) | kArchiveHasNodes;
    // The directory is stored uncompressed, which is why its kind bits are cleared and both sizes
    // are equal.
    m_Header.compressedDirectorySize = uint32_t(directorySize);
    m_Header.uncompressedDirectorySize = uint32_t(directorySize);
    m_Header.totalSize = m_Header.GetHeaderSize() + directorySize + m_TotalWritten;
    return true;
}

bool ArchiveBuilder::CopyTemporaryData()
{
    const String temporaryPath = m_Path + ".tmp";
    File temporary;
    if (!temporary.OpenPath(temporaryPath.CStr(), kFileOpenRead))
    {
        Fail("Unable to open temporary archive file for reading: '%s'", temporaryPath.CStr());
        return false;
    }
    DynamicArray<uint8_t> piece(kMemFile);
    piece.ResizeUninitialized(size_t(kCopyPieceSize));
    uint64_t copied = 0;
    // End of file and errors leave the loop the same way; the comparison of the byte count below
    // tells them apart.
    for (;;)
    {
        uint64_t got = 0;
        if (piece.Empty() || !temporary.Read(piece.Size(), piece.Data(), &got) || got == 0 ||
            !WriteAll(piece.Data(), got))
            break;
        copied += got;
    }
    temporary.Close();
    if (copied != m_TotalWritten)
    {
        Fail("Copying data failed when creating archive file: '%s'");
        return false;
    }
    // Deleted only after a full copy, so a failed one leaves the temporary file behind.
    GetFileSystem().Delete(temporaryPath.CStr(), true);
    return true;
}

bool ArchiveBuilder::Complete(uint32_t* crc)
{
    if (!EndBlock())
    {
        Fail("Unable to process final block of to archive file: '%s'");
        return false;
    }
    const bool directoryAtStart = IsDirectoryAtStart();
    if (directoryAtStart)
    {
        // The same file object served the temporary file and now moves on to the final one, which
        // starts with its own header gap.
        if (!m_File.Close())
        {
            Fail("Failed to close temporary archive file: '%s'");
            return false;
        }
        if (!m_File.OpenPath(m_Path.CStr(), kFileOpenWrite))
        {
            Fail("Unable to open final archive file for writing: %s");
            return false;
        }
        if (!ReserveHeader())
            return false;
        m_Crc = Crc32End(m_Crc);
    }
    if (!WriteDirectory() || (directoryAtStart && !CopyTemporaryData()))
        return false;

    // The header goes in last because its sizes and flags are final only after the directory has
    // been written.
    if (!m_File.Seek(0, kFileSeekBegin))
    {
        Fail("Unable to seek archive file: '%s'");
        return false;
    }
    DynamicArray<uint8_t> header(kMemFile);
    if (!WriteArchiveHeader(m_Header, header) || !WriteAll(header.Data(), header.Size()))
    {
        Fail("Unable to write header to archive file: '%s'");
        return false;
    }
    const uint64_t length = m_File.GetLength();
    // Catches any disagreement between computed and written sizes: a header of 50, a directory of
    // 200 and 1000 bytes of data must give a file of 1250.
    if (length != m_Header.totalSize)
    {
        ErrorString(FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.CStr(),
                                 (unsigned long long)m_Header.totalSize, (unsigned long long)length));
        return false;
    }
    if (!m_File.Close())
    {
        Fail("Failed to close archive file: '%s'");
        return false;
    }
    m_DataOffset = m_Header.GetHeaderSize() + m_Header.compressedDirectorySize;
    if (crc)
        *crc = directoryAtStart ? m_Crc : 0;
    return true;
}
