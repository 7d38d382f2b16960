#pragma once

#include <cstddef>
#include <cstdint>

// A source of fixed-size blocks behind every binary read. A cursor locks one
// block at a time, copies out of it and unlocks it; large byte ranges bypass
// the blocks through DirectRead.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Copies bytes straight from the source, bypassing the blocks.
    virtual void DirectRead(void* destination, uint64_t position, size_t size) = 0;
    // Makes the block available; begin and end bound its valid bytes (an
    // empty range for a block at or beyond the end of the data).
    virtual void LockCacheBlock(size_t block, const uint8_t** begin, const uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    // False for a source whose blocks stay valid unlocked (UnlockCacheBlock
    // does nothing), so that a cursor may skip the call; asked once a read.
    virtual bool UnlocksBlocks() const { return true; }
    // The block size in bytes (a multiple of 4).
    virtual size_t GetCacheSize() const = 0;
    // A name for messages: a path, or a fixed word.
    virtual const char* GetPathName() const = 0;
    virtual uint64_t GetDataLength() const = 0;
    // The data when it lies in one piece in memory; the base logs and gives null.
    virtual const void* GetAddressOfMemory() const;
};

// A sink of fixed-size blocks behind every binary write.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    // Fixes the final length of what was written.
    virtual bool CompleteWriting(size_t size) = 0;
    // Makes room for the block; an empty range when there is none.
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
};
