// Baked visibility bytes of arbitrary content through the loader, the
// validation and the load-time layout check; a block that passes has its
// header tables and every tile's cell tree read, as the queries read them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Rendering/Occlusion/TreeCodes.h"
#include "Runtime/Rendering/Occlusion/VisibilityData.h"

namespace
{
// Sums what it reads from every node and leaf so that each access really happens; the sum has no
// meaning of its own and may wrap. The tree must have at least one node, because nodeCount - 1
// would wrap at zero; ReadBlock tests for that before both of its calls.
uint32_t ReadTree(const CompactTree& tree)
{
    uint32_t sum = 0;
    for (uint32_t n = 0; n < tree.nodeCount; ++n)
        sum += CountInternalNodes(tree, n) + GetNodeCode(tree, n);
    // With 7 nodes, 3 of them counted as internal, leaf entries 0 to 3 are read.
    const uint32_t leaves = tree.nodeCount - CountInternalNodes(tree, tree.nodeCount - 1);
    for (uint32_t leaf = 0; leaf < leaves; ++leaf)
        sum += static_cast<uint32_t>(ReadLeafEntry(tree, leaf));
    return sum;
}

void ReadBlock(const VisibilityData* data)
{
    // Volatile, so the compiler cannot drop reads whose results go nowhere else.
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
    for (uint32_t n = 0; n < tiles.nodeCount; ++n)
    {
        const uint8_t* tile = GetNodeTile(data, n);
        if (tile == nullptr)
            continue;
        const CompactTree cells = ResolveTree(tile, VisibilityTile::kCellTree);
        if (cells.nodeCount != 0)
            sink = sink + ReadTree(cells);
        // The cell count is the low half of the word: 0x00030005 gives 5 cells.
        const int cellCount = static_cast<int>(ReadWord(tile, VisibilityTile::kCellCountAndGroups) & 0xffff);
        for (int c = 0; c < cellCount; ++c)
            sink = sink + static_cast<uint32_t>(GetCellGroup(tile, c));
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
    // The layout check runs only on a block that validated, and ReadBlock only after both, since
    // it takes the block's counts as they are.
    if (ValidateVisibilityData(block) == DataStatus::Ok && CheckVisibilityDataLayout(block))
        ReadBlock(block);
    FreeVisibilityData(block, nullptr);
    return 0;
}
