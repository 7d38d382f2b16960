/*
 * Reads and writes the archive's header and directory, whose numbers are big-endian and whose
 * strings end in NUL. Headers are pulled from a file through ArchiveFileStream, which buffers and
 * remembers its first failure; directories are parsed from memory through ArchiveByteReader, which
 * checks the remaining length before it consumes anything. The writers append to a byte array in
 * the same field order as the parsers, and the size functions count that same layout, so a change
 * to one of them must be made in the others as well. Results distinguish input that ended too soon
 * from input that is invalid.
 */
#include "Runtime/Persistence/Archive/ArchiveFormat.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileHandler.h"

ArchiveHeader::ArchiveHeader()
    : signature(kArchiveSignatureFS, kMemFile), formatVersion(kArchiveFormatVersion), playerVersion("5.x.x", kMemFile),
      engineVersion("5.6.0b4", kMemFile), totalSize(0), compressedDirectorySize(0), uncompressedDirectorySize(0),
      flags(0)
{
}

// The 26 bytes are the two version strings' terminators (2), the format version (4), the total
// size (8) and three 32-bit fields (12). With the legacy web flag and the default versions of 5
// and 7 characters the header takes 10 + 5 + 7 + 26 = 48 bytes.
uint64_t ArchiveHeader::GetHeaderSize() const
{
    const uint64_t signatureField = (flags & kArchiveLegacyWebHeader) ? 10 : signature.Length() + 1;
    return signatureField + playerVersion.Length() + engineVersion.Length() + 26;
}

uint64_t ArchiveHeader::GetDirectoryOffset() const
{
    if (!IsDirectoryAtEnd())
        return GetHeaderSize();
    // 0 means the position cannot be told yet, since a directory at the end is found by counting
    // back from the total size. A total of 1000 with a 60-byte directory gives 940.
    if (totalSize == 0 || totalSize < compressedDirectorySize)
        return 0;
    return totalSize - compressedDirectorySize;
}

uint64_t ArchiveHeader::GetDataOffset() const
{
    // Block data follows the header at once when the directory is at the end. Otherwise a 48-byte
    // header and a 60-byte directory put it at 108.
    return IsDirectoryAtEnd() ? GetHeaderSize() : GetHeaderSize() + compressedDirectorySize;
}

uint64_t ComputeArchiveDirectorySize(size_t blockCount, const ArchiveNodes& nodes)
{
    // The block count is widened before multiplying so that the product is computed in 64 bits. A
    // node adds its fixed fields plus its path and terminator, so "a/b" adds 4 bytes to the fixed
    // part.
    uint64_t size = kArchiveDirectoryFixedSize + kArchiveBlockRecordSize * uint64_t(blockCount) + kArchiveNodeCountSize;
    for (const ArchiveNode& node : nodes)
        size += node.path.Length() + 1 + kArchiveNodeRecordFixedSize;
    return size;
}

// Legacy node lists store no flags, so the kind is derived from the file name. Only the part after
// the last '/' counts: "v1.2/level0" has no extension and is a serialized file, as is
// "x.sharedAssets", while "x.bin" gets 0.
uint32_t GetLegacyNodeFlags(const char* path)
{
    const char* name = strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = strrchr(name, '.');
    if (!dot || strcmp(dot + 1, "assets") == 0 || strcmp(dot + 1, "sharedAssets") == 0)
        return kArchiveNodeSerializedFile;
    return 0;
}

bool IsKnownArchiveSignature(const String& text)
{
    return text == kArchiveSignatureFS || text == kArchiveSignatureWeb || text == kArchiveSignatureRaw ||
           text == kArchiveSignatureArchive;
}

bool IsArchiveSignature(File& file)
{
    ArchiveFileStream stream(file, file.GetPosition());
    String signature(kMemFile);
    // A file that is too short, or has no terminator within the longest signature's length, simply
    // answers false.
    return ReadArchiveSignature(stream, signature) == kArchiveReadOk && IsKnownArchiveSignature(signature);
}

// ---------------------------------------------------------------------------
// ArchiveByteReader

bool ArchiveByteReader::ReadBytes(void* out, size_t count)
{
    // Comparing with what remains, rather than adding to the position, cannot overflow. A refused
    // read consumes nothing.
    if (count > GetRemaining())
        return false;
    memcpy(out, m_Data + m_Position, count);
    m_Position += count;
    return true;
}

bool ArchiveByteReader::Skip(size_t count)
{
    if (count > GetRemaining())
        return false;
    m_Position += count;
    return true;
}

bool ArchiveByteReader::ReadU16(uint16_t& value)
{
    uint8_t b[2];
    if (!ReadBytes(b, sizeof(b)))
        return false;
    // The first byte is the high one: 0x01 0x02 reads as 258.
    value = uint16_t((b[0] << 8) | b[1]);
    return true;
}

bool ArchiveByteReader::ReadU32(uint32_t& value)
{
    uint8_t b[4];
    if (!ReadBytes(b, sizeof(b)))
        return false;
    value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

bool ArchiveByteReader::ReadU64(uint64_t& value)
{
    uint32_t high, low;
    // The length is checked for both halves at once, so a short input does not lose its high half.
    if (GetRemaining() < 8 || !ReadU32(high) || !ReadU32(low))
        return false;
    value = (uint64_t(high) << 32) | low;
    return true;
}

bool ArchiveByteReader::ReadString(String& value)
{
    // The search stops at the end of the data; an unterminated string fails and leaves the
    // position where it was.
    const void* end = memchr(m_Data + m_Position, 0, GetRemaining());
    if (!end)
        return false;
    const size_t length = static_cast<const uint8_t*>(end) - (m_Data + m_Position);
    value.Assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
    m_Position += length + 1;
    return true;
}

// ---------------------------------------------------------------------------
// ArchiveFileStream

void ArchiveFileStream::Seek(uint64_t position)
{
    // Keeps the buffer, which still serves positions inside it, and does not clear an earlier
    // failure.
    m_Position = position;
}

// Reads as much as there is: a partial read counts as success, and so does reading nothing at or
// past the end. Callers must look at bytesRead to tell how much came; only a read that yields
// nothing before the end is a failure.
int ReadArchiveFileAt(File& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    *bytesRead = 0;
    if (size == 0 || file.ReadAt(offset, size, buffer, bytesRead) || *bytesRead > 0)
        return kArchiveReadOk;
    // Some handlers answer false for a read at the end of the file.
    return offset >= file.GetLength() ? kArchiveReadOk : kArchiveReadFailed;
}

int ArchiveFileStream::Fill()
{
    uint64_t got = 0;
    if (ReadArchiveFileAt(m_File, m_Position, sizeof(m_Buffer), m_Buffer, &got) != kArchiveReadOk)
        return kArchiveReadFailed;
    m_BufferStart = m_Position;
    m_BufferSize = size_t(got);
    // An empty read means the file has ended, which becomes a short result instead of a failed
    // one.
    return got == 0 ? kArchiveReadShort : kArchiveReadOk;
}

// The first failure sticks and is returned by later reads and skips. Header parsers can thus issue
// several reads in a row and check the result once.
int ArchiveFileStream::Fail(int result)
{
    if (m_Result == kArchiveReadOk)
        m_Result = result;
    return m_Result;
}

// Copies from the buffer and refills it as often as needed, so a count may exceed the buffer size.
// On failure the output may already be partly written.
int ArchiveFileStream::Read(void* out, size_t count)
{
    if (m_Result != kArchiveReadOk)
        return m_Result;
    uint8_t* destination = static_cast<uint8_t*>(out);
    while (count > 0)
    {
        // A skip or seek can put the position on either side of the buffer, so both ends are
        // tested.
        const bool buffered = m_Position >= m_BufferStart && m_Position < m_BufferStart + m_BufferSize;
        if (!buffered)
        {
            const int result = Fill();
            if (result != kArchiveReadOk)
                return Fail(result);
        }
        const size_t inBuffer = size_t(m_Position - m_BufferStart);
        size_t n = m_BufferSize - inBuffer;
        if (n > count)
            n = count;
        memcpy(destination, m_Buffer + inBuffer, n);
        destination += n;
        count -= n;
        m_Position += n;
    }
    return kArchiveReadOk;
}

int ArchiveFileStream::ReadU32(uint32_t& value)
{
    uint8_t b[4];
    // On failure the value is left as it was, so callers keep their initial values.
    const int result = Read(b, sizeof(b));
    if (result == kArchiveReadOk)
        ArchiveByteReader(b, sizeof(b)).ReadU32(value);
    return result;
}

int ArchiveFileStream::ReadU64(uint64_t& value)
{
    uint8_t b[8];
    const int result = Read(b, sizeof(b));
    if (result == kArchiveReadOk)
        ArchiveByteReader(b, sizeof(b)).ReadU64(value);
    return result;
}

int ArchiveFileStream::Skip(uint64_t count)
{
    if (m_Result != kArchiveReadOk)
        return m_Result;
    // Only the position moves, so skipping past the file's end is noticed by the next read, while
    // a position that would wrap is invalid at once.
    if (count > UINT64_MAX - m_Position)
        return Fail(kArchiveReadInvalid);
    m_Position += count;
    return kArchiveReadOk;
}

int ArchiveFileStream::ReadString(String& value, size_t maxLength)
{
    value.Clear();
    for (;;)
    {
        char c;
        const int result = Read(&c, 1);
        if (result != kArchiveReadOk)
            return result;
        if (c == '\0')
            return kArchiveReadOk;
        // The limit excludes the terminator: with 12, a string of 12 characters is accepted and a
        // 13th fails. This also bounds the growth when the input is not an archive at all.
        if (value.Length() >= maxLength)
            return Fail(kArchiveReadInvalid);
        value.Append(c);
    }
}

int ReadArchiveSignature(ArchiveFileStream& stream, String& signature)
{
    // "SorviArchive" is the longest signature.
    return stream.ReadString(signature, strlen(kArchiveSignatureArchive));
}

// Expects the stream to stand right after the signature field. The version is checked before the
// rest is read, as a newer format may be laid out differently.
int ReadArchiveHeaderFields(ArchiveFileStream& stream, ArchiveHeader& header)
{
    if (stream.ReadU32(header.formatVersion) == kArchiveReadOk && header.formatVersion > kArchiveFormatVersion)
        return kArchiveReadInvalid;
    stream.ReadString(header.playerVersion);
    stream.ReadString(header.engineVersion);
    stream.ReadU64(header.totalSize);
    stream.ReadU32(header.compressedDirectorySize);
    stream.ReadU32(header.uncompressedDirectorySize);
    stream.ReadU32(header.flags);
    if (stream.GetResult() != kArchiveReadOk)
        return stream.GetResult();
    // Equal sizes are accepted, as for a directory stored without compression.
    return header.compressedDirectorySize > header.uncompressedDirectorySize ? kArchiveReadInvalid : kArchiveReadOk;
}

int ReadLegacyStreamHeader(ArchiveFileStream& stream, uint64_t startOffset, LegacyStreamHeader& header)
{
    uint32_t levelsBeforeStreaming = 0, unused = 0;
    stream.ReadU32(header.version);
    stream.ReadString(header.playerVersion);
    stream.ReadString(header.engineVersion);
    if (header.version >= 4)
        stream.Skip(kArchiveHashSize + 4); // hash and CRC, not used
    stream.ReadU32(unused);                // minimum streamed bytes
    stream.ReadU32(header.headerSize);
    stream.ReadU32(levelsBeforeStreaming);
    stream.ReadU32(header.levelCount);
    if (stream.GetResult() != kArchiveReadOk)
        return stream.GetResult();

    // Every remaining field lies before the data.
    const uint64_t remainingFields =
        8 * uint64_t(header.levelCount) + (header.version >= 2 ? 4 : 0) + (header.version >= 3 ? 4 : 0);
    // The header size counts from the archive's start, which need not be the file's start. For
    // version 3 with two levels, 8 * 2 + 4 + 4 = 24 bytes must still fit before the data.
    const uint64_t readSoFar = stream.GetPosition() - startOffset;
    if (levelsBeforeStreaming > header.levelCount || readSoFar + remainingFields > header.headerSize)
        return kArchiveReadInvalid;
    // The guard also keeps levelCount - 1 from wrapping at 0. With three levels, 16 bytes are
    // skipped to reach the last pair.
    if (header.levelCount > 0)
    {
        // Only the last level's sizes are used.
        stream.Skip(8 * uint64_t(header.levelCount - 1));
        stream.ReadU32(header.compressedSize);
        stream.ReadU32(header.uncompressedSize);
    }
    if (header.version >= 2)
        stream.ReadU32(header.completeFileSize);
    if (stream.GetResult() != kArchiveReadOk)
        return stream.GetResult();
    // A complete size of 0 turns this check off. The sum is widened to 64 bits so that large
    // fields cannot wrap past it.
    if (header.completeFileSize != 0 && uint64_t(header.headerSize) + header.compressedSize > header.completeFileSize)
        return kArchiveReadInvalid;
    return kArchiveReadOk;
}

// ---------------------------------------------------------------------------
// Directories

bool ArchiveNodesFitInStream(const ArchiveNodes& nodes, uint64_t streamSize)
{
    for (const ArchiveNode& node : nodes)
    {
        // Written as a subtraction so that huge offsets cannot wrap. In a 100-byte stream a node
        // at 90 may have 10 bytes but not 11.
        if (node.offset > streamSize || node.size > streamSize - node.offset)
            return false;
    }
    return true;
}

// The path comes last because it is the one field of varying length; WriteArchiveDirectory writes
// this same order.
static bool ReadNodeRecord(ArchiveByteReader& reader, ArchiveNode& node)
{
    return reader.ReadU64(node.offset) && reader.ReadU64(node.size) && reader.ReadU32(node.flags) &&
           reader.ReadString(node.path);
}

// Fills the outputs as it goes, so after false they may hold partial results and must not be used.
// Without hasNodes the node list ends up empty and whatever follows the blocks is ignored.
bool ParseArchiveDirectory(const void* data, size_t size, bool hasNodes, uint8_t* hash, ArchiveBlocks& blocks,
                           ArchiveNodes& nodes)
{
    ArchiveByteReader reader(data, size);
    uint32_t blockCount = 0;
    // The count is held against the bytes that are present before memory is taken, so a damaged
    // count cannot cause a huge allocation.
    if (!reader.ReadBytes(hash, kArchiveHashSize) || !reader.ReadU32(blockCount) ||
        blockCount > reader.GetRemaining() / kArchiveBlockRecordSize || !blocks.Resize(blockCount))
        return false;
    for (ArchiveBlock& block : blocks)
    {
        if (!reader.ReadU32(block.uncompressedSize) || !reader.ReadU32(block.compressedSize) ||
            !reader.ReadU16(block.flags))
            return false;
    }
    nodes.clear();
    if (!hasNodes)
        return true;
    uint32_t nodeCount = 0;
    // The extra byte is the terminator of an empty path, the shortest record possible.
    if (!reader.ReadU32(nodeCount) || nodeCount > reader.GetRemaining() / (kArchiveNodeRecordFixedSize + 1))
        return false;
    nodes.resize(nodeCount, ArchiveNode{0, 0, 0, String(kMemFile)});
    for (ArchiveNode& node : nodes)
    {
        if (!ReadNodeRecord(reader, node))
            return false;
    }
    return true;
}

// The data may be just the beginning of the stream, while streamSize is the full length. Short
// therefore asks the caller to try again with more bytes, and invalid means that more bytes would
// not help.
int ParseLegacyNodeList(const void* data, size_t size, uint64_t streamSize, ArchiveNodes& nodes)
{
    // A legacy node record is at least a NUL and two 32-bit numbers.
    constexpr uint64_t kSmallestRecord = 9;
    if (streamSize < 4)
        return kArchiveReadInvalid;
    ArchiveByteReader reader(data, size);
    uint32_t count = 0;
    if (!reader.ReadU32(count))
        return kArchiveReadShort;
    // A 100-byte stream has room for (100 - 4) / 9 = 10 records, so a count of 11 can never become
    // valid.
    if (count > (streamSize - 4) / kSmallestRecord)
        return kArchiveReadInvalid;
    // Records that have not arrived yet take no memory.
    if (count > reader.GetRemaining() / kSmallestRecord)
        return kArchiveReadShort;
    // Records collect in a local list and are swapped in at the end, so a short or invalid result
    // leaves the caller's nodes untouched.
    ArchiveNodes parsed;
    parsed.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node{0, 0, 0, String(kMemFile)};
        uint32_t offset = 0, length = 0;
        // The count check assumed empty paths, so longer ones can still run out of bytes here.
        if (!reader.ReadString(node.path) || !reader.ReadU32(offset) || !reader.ReadU32(length))
            return kArchiveReadShort;
        node.offset = offset;
        node.size = length;
        node.flags = GetLegacyNodeFlags(node.path.CStr());
        parsed.push_back(node);
    }
    // Checked against the full stream, as the nodes' contents may not have arrived yet.
    if (!ArchiveNodesFitInStream(parsed, streamSize))
        return kArchiveReadInvalid;
    nodes.swap(parsed);
    return kArchiveReadOk;
}

// ---------------------------------------------------------------------------
// Writing

bool ArchiveByteWriter::WriteBytes(const void* data, size_t count)
{
    return m_Out.Append(static_cast<const uint8_t*>(data), count);
}

bool ArchiveByteWriter::WriteU16(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    return WriteBytes(b, sizeof(b));
}

bool ArchiveByteWriter::WriteU32(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return WriteBytes(b, sizeof(b));
}

bool ArchiveByteWriter::WriteU64(uint64_t value)
{
    return WriteU32(uint32_t(value >> 32)) && WriteU32(uint32_t(value));
}

bool ArchiveByteWriter::WriteString(const String& value)
{
    // The extra byte is the terminator that ReadString looks for.
    return WriteBytes(value.CStr(), value.Length() + 1);
}

bool WriteArchiveHeader(const ArchiveHeader& header, DynamicArray<uint8_t>& out)
{
    ArchiveByteWriter writer(out);
    bool written = writer.WriteString(header.signature);
    // The legacy web flag counts the signature field as 10 bytes.
    const uint8_t zero = 0;
    // Pads with zeros to match GetHeaderSize: a signature of 7 letters takes 8 bytes with its
    // terminator and gets 2 more.
    for (size_t n = header.signature.Length() + 1; written && (header.flags & kArchiveLegacyWebHeader) && n < 10; ++n)
        written = writer.WriteBytes(&zero, 1);
    return written && writer.WriteU32(header.formatVersion) && writer.WriteString(header.playerVersion) &&
           writer.WriteString(header.engineVersion) && writer.WriteU64(header.totalSize) &&
           writer.WriteU32(header.compressedDirectorySize) && writer.WriteU32(header.uncompressedDirectorySize) &&
           writer.WriteU32(header.flags);
}

// Appends the uncompressed directory in the order ParseArchiveDirectory reads it. The node count
// is written even when it is 0, so the result is to be parsed with hasNodes set. If an append
// fails, the bytes already added stay in the array.
bool WriteArchiveDirectory(const uint8_t* hash, const ArchiveBlocks& blocks, const ArchiveNodes& nodes,
                           DynamicArray<uint8_t>& out)
{
    ArchiveByteWriter writer(out);
    if (!writer.WriteBytes(hash, kArchiveHashSize) || !writer.WriteU32(uint32_t(blocks.Size())))
        return false;
    for (const ArchiveBlock& block : blocks)
    {
        if (!writer.WriteU32(block.uncompressedSize) || !writer.WriteU32(block.compressedSize) ||
            !writer.WriteU16(block.flags))
            return false;
    }
    if (!writer.WriteU32(uint32_t(nodes.size())))
        return false;
    for (const ArchiveNode& node : nodes)
    {
        if (!writer.WriteU64(node.offset) || !writer.WriteU64(node.size) || !writer.WriteU32(node.flags) ||
            !writer.WriteString(node.path))
            return false;
    }
    return true;
}
