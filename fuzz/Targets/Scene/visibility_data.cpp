// Baked visibility bytes of arbitrary content through the loader, the
// validation and the load-time layout check; a block that passes has its
// header tables, every tile's cell tree, its leaves' cells (through their
// plane trees) and every portal's gates and radius test read, as the queries
// read them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/TileAccess.h"
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
uint32_t ReadTree(const CompactTree& tree)
{
    uint32_t sum = 0;
    for (uint32_t n = 0; n < tree.nodeCount; ++n)
        sum += CountInternalNodes(tree, n) + GetNodeCode(tree, n);
    const uint32_t leaves = tree.nodeCount - CountInternalNodes(tree, tree.nodeCount - 1);
    for (uint32_t leaf = 0; leaf < leaves; ++leaf)
        sum += static_cast<uint32_t>(ReadLeafEntry(tree, leaf));
    return sum;
}

void ReadBlock(const VisibilityData* data)
{
    volatile uint32_t sink = 0;
    for (int i = 0; i < GetStaticObjectCount(data); ++i)
        sink = sink + static_cast<uint32_t>(GetStaticObjectId(data, i));
    for (int g = 0; g < GetGateCount(data); ++g)
        sink = sink + static_cast<uint32_t>(GetGateId(data, g));
    const uint8_t* block = reinterpret_cast<const uint8_t*>(data);
    const CompactTree tiles = ResolveTree(block, VisibilityHeader::kTileTree);
    if (tiles.nodeCount == 0)
        return;
    sink = sink + ReadTree(tiles);
    // Each walk costs up to a tree's depth: a bounded number of tiles and
    // leaves keeps one input's time bounded (a crafted tree's counts are not).
    constexpr uint32_t kMostWalked = 4096;
    for (uint32_t n = 0; n < std::min(tiles.nodeCount, kMostWalked); ++n)
    {
        const uint8_t* tile = GetNodeTile(data, n);
        if (tile == nullptr)
            continue;
        const CompactTree cells = ResolveTree(tile, VisibilityTile::kCellTree);
        if (cells.nodeCount != 0)
            sink = sink + ReadTree(cells);
        const uint32_t leaves =
            cells.nodeCount - (cells.nodeCount != 0 ? CountInternalNodes(cells, cells.nodeCount - 1) : 0);
        const Vec3 point = {ReadFloat(tile, 0), ReadFloat(tile, 4), ReadFloat(tile, 8)};
        for (uint32_t leaf = 0; leaf < std::min(leaves, kMostWalked); ++leaf)
            sink = sink + static_cast<uint32_t>(TileCellAt(tile, leaf, point));
        const uint32_t allOpen[1] = {0xffffffffu};
        const int cellCount = static_cast<int>(ReadWord(tile, VisibilityTile::kCellCountAndGroups) & 0xffff);
        const uint8_t* cellRecords = ResolveOffset(tile, VisibilityTile::kCells);
        const uint8_t* portals = ResolveOffset(tile, VisibilityTile::kPortals);
        for (int c = 0; c < cellCount; ++c)
        {
            sink = sink + static_cast<uint32_t>(GetCellGroup(tile, c));
            const uint8_t* cell = cellRecords + c * VisibilityTile::kCellRecordSize;
            for (uint32_t p = 0; p < ReadWord(cell, 4); ++p)
            {
                const uint8_t* portal = portals + (ReadWord(cell, 0) + p) * VisibilityTile::kPortalRecordSize;
                float inside = 0.0f, outside = 0.0f;
                sink = sink + (PortalWithinRadius(portal, tile, point, 1.0f, &inside, &outside) ? 1u : 0u);
                // The gate test is for shaped portals; gate bits cover one
                // word here, so only gates below 32 are asked.
                if ((ReadWord(portal, 0) & (1u << 27)) != 0 && GetGateCount(data) <= 32)
                    sink = sink + (GatesOpen(tile, portal, allOpen) ? 1u : 0u);
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    VisibilityData* block = LoadVisibilityDataFromMemory(data, size, nullptr);
    if (block == nullptr)
        return 0;
    if (ValidateVisibilityData(block) == DataStatus::Ok && CheckVisibilityDataLayout(block))
        ReadBlock(block);
    FreeVisibilityData(block, nullptr);
    return 0;
}
