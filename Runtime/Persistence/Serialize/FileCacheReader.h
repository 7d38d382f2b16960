#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileReadView.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Serialize/CacheReaderBase.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"

// A file read in blocks through the asynchronous reader, with two block
// slots: the block asked for and one block of read-ahead. Without a running
// asynchronous reader the blocks are read synchronously, through one handle
// kept open for the reader's life (as the asynchronous reader keeps its own).
class FileCacheReader : public CacheReaderBase
{
public:
    // Serialized files are read in blocks of this size.
    static constexpr size_t kSerializedFileBlockSize = 7168;

    FileCacheReader(const String& path, size_t blockSize);
    ~FileCacheReader() override;
    FileCacheReader(const FileCacheReader&) = delete;
    FileCacheReader& operator=(const FileCacheReader&) = delete;

    void DirectRead(void* destination, uint64_t position, size_t size) override;
    void LockCacheBlock(size_t block, const uint8_t** begin, const uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return m_Path.CStr(); }
    uint64_t GetDataLength() const override { return m_FileLength; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int64_t block = -1;
        bool locked = false;
        AsyncReadRequest request;
    };

    bool InProgress(const Slot& slot) const;
    void Wait(Slot& slot);
    // Starts reading the block into the slot.
    void StartRead(Slot& slot, size_t block);
    void Issue(AsyncReadRequest& request);
    bool ReadNow(const AsyncReadRequest& request);

    String m_Path;
    size_t m_BlockSize;
    uint64_t m_FileLength = 0;
    Slot m_Slots[2];
    // Opened by the first synchronous read; a failed open is tried again.
    File m_File;
};

// A file whose bytes are read in place from a view of it (a mapping of a
// local file, the chunks of a memory file): locking a block hands out the
// view's own bytes, and nothing is copied until a value is read.
class FileViewCacheReader final : public BlockArrayCacheReader
{
public:
    // The reader is usable only when Open returned true.
    FileViewCacheReader() = default;
    FileViewCacheReader(const FileViewCacheReader&) = delete;
    FileViewCacheReader& operator=(const FileViewCacheReader&) = delete;

    // False when the file's bytes cannot be viewed in place.
    bool Open(const String& path);

    const char* GetPathName() const override { return m_Path.CStr(); }

private:
    String m_Path;
    FileReadView m_View;
};
