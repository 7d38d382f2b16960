// The load-time check of a block's internal references. The block comes from
// outside, so before any query reads it every offset, count and index the
// queries follow is held to the block's size and to the counts they index.
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
// Holds the block start and its total size, against which the check functions measure byte ranges
// before reading them. It owns nothing; the pointers it hands out point into the block.
class LayoutCheck
{
public:
    LayoutCheck(const uint8_t* block, uint32_t total) : m_Block(block), m_Total(total) {}

    // The table named by the offset at field of record, holding byteCount
    // bytes: absent (out null, true) or inside the block and word-aligned.
    bool Table(const uint8_t* record, uint32_t field, uint64_t byteCount, const uint8_t** out) const
    {
        const int32_t offset = static_cast<int32_t>(ReadWord(record, field));
        *out = nullptr;
        if (offset == 0)
            return true;
        // The offset is signed and counts from the record, so a table may lie before its record.
        // Working in 64 bits keeps a negative start visible and stops start plus size from
        // wrapping: a record at 512 with offset 128 and 16 bytes covers 640 to 656.
        const int64_t start = (record - m_Block) + int64_t(offset);
        if (start < 0 || (start & 3) != 0 || uint64_t(start) + byteCount > m_Total)
            return false;
        *out = m_Block + start;
        return true;
    }
    // Absence is accepted only when no bytes are needed, so a zero count may go with a zero
    // offset. A caller that gets true for a nonzero size can use the pointer without a null test.
    bool Required(const uint8_t* record, uint32_t field, uint64_t byteCount, const uint8_t** out) const
    {
        return Table(record, field, byteCount, out) && (*out != nullptr || byteCount == 0);
    }
    // A record of size bytes at a byte offset from the block start.
    bool Record(uint64_t offset, uint64_t size) const { return (offset & 3) == 0 && offset + size <= m_Total; }
    const uint8_t* Block() const { return m_Block; }

private:
    const uint8_t* m_Block;
    uint64_t m_Total;
};

// For 40 bits this gives two words plus the extra one, 12 bytes; for no bits it still gives 4, so
// a present but empty array must have room for one word.
uint64_t BitArrayBytes(uint64_t bits)
{
    // Readers fetch the word after the one an entry starts in, so a present
    // bit array carries one word more than its bits need.
    return ((bits + 31) / 32 + 1) * 4;
}

// Node codes, directory, leaf table and splits of a tree; leafCount receives
// the number of leaves. The directory must hold the true counts, and every
// internal node's children must be nodes of the tree.
bool CheckTree(const LayoutCheck& check, const uint8_t* record, uint32_t field, bool needsAllSplits,
               uint32_t* leafCount)
{
    const uint32_t countAndWidth = ReadWord(record, field + TreeBlock::kCountAndWidth);
    const uint32_t count = countAndWidth >> 5;
    const uint32_t width = countAndWidth & 31;
    *leafCount = 0;
    // An empty tree passes with no leaves, and its other offsets are not looked at.
    if (count == 0)
        return true;
    const uint8_t* codesBytes;
    // The directory follows the codes directly, so both are bounded as one range before
    // CountBefore reads either.
    const uint64_t codeWords = RankDirectory::CodeWordCount(count) + RankDirectory::WordCount(count);
    if (!check.Required(record, field + TreeBlock::kCodes, codeWords * 4, &codesBytes))
        return false;
    const uint32_t* codes = reinterpret_cast<const uint32_t*>(codesBytes);
    uint32_t internal = 0;
    for (uint32_t n = 0; n < count; ++n)
    {
        // At multiples of 16 CountBefore takes its result from the directory alone, so comparing
        // there with the running count tests the stored entries. Positions in between add bits
        // from the code word to the same entries.
        if ((n & 15) == 0 && RankDirectory::CountBefore(codes, count, n) != internal)
            return false;
        if (((codes[n >> 4] >> (2 * (n & 15))) & 3) != kNodeCodeLeaf)
        {
            ++internal;
            // The running count is r(n) here, so the second child is node 2 * internal. With 3
            // nodes an internal root has children 1 and 2 and passes; a second internal node would
            // need node 4 and fails.
            if (uint64_t(2) * internal >= count)
                return false;
        }
    }
    // Position count too: a leaf's ordinal at the last node reads it, and it
    // is the one entry the loop above does not reach when count is a
    // multiple of 16.
    if (RankDirectory::CountBefore(codes, count, count) != internal)
        return false;
    *leafCount = count - internal;
    // The leaf table may be absent, in which case ReadLeafEntry answers -1 for each leaf. When
    // present it must hold an entry for every leaf counted above.
    const uint8_t* table;
    if (!check.Table(record, field + TreeBlock::kLeafTable, BitArrayBytes(uint64_t(width) * *leafCount), &table))
        return false;
    // The tile tree reads a split for every node, whatever its split count says.
    const uint32_t splitCount = ReadWord(record, field + TreeBlock::kSplitCount);
    const uint8_t* splits;
    if (needsAllSplits)
        return check.Required(record, field + TreeBlock::kSplits, uint64_t(count) * 4, &splits);
    // Cell trees may lack splits; if the table is present, its own split count sets the size.
    return check.Table(record, field + TreeBlock::kSplits, uint64_t(splitCount) * 4, &splits);
}

// Header counts and resolved entry arrays, gathered once so that the tile, cell and portal checks
// share the same limits. The two pointers stay null when their table is absent.
struct HeaderTables
{
    uint32_t objectCount = 0;
    uint32_t gateCount = 0;
    uint32_t cellGroupCount = 0;
    uint32_t tileCount = 0;
    // Four 5-bit widths from bit 0 up: object index, object run, group index, group run.
    uint32_t entryWidths = 0;
    uint32_t objectEntryCount = 0;
    uint32_t cellGroupEntryCount = 0;
    const uint32_t* objectEntries = nullptr;
    const uint32_t* cellGroupEntries = nullptr;
};

// The run entries first .. first+count of a bit array: each (index, run) pair
// must name indices below limit.
bool CheckRuns(const uint32_t* entries, uint32_t entryCount, uint32_t widths, uint64_t first, uint64_t count,
               uint32_t limit)
{
    if (count == 0)
        return true;
    // The range test comes before any ReadBits call, because the array was sized for entryCount
    // entries and reading beyond them could leave the block.
    if (entries == nullptr || first + count > entryCount)
        return false;
    const uint32_t indexWidth = widths & 31;
    const uint32_t runWidth = (widths >> 5) & 31;
    const uint64_t stride = indexWidth + runWidth;
    for (uint64_t k = first; k < first + count; ++k)
    {
        const uint32_t index = ReadBits(entries, k * stride, indexWidth);
        const uint32_t run = ReadBits(entries, k * stride + indexWidth, runWidth);
        // The sum is taken in 64 bits so that it cannot wrap. With limit 8, index 5 and run 3 name
        // 5, 6 and 7 and pass; run 4 fails.
        if (uint64_t(index) + run > limit)
            return false;
    }
    return true;
}

// Object runs of a cell: read from first until objects were produced.
bool CheckObjectRuns(const HeaderTables& h, uint32_t first, uint32_t objects)
{
    const uint32_t indexWidth = h.entryWidths & 31;
    const uint32_t runWidth = (h.entryWidths >> 5) & 31;
    uint64_t produced = 0;
    // The cell gives the number of objects, not of entries, so the end is known only by adding up
    // runs: 10 objects may take two entries with runs 6 and 4. The last run may go past the total
    // as long as its objects exist.
    for (uint64_t k = first; produced < objects; ++k)
    {
        if (h.objectEntries == nullptr || k >= h.objectEntryCount)
            return false;
        const uint64_t bit = k * (indexWidth + runWidth);
        const uint32_t index = ReadBits(h.objectEntries, bit, indexWidth);
        const uint32_t run = ReadBits(h.objectEntries, bit + indexWidth, runWidth);
        // A run of 0 would add nothing to the total, so it is refused rather than stepped over.
        // CheckRuns can accept one because it counts entries.
        if (run == 0 || uint64_t(index) + run > h.objectCount)
            return false;
        produced += run;
    }
    return true;
}

bool CheckPlaneTree(const LayoutCheck& check, const uint8_t* tile, uint32_t root, uint32_t cellCount)
{
    // Nodes only point forward, so every walk ends.
    const uint8_t* nodes;
    const uint8_t* planes;
    // Passing 0 bytes only resolves the two tables and bounds their start. No node or plane count
    // is available here, so each record is bounded when the walk reaches it.
    if (!check.Required(tile, VisibilityTile::kPlaneNodes, 0, &nodes) || nodes == nullptr ||
        !check.Table(tile, VisibilityTile::kPlanes, 0, &planes) || planes == nullptr)
        return false;
    const uint64_t nodeStart = nodes - check.Block();
    const uint64_t planeStart = planes - check.Block();
    // Each step pops one node and pushes at most two, so the stack grows by at most one per step.
    // A tree that would need more than 64 pending nodes is refused.
    uint32_t stack[64];
    int top = 0;
    stack[top++] = root;
    while (top > 0)
    {
        const uint32_t node = stack[--top];
        // This must come before the reads below: once the record is known to fit in the block,
        // node * 8 also fits in 32 bits.
        if (!check.Record(nodeStart + uint64_t(node) * 8, 8))
            return false;
        const uint32_t flags = ReadWord(nodes, node * 8);
        const uint32_t children = ReadWord(nodes, node * 8 + 4);
        if (!check.Record(planeStart + uint64_t(flags & 0x0fffffff) * 16, 16))
            return false;
        // Bit 30 says whether the low child is a cell and bit 31 does so for the high child. Flags
        // 0x40000005 with children 0x00070002 mean plane 5, cell 2 on side 0 and node 7 on side 1.
        const uint32_t child[2] = {children & 0xffff, children >> 16};
        const bool isCell[2] = {(flags & (1u << 30)) != 0, (flags & (1u << 31)) != 0};
        for (int side = 0; side < 2; ++side)
        {
            if (isCell[side])
            {
                // 0xffff stands for no cell and is exempt from the count; other cell children must
                // index the tile's cells.
                if (child[side] != 0xffff && child[side] >= cellCount)
                    return false;
            }
            else if (child[side] <= node || top == 64)
                return false;
            else
                stack[top++] = child[side];
        }
    }
    return true;
}

bool CheckPortals(const LayoutCheck& check, const HeaderTables& h, const uint8_t* tile, const uint8_t* portals,
                  uint32_t first, uint32_t count)
{
    for (uint64_t p = first; p < uint64_t(first) + count; ++p)
    {
        const uint8_t* portal = portals + p * VisibilityTile::kPortalRecordSize;
        const uint32_t word0 = ReadWord(portal, 0);
        // Face codes 6 and 7 would name a fourth axis.
        if ((word0 >> 29) >= 6 || ((word0 & (1u << 28)) == 0 && (word0 & 0x03ffffff) >= h.tileCount))
            return false;
        // Without bit 27 the gate and shape words are not examined, so whatever they hold does not
        // fail the block.
        if ((word0 & (1u << 27)) == 0)
            continue;
        const uint32_t gates = ReadWord(portal, 8);
        const uint32_t shape = ReadWord(portal, 12);
        // Both words pack a start in the upper 20 bits and a count in the lower 12. Gates 0x3002
        // means entries 3 and 4, so gateEnd is 5 and the list must hold 20 bytes.
        const uint64_t gateEnd = uint64_t(gates >> 12) + (gates & 0xfff);
        const uint8_t* gateList;
        const uint8_t* shapes;
        // Table accepts an absent table, so the null tests beside it refuse one when the count is
        // nonzero. Without them the gate loop below would read through null.
        if (!check.Table(tile, VisibilityTile::kGateLists, gateEnd * 4, &gateList) ||
            (gateList == nullptr && (gates & 0xfff) != 0) ||
            !check.Table(tile, VisibilityTile::kPortalShapes, (uint64_t(shape >> 12) + (shape & 0xfff)) * 12,
                         &shapes) ||
            (shapes == nullptr && (shape & 0xfff) != 0))
            return false;
        for (uint64_t g = gates >> 12; g < gateEnd; ++g)
            if (ReadWord(gateList, static_cast<uint32_t>(g * 4)) >= h.gateCount)
                return false;
    }
    return true;
}

bool CheckTile(const LayoutCheck& check, const HeaderTables& h, const uint8_t* tile)
{
    uint32_t leafCount;
    if (!CheckTree(check, tile, VisibilityTile::kCellTree, false, &leafCount))
        return false;
    const uint32_t cellWord = ReadWord(tile, VisibilityTile::kCellCountAndGroups);
    const uint32_t cellCount = cellWord & 0xffff;
    const bool hasGroups = (cellWord >> 16) != 0;
    const uint8_t* cells;
    if (!check.Required(tile, VisibilityTile::kCells, uint64_t(cellCount) * VisibilityTile::kCellRecordSize, &cells))
        return false;
    // Resolving is left until CheckTree has passed, since ResolveTree itself follows the offsets
    // unchecked.
    const CompactTree tree = ResolveTree(tile, VisibilityTile::kCellTree);
    for (uint32_t leaf = 0; leaf < leafCount; ++leaf)
    {
        const int32_t entry = ReadLeafEntry(tree, leaf);
        // Entries come in three kinds: 0 and up are cells, -1 is no cell, and anything lower
        // carries a plane tree root in its low 31 bits, so 0x80000003 starts at node 3.
        if (entry >= 0 && uint32_t(entry) >= cellCount)
            return false;
        if (entry < -1 && !CheckPlaneTree(check, tile, uint32_t(entry) & 0x7fffffff, cellCount))
            return false;
    }
    // Shifting by 10 moves the group widths to the low bits, where CheckRuns expects an index
    // width followed by a run width.
    const uint32_t groupWidths = h.entryWidths >> 10;
    for (uint32_t c = 0; c < cellCount; ++c)
    {
        const uint8_t* cell = cells + c * VisibilityTile::kCellRecordSize;
        const uint32_t firstPortal = ReadWord(cell, 0);
        const uint32_t portalCount = ReadWord(cell, 4);
        const uint8_t* portals;
        // The portal range is bounded first and the chain stops at the first failure, so
        // CheckPortals never walks records outside the block.
        if (!check.Required(tile, VisibilityTile::kPortals,
                            (uint64_t(firstPortal) + portalCount) * VisibilityTile::kPortalRecordSize, &portals) ||
            !CheckPortals(check, h, tile, portals, firstPortal, portalCount) ||
            !CheckObjectRuns(h, ReadWord(cell, 8), ReadWord(cell, 12)))
            return false;
        const uint32_t firstGroup = ReadWord(cell, 16);
        const uint32_t groupEntries = ReadWord(cell, 20);
        // Word 16 of a cell has two meanings. With no group entries it is the cell's group and
        // matters only if the tile has groups; otherwise it is the first of groupEntries run
        // entries.
        if (groupEntries == 0 ? (hasGroups && firstGroup >= h.cellGroupCount)
                              : !CheckRuns(h.cellGroupEntries, h.cellGroupEntryCount, groupWidths, firstGroup,
                                           groupEntries, h.cellGroupCount))
            return false;
    }
    return true;
}

bool CheckTileTree(const LayoutCheck& check, const HeaderTables& h, const uint8_t* block)
{
    uint32_t leafCount;
    // The true argument asks for one split per node. This check also makes the node count below
    // usable as the size of the per-node tables.
    if (!CheckTree(check, block, VisibilityHeader::kTileTree, true, &leafCount))
        return false;
    const uint32_t nodes = ResolveTree(block, VisibilityHeader::kTileTree).nodeCount;
    const uint8_t* sizes;
    const uint8_t* offsets;
    if (!check.Table(block, VisibilityHeader::kNodeSizes, uint64_t(nodes) * 4, &sizes) ||
        !check.Table(block, VisibilityHeader::kTileOffsets, uint64_t(nodes) * 4, &offsets))
        return false;
    for (uint32_t n = 0; offsets != nullptr && n < nodes; ++n)
    {
        const uint32_t offset = ReadWord(offsets, n * 4);
        if (offset == 0)
            continue;
        // The fixed part of the tile must fit before CheckTile reads its fields. An offset of 0
        // was skipped above as a node without a tile.
        if (!check.Record(offset, VisibilityTile::kSize) || !CheckTile(check, h, block + offset))
            return false;
    }
    return true;
}

bool CheckGroupPortals(const LayoutCheck& check, const HeaderTables& h, const uint8_t* block)
{
    const uint8_t* records;
    if (!check.Table(block, VisibilityHeader::kCellGroupRecords, uint64_t(h.cellGroupCount) * 20, &records))
        return false;
    for (uint32_t g = 0; records != nullptr && g < h.cellGroupCount; ++g)
    {
        // Both values are widened so that first + count cannot wrap in 32 bits and slip a huge
        // range past the size test.
        const uint64_t first = ReadWord(records, g * 20);
        const uint64_t count = ReadWord(records, g * 20 + 4);
        const uint8_t* portals;
        if (!check.Table(block, VisibilityHeader::kGroupPortals, (first + count) * 16, &portals) ||
            (portals == nullptr && count != 0))
            return false;
        for (uint64_t p = first; p < first + count; ++p)
        {
            const uint32_t word0 = ReadWord(portals, static_cast<uint32_t>(p * 16));
            // In these portals the low 26 bits are a cell group index, held to the group count
            // whatever the other bits say.
            if ((word0 >> 29) >= 6 || (word0 & 0x03ffffff) >= h.cellGroupCount)
                return false;
        }
    }
    return true;
}
} // namespace

// Works from the outside in: header word and size, then the header's tables, then group portals
// and the tile tree with its tiles. Each stage relies on limits set by the one before, and the
// first failure ends the check.
bool CheckVisibilityDataLayout(const VisibilityData* data)
{
    if (ValidateVisibilityData(data) != DataStatus::Ok)
        return false;
    const uint8_t* block = reinterpret_cast<const uint8_t*>(data);
    const uint32_t total = ReadWord(block, VisibilityHeader::kTotalSize);
    // Header fields are read without further tests after this point, so a block smaller than the
    // full header has to be refused here.
    if (total < VisibilityHeader::kSize)
        return false;
    const LayoutCheck check(block, total);
    HeaderTables h;
    h.objectCount = ReadWord(block, VisibilityHeader::kStaticObjectCount);
    h.gateCount = ReadWord(block, VisibilityHeader::kGateCount);
    h.cellGroupCount = ReadWord(block, VisibilityHeader::kCellGroupCount);
    h.tileCount = ReadWord(block, VisibilityHeader::kTileCount);
    h.entryWidths = ReadWord(block, VisibilityHeader::kEntryWidths);
    h.objectEntryCount = ReadWord(block, VisibilityHeader::kObjectEntryCount);
    h.cellGroupEntryCount = ReadWord(block, VisibilityHeader::kCellGroupEntryCount);
    // Object entries and group entries each join an index and a run, so the bits per entry are the
    // sum of two widths. Widths of 10 and 6 make 16 bits, and 100 entries then need 50 words plus
    // the extra one.
    const uint64_t objectEntryBits = uint64_t((h.entryWidths & 31) + ((h.entryWidths >> 5) & 31));
    const uint64_t groupEntryBits = uint64_t(((h.entryWidths >> 10) & 31) + ((h.entryWidths >> 15) & 31));
    const bool staticCulling = (ReadWord(block, VisibilityHeader::kFlags) & kVisibilityHasStaticCulling) != 0;

    const uint8_t* table;
    const uint8_t* objectEntries;
    const uint8_t* groupEntries;
    const bool idsUnavailable = ReadWord(block, VisibilityHeader::kObjectIdsUnavailable) != 0;
    // Table is used where the offset may be 0 and Required where the count makes the table
    // necessary. Object ids are waived when the header marks them unavailable, and cull records
    // are demanded only with the static culling flag.
    if (!check.Required(block, VisibilityHeader::kObjectBounds, uint64_t(h.objectCount) * 24, &table) ||
        !check.Table(block, VisibilityHeader::kObjectDistances, uint64_t(h.objectCount) * 32, &table) ||
        !(idsUnavailable ||
          check.Required(block, VisibilityHeader::kStaticObjectIds, uint64_t(h.objectCount) * 4, &table)) ||
        !check.Required(block, VisibilityHeader::kGateIds, uint64_t(h.gateCount) * 4, &table) ||
        !check.Table(block, VisibilityHeader::kObjectEntries, BitArrayBytes(objectEntryBits * h.objectEntryCount),
                     &objectEntries) ||
        !check.Table(block, VisibilityHeader::kCellGroupEntries, BitArrayBytes(groupEntryBits * h.cellGroupEntryCount),
                     &groupEntries) ||
        !check.Table(block, VisibilityHeader::kTileFirstCells, (uint64_t(h.tileCount) + 1) * 4, &table) ||
        !check.Table(block, VisibilityHeader::kTilePaths,
                     BitArrayBytes(uint64_t(h.tileCount) * ReadWord(block, VisibilityHeader::kTilePathBits)), &table) ||
        !(!staticCulling ||
          check.Required(block, VisibilityHeader::kStaticCullRecords, uint64_t(h.objectCount) * 64, &table)))
        return false;
    // These must be set before the tile walk: a null pointer there counts as an absent table, and
    // a cell that needs entries would be refused.
    h.objectEntries = reinterpret_cast<const uint32_t*>(objectEntries);
    h.cellGroupEntries = reinterpret_cast<const uint32_t*>(groupEntries);
    return CheckGroupPortals(check, h, block) && CheckTileTree(check, h, block);
}
