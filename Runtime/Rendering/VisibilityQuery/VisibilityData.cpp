/*
 * Turns a byte stream into an aligned, native-order visibility block and reads header and tile
 * fields from it in place. Loading takes the size from the first three words, allocates with
 * slack, records the distance back to the allocation, reads the rest, swaps bytes if needed and
 * then builds the run boxes. Freeing uses that stored distance, so it needs a block made by the
 * loader and the same allocator. The accessors follow offsets without bounds checks, so they rely
 * on a block whose layout holds.
 */
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/ObjectRunBoxes.h"

size_t MemoryByteReader::Read(void* destination, size_t size)
{
    // A request past the end is cut short, and the smaller count is how the loader notices
    // truncated input. The cursor advances even when the destination is null.
    const size_t count = size < m_Remaining ? size : m_Remaining;
    if (destination != nullptr && count != 0)
        std::memcpy(destination, m_Cursor, count);
    m_Cursor += count;
    m_Remaining -= count;
    return count;
}

namespace
{
uint16_t SwapHalf(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

// Undoes the alignment step of the loader: the word at block - 4 is the distance to the pointer
// the allocator returned, which is the one that must be freed.
uint8_t* AllocationOf(VisibilityData* block)
{
    uint8_t* start = reinterpret_cast<uint8_t*>(block);
    return start - ReadWord(start - 4, 0);
}

const uint8_t* Bytes(const VisibilityData* block)
{
    return reinterpret_cast<const uint8_t*>(block);
}
} // namespace

void* AllocateBlock(BlobAllocator* allocator, size_t size)
{
    return allocator != nullptr ? allocator->Allocate(size, 0) : std::malloc(size);
}

void ReleaseBlock(BlobAllocator* allocator, void* allocation)
{
    if (allocator != nullptr)
        allocator->Free(allocation);
    else
        std::free(allocation);
}

DataStatus ClassifyHeaderWord(uint32_t word)
{
    const uint16_t magic = static_cast<uint16_t>(word >> 16);
    const uint16_t version = static_cast<uint16_t>(word & 0xffff);
    // A block of the other byte order has its magic reversed in the low half: 0xD6000012 is Ok,
    // while the same word read as 0x120000D6 is ByteSwapped.
    if (magic != kVisibilityDataMagic)
        return SwapHalf(version) == kVisibilityDataMagic ? DataStatus::ByteSwapped : DataStatus::NotVisibilityData;
    if (version > kVisibilityDataVersion)
        return DataStatus::VersionTooNew;
    if (version < kVisibilityDataVersion)
        return DataStatus::VersionTooOld;
    return DataStatus::Ok;
}

DataStatus ValidateVisibilityData(const VisibilityData* block)
{
    if (block == nullptr)
        return DataStatus::NoData;
    const DataStatus status = ClassifyHeaderWord(ReadWord(block, 0));
    // Alignment is reported only for an otherwise good header, so a wrong version or byte order
    // takes precedence over it.
    if (status == DataStatus::Ok && (reinterpret_cast<uintptr_t>(block) & 15) != 0)
        return DataStatus::Misaligned;
    return status;
}

namespace
{
// The block size the first three header words declare, in either byte
// order; 0 when they are not visibility data. A size that cannot hold those
// words is refused before anything is allocated.
uint32_t DeclaredSize(const uint32_t* header)
{
    uint32_t size;
    if ((header[0] >> 16) == kVisibilityDataMagic)
        size = header[2];
    else if (SwapHalf(static_cast<uint16_t>(header[0])) == kVisibilityDataMagic &&
             ClassifyHeaderWord(ReverseBytes(header[0])) != DataStatus::NotVisibilityData)
        size = ReverseBytes(header[2]);
    else
        return 0;
    // The loader subtracts the 12 header bytes from this size, which would wrap for anything
    // smaller.
    return size < 12 ? 0 : size;
}
} // namespace

VisibilityData* LoadVisibilityData(ByteReader& reader, BlobAllocator* allocator)
{
    uint32_t header[3];
    if (reader.Read(header, sizeof header) != sizeof header)
        return nullptr;
    const uint32_t size = DeclaredSize(header);
    if (size == 0)
        return nullptr;

    uint8_t* allocation = static_cast<uint8_t*>(AllocateBlock(allocator, size_t(size) + kVisibilityBlockSlack));
    if (allocation == nullptr)
        return nullptr;
    // Rounding down after adding 28 leaves 13 to 28 bytes in front of the block, enough for the
    // 8-byte address and the 4-byte distance. An allocation at 16k gets distance 16, one at 16k +
    // 4 gets 28.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(allocation) + kVisibilityBlockSlack) & ~uintptr_t(15);
    uint8_t* block = reinterpret_cast<uint8_t*>(start);
    const uint32_t distance = static_cast<uint32_t>(block - allocation);
    std::memcpy(block - 4, &distance, 4);
    std::memcpy(block, header, sizeof header);
    const size_t rest = size_t(size) - sizeof header;
    if (reader.Read(block + sizeof header, rest) != rest)
    {
        ReleaseBlock(allocator, allocation);
        return nullptr;
    }

    if (ClassifyHeaderWord(ReadWord(block, 0)) == DataStatus::ByteSwapped)
    {
        // The whole block is swapped as 32-bit words, header included, so later reads need no
        // byte-order case. One to three bytes after the last whole word stay as they were read.
        for (size_t i = 0; i < size / 4; ++i)
        {
            const uint32_t word = ReverseBytes(ReadWord(block, static_cast<uint32_t>(i * 4)));
            std::memcpy(block + i * 4, &word, 4);
        }
    }
    const uint32_t word0 = ReadWord(block, 0);
    const uint16_t version = static_cast<uint16_t>(word0 & 0xffff);
    if (word0 == kVisibilityDataDiscarded || version <= 1 || ReadWord(block, VisibilityHeader::kTotalSize) <= size)
    {
        VisibilityData* data = reinterpret_cast<VisibilityData*>(block);
        // The run boxes are built last, when the block is complete and in native order. A block of
        // another version can be returned too: version 17 loads here and ValidateVisibilityData
        // reports VersionTooOld.
        BuildObjectRunBoxes(data, allocator);
        return data;
    }
    ReleaseBlock(allocator, allocation);
    return nullptr;
}

VisibilityData* LoadVisibilityDataFromMemory(const void* bytes, size_t size, BlobAllocator* allocator)
{
    // Bytes in memory say up front whether they hold the declared size, so a
    // header that claims more is refused before a block is allocated for it.
    uint32_t header[3];
    if (bytes == nullptr || size < sizeof header)
        return nullptr;
    std::memcpy(header, bytes, sizeof header);
    // Unrecognised data declares 0 and passes this test; LoadVisibilityData then refuses it. Bytes
    // beyond the declared size are ignored.
    if (DeclaredSize(header) > size)
        return nullptr;
    MemoryByteReader reader(bytes, size);
    return LoadVisibilityData(reader, allocator);
}

void FreeVisibilityData(VisibilityData* block, BlobAllocator* allocator)
{
    if (block == nullptr)
        return;
    // The run boxes go first because their address is stored in the allocation that the next call
    // releases.
    ReleaseObjectRunBoxes(block, allocator);
    ReleaseBlock(allocator, AllocationOf(block));
}

uint32_t GetDataSize(const VisibilityData* block)
{
    if (ReadWord(block, 0) == kVisibilityDataDiscarded)
        return 0;
    return ReadWord(block, VisibilityHeader::kTotalSize);
}

int GetStaticObjectCount(const VisibilityData* block)
{
    return static_cast<int>(ReadWord(block, VisibilityHeader::kStaticObjectCount));
}

int GetStaticObjectId(const VisibilityData* block, int index)
{
    // This test comes before the table is resolved, since the id table may be absent when the
    // field is set.
    if (ReadWord(block, VisibilityHeader::kObjectIdsUnavailable) != 0)
        return -1;
    const uint8_t* ids = ResolveOffset(block, VisibilityHeader::kStaticObjectIds);
    return static_cast<int>(ReadWord(ids, static_cast<uint32_t>(index) * 4));
}

int GetGateCount(const VisibilityData* block)
{
    return static_cast<int>(ReadWord(block, VisibilityHeader::kGateCount));
}

int GetGateWordCount(const VisibilityData* block)
{
    // One bit per gate is rounded up to whole 32-bit words and then multiplied by 4, so 33 gates
    // give 8 and no gates give 0.
    return static_cast<int>((ReadWord(block, VisibilityHeader::kGateCount) + 31) / 32 * 4);
}

int GetGateId(const VisibilityData* block, int index)
{
    const uint8_t* ids = ResolveOffset(block, VisibilityHeader::kGateIds);
    return static_cast<int>(ReadWord(ids, static_cast<uint32_t>(index) * 4));
}

int GetCellGroupCount(const VisibilityData* block)
{
    return static_cast<int>(ReadWord(block, VisibilityHeader::kCellGroupCount));
}

const float* GetWorldBounds(const VisibilityData* block)
{
    return reinterpret_cast<const float*>(Bytes(block) + VisibilityHeader::kWorldBounds);
}

const uint8_t* GetNodeTile(const VisibilityData* block, uint32_t node)
{
    const uint8_t* offsets = ResolveOffset(block, VisibilityHeader::kTileOffsets);
    if (offsets == nullptr)
        return nullptr;
    // Null has two causes: the block has no offset table, or this node's entry is 0 because it
    // holds no tile. The node must be below the tile tree's node count.
    const uint32_t offset = ReadWord(offsets, node * 4);
    return offset == 0 ? nullptr : Bytes(block) + offset;
}

int GetCellGroup(const uint8_t* tile, int cell)
{
    if ((ReadWord(tile, VisibilityTile::kCellCountAndGroups) >> 16) == 0)
        return -1;
    const uint8_t* cells = ResolveOffset(tile, VisibilityTile::kCells);
    // Word 16 of the 36-byte cell record is read without checking the cell index against the
    // tile's count.
    return static_cast<int>(ReadWord(cells, static_cast<uint32_t>(cell) * VisibilityTile::kCellRecordSize + 16));
}
