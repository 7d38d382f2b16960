#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"

class File;

// The bytes of an archive: a header, a directory (block table and node
// table) and the data blocks. Every integer is big-endian; every string ends
// with one NUL and has no length prefix.

constexpr const char* kArchiveSignatureFS = "SorviFS";
constexpr const char* kArchiveSignatureWeb = "SorviWeb";
constexpr const char* kArchiveSignatureRaw = "SorviRaw";
constexpr const char* kArchiveSignatureArchive = "SorviArchive";

constexpr uint32_t kArchiveFormatVersion = 6;
constexpr uint32_t kArchiveLegacyArchiveVersion = 5;

// Header flags.
enum ArchiveHeaderFlags : uint32_t
{
    kArchiveDirectoryKindMask = 0x3F,
    kArchiveHasNodes = 0x40,        // the directory holds the node table after the block table
    kArchiveDirectoryAtEnd = 0x80,  // the directory follows the last block
    kArchiveLegacyWebHeader = 0x100 // counts the signature field as 10 bytes
};

// Block flags.
enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockKindMask = 0x3F,
    kArchiveBlockStreamed = 0x40, // decoded front to back in steps
};

// Node flags.
enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 1,
    kArchiveNodeSerializedFile = 4,
};

// Result codes of the reading steps.
enum ArchiveReadResult : int
{
    kArchiveReadOk = 0,
    kArchiveReadShort = 1,    // the file ended or a read came back short
    kArchiveReadInvalid = -1, // invalid content or a decoder failure
    kArchiveReadFailed = -2,  // a raw read of the archive file failed
};

// Limits that keep a damaged or hostile archive from making the reader
// allocate without bound. The builder writes blocks of 128 KB.
// Largest decoded size of a compressed block that is decoded whole.
constexpr uint32_t kMaxArchiveBlockSize = 0x1000000;
// Largest decoded directory, and the most a legacy node list may collect.
constexpr uint32_t kMaxArchiveDirectorySize = 0x4000000;
// Longest string read from an archive file outside a directory (header
// texts, legacy node paths).
constexpr size_t kMaxArchiveStringLength = 4096;
// Largest LZMA dictionary a streamed block may ask for.
constexpr uint32_t kMaxArchiveLzmaDictionarySize = 0x4000000;

// The fixed bytes of the directory: the 16-byte hash and the block count,
// one block record, the node count, the fixed part of one node record.
constexpr size_t kArchiveHashSize = 16;
constexpr size_t kArchiveDirectoryFixedSize = kArchiveHashSize + 4;
constexpr size_t kArchiveBlockRecordSize = 10;
constexpr size_t kArchiveNodeCountSize = 4;
constexpr size_t kArchiveNodeRecordFixedSize = 20;

struct ArchiveHeader
{
    String signature;
    uint32_t formatVersion;
    String playerVersion;
    String engineVersion;
    uint64_t totalSize;
    uint32_t compressedDirectorySize;
    uint32_t uncompressedDirectorySize;
    uint32_t flags;

    // "SorviFS", 6, "5.x.x", "5.6.0b4", zero sizes and flags.
    ArchiveHeader();

    uint32_t GetDirectoryKind() const { return flags & kArchiveDirectoryKindMask; }
    bool HasNodes() const { return (flags & kArchiveHasNodes) != 0; }
    bool IsDirectoryAtEnd() const { return (flags & kArchiveDirectoryAtEnd) != 0; }
    // The two version strings plus 26, plus the signature field (10 bytes
    // with the legacy web flag, else the signature and its NUL). 46 with the
    // default texts.
    uint64_t GetHeaderSize() const;
    // Offset of the directory from the archive start; 0 when the directory
    // lies at the end and the total size is unknown (it cannot be located).
    uint64_t GetDirectoryOffset() const;
    // Offset of the first block from the archive start.
    uint64_t GetDataOffset() const;
};

struct ArchiveBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;

    int GetKind() const { return flags & kArchiveBlockKindMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveNode
{
    uint64_t offset; // in the uncompressed data stream
    uint64_t size;
    uint32_t flags;
    String path;
};

using ArchiveBlocks = DynamicArray<ArchiveBlock>;
using ArchiveNodes = std::vector<ArchiveNode>;

// 20 + 10 per block + 4 + (path length + 21) per node.
uint64_t ComputeArchiveDirectorySize(size_t blockCount, const ArchiveNodes& nodes);

// The node flags a legacy node gets from its path: a serialized file when the
// last component has no extension, or the extension "assets" or
// "sharedAssets" (case-sensitive).
uint32_t GetLegacyNodeFlags(const char* path);

// Whether text is one of the four signatures.
bool IsKnownArchiveSignature(const String& text);
// Reads the first string of an open file (from its current position) and
// tells whether it is one of the four signatures.
bool IsArchiveSignature(File& file);

// ---------------------------------------------------------------------------
// Reading

// Bounded big-endian reads from memory; every read fails (and reads nothing)
// when the bytes are not there.
class ArchiveByteReader
{
public:
    ArchiveByteReader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}

    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadU64(uint64_t& value);
    bool ReadBytes(void* out, size_t count);
    bool Skip(size_t count);
    // A string up to its NUL, which must lie inside the bytes left.
    bool ReadString(String& value);

    size_t GetPosition() const { return m_Position; }
    size_t GetRemaining() const { return m_Size - m_Position; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// Reads at an offset of an open file: 0 with the bytes read (fewer, or none,
// where the file ends), -2 when the read fails before the file's end.
int ReadArchiveFileAt(File& file, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);

// Sequential big-endian reads through a File from a position, buffered.
// Each read answers a result code: 0, 1 when the file ends first, -2 when
// the file read fails, -1 for a string longer than its limit. The first
// failure sticks: later reads do nothing and answer it again, so a run of
// reads can be checked once at its end.
class ArchiveFileStream
{
public:
    ArchiveFileStream(File& file, uint64_t position) : m_File(file), m_Position(position) {}

    void Seek(uint64_t position);
    uint64_t GetPosition() const { return m_Position; }
    int GetResult() const { return m_Result; }

    int Read(void* out, size_t count);
    int ReadU32(uint32_t& value);
    int ReadU64(uint64_t& value);
    int Skip(uint64_t count);
    int ReadString(String& value, size_t maxLength = kMaxArchiveStringLength);

private:
    int Fill();
    int Fail(int result);

    File& m_File;
    int m_Result = 0;
    uint64_t m_Position;        // of the next byte handed out
    uint64_t m_BufferStart = 0; // file position of m_Buffer[0]
    size_t m_BufferSize = 0;
    uint8_t m_Buffer[512];
};

// Reads the signature string at the stream's position (at most 13 bytes
// with its NUL); 1 when the file ends first, -1 when no NUL comes in time.
int ReadArchiveSignature(ArchiveFileStream& stream, String& signature);
// Reads the rest of a current header after its signature (version, texts,
// sizes, flags). -1 for a version above 6 or a compressed directory size
// above the uncompressed one; 1 for a short read.
int ReadArchiveHeaderFields(ArchiveFileStream& stream, ArchiveHeader& header);

// The header of a "SorviWeb" or "SorviRaw" archive, after its signature.
struct LegacyStreamHeader
{
    uint32_t version = 0;
    String playerVersion{kMemFile};
    String engineVersion{kMemFile};
    uint32_t headerSize = 0; // offset of the data from the archive start
    uint32_t levelCount = 0;
    // The last level's sizes: those of the one streamed block.
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t completeFileSize = 0; // 0 before version 2
};
// Reads it from the stream's position (right after the signature). -1 when
// the levels or the fields do not fit before the data; 1 for a short read.
int ReadLegacyStreamHeader(ArchiveFileStream& stream, uint64_t startOffset, LegacyStreamHeader& header);

// Parses a directory held in memory. Every count is checked against the
// bytes that remain before anything is allocated, and every node range
// against the data stream's size. False for a damaged directory.
bool ParseArchiveDirectory(const void* data, size_t size, bool hasNodes, uint8_t* hash, ArchiveBlocks& blocks,
                           ArchiveNodes& nodes);
// Checks node ranges against the size of the uncompressed data stream.
bool ArchiveNodesFitInStream(const ArchiveNodes& nodes, uint64_t streamSize);

// Parses the node list that opens a legacy data stream. 0 when complete,
// 1 when more bytes are needed, -1 when it cannot be one.
int ParseLegacyNodeList(const void* data, size_t size, uint64_t streamSize, ArchiveNodes& nodes);

// ---------------------------------------------------------------------------
// Writing

class ArchiveByteWriter
{
public:
    explicit ArchiveByteWriter(DynamicArray<uint8_t>& out) : m_Out(out) {}
    bool WriteU16(uint16_t value);
    bool WriteU32(uint32_t value);
    bool WriteU64(uint64_t value);
    bool WriteBytes(const void* data, size_t count);
    // The string and its NUL.
    bool WriteString(const String& value);

private:
    DynamicArray<uint8_t>& m_Out;
};

bool WriteArchiveHeader(const ArchiveHeader& header, DynamicArray<uint8_t>& out);
bool WriteArchiveDirectory(const uint8_t* hash, const ArchiveBlocks& blocks, const ArchiveNodes& nodes,
                           DynamicArray<uint8_t>& out);
