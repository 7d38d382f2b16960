/*
 * Serialises described visibility data into one block addressed by offsets, and builds two sample
 * descriptions. Builder grows the bytes and hands out positions in them, since the buffer moves; a
 * table is appended first and its offset then written into a field reserved earlier. File tables
 * count offsets from the start, a tile's tables from that tile's block. WriteVisibilityData and
 * WriteTile walk tiles and cells in the same order, which makes the run indices in the cell
 * records match the packed entries. The total size is stored after the last table, and the
 * optional byte swap follows it.
 */
#include "Tools/Occlusion/VisibilityDataWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
// A growing buffer with fields that can be filled later. The Put functions write in this machine's
// byte order and need their position to be reserved already.
class Builder
{
public:
    uint32_t Size() const { return static_cast<uint32_t>(m_Bytes.size()); }
    uint32_t Reserve(uint32_t size)
    {
        // Rounds the start up to four, so with 5 bytes in use the next block is at 8. Gap and
        // block are zeroed, which is why fields left unwritten read as 0.
        const uint32_t at = (Size() + 3) & ~3u;
        m_Bytes.resize(at + size, 0);
        return at;
    }
    uint32_t AppendWords(const std::vector<uint32_t>& words)
    {
        const uint32_t at = Reserve(static_cast<uint32_t>(words.size() * 4));
        if (!words.empty())
            std::memcpy(m_Bytes.data() + at, words.data(), words.size() * 4);
        return at;
    }
    void Put(uint32_t at, uint32_t value) { std::memcpy(m_Bytes.data() + at, &value, 4); }
    void PutFloat(uint32_t at, float value) { std::memcpy(m_Bytes.data() + at, &value, 4); }
    void PutHalf(uint32_t at, uint16_t value) { std::memcpy(m_Bytes.data() + at, &value, 2); }
    // An offset field at field, counted from base, to the table at target.
    void Link(uint32_t field, uint32_t base, uint32_t target) { Put(field, target - base); }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// Keeps the bit patterns; the numbers are not converted.
std::vector<uint32_t> FloatWords(const std::vector<float>& values)
{
    std::vector<uint32_t> words(values.size());
    if (!values.empty())
        std::memcpy(words.data(), values.data(), values.size() * 4);
    return words;
}

// Bit array of fixed-width values, with the one spare word readers fetch.
class BitWriter
{
public:
    // Packs low bits first and without gaps across words: 5 in three bits followed by 1 in two
    // bits makes 13. Bits above width are dropped, and a width of 0 adds nothing.
    void Push(uint32_t value, uint32_t width)
    {
        for (uint32_t b = 0; b < width; ++b, ++m_Bits)
        {
            if ((m_Bits >> 5) >= m_Words.size())
                m_Words.push_back(0);
            if ((value >> b) & 1)
                m_Words[m_Bits >> 5] |= 1u << (m_Bits & 31);
        }
    }
    std::vector<uint32_t> Words() const
    {
        std::vector<uint32_t> words = m_Words;
        // With the spare word a reader can fetch two words even for the last value: 33 bits make 3
        // words, and no bits still make 1.
        words.resize((m_Bits + 31) / 32 + 1, 0);
        return words;
    }

private:
    std::vector<uint32_t> m_Words;
    uint64_t m_Bits = 0;
};

// Bits needed for value, at least 1 and at most 31, so the result fits the five-bit width fields:
// 4 needs 3 and 255 needs 8.
uint32_t BitWidth(uint32_t value)
{
    uint32_t width = 1;
    while (width < 31 && (value >> width) != 0)
        ++width;
    return width;
}

// Packs the node codes two bits each, sixteen to a word, and appends counts of inner nodes. The
// children of the r-th inner node are nodes 2r - 1 and 2r, so a step down needs a node's rank, and
// the counts give it without scanning from the root. They come at three levels, for blocks of
// 65536, 256 and 16 nodes, the finer two relative to the level above.
std::vector<uint32_t> CodeWordsWithDirectory(const std::vector<uint8_t>& codes)
{
    const uint32_t count = static_cast<uint32_t>(codes.size());
    // before[n] is the number of inner nodes ahead of node n.
    std::vector<uint32_t> before(count + 1, 0);
    for (uint32_t n = 0; n < count; ++n)
        before[n + 1] = before[n] + (codes[n] != kNodeCodeLeaf ? 1 : 0);
    std::vector<uint32_t> words(RankDirectory::CodeWordCount(count) + RankDirectory::WordCount(count), 0);
    for (uint32_t n = 0; n < count; ++n)
        words[n >> 4] |= uint32_t(codes[n] & 3) << (2 * (n & 15));
    uint32_t* directory = words.data() + RankDirectory::CodeWordCount(count);
    // Full 32-bit counts at multiples of 65536; the one at node 0 would be 0 and is left out.
    for (uint32_t k = 1; k <= (count >> 16); ++k)
        directory[k - 1] = before[65536 * k];
    for (uint32_t b = 1; b <= (count >> 8); ++b)
    {
        // At a multiple of 65536 nodes the relative count would be 0, so it is not stored, and i
        // closes the gap: block 255 takes slot 254 and block 257 takes slot 255.
        if ((b & 0xff) == 0)
            continue;
        const uint32_t i = b - (b >> 8) - 1;
        const uint32_t value = before[256 * b] - before[65536 * (b >> 8)];
        // Two to a word. At most 255 * 256 = 65280 nodes lie in between, so 16 bits are enough.
        directory[RankDirectory::Level2Start(count) + (i >> 1)] |= value << (16 * (i & 1));
    }
    for (uint32_t s = 1; s <= (count >> 4); ++s)
    {
        // The same scheme inside 256 nodes: at most 15 * 16 = 240 lie in between, which fits 8
        // bits, four to a word.
        if ((s & 0xf) == 0)
            continue;
        const uint32_t i = s - (s >> 4) - 1;
        const uint32_t value = before[16 * s] - before[256 * (s >> 4)];
        directory[RankDirectory::Level3Start(count) + (i >> 2)] |= value << (8 * (i & 3));
    }
    return words;
}

// The tree's tables, appended, and its 20-byte block at field (offsets from base).
void WriteTree(Builder& out, uint32_t field, uint32_t base, const VisibilityTreeDescription& tree)
{
    const uint32_t count = static_cast<uint32_t>(tree.codes.size());
    // The node count sits above the five-bit leaf width. An empty tree stops after this, with its
    // other fields as reserved.
    out.Put(field + TreeBlock::kCountAndWidth, (count << 5) | (tree.leafWidth & 31));
    if (count == 0)
        return;
    out.Link(field + TreeBlock::kCodes, base, out.AppendWords(CodeWordsWithDirectory(tree.codes)));
    if (!tree.leafEntries.empty())
    {
        BitWriter leaves;
        for (int32_t entry : tree.leafEntries)
        {
            // The top bit of a leaf entry is a mark. With a width of 3, entry 1 is stored as 1, -1
            // as 7, and any other negative entry as its low bits with the mark set, 0x80000001
            // becoming 5. Plain entries must stay below the mark to be told apart.
            const uint32_t top = 1u << (tree.leafWidth - 1);
            const uint32_t all = top | (top - 1);
            leaves.Push(entry == -1 ? all : (entry < 0 ? (uint32_t(entry) & 0x7fffffff) | top : uint32_t(entry)),
                        tree.leafWidth);
        }
        out.Link(field + TreeBlock::kLeafTable, base, out.AppendWords(leaves.Words()));
    }
    out.Put(field + TreeBlock::kSplitCount, static_cast<uint32_t>(tree.splits.size()));
    if (!tree.splits.empty())
        out.Link(field + TreeBlock::kSplits, base, out.AppendWords(FloatWords(tree.splits)));
}

// Maps lo..hi to 16 bits. With 1 in the range 0..8 the result is 8191.875, so 8191 as a lower
// bound and 8192 as an upper one. A range without extent gives 0.
uint16_t Quantise(float value, float lo, float hi, bool roundUp)
{
    const float t = hi > lo ? (value - lo) / (hi - lo) * 65535.0f : 0.0f;
    const float q = roundUp ? std::ceil(t) : std::floor(t);
    return static_cast<uint16_t>(std::clamp(q, 0.0f, 65535.0f));
}

// The run entries of the whole file, as first value and length, with the bit widths for packing
// them.
struct Runs
{
    std::vector<std::pair<uint32_t, uint32_t>> objects, groups;
    // In the order object value, object run length, group value, group run length.
    uint32_t widths[4] = {1, 1, 1, 1};
};

// Sorts its own copy, drops duplicates and joins neighbours: {4, 0, 2, 1, 1} becomes (0, 3) and
// (4, 1). An empty list has no runs.
std::vector<std::pair<uint32_t, uint32_t>> ToRuns(std::vector<uint32_t> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (uint32_t v : values)
    {
        if (!runs.empty() && runs.back().first + runs.back().second == v)
            ++runs.back().second;
        else
            runs.push_back({v, 1});
    }
    return runs;
}

// Fills one record of four words. Gates and shape points go into lists shared by the tile's
// portals, where the record keeps a start and a count.
void WritePortal(Builder& out, uint32_t at, const VisibilityPortalDescription& portal, const float* bounds,
                 std::vector<uint32_t>& gateList, std::vector<float>& shapes)
{
    // Faces pair up by axis: 0 and 1 are x, 2 and 3 are y, 4 and 5 are z.
    const uint32_t axis = portal.face >> 1;
    const bool shaped = !portal.gates.empty() || !portal.shape.empty();
    // Target tile in the low 26 bits, the flags at bits 27 and 28, the face in the top three.
    out.Put(at, (portal.targetTile & 0x03ffffff) | (shaped ? 1u << 27 : 0) | (portal.outside ? 1u << 28 : 0) |
                    ((portal.face & 7) << 29));
    out.Put(at + 4, Quantise(portal.plane, bounds[axis], bounds[axis + 3], false) | (portal.targetCell << 16));
    if (shaped)
    {
        // The starts are the list sizes before this portal's own entries are added, so the inserts
        // must come after. Counts take the low 12 bits, and shapes are counted in points of three
        // floats. The rectangle is not stored for such a portal.
        out.Put(at + 8, uint32_t(portal.gates.size()) | (uint32_t(gateList.size()) << 12));
        out.Put(at + 12, uint32_t(portal.shape.size() / 3) | (uint32_t(shapes.size() / 3) << 12));
        gateList.insert(gateList.end(), portal.gates.begin(), portal.gates.end());
        shapes.insert(shapes.end(), portal.shape.begin(), portal.shape.end());
        return;
    }
    // Takes the two axes other than the face's, in rising order. For face 1, rectangle[0] and [2]
    // are the range in y, [1] and [3] the range in z; a y range of 0..2 in bounds of 0..4 becomes
    // 0 and 32768.
    for (uint32_t k = 0, other = 0; other < 3; ++other)
    {
        if (other == axis)
            continue;
        const uint32_t lo = Quantise(portal.rectangle[k], bounds[other], bounds[other + 3], false);
        const uint32_t hi = Quantise(portal.rectangle[k + 2], bounds[other], bounds[other + 3], true);
        out.Put(at + 8 + 4 * k, lo | (hi << 16));
        ++k;
    }
}

// Fills the block the caller reserved at tile and appends its tables behind it. objectRun and
// groupRun are positions in the file-wide entry tables and carry on from tile to tile.
void WriteTile(Builder& out, uint32_t tile, const VisibilityTileDescription& d, uint32_t& objectRun, uint32_t& groupRun)
{
    for (int i = 0; i < 6; ++i)
        out.PutFloat(tile + 4 * i, d.bounds[i]);
    out.PutFloat(tile + VisibilityTile::kMargin, d.margin);
    WriteTree(out, tile + VisibilityTile::kCellTree, tile, d.cellTree);
    const uint32_t cellCount = static_cast<uint32_t>(d.cells.size());
    out.Put(tile + VisibilityTile::kCellCountAndGroups, cellCount | (1u << 16));
    const uint32_t cells = out.Reserve(cellCount * VisibilityTile::kCellRecordSize);
    out.Link(tile + VisibilityTile::kCells, tile, cells);
    // Counted first, so that the whole tile's portals form one table in cell order and a cell
    // needs just its first index and a count.
    uint32_t portalCount = 0;
    for (const auto& cell : d.cells)
        portalCount += static_cast<uint32_t>(cell.portals.size());
    const uint32_t portals = out.Reserve(portalCount * VisibilityTile::kPortalRecordSize);
    out.Link(tile + VisibilityTile::kPortals, tile, portals);
    std::vector<uint32_t> gateList;
    std::vector<float> shapes;
    uint32_t portal = 0;
    // Bounds fields of the quantised box: min.y, min.x, max.x, min.z, max.z, max.y.
    static const int kBoxOrder[6] = {1, 0, 3, 2, 5, 4};
    for (uint32_t c = 0; c < cellCount; ++c)
    {
        const auto& cell = d.cells[c];
        const uint32_t at = cells + c * VisibilityTile::kCellRecordSize;
        out.Put(at, portal);
        out.Put(at + 4, static_cast<uint32_t>(cell.portals.size()));
        for (const auto& p : cell.portals)
            WritePortal(out, portals + 16 * portal++, p, d.bounds, gateList, shapes);
        out.Put(at + 8, objectRun);
        // The number of objects without duplicates, not of runs: {0, 1, 2, 4} gives 4 here, while
        // objectRun moves on by 2.
        uint32_t objects = 0;
        for (const auto& run : ToRuns(cell.objects))
            objects += run.second;
        out.Put(at + 12, objects);
        objectRun += static_cast<uint32_t>(ToRuns(cell.objects).size());
        const auto groups = ToRuns(cell.cellGroups);
        // A single group is stored as its number and takes no run entry. WriteVisibilityData makes
        // the same test on the same list; if the two differed, later groupRun values would point
        // at the wrong entries.
        if (cell.cellGroups.size() == 1)
            out.Put(at + 16, cell.cellGroups[0]);
        else
        {
            out.Put(at + 16, groupRun);
            out.Put(at + 20, static_cast<uint32_t>(groups.size()));
            groupRun += static_cast<uint32_t>(groups.size());
        }
        // source % 3 is the axis, and sources 3 to 5 are upper bounds, which round up so that the
        // box is not cut.
        for (int i = 0; i < 6; ++i)
        {
            const int source = kBoxOrder[i];
            out.PutHalf(at + 24 + 2 * i,
                        Quantise(cell.bounds[source], d.bounds[source % 3], d.bounds[source % 3 + 3], source >= 3));
        }
    }
    if (!d.planeNodes.empty())
    {
        std::vector<uint32_t> nodes;
        for (const auto& n : d.planeNodes)
        {
            // Two words a node: the plane index with the cell marks at bits 30 and 31, then both
            // children at 16 bits each.
            nodes.push_back((n.plane & 0x0fffffff) | (n.lowIsCell ? 1u << 30 : 0) | (n.highIsCell ? 1u << 31 : 0));
            nodes.push_back(uint32_t(n.low) | (uint32_t(n.high) << 16));
        }
        out.Link(tile + VisibilityTile::kPlaneNodes, tile, out.AppendWords(nodes));
        out.Link(tile + VisibilityTile::kPlanes, tile, out.AppendWords(FloatWords(d.planes)));
    }
    // These lists are complete only after the last WritePortal call, so they are placed behind the
    // other tables.
    if (!gateList.empty())
        out.Link(tile + VisibilityTile::kGateLists, tile, out.AppendWords(gateList));
    if (!shapes.empty())
        out.Link(tile + VisibilityTile::kPortalShapes, tile, out.AppendWords(FloatWords(shapes)));
}
// Per tile the steps from the tile tree's root down to its node (1: the
// first child), the children of the r-th internal node in level order being
// nodes 2r - 1 and 2r. A tile no node names keeps the root's empty path.
std::vector<std::vector<uint8_t>> TilePaths(const VisibilityTreeDescription& tree,
                                            const std::vector<int32_t>& nodeTiles, uint32_t tileCount)
{
    // One pass finds the parents, as inner nodes are met in level order: with codes 0, 3, 3, node
    // 0 is the first inner node and gets nodes 1 and 2.
    const size_t nodeCount = tree.codes.size();
    std::vector<int64_t> parent(nodeCount, -1);
    size_t internal = 0;
    for (size_t n = 0; n < nodeCount; ++n)
        if (tree.codes[n] != 3)
        {
            ++internal;
            for (size_t child : {2 * internal - 1, 2 * internal})
                if (child < nodeCount)
                    parent[child] = int64_t(n);
        }
    std::vector<std::vector<uint8_t>> paths(tileCount);
    for (size_t n = 0; n < nodeCount && n < nodeTiles.size(); ++n)
    {
        if (nodeTiles[n] < 0 || uint32_t(nodeTiles[n]) >= tileCount)
            continue;
        std::vector<uint8_t>& path = paths[size_t(nodeTiles[n])];
        // Climbs to the root, so the steps come out backwards and are reversed after. First
        // children, 2r - 1, have odd numbers.
        for (int64_t at = int64_t(n); parent[size_t(at)] >= 0; at = parent[size_t(at)])
            path.push_back((at & 1) != 0 ? 1 : 0);
        std::reverse(path.begin(), path.end());
    }
    return paths;
}
} // namespace

std::vector<uint32_t> WriteVisibilityTree(const VisibilityTreeDescription& tree)
{
    Builder out;
    out.Reserve(TreeBlock::kSize);
    // The block sits at 0, which is also the base of its offsets, so they count from the start of
    // the returned words.
    WriteTree(out, 0, 0, tree);
    std::vector<uint32_t> words((out.Size() + 3) / 4, 0);
    std::memcpy(words.data(), out.Bytes().data(), out.Size());
    return words;
}

std::vector<uint8_t> WriteVisibilityData(const VisibilityDataDescription& d)
{
    namespace H = VisibilityHeader;
    Builder out;
    // The header takes offset 0; its fields are filled in as the tables get their places.
    out.Reserve(H::kSize);
    out.Put(0, uint32_t(d.version) | (uint32_t(kVisibilityDataMagic) << 16));
    out.PutFloat(H::kLodFactor, d.lodFactor);
    for (int i = 0; i < 6; ++i)
        out.PutFloat(H::kWorldBounds + 4 * i, d.worldBounds[i]);
    WriteTree(out, H::kTileTree, 0, d.tileTree);

    const uint32_t objectCount = static_cast<uint32_t>(d.staticObjectIds.size());
    out.Put(H::kStaticObjectCount, objectCount);
    std::vector<float> bounds = d.objectBounds;
    // Six floats for each object: missing boxes become zeros and surplus values are cut.
    bounds.resize(size_t(objectCount) * 6, 0.0f);
    if (objectCount != 0)
    {
        out.Link(H::kObjectBounds, 0, out.AppendWords(FloatWords(bounds)));
        out.Link(H::kStaticObjectIds, 0, out.AppendWords(d.staticObjectIds));
    }
    out.Put(H::kGateCount, static_cast<uint32_t>(d.gateIds.size()));
    if (!d.gateIds.empty())
        out.Link(H::kGateIds, 0, out.AppendWords(d.gateIds));
    out.Put(H::kCellGroupCount, d.cellGroupCount);

    // Run entries of every cell, in tile and cell order, with the widths
    // their largest values need.
    Runs runs;
    for (const auto& tile : d.tiles)
        for (const auto& cell : tile.cells)
        {
            for (auto r : ToRuns(cell.objects))
                runs.objects.push_back(r);
            if (cell.cellGroups.size() != 1)
                for (auto r : ToRuns(cell.cellGroups))
                    runs.groups.push_back(r);
        }
    // The widths must be known before packing begins. In DescribeWallWithOpenings the object runs
    // are (3, 1), (0, 3) and (4, 1), so 3 bits hold the first value and 2 the length.
    for (auto [index, run] : runs.objects)
        runs.widths[0] = std::max(runs.widths[0], BitWidth(index)),
        runs.widths[1] = std::max(runs.widths[1], BitWidth(run));
    for (auto [index, run] : runs.groups)
        runs.widths[2] = std::max(runs.widths[2], BitWidth(index)),
        runs.widths[3] = std::max(runs.widths[3], BitWidth(run));
    out.Put(H::kEntryWidths, runs.widths[0] | (runs.widths[1] << 5) | (runs.widths[2] << 10) | (runs.widths[3] << 15));
    BitWriter objectBits, groupBits;
    for (auto [index, run] : runs.objects)
        objectBits.Push(index, runs.widths[0]), objectBits.Push(run, runs.widths[1]);
    for (auto [index, run] : runs.groups)
        groupBits.Push(index, runs.widths[2]), groupBits.Push(run, runs.widths[3]);
    out.Link(H::kObjectEntries, 0, out.AppendWords(objectBits.Words()));
    out.Put(H::kObjectEntryCount, static_cast<uint32_t>(runs.objects.size()));
    out.Link(H::kCellGroupEntries, 0, out.AppendWords(groupBits.Words()));
    out.Put(H::kCellGroupEntryCount, static_cast<uint32_t>(runs.groups.size()));

    // Global cell numbers and the tile paths.
    const uint32_t tileCount = static_cast<uint32_t>(d.tiles.size());
    out.Put(H::kTileCount, tileCount);
    const std::vector<std::vector<uint8_t>> paths = TilePaths(d.tileTree, d.nodeTiles, tileCount);
    // One bit more than the longest path, for the start bit, so that the paths share one width and
    // can be found by tile number.
    uint32_t pathBits = 1;
    for (const auto& path : paths)
        pathBits = std::max(pathBits, static_cast<uint32_t>(path.size()) + 1);
    BitWriter pathWriter;
    for (const auto& path : paths)
    {
        // Zeros, a start bit, then one bit per step down (1: the first child).
        pathWriter.Push(0, pathBits - 1 - static_cast<uint32_t>(path.size()));
        pathWriter.Push(1, 1);
        for (uint8_t step : path)
            pathWriter.Push(step, 1);
    }
    out.Put(H::kTilePathBits, pathBits);
    out.Link(H::kTilePaths, 0, out.AppendWords(pathWriter.Words()));
    // Running totals with the end included: tiles of 2 and 3 cells give 0, 2, 5.
    std::vector<uint32_t> firstCells{0};
    for (const auto& tile : d.tiles)
        firstCells.push_back(firstCells.back() + static_cast<uint32_t>(tile.cells.size()));
    out.Link(H::kTileFirstCells, 0, out.AppendWords(firstCells));

    const uint32_t nodeCount = static_cast<uint32_t>(d.tileTree.codes.size());
    std::vector<float> sizes(nodeCount, 1.0f);
    out.Link(H::kNodeSizes, 0, out.AppendWords(FloatWords(sizes)));
    // One slot per node of the tile tree, reserved now and filled once the tiles have their
    // places. Nodes without a tile keep 0.
    const uint32_t tileOffsets = out.Reserve(nodeCount * 4);
    out.Link(H::kTileOffsets, 0, tileOffsets);
    uint32_t objectRun = 0, groupRun = 0;
    std::vector<uint32_t> tileAt(tileCount, 0);
    for (uint32_t t = 0; t < tileCount; ++t)
    {
        tileAt[t] = out.Reserve(VisibilityTile::kSize);
        WriteTile(out, tileAt[t], d.tiles[t], objectRun, groupRun);
    }
    for (uint32_t n = 0; n < nodeCount && n < d.nodeTiles.size(); ++n)
        if (d.nodeTiles[n] >= 0)
            out.Put(tileOffsets + 4 * n, tileAt[d.nodeTiles[n]]);

    // Pads to whole words, so that the size stored next is final and the swap below leaves no
    // tail.
    out.Reserve(0);
    out.Bytes().resize((out.Size() + 3) & ~3u, 0);
    out.Put(H::kTotalSize, out.Size());
    std::vector<uint8_t>& bytes = out.Bytes();
    // Comes last, as the Put functions write this machine's order. Whole 32-bit words are
    // reversed, so two 16-bit halves sharing a word change places as well.
    if (d.otherByteOrder)
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
    return bytes;
}

// Describes a row of cells, each 1 wide and 4 high and deep, in one tile. cellCount must be at
// least 1. Portals lead one way, from cell c to c + 1, and the gates are all on the first of them.
VisibilityDataDescription DescribeCellRow(uint32_t cellCount, uint32_t objectCount, uint32_t gateCount)
{
    VisibilityDataDescription d;
    const float width = float(cellCount);
    const float world[6] = {0, 0, 0, width, 4, 4};
    std::copy(world, world + 6, d.worldBounds);
    // The tile tree is a single leaf, which nodeTiles ties to tile 0.
    d.tileTree.codes = {3};
    d.tileTree.splits = {0.0f};
    d.nodeTiles = {0};
    for (uint32_t o = 0; o < objectCount; ++o)
    {
        d.staticObjectIds.push_back(1000 + 7 * o);
        // Spreads the boxes evenly: 8 objects over 4 cells are centred at 0.25, 0.75, 1.25 and so
        // on.
        const float x = width * (float(o) + 0.5f) / float(objectCount);
        const float box[6] = {x - 0.25f, 1, 1, x + 0.25f, 2, 2};
        d.objectBounds.insert(d.objectBounds.end(), box, box + 6);
    }
    for (uint32_t g = 0; g < gateCount; ++g)
        d.gateIds.push_back(500 + g);
    d.cellGroupCount = cellCount;
    VisibilityTileDescription tile;
    std::copy(world, world + 6, tile.bounds);
    // A cell tree splitting x at every cell boundary, a chain in level order:
    // internal node 2c splits at c + 1, its low child 2c + 1 is leaf c.
    tile.cellTree.codes.assign(2 * cellCount - 1, 3);
    tile.cellTree.splits.assign(cellCount > 1 ? 2 * cellCount - 3 : 0, 0.0f);
    for (uint32_t c = 0; c + 1 < cellCount; ++c)
    {
        tile.cellTree.codes[2 * c] = 0;
        tile.cellTree.splits[2 * c] = float(c + 1);
    }
    for (uint32_t c = 0; c < cellCount; ++c)
        tile.cellTree.leafEntries.push_back(int32_t(c));
    // One bit more than the cell numbers need, so that WriteTree's mark bit stays clear.
    tile.cellTree.leafWidth = BitWidth(cellCount) + 1;
    for (uint32_t c = 0; c < cellCount; ++c)
    {
        VisibilityCellDescription cell;
        const float box[6] = {float(c), 0, 0, float(c + 1), 4, 4};
        std::copy(box, box + 6, cell.bounds);
        // Follows the spacing of the boxes above: of 8 objects over 4 cells, object 3 at x = 1.75
        // goes to cell 1.
        for (uint32_t o = 0; o < objectCount; ++o)
            if (uint32_t(float(o) * float(cellCount) / float(objectCount)) == c)
                cell.objects.push_back(o);
        cell.cellGroups = {c};
        if (c + 1 < cellCount)
        {
            VisibilityPortalDescription portal;
            portal.targetTile = 0;
            portal.targetCell = c + 1;
            portal.face = 1;
            portal.plane = float(c + 1);
            portal.rectangle[0] = 0, portal.rectangle[1] = 0, portal.rectangle[2] = 4, portal.rectangle[3] = 4;
            if (c == 0)
                for (uint32_t g = 0; g < gateCount; ++g)
                    portal.gates.push_back(g);
            cell.portals.push_back(portal);
        }
        tile.cells.push_back(cell);
    }
    d.tiles.push_back(tile);
    return d;
}

// Two rooms of one tile split at x = 4: room A (cell 0, x 0..4) and room B
// (cell 1, x 4..8), 4 high and 4 deep. The wall between them has a doorway
// (y 0..2, z 1.5..2.5, a rectangle portal each way) and a gated opening
// (y 0..2, z 3..3.9, a shaped portal with gate 0, from A into B).
// Objects: 0 in B seen through the doorway, 1 in B behind the wall, 2 in B
// behind the gated opening, 3 in A, 4 in B behind the wall near the floor.
VisibilityDataDescription DescribeWallWithOpenings()
{
    VisibilityDataDescription d;
    const float world[6] = {0, 0, 0, 8, 4, 4};
    std::copy(world, world + 6, d.worldBounds);
    d.tileTree.codes = {3};
    d.tileTree.splits = {0.0f};
    d.nodeTiles = {0};
    const float boxes[][6] = {{5.8f, 0.5f, 1.8f, 6.2f, 1.5f, 2.2f},
                              {4.3f, 0.5f, 0.2f, 4.5f, 1.5f, 0.5f},
                              {4.3f, 0.5f, 3.4f, 4.5f, 1.5f, 3.7f},
                              {2.0f, 0.5f, 1.8f, 2.4f, 1.5f, 2.2f},
                              {7.0f, 0.0f, 0.1f, 7.5f, 0.3f, 0.4f}};
    for (uint32_t o = 0; o < 5; ++o)
    {
        d.staticObjectIds.push_back(100 + o);
        d.objectBounds.insert(d.objectBounds.end(), boxes[o], boxes[o] + 6);
    }
    d.gateIds = {900};
    d.cellGroupCount = 2;
    VisibilityTileDescription tile;
    std::copy(world, world + 6, tile.bounds);
    tile.cellTree.codes = {0, 3, 3};
    tile.cellTree.splits = {4.0f};
    tile.cellTree.leafEntries = {0, 1};
    // Two bits for the cell number and the mark bit above them.
    tile.cellTree.leafWidth = 3;
    VisibilityCellDescription a, b;
    const float boundsA[6] = {0, 0, 0, 4, 4, 4}, boundsB[6] = {4, 0, 0, 8, 4, 4};
    std::copy(boundsA, boundsA + 6, a.bounds);
    std::copy(boundsB, boundsB + 6, b.bounds);
    a.objects = {3};
    b.objects = {0, 1, 2, 4};
    a.cellGroups = {0};
    b.cellGroups = {1};
    VisibilityPortalDescription door;
    door.targetCell = 1;
    door.face = 1;
    door.plane = 4;
    // The lower y and z, then the upper y and z.
    door.rectangle[0] = 0, door.rectangle[1] = 1.5f, door.rectangle[2] = 2, door.rectangle[3] = 2.5f;
    a.portals.push_back(door);
    VisibilityPortalDescription gated;
    gated.targetCell = 1;
    gated.face = 1;
    gated.plane = 4;
    gated.gates = {0};
    // Two points of x, y and z: the opening's lowest and highest corners in the plane x = 4.
    gated.shape = {4, 0, 3.0f, 4, 2, 3.9f};
    a.portals.push_back(gated);
    // The same plane and rectangle seen from B, where x = 4 is the low side, so just the target
    // and the face change. The gated opening gets no way back.
    VisibilityPortalDescription back = door;
    back.targetCell = 0;
    back.face = 0;
    b.portals.push_back(back);
    tile.cells = {a, b};
    d.tiles.push_back(tile);
    return d;
}
