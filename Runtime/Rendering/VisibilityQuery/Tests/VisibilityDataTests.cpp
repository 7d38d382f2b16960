/*
 * Checks the life of a visibility block: written from a description, loaded from memory or a
 * stream, validated by its header word, and then checked as a whole for references that leave the
 * block or its tables. Loading, validation and the layout check are separate steps that refuse
 * different things, so many tests first assert that the earlier step succeeds before expecting the
 * later one to fail. The last tests go below the block, to the packed tree codes, their rank
 * directory and the bit-packed leaf entries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Rendering/VisibilityQuery/ObjectRunBoxes.h"
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
// Counts what it hands out, so a test sees every allocation given back.
class CountingAllocator final : public BlobAllocator
{
public:
    void* Allocate(size_t size, uint32_t) override
    {
        ++allocations;
        return std::malloc(size);
    }
    void Free(void* pointer) override
    {
        ++frees;
        std::free(pointer);
    }
    int allocations = 0;
    int frees = 0;
};

// The defaults give a block that passes every check: version 18, native byte order, four cells,
// ten objects and twenty gates.
std::vector<uint8_t> CellRowBlock(uint16_t version = 18, bool otherOrder = false, uint32_t cells = 4)
{
    VisibilityDataDescription d = DescribeCellRow(cells, 10, 20);
    d.version = version;
    d.otherByteOrder = otherOrder;
    return WriteVisibilityData(d);
}

// Loads and frees with the same null allocator. The bytes may be a temporary, since the loader
// makes a block of its own; data is null when it refuses them, which tests assert before using it.
struct LoadedBlock
{
    explicit LoadedBlock(const std::vector<uint8_t>& bytes)
        : data(LoadVisibilityDataFromMemory(bytes.data(), bytes.size(), nullptr))
    {
    }
    ~LoadedBlock() { FreeVisibilityData(data, nullptr); }
    VisibilityData* data;
};
} // namespace

// The header word holds the magic 0xD600 in its upper half and the version in its lower half,
// 0x0012 being 18.
TEST(VisibilityDataTest, ValidationClassifiesVersionsMagicAndAlignment)
{
    struct Case
    {
        uint16_t version;
        DataStatus status;
    } cases[] = {{17, DataStatus::VersionTooOld}, {18, DataStatus::Ok}, {19, DataStatus::VersionTooNew}};
    for (const Case& c : cases)
    {
        // The loader does not look at the version; validation does.
        LoadedBlock block(CellRowBlock(c.version));
        ASSERT_NE(block.data, nullptr) << c.version;
        EXPECT_EQ(ValidateVisibilityData(block.data), c.status) << c.version;
    }
    EXPECT_EQ(ValidateVisibilityData(nullptr), DataStatus::NoData);

    alignas(16) uint8_t raw[64] = {};
    // The version half is right and the magic half is not, so the magic has to be judged on its
    // own.
    const uint32_t foreign = 0x12340012u;
    std::memcpy(raw, &foreign, 4);
    EXPECT_EQ(ValidateVisibilityData(reinterpret_cast<VisibilityData*>(raw)), DataStatus::NotVisibilityData);
    // Gives 0x120000D6, which is recognised as the right word read in the other byte order.
    const uint32_t swapped = ReverseBytes(0xD6000012u);
    std::memcpy(raw, &swapped, 4);
    EXPECT_EQ(ValidateVisibilityData(reinterpret_cast<VisibilityData*>(raw)), DataStatus::ByteSwapped);
    const uint32_t right = 0xD6000012u;
    // The buffer is aligned to 16, so four bytes in, the same valid word sits at an address the
    // block may not have.
    std::memcpy(raw + 4, &right, 4);
    EXPECT_EQ(ValidateVisibilityData(reinterpret_cast<VisibilityData*>(raw + 4)), DataStatus::Misaligned);
    EXPECT_EQ(ClassifyHeaderWord(right), DataStatus::Ok);
}

TEST(VisibilityDataTest, BlockInTheOtherByteOrderLoadsConverted)
{
    const std::vector<uint8_t> native = CellRowBlock();
    LoadedBlock swapped(CellRowBlock(18, true));
    ASSERT_NE(swapped.data, nullptr);
    EXPECT_EQ(ValidateVisibilityData(swapped.data), DataStatus::Ok);
    // Comparing every byte with the native block shows that no field was left unconverted or
    // swapped twice.
    EXPECT_EQ(std::memcmp(swapped.data, native.data(), native.size()), 0);
    EXPECT_TRUE(CheckVisibilityDataLayout(swapped.data));
}

TEST(VisibilityDataTest, ShortStreamsGiveNoneAndLeaveNoAllocation)
{
    const std::vector<uint8_t> bytes = CellRowBlock();
    // The total size is the word at byte 8, so 11 bytes cut that word short and 12 hold it with
    // nothing after it. The other two sizes have a full header but fewer bytes than it declares.
    for (size_t size : {size_t(0), size_t(11), size_t(12), bytes.size() / 2, bytes.size() - 1})
    {
        CountingAllocator allocator;
        EXPECT_EQ(LoadVisibilityDataFromMemory(bytes.data(), size, &allocator), nullptr) << size;
        EXPECT_EQ(allocator.allocations, 0) << size; // refused from the header alone
        // A stream ends only when read: the block is allocated, then released.
        MemoryByteReader stream(bytes.data(), size);
        EXPECT_EQ(LoadVisibilityData(stream, &allocator), nullptr) << size;
        EXPECT_EQ(allocator.allocations, allocator.frees) << size;
    }
    // A declared size below the header words is refused before allocating.
    std::vector<uint8_t> tiny(bytes.begin(), bytes.begin() + 16);
    // One less than the 12 bytes that the first three words take.
    const uint32_t eleven = 11;
    std::memcpy(tiny.data() + 8, &eleven, 4);
    CountingAllocator allocator;
    EXPECT_EQ(LoadVisibilityDataFromMemory(tiny.data(), tiny.size(), &allocator), nullptr);
    EXPECT_EQ(allocator.allocations, 0);

    CountingAllocator whole;
    VisibilityData* data = LoadVisibilityDataFromMemory(bytes.data(), bytes.size(), &whole);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) & 15, 0u);
    // The block and its run boxes, both from the allocator and both freed.
    EXPECT_NE(GetObjectRunBoxes(data), nullptr);
    FreeVisibilityData(data, &whole);
    // One allocation is the block and the other its run boxes, so both have to go back through the
    // allocator that made them.
    EXPECT_EQ(whole.allocations, 2);
    EXPECT_EQ(whole.frees, 2);
}

// One run of 40 boxes 0.1 wide, 0.2 apart along x, with jumps before some:
// each block of 16 is cut before its two clearest gaps, so that a piece's
// box does not span the empty space between its objects.
TEST(VisibilityDataTest, RunBoxPiecesEndAtTheClearestGapsOfEachBlock)
{
    VisibilityDataDescription d = DescribeCellRow(1, 40, 0);
    // The plain gap is 0.1. In objects 0..15 the jumps before 5 and 11 are the cuts; in 16..31
    // those before 24 and 28 win over the smaller one before 20, which stays inside a piece.
    const std::pair<uint32_t, float> jumps[] = {{5, 3.0f}, {11, 3.0f}, {20, 1.0f}, {24, 3.0f}, {28, 2.0f}};
    float x = 0.0f;
    for (uint32_t o = 0; o < 40; ++o)
    {
        for (const auto& [at, jump] : jumps)
            x += at == o ? jump : 0.0f;
        const float box[6] = {x, 1, 1, x + 0.1f, 2, 2};
        std::copy(box, box + 6, d.objectBounds.begin() + 6 * o);
        x += 0.2f;
    }
    // Index 4 is the high y, now below the low y of 1. The object lies in the third block of 16,
    // so the first two keep their pieces.
    d.objectBounds[6 * 37 + 4] = 0.5f; // upside down: its piece has no box
    LoadedBlock block(WriteVisibilityData(d));
    const ObjectRunBoxes* runs = GetObjectRunBoxes(block.data);
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->entryCount, 1u);
    std::vector<uint32_t> ends;
    // PieceOf sets end to the offset just past the piece, which is where the next one starts. The
    // loop stops at 32 because the block after it has no box.
    for (uint32_t offset = 0, end = 0; offset < 32; offset = end)
    {
        const uint32_t piece = runs->PieceOf(0, offset, end);
        ASSERT_NE(piece, kNoRunPiece) << offset;
        ends.push_back(end);
        // The union of its boxes: from the first one's low x to the last one's high x.
        EXPECT_EQ(runs->boxes[piece * 6], d.objectBounds[6 * offset]);
        EXPECT_EQ(runs->boxes[piece * 6 + 3], d.objectBounds[6 * (end - 1) + 3]);
    }
    EXPECT_EQ(ends, (std::vector<uint32_t>{5, 11, 16, 24, 28, 32}));
    uint32_t end = 0;
    EXPECT_EQ(runs->PieceOf(0, 33, end), kNoRunPiece);
    // The end is that of the full block of 16, beyond the run's 40 objects, so a caller stepping
    // by it has to stop at the run's own end as well.
    EXPECT_EQ(end, 48u); // the block's end
    // There is only one run entry, so entry 1 has no piece.
    EXPECT_EQ(runs->PieceOf(1, 0, end), kNoRunPiece);
}

TEST(VisibilityDataTest, HeaderReadsAnswerWhatTheWriterWrote)
{
    const VisibilityDataDescription d = DescribeCellRow(4, 10, 20);
    const std::vector<uint8_t> bytes = WriteVisibilityData(d);
    LoadedBlock block(bytes);
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(GetDataSize(block.data), bytes.size());
    ASSERT_EQ(GetStaticObjectCount(block.data), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(GetStaticObjectId(block.data, i), int(d.staticObjectIds[i]));
    EXPECT_EQ(GetGateCount(block.data), 20);
    // Twenty gate bits would fit in one 32-bit word, yet the count is 4. Gate arrays have to be
    // sized by this count, not by dividing the number of gates.
    EXPECT_EQ(GetGateWordCount(block.data), 4);
    EXPECT_EQ(GetGateId(block.data, 19), 519);
    EXPECT_EQ(GetCellGroupCount(block.data), 4);
    // Element 3 is the high x: four cells, each one unit wide.
    EXPECT_FLOAT_EQ(GetWorldBounds(block.data)[3], 4.0f);
    const uint8_t* tile = GetNodeTile(block.data, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(GetCellGroup(tile, 2), 2);
}

namespace
{
// A corruption of a written block that the layout check must refuse.
struct Corruption
{
    const char* what;
    // A plain function pointer, to which the lambdas below convert because they capture nothing.
    // They find what to change by following offsets in the bytes they are given.
    void (*apply)(std::vector<uint8_t>& bytes);
};

uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t at)
{
    return ReadWord(bytes.data(), at);
}
void Put(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
// Takes two steps: the header gives the place of the offset table, and the table's first entry
// gives the tile.
uint32_t TileAt(const std::vector<uint8_t>& bytes)
{
    return Word(bytes, Word(bytes, VisibilityHeader::kTileOffsets));
}
// Offsets stored inside a tile count from the tile's start, not from the block's, so the tile's
// place is added back. PortalAt does the same.
uint32_t CellAt(const std::vector<uint8_t>& bytes, uint32_t cell)
{
    const uint32_t tile = TileAt(bytes);
    return tile + Word(bytes, tile + VisibilityTile::kCells) + cell * VisibilityTile::kCellRecordSize;
}
uint32_t PortalAt(const std::vector<uint8_t>& bytes, uint32_t portal)
{
    const uint32_t tile = TileAt(bytes);
    return tile + Word(bytes, tile + VisibilityTile::kPortals) + portal * VisibilityTile::kPortalRecordSize;
}
} // namespace

TEST(VisibilityDataTest, LayoutCheckRefusesReferencesOutsideTheBlockOrItsCounts)
{
    // Most entries go just past a limit of the block below, which has 12 cells, 10 objects and 20
    // gates: gate index 20 when the last is 19, or cell group 12 when the last is 11. In the cell
    // count word the low 16 bits are the count, so 0x10002 leaves two cells while the tree still
    // names twelve.
    const Corruption corruptions[] = {
        {"object ids past the end", [](auto& b) { Put(b, VisibilityHeader::kStaticObjectIds, Word(b, 8) - 8); }},
        {"object count beyond its tables", [](auto& b) { Put(b, VisibilityHeader::kStaticObjectCount, 1u << 28); }},
        {"gate count beyond its table", [](auto& b) { Put(b, VisibilityHeader::kGateCount, 4000); }},
        {"tile offset past the end", [](auto& b) { Put(b, Word(b, VisibilityHeader::kTileOffsets), Word(b, 8) - 4); }},
        {"negative table offset", [](auto& b) { Put(b, VisibilityHeader::kNodeSizes, 0xfffffff0u); }},
        {"cell count beyond the cells",
         [](auto& b) { Put(b, TileAt(b) + VisibilityTile::kCellCountAndGroups, 0x1ffff); }},
        {"portal range past the end", [](auto& b) { Put(b, CellAt(b, 1) + 4, 1u << 24); }},
        {"portal into a missing tile", [](auto& b) { Put(b, PortalAt(b, 1), Word(b, PortalAt(b, 1)) | 7); }},
        {"portal on a fourth axis", [](auto& b) { Put(b, PortalAt(b, 1), Word(b, PortalAt(b, 1)) | (6u << 29)); }},
        {"gate index at the gate count",
         [](auto& b)
         {
             const uint32_t tile = TileAt(b);
             // Writes the second word of the gate lists, which holds a gate index.
             Put(b, tile + Word(b, tile + VisibilityTile::kGateLists) + 4, 20);
         }},
        {"object runs beyond their entries", [](auto& b) { Put(b, CellAt(b, 3) + 12, 50); }},
        {"object run entry past the count", [](auto& b) { Put(b, CellAt(b, 3) + 8, 40); }},
        {"cell group at the group count", [](auto& b) { Put(b, CellAt(b, 0) + 16, 12); }},
        {"leaf naming a missing cell",
         [](auto& b) { Put(b, TileAt(b) + VisibilityTile::kCellCountAndGroups, 0x10002); }},
        {"rank directory disagreeing with the codes",
         [](auto& b)
         {
             // 23 nodes: the directory's one entry counts nodes 0..15.
             const uint32_t tile = TileAt(b);
             const uint32_t codes = tile + Word(b, tile + VisibilityTile::kCellTree + TreeBlock::kCodes);
             // Twelve leaves make 2 * 12 - 1 = 23 nodes. The directory follows straight after the
             // words that hold their codes.
             const uint32_t directory = codes + 4 * RankDirectory::CodeWordCount(23);
             Put(b, directory, Word(b, directory) + 1);
         }},
        {"a node whose children lie past the tree",
         [](auto& b)
         {
             const uint32_t tile = TileAt(b);
             const uint32_t codes = tile + Word(b, tile + VisibilityTile::kCellTree + TreeBlock::kCodes);
             // Node 1's code is bits 2..3, and clearing them turns 3, a leaf, into 0. The r-th
             // internal node has children 2r - 1 and 2r, so a twelfth one would have 23 and 24,
             // while the tree ends at node 22.
             Put(b, codes, Word(b, codes) & ~0xcu); // leaf 1 becomes internal
         }},
        {"total size below the header", [](auto& b) { Put(b, 8, 0x100); }},
    };
    const std::vector<uint8_t> good = CellRowBlock(18, false, 12);
    {
        // The unchanged block has to pass first, or the refusals below would prove nothing about
        // the corruptions.
        LoadedBlock block(good);
        ASSERT_TRUE(CheckVisibilityDataLayout(block.data));
    }
    for (const Corruption& c : corruptions)
    {
        std::vector<uint8_t> bytes = good;
        c.apply(bytes);
        LoadedBlock block(bytes);
        // The loader accepts every one of these, even the total size of 0x100, which is above its
        // own minimum. It does not look at references, so a caller needs the layout check before
        // following any.
        ASSERT_NE(block.data, nullptr) << c.what;
        EXPECT_FALSE(CheckVisibilityDataLayout(block.data)) << c.what;
    }
    EXPECT_FALSE(CheckVisibilityDataLayout(nullptr));
}

// A tree whose node count is a multiple of 16 reads one rank-directory entry
// at the node count itself (a leaf's ordinal at the last node); that entry
// must agree with the codes too, or a leaf's ordinal runs far past the leaf
// table. The block is a reduced fuzzer input.
TEST(VisibilityDataTest, RankDirectoryEntryAtTheNodeCountMustAgreeWithTheCodes)
{
    const char* hex =
        "d6000012010000000000019a3f8000000000000000000000000000000000000040a000004080000040800000000002070000"
        "014c000001000000000100000150000000000000000000000000060000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000100000"
        "000000000000000000000000000000000000000001000000047d000000000000000000000000000000000000000000000000"
        "0400007c00000000010000000200000000000100000000000001000000000000000000000000000000000000000000000400"
        "ffffffffffff000000000000000000000000000000000000000000000000000001000000047d000000000000000000000000"
        "0000000000000000000000000400007c000000000100000002000000ffffffffffffffffffffffffff000000000000000000"
        "00000000000000000000000000000000000100000000000000000000000000000000000000000000000000000400007c0000"
        "00000100000002000000";
    std::vector<uint8_t> bytes;
    // Reads two digits per byte and stops at the terminating zero.
    for (size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::strtoul(std::string(hex + i, 2).c_str(), nullptr, 16)));
    LoadedBlock block(bytes);
    ASSERT_NE(block.data, nullptr);
    // The header is in order, so only the layout check stands between this block and a walk
    // through its trees.
    ASSERT_EQ(ValidateVisibilityData(block.data), DataStatus::Ok);
    EXPECT_FALSE(CheckVisibilityDataLayout(block.data));
}

TEST(VisibilityDataTest, PlaneTreesMustPointForwardAndNameCells)
{
    VisibilityDataDescription d = DescribeCellRow(2, 2, 0);
    VisibilityTileDescription& tile = d.tiles[0];
    tile.planes = {1, 0, 0, -0.5f, 0, 1, 0, -2};
    // Node 0 leads high to node 1, and node 1 ends in cells on both sides. Every step goes to a
    // later node, so a walk has to end.
    tile.planeNodes = {{0, 0xffff, 1, true, false}, {1, 0, 1, true, true}};
    tile.cellTree.leafEntries[0] = int32_t(0x80000000u);
    std::vector<uint8_t> bytes = WriteVisibilityData(d);
    {
        LoadedBlock block(bytes);
        EXPECT_TRUE(CheckVisibilityDataLayout(block.data));
    }
    tile.planeNodes[1].high = 0;
    tile.planeNodes[1].highIsCell = false; // back to the root: a walk that never ends
    bytes = WriteVisibilityData(d);
    LoadedBlock looping(bytes);
    EXPECT_FALSE(CheckVisibilityDataLayout(looping.data));
}

TEST(TreeCodesTest, RankDirectoryCountsEveryPositionOnLargeTrees)
{
    std::mt19937 random(131);
    // Sixteen nodes fill one word of two-bit codes exactly, and 65537 is one more than 16 bits can
    // count.
    for (uint32_t count : {16u, 256u, 65537u})
    {
        VisibilityTreeDescription tree;
        tree.codes.resize(count);
        // The codes need not form a proper tree, since only counts and codes are read back here
        // and no child is followed.
        for (auto& code : tree.codes)
            code = static_cast<uint8_t>(random() & 3);
        // Makes the root internal, which the count of 1 at node 0 relies on.
        tree.codes[0] = 1;
        const std::vector<uint32_t> words = WriteVisibilityTree(tree);
        const CompactTree block = ResolveTree(reinterpret_cast<const uint8_t*>(words.data()), 0);
        ASSERT_EQ(block.nodeCount, count);
        uint32_t internal = 0;
        for (uint32_t n = 0; n < count; ++n)
        {
            // Added before the comparison because the count includes the node itself.
            internal += tree.codes[n] != 3 ? 1 : 0;
            ASSERT_EQ(CountInternalNodes(block, n), internal) << count << " nodes, node " << n;
            ASSERT_EQ(GetNodeCode(block, n), tree.codes[n]);
        }
        EXPECT_EQ(CountInternalNodes(block, 0), 1u); // an internal root's children are 1 and 2
    }
    // A tree of a single leaf: no internal node comes before it, so its ordinal is 0 and it reads
    // the first entry.
    VisibilityTreeDescription leaf;
    leaf.codes = {3};
    leaf.leafEntries = {5};
    const std::vector<uint32_t> words = WriteVisibilityTree(leaf);
    EXPECT_EQ(CountInternalNodes(ResolveTree(reinterpret_cast<const uint8_t*>(words.data()), 0), 0), 0u);
    EXPECT_EQ(ReadLeafEntry(ResolveTree(reinterpret_cast<const uint8_t*>(words.data()), 0), 0), 5);
}

TEST(TreeCodesTest, LeafEntriesReadAcrossWordsAndMarkPlaneRoots)
{
    VisibilityTreeDescription tree;
    tree.leafWidth = 7;
    // All nine nodes are leaves, so entries can be read by ordinal without walking a tree.
    tree.codes.assign(9, 3);
    // Entry 4 occupies bits 28..34, across the first word boundary.
    tree.leafEntries = {1, 2, 3, 4, 63, -1, int32_t(0x80000000u | 9), 0, 62};
    const std::vector<uint32_t> words = WriteVisibilityTree(tree);
    const CompactTree block = ResolveTree(reinterpret_cast<const uint8_t*>(words.data()), 0);
    // Although stored in 7 bits, -1 comes back as a full negative number and the plane root mark
    // returns to bit 31, with 9 below it. Both stay distinct from 63, the largest plain value
    // here.
    const int32_t expected[] = {1, 2, 3, 4, 63, -1, int32_t(0x80000009u), 0, 62};
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(ReadLeafEntry(block, i), expected[i]) << i;
    // A leaf without any entry written for it reads as -1, the same as one that names nothing.
    VisibilityTreeDescription none;
    none.codes = {3};
    const std::vector<uint32_t> bare = WriteVisibilityTree(none);
    EXPECT_EQ(ReadLeafEntry(ResolveTree(reinterpret_cast<const uint8_t*>(bare.data()), 0), 0), -1);
}
