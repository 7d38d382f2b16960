/*
 * Reads the solver's precomputed data from a framed stream and checks it before handing it out. A
 * reader verifies magic and version, takes a fixed header of counts, collects the wanted data
 * blocks whole, and then copies arrays out of them with a cursor that must finish exactly at the
 * block's end. Row offsets and the cluster, pixel and material indices are checked here once, so
 * that later code can index with them directly. A failed read frees what it built and answers
 * null; a successful result belongs to the caller, who returns it through the matching Free
 * function.
 */
#include "Runtime/GI/RadiosityKit/RadiosityBlocks.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GI/RadiosityKit/GeoAllocator.h"

namespace Enlighten
{
namespace
{
// This is 268435456 bytes. A longer block fails the whole read, even if its type would have been
// skipped.
constexpr uint32_t kMaxBlockLength = 256u << 20;

// One data block read whole into kit memory; freed with the reader.
struct DataBlock
{
    uint16_t type = 0;
    uint32_t length = 0;
    uint8_t* bytes = nullptr;
    // The bytes go away on each way out of a reader, which is why the arrays are copied out of the
    // block and never point into it.
    ~DataBlock() { Geo::GeoFree(bytes, "block"); }
};

bool ReadExact(Geo::IGeoInputStream& stream, void* destination, size_t size)
{
    // A size of 0 succeeds without touching the stream.
    return size == 0 || (stream.Read(destination, size, 1) == 1 && stream.IsGood());
}

bool ReadDataBlocks(Geo::IGeoInputStream& stream, uint32_t mask, DataBlock (&kept)[8]);

// The magic, the version, the fixed header and the masked data blocks.
bool ReadFramedBlocks(Geo::IGeoInputStream& stream, uint32_t version, uint8_t* header, uint32_t headerSize,
                      uint32_t mask, DataBlock (&kept)[8])
{
    uint32_t words[2];
    return ReadExact(stream, words, sizeof(words)) && words[0] == kBlockMagic && words[1] == version &&
           ReadExact(stream, header, headerSize) && ReadDataBlocks(stream, mask, kept);
}

// Reads data blocks until the stream ends; keeps the first block of each
// masked type (types 0 to 7). False on a truncated block.
bool ReadDataBlocks(Geo::IGeoInputStream& stream, uint32_t mask, DataBlock (&kept)[8])
{
    for (;;)
    {
        uint8_t head[8];
        size_t got = stream.Read(head, 1, sizeof(head));
        // The stream may end only between blocks: no bytes at all is the normal end, while 1 to 7
        // bytes are a cut-off block head.
        if (got == 0)
            return true;
        if (got != sizeof(head))
            return false;
        uint16_t type;
        uint32_t length;
        // The head holds the type in bytes 0 and 1 and the length in bytes 4 to 7; bytes 2 and 3
        // are not looked at.
        std::memcpy(&type, head, 2);
        std::memcpy(&length, head + 4, 4);
        if (length > kMaxBlockLength)
            return false;
        // Testing the type against 8 first keeps both the shift and the index into kept within
        // range.
        bool keep = type < 8 && (mask & (1u << type)) && !kept[type].bytes;
        if (!keep)
        {
            if (!stream.Seek(stream.Tell() + length))
                return false;
            continue;
        }
        if (!Geo::HoldsBytes(stream, length))
            return false;
        kept[type].bytes = static_cast<uint8_t*>(Geo::GeoAlloc(length, 16, "block"));
        if (!kept[type].bytes || !ReadExact(stream, kept[type].bytes, length))
            return false;
        kept[type].type = type;
        kept[type].length = length;
    }
}

// Bounds-checked walk over one block's bytes.
class BlockCursor
{
public:
    explicit BlockCursor(const DataBlock& block) : m_Bytes(block.bytes), m_Length(block.length) {}
    // Copies count elements of T into fresh kit memory; null when they do not fit.
    template <typename T> T* Take(uint64_t count, const char* name)
    {
        uint64_t size = count * sizeof(T);
        // The count is compared first because a huge one could wrap the product above. Once it is
        // no larger than the block, the product is exact and can be held against the bytes that
        // remain.
        if (count > m_Length || size > m_Length - m_Offset)
            return nullptr;
        T* out = static_cast<T*>(Geo::GeoAlloc(size, 16, name));
        if (out)
            std::memcpy(out, m_Bytes + m_Offset, size);
        m_Offset += size;
        return out;
    }
    bool AtEnd() const { return m_Offset == m_Length; }

private:
    const uint8_t* m_Bytes;
    uint64_t m_Length;
    uint64_t m_Offset = 0;
};

template <typename Entry> void FreeRows(SparseRows<Entry>& rows)
{
    Geo::GeoFree(rows.offsets, "rowOffsets");
    Geo::GeoFree(rows.entries, "rowEntries");
    // Clearing the pointers after freeing keeps a second call from freeing the same arrays again.
    rows = {};
}

// Offsets rise from 0 to the entry count, and every entry names a cluster
// below clusterCount.
template <typename Entry>
bool TakeRows(BlockCursor& cursor, uint32_t rowCount, uint32_t clusterCount, SparseRows<Entry>& rows)
{
    // Row i owns the entries from offsets[i] up to offsets[i + 1]. Offsets 0, 2, 2, 5 describe
    // three rows: entries 0 and 1, none, and entries 2 to 4. On failure the arrays already taken
    // stay in rows, for the owner's Free function to release.
    rows.rowCount = rowCount;
    rows.offsets = cursor.Take<uint32_t>(uint64_t(rowCount) + 1, "rowOffsets");
    if (!rows.offsets || rows.offsets[0] != 0)
        return false;
    // Offsets that never fall make the last one the largest, so each row lies inside the entries
    // taken below.
    for (uint32_t i = 0; i < rowCount; ++i)
        if (rows.offsets[i + 1] < rows.offsets[i])
            return false;
    rows.entryCount = rows.offsets[rowCount];
    rows.entries = cursor.Take<Entry>(rows.entryCount, "rowEntries");
    if (!rows.entries && rows.entryCount != 0)
        return false;
    for (uint32_t i = 0; i < rows.entryCount; ++i)
        if (rows.entries[i].cluster >= clusterCount)
            return false;
    return true;
}

int32_t HeaderInt(const uint8_t* header, int index)
{
    int32_t value;
    // The header is a plain byte array with no alignment for integers, so the value is copied out;
    // index counts 4-byte words.
    std::memcpy(&value, header + 4 * index, 4);
    return value;
}
} // namespace

InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t blockMask)
{
    uint8_t header[kInputWorkspaceHeaderSize];
    DataBlock blocks[8];
    if (!ReadFramedBlocks(stream, kInputWorkspaceVersion, header, sizeof(header), blockMask, blocks))
        return nullptr;
    int32_t count = HeaderInt(header, 0);
    // The clusters are in block type 1, so a blockMask without that bit makes the read answer
    // null.
    if (count < 0 || !blocks[1].bytes)
        return nullptr;
    BlockCursor cursor(blocks[1]);
    InputWorkspace* workspace = Geo::GeoNew<InputWorkspace>("InputWorkspace");
    if (!workspace)
        return nullptr;
    workspace->clusterCount = uint32_t(count);
    workspace->clusters = cursor.Take<Cluster>(workspace->clusterCount, "clusters");
    // A null array is accepted only for a count of 0. Bytes left over mean that the header's count
    // and the block disagree.
    if ((!workspace->clusters && count != 0) || !cursor.AtEnd())
    {
        FreeInputWorkspace(workspace);
        return nullptr;
    }
    return workspace;
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t blockMask, int32_t maxWidth, int32_t maxHeight)
{
    uint8_t header[kRadSystemCoreHeaderSize];
    uint32_t words[2];
    // The frame is read step by step here, not through ReadFramedBlocks, so that an output size
    // over the limits is refused before any data block is loaded.
    if (!ReadExact(stream, words, sizeof(words)) || words[0] != kBlockMagic || words[1] != kRadSystemCoreVersion ||
        !ReadExact(stream, header, sizeof(header)))
        return nullptr;
    int32_t width = HeaderInt(header, 0), height = HeaderInt(header, 1);
    int32_t clusters = HeaderInt(header, 2), pixels = HeaderInt(header, 3);
    // The smaller of the caller's limit and kMaxOutputSize applies to each side.
    if (width < 0 || height < 0 || width > std::min(maxWidth, kMaxOutputSize) ||
        height > std::min(maxHeight, kMaxOutputSize))
        return nullptr;
    DataBlock blocks[8];
    if (!ReadDataBlocks(stream, blockMask, blocks) || clusters < 0 || pixels < 0 || !blocks[2].bytes)
        return nullptr;
    RadSystemCore* core = Geo::GeoNew<RadSystemCore>("RadSystemCore");
    if (!core)
        return nullptr;
    // The four integers fill bytes 0 to 15 of the header, and the identifier follows them.
    std::memcpy(core->id, header + 16, sizeof(core->id));
    core->outputWidth = width;
    core->outputHeight = height;
    core->clusterCount = uint32_t(clusters);
    core->pixelCount = uint32_t(pixels);
    BlockCursor cursor(blocks[2]);
    // Block 2 holds the cluster rows, the pixels and the pixel rows back to back. They must be
    // taken in this order, as the cursor only moves forward.
    bool ok = TakeRows(cursor, core->clusterCount, core->clusterCount, core->clusterRows);
    if (ok)
    {
        core->pixels = cursor.Take<OutputPixel>(core->pixelCount, "pixels");
        ok = core->pixels || pixels == 0;
        // Each pixel must lie inside the output, so an output with a zero side can have no pixels.
        for (uint32_t i = 0; ok && i < core->pixelCount; ++i)
            ok = core->pixels[i].x < uint32_t(width) && core->pixels[i].y < uint32_t(height);
    }
    // The chain stops at the first failure, so nothing more is taken from a cursor that is already
    // out of step.
    ok = ok && TakeRows(cursor, core->pixelCount, core->clusterCount, core->pixelRows) && cursor.AtEnd();
    if (!ok)
    {
        FreeRadSystemCore(core);
        return nullptr;
    }
    return core;
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t blockMask)
{
    uint8_t header[kRadProbeSetCoreHeaderSize];
    DataBlock blocks[8];
    if (!ReadFramedBlocks(stream, kRadProbeSetCoreVersion, header, sizeof(header), blockMask, blocks))
        return nullptr;
    int32_t probes = HeaderInt(header, 0), clusters = HeaderInt(header, 1);
    if (probes < 0 || clusters < 0 || !blocks[1].bytes)
        return nullptr;
    RadProbeSetCore* core = Geo::GeoNew<RadProbeSetCore>("RadProbeSetCore");
    if (!core)
        return nullptr;
    core->probeCount = uint32_t(probes);
    core->clusterCount = uint32_t(clusters);
    // The two counts fill the first 8 bytes; the source system's identifier starts at byte 8 and
    // the set's own at 24.
    std::memcpy(core->sourceSystem, header + 8, sizeof(core->sourceSystem));
    std::memcpy(core->id, header + 24, sizeof(core->id));
    BlockCursor cursor(blocks[1]);
    if (!TakeRows(cursor, core->probeCount, core->clusterCount, core->probeRows) || !cursor.AtEnd())
    {
        FreeRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream)
{
    uint8_t header[kMaterialDataHeaderSize];
    DataBlock blocks[8];
    if (!ReadFramedBlocks(stream, kMaterialDataVersion, header, sizeof(header), kAllBlocks, blocks))
        return nullptr;
    int32_t clusters = HeaderInt(header, 0), materials = HeaderInt(header, 1);
    if (clusters < 0 || materials < 0 || !blocks[1].bytes || !blocks[2].bytes)
        return nullptr;
    auto* data = Geo::GeoNew<ClusterAlbedoWorkspaceMaterialData>("ClusterAlbedoWorkspaceMaterialData");
    if (!data)
        return nullptr;
    data->clusterCount = uint32_t(clusters);
    data->materialCount = uint32_t(materials);
    // Materials and cluster indices come in separate blocks, so each has its own cursor and each
    // must be used up.
    BlockCursor materialCursor(blocks[1]), clusterCursor(blocks[2]);
    data->materials = materialCursor.Take<Material>(data->materialCount, "materials");
    data->clusterMaterials = clusterCursor.Take<uint32_t>(data->clusterCount, "clusterMaterials");
    bool ok = (data->materials || materials == 0) && (data->clusterMaterials || clusters == 0) &&
              materialCursor.AtEnd() && clusterCursor.AtEnd();
    // InitialiseEmissiveBufferFromTexture and InitialiseAlbedoBufferFromTexture index materials
    // with these values without a check of their own. Clusters without any material fail here too.
    for (uint32_t i = 0; ok && i < data->clusterCount; ++i)
        ok = data->clusterMaterials[i] < data->materialCount;
    if (!ok)
    {
        FreeClusterAlbedoWorkspaceMaterialData(data);
        return nullptr;
    }
    return data;
}

void FreeInputWorkspace(InputWorkspace* workspace)
{
    if (!workspace)
        return;
    // The arrays go before the struct, since the struct holds the only pointers to them.
    Geo::GeoFree(workspace->clusters, "clusters");
    Geo::GeoDelete(workspace, "InputWorkspace");
}

void FreeRadSystemCore(RadSystemCore* core)
{
    if (!core)
        return;
    FreeRows(core->clusterRows);
    Geo::GeoFree(core->pixels, "pixels");
    FreeRows(core->pixelRows);
    Geo::GeoDelete(core, "RadSystemCore");
}

void FreeRadProbeSetCore(RadProbeSetCore* core)
{
    if (!core)
        return;
    FreeRows(core->probeRows);
    Geo::GeoDelete(core, "RadProbeSetCore");
}

void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data)
{
    if (!data)
        return;
    Geo::GeoFree(data->materials, "materials");
    Geo::GeoFree(data->clusterMaterials, "clusterMaterials");
    Geo::GeoDelete(data, "ClusterAlbedoWorkspaceMaterialData");
}

bool GetTextureSize(const RadSystemCore* core, int level, int32_t& width, int32_t& height)
{
    if (!core)
        return false;
    width = core->outputWidth;
    height = core->outputHeight;
    // Each level halves both sides, rounding down but not below 1: a 20 by 6 output at level 2
    // goes through 10 by 3 to 5 by 1. Level 0 gives the full size.
    for (int i = 0; i < level; ++i)
    {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return true;
}
} // namespace Enlighten
