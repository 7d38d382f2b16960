#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/CacheReaderBase.h"

// Reads a byte array in blocks of 256 bytes; named "MemoryStream".
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheReader(const DynamicArray<uint8_t>& data) : m_Data(data) {}

    void DirectRead(void* destination, uint64_t position, size_t size) override;
    void LockCacheBlock(size_t block, const uint8_t** begin, const uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    uint64_t GetDataLength() const override { return m_Data.Size(); }
    const void* GetAddressOfMemory() const override { return m_Data.Data(); }

    int GetLockCount() const { return m_LockCount; }

private:
    const DynamicArray<uint8_t>& m_Data;
    int m_LockCount = 0;
};

// Writes into a byte array in blocks of 256 bytes, growing it as blocks are
// locked; completing sets the array's length to what was written.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheWriter(DynamicArray<uint8_t>& data) : m_Data(data) {}

    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override { (void)block; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    void* GetAddressOfMemory() override { return m_Data.Data(); }

private:
    DynamicArray<uint8_t>& m_Data;
};

// Reads data held in memory blocks of one size; named "none". A single
// block may hold the whole of the data.
class BlockArrayCacheReader : public CacheReaderBase
{
public:
    BlockArrayCacheReader() = default;
    // The caller keeps the address array and the blocks alive.
    BlockArrayCacheReader(const uint8_t* const* blocks, size_t blockCount, uint64_t length, size_t blockSize);
    // All of the data in one block.
    BlockArrayCacheReader(const uint8_t* data, uint64_t length) { SetSingleBlock(data, length); }
    void SetSingleBlock(const uint8_t* data, uint64_t length);

    void DirectRead(void* destination, uint64_t position, size_t size) override;
    void LockCacheBlock(size_t block, const uint8_t** begin, const uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override { (void)block; }
    bool UnlocksBlocks() const override { return false; }
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    uint64_t GetDataLength() const override { return m_Length; }
    const void* GetAddressOfMemory() const override { return m_BlockCount != 0 ? m_Blocks[0] : nullptr; }

private:
    const uint8_t* const* m_Blocks = nullptr;
    size_t m_BlockCount = 0;
    uint64_t m_Length = 0;
    size_t m_BlockSize = 4;
    const uint8_t* m_SingleBlock = nullptr;
};
