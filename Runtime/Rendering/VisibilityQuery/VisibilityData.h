#pragma once

#include <cstddef>
#include <cstdint>

// The baked visibility block of a scene. The loader copies the bytes into one
// 16-byte-aligned block which every query then reads in place: all internal
// references are offsets (from the block start for the header, from a tile's
// start inside a tile), an offset of 0 meaning the table is absent. The
// 32-bit word just before the block holds the distance back to the start of
// the allocation, so the block can be freed; the eight bytes before it the
// address of the block's run boxes (ObjectRunBoxes.h), derived at load.
struct VisibilityData;

enum class DataStatus : int
{
    Ok = 0,
    NoData = 1,
    NotVisibilityData = 2,
    VersionTooOld = 3,
    VersionTooNew = 4,
    ByteSwapped = 5,
    Misaligned = 6,
};

constexpr uint16_t kVisibilityDataMagic = 0xD600;
constexpr uint16_t kVisibilityDataVersion = 18;
// Word 0 of a block the baking side has discarded.
constexpr uint32_t kVisibilityDataDiscarded = 0xBAADC0DEu;

// Header byte offsets.
namespace VisibilityHeader
{
constexpr uint32_t kTotalSize = 0x08;
constexpr uint32_t kLodFactor = 0x0C;
constexpr uint32_t kFlags = 0x10;
constexpr uint32_t kWorldBounds = 0x14;
constexpr uint32_t kTileTree = 0x2C;
constexpr uint32_t kStaticObjectCount = 0x40;
constexpr uint32_t kObjectBounds = 0x44;
constexpr uint32_t kObjectDistances = 0x48;
constexpr uint32_t kObjectIdsUnavailable = 0x4C;
constexpr uint32_t kStaticObjectIds = 0x50;
constexpr uint32_t kEntryWidths = 0x54;
constexpr uint32_t kObjectEntries = 0x58;
constexpr uint32_t kObjectEntryCount = 0x5C;
constexpr uint32_t kCellGroupEntries = 0x60;
constexpr uint32_t kCellGroupEntryCount = 0x64;
constexpr uint32_t kGateCount = 0x68;
constexpr uint32_t kGateIds = 0x6C;
constexpr uint32_t kCellGroupCount = 0x7C;
constexpr uint32_t kCellGroupRecords = 0x80;
constexpr uint32_t kGroupPortals = 0x84;
constexpr uint32_t kTileFirstCells = 0x88;
constexpr uint32_t kTileCount = 0x90;
constexpr uint32_t kTilePathBits = 0x94;
constexpr uint32_t kTilePaths = 0x98;
constexpr uint32_t kNodeSizes = 0x9C;
constexpr uint32_t kTileOffsets = 0xA0;
constexpr uint32_t kStaticCullRecords = 0x13C;
constexpr uint32_t kDirectionTable = 0x140;
constexpr uint32_t kDistanceTable = 0x144;
constexpr uint32_t kDirectionStride = 0x148;
// The smallest block that holds every header field.
constexpr uint32_t kSize = 0x14C;
} // namespace VisibilityHeader

// Tile record byte offsets (from the tile's start).
namespace VisibilityTile
{
constexpr uint32_t kBounds = 0x00;
constexpr uint32_t kCellTree = 0x18;
constexpr uint32_t kMargin = 0x30;
constexpr uint32_t kCellCountAndGroups = 0x34;
constexpr uint32_t kCells = 0x38;
constexpr uint32_t kPortals = 0x3C;
constexpr uint32_t kPlaneNodes = 0x40;
constexpr uint32_t kPlanes = 0x48;
constexpr uint32_t kPortalShapes = 0x70;
constexpr uint32_t kGateLists = 0x78;
constexpr uint32_t kSize = 0x80;
constexpr uint32_t kCellRecordSize = 36;
constexpr uint32_t kPortalRecordSize = 16;
} // namespace VisibilityTile

// Header flag bits.
constexpr uint32_t kVisibilityHasStaticCulling = 1u << 0;
constexpr uint32_t kVisibilityDirectionBits = 1u << 1;

// Bytes the block sits behind the start of its allocation, at most (at
// least 13: the words before the block hold its run boxes' address and the
// distance back to the allocation).
constexpr size_t kVisibilityBlockSlack = 28;

// The loader's input.
class ByteReader
{
public:
    virtual ~ByteReader() = default;
    // Copies up to size bytes (skips them when destination is null); the count read.
    virtual size_t Read(void* destination, size_t size) = 0;
};

class MemoryByteReader final : public ByteReader
{
public:
    MemoryByteReader(const void* start, size_t remaining)
        : m_Cursor(static_cast<const uint8_t*>(start)), m_Remaining(remaining)
    {
    }
    size_t Read(void* destination, size_t size) override;

private:
    const uint8_t* m_Cursor;
    size_t m_Remaining;
};

// Optional memory source of the loader (flags are always 0); without one the
// process heap serves.
class BlobAllocator
{
public:
    virtual ~BlobAllocator() = default;
    virtual void* Allocate(size_t size, uint32_t flags) = 0;
    virtual void Free(void* pointer) = 0;
};

// Memory from the allocator, or from the process heap without one.
void* AllocateBlock(BlobAllocator* allocator, size_t size);
void ReleaseBlock(BlobAllocator* allocator, void* allocation);

VisibilityData* LoadVisibilityData(ByteReader& reader, BlobAllocator* allocator);
VisibilityData* LoadVisibilityDataFromMemory(const void* bytes, size_t size, BlobAllocator* allocator);
void FreeVisibilityData(VisibilityData* block, BlobAllocator* allocator);

DataStatus ClassifyHeaderWord(uint32_t word);
DataStatus ValidateVisibilityData(const VisibilityData* block);

// Whether every offset, count and index inside a block that validated Ok
// stays inside its totalSize bytes and its own tables, so that no query reads
// outside the block, no tree walk leaves its nodes and no walk can loop.
bool CheckVisibilityDataLayout(const VisibilityData* block);

// Header reads; the id reads do not check the index.
uint32_t GetDataSize(const VisibilityData* block);
int GetStaticObjectCount(const VisibilityData* block);
int GetStaticObjectId(const VisibilityData* block, int index);
int GetGateCount(const VisibilityData* block);
int GetGateWordCount(const VisibilityData* block);
int GetGateId(const VisibilityData* block, int index);
int GetCellGroupCount(const VisibilityData* block);
const float* GetWorldBounds(const VisibilityData* block);

// Reads of the block's little-endian words at a byte offset from a base.
inline uint32_t ReadWord(const void* base, uint32_t offset)
{
    const uint8_t* p = static_cast<const uint8_t*>(base) + offset;
    uint32_t value;
    __builtin_memcpy(&value, p, 4);
    return value;
}
inline float ReadFloat(const void* base, uint32_t offset)
{
    const uint8_t* p = static_cast<const uint8_t*>(base) + offset;
    float value;
    __builtin_memcpy(&value, p, 4);
    return value;
}
// The table an offset field at fieldOffset of record names, or null when absent.
inline const uint8_t* ResolveOffset(const void* record, uint32_t fieldOffset)
{
    const int32_t offset = static_cast<int32_t>(ReadWord(record, fieldOffset));
    return offset == 0 ? nullptr : static_cast<const uint8_t*>(record) + offset;
}

// A tile's record, by the tile-tree node that holds it, or null.
const uint8_t* GetNodeTile(const VisibilityData* block, uint32_t node);
// The cell's group, or -1 when the tile carries no groups.
int GetCellGroup(const uint8_t* tile, int cell);

inline uint32_t ReverseBytes(uint32_t word)
{
    return __builtin_bswap32(word);
}
