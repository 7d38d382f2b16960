#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/Persistence/Archive/ArchiveFormat.h"
#include "Runtime/Foundation/Files/FileHandler.h"

class Decompressor;
class ArchiveFileStream;

// One open archive (any of the four layouts) inside a file. It keeps the
// header, block table and node table and reads any byte range of the
// archive's uncompressed data stream, decoding blocks on demand into a small
// shared cache. Reference-counted: made with NewRefCounted under a label,
// starting with one reference. The archive file stays closed while nobody
// has it open (Open/Close pairs) and is reopened on first use.
//
// Every size and count of the header and directory is checked before it is
// used: a damaged archive is refused when it is opened, never half-read.
// Any number of threads may Read at once.
class ArchiveStorageReader : public RefCounted
{
public:
    // Blocks decoded for reading stay cached in at most this many entries;
    // a reader that finds them all in use decodes into an entry of its own.
    static constexpr size_t kMaxCachedBlocks = 8;
    // Streamed blocks are decoded in windows of this size from input chunks
    // of the same size.
    static constexpr uint32_t kStreamWindowSize = 0x10000;

    explicit ArchiveStorageReader(MemoryLabel label);

    void AddRef() { Retain(); }

    // Opens the file, reads header and directory from the start offset and
    // builds the offset tables. Returns a result code (ArchiveReadResult); -1
    // at once when the file cannot be opened. A failure closes the file again
    // and, for -1, logs "Unable to read header from archive file: %s".
    int OpenArchive(const FileLocator& locator, uint64_t startOffset);
    int OpenArchivePath(const char* path, uint64_t startOffset);

    // Counted opening of the archive file; the first Open opens it (failure
    // logs "Unable to open archive file: %s" and still counts). Every Open
    // is paired with a Close; the last Close closes the file and empties the
    // block cache.
    bool Open();
    void Close();

    // Reads from the uncompressed data stream. False without blocks, for an
    // offset at or past the end, or when a block fails to read; a read that
    // runs past the end returns the bytes that exist.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);

    uint64_t GetUncompressedSize() const;

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocks& GetBlocks() const { return m_Blocks; }
    // The node table once it is known (for a "SorviWeb" stream, once its
    // node list has been read through Read); empty before.
    const ArchiveNodes& GetNodes() const;
    bool IsDirectoryRead() const { return m_DirectoryRead.load(std::memory_order_acquire); }
    // The text the archive file handler puts before every node path.
    const String& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const char* prefix) { m_MountPrefix.Assign(prefix ? prefix : ""); }
    // Bytes worth reading ahead: the largest whole-decoded block scaled by
    // the best compression ratio.
    uint32_t GetReadAheadHint() const { return m_ReadAheadHint; }
    const char* GetPath() const { return m_Locator.GetPath(); }
    // The first file position a reader of the stream from the offset on may
    // still read: the start of a block decoded whole, the offset's own byte
    // in a stored block; none (UINT64_MAX) inside a streamed compressed
    // block, whose decoder has taken the bytes before its position, or past
    // the end.
    uint64_t GetRequiredFilePosition(uint64_t offset) const;
    // Blocks held by the cache (for tests and memory reports).
    size_t GetCachedBlockCount();
    // The archive file's bytes, from its start, resident in memory for as
    // long as the file is (the caller's buffer it was opened over): blocks
    // decoded whole are decoded straight from them instead of being read
    // into a buffer first.
    void SetResidentBytes(const uint8_t* bytes, uint64_t size);

private:
    struct CachedBlock;

    ~ArchiveStorageReader() override;

    int ReadHeaderAndDirectory(uint64_t startOffset);
    int ReadCurrentArchive(ArchiveFileStream& stream, uint64_t startOffset);
    int ReadCurrentDirectory(uint64_t startOffset);
    int ReadLegacyStreamArchive(ArchiveFileStream& stream, uint64_t startOffset, bool lzma);
    int ReadRawNodeList();
    int ReadLegacyArchive(ArchiveFileStream& stream, uint64_t startOffset);
    int CheckTables(uint64_t dataLimit) const;
    void BuildOffsetTables();

    size_t FindBlock(uint64_t offset) const;
    int RawRead(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    int ReadFromBlock(size_t blockIndex, uint64_t offset, uint64_t size, uint8_t* buffer, uint64_t* bytesRead);
    CachedBlock* FindCachedBlock(size_t blockIndex, uint64_t position);
    CachedBlock* FillCachedBlock(size_t blockIndex, int* result);
    void ResetCachedBlock(CachedBlock& entry, size_t blockIndex);
    void ReleaseCachedBlock(CachedBlock* entry);
    void DestroyCachedBlock(CachedBlock* entry);
    void FreeCache();
    int DecodeWholeBlock(CachedBlock& entry, size_t blockIndex);
    // Decodes a block that is not streamed into out (uncompressedSize bytes).
    int DecodeBlock(size_t blockIndex, uint8_t* out);
    int StreamStep(CachedBlock& entry, size_t blockIndex);
    int ReadStreamInput(CachedBlock& entry, size_t blockIndex);
    Decompressor* GetDecoder(int kind);
    void FeedLegacyDirectory(uint64_t offset, const uint8_t* data, uint64_t size);

    ArchiveHeader m_Header;
    uint8_t m_Hash[kArchiveHashSize] = {};
    ArchiveBlocks m_Blocks;
    ArchiveNodes m_Nodes;
    DynamicArray<uint64_t> m_UncompressedOffsets;
    DynamicArray<uint64_t> m_CompressedOffsets;
    uint32_t m_ReadAheadHint = 0;

    // The first bytes of a "SorviWeb" stream, collected until its node list
    // parses; given up when it cannot be one.
    DynamicArray<uint8_t> m_LegacyDirectory;
    bool m_LegacyDirectoryGivenUp = false;
    CriticalSection m_LegacyLock;
    std::atomic<bool> m_DirectoryRead{false};

    FileLocator m_Locator;
    File m_File;
    uint64_t m_DataStart = 0;
    uint32_t m_OpenCount = 0;
    CriticalSection m_FileLock; // the open count and every raw read

    String m_MountPrefix;
    bool m_SkipLegacyLzmaSize = false;
    const uint8_t* m_ResidentBytes = nullptr;
    uint64_t m_ResidentSize = 0;

    DynamicArray<CachedBlock*> m_Cache;
    CriticalSection m_CacheLock; // the cache array, entry assignment and the decoders
    uint32_t m_NextUseStamp = 0;
    Decompressor* m_Decoders[4] = {};
};
