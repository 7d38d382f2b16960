#pragma once

#include <cstdint>

// The compact trees of the visibility block (the tile tree and every tile's
// cell tree). A tree is a 20-byte block: node count and leaf width, the node
// codes (2 bits per node in level order, followed by their rank directory),
// the leaf table and the split values. Children of internal node n are
// 2*r(n) - 1 and 2*r(n), with r(n) the internal nodes among 0..n.
namespace TreeBlock
{
constexpr uint32_t kCountAndWidth = 0;
constexpr uint32_t kCodes = 4;
constexpr uint32_t kLeafTable = 8;
constexpr uint32_t kSplitCount = 12;
constexpr uint32_t kSplits = 16;
constexpr uint32_t kSize = 20;
} // namespace TreeBlock

constexpr uint32_t kNodeCodeLeaf = 3;

// A tree block with its offsets resolved. The offsets count from the record
// that holds the block: the visibility block for the tile tree, the tile for
// a cell tree.
struct CompactTree
{
    const uint32_t* codes = nullptr; // followed by the rank directory
    uint32_t nodeCount = 0;
    uint32_t leafWidth = 0;
    const uint32_t* leafTable = nullptr;
    const float* splits = nullptr;
    uint32_t splitCount = 0;
};

// The tree block at byte field of record.
CompactTree ResolveTree(const uint8_t* record, uint32_t field);

// Code of node n: 0, 1, 2 split on x, y, z; 3 a leaf.
uint32_t GetNodeCode(const CompactTree& tree, uint32_t node);

// Cumulative internal-node counts after the code words, in three levels
// (per 65536, 256 and 16 nodes) so that r(n) takes constant time.
struct RankDirectory
{
    static uint32_t CodeWordCount(uint32_t nodeCount) { return (2 * nodeCount + 31) / 32; }
    static uint32_t Level1Count(uint32_t nodeCount) { return nodeCount >> 16; }
    static uint32_t Level2Count(uint32_t nodeCount) { return (nodeCount >> 8) - (nodeCount >> 16); }
    static uint32_t Level3Count(uint32_t nodeCount) { return (nodeCount >> 4) - (nodeCount >> 8); }
    static uint32_t Level2Start(uint32_t nodeCount) { return Level1Count(nodeCount); }
    static uint32_t Level3Start(uint32_t nodeCount)
    {
        return Level1Count(nodeCount) + (Level2Count(nodeCount) + 1) / 2;
    }
    // Words of the directory itself.
    static uint32_t WordCount(uint32_t nodeCount) { return Level3Start(nodeCount) + (Level3Count(nodeCount) + 3) / 4; }
    // Internal nodes before position p (p <= node count).
    static uint32_t CountBefore(const uint32_t* codes, uint32_t nodeCount, uint32_t p);
};

// r(n): the internal nodes among nodes 0..n.
uint32_t CountInternalNodes(const CompactTree& tree, uint32_t node);

// Entry of a leaf ordinal: a cell index, -1 for no cell (or no table), or the
// root of a plane tree with bit 31 set.
int32_t ReadLeafEntry(const CompactTree& tree, uint32_t leaf);

// Reads width bits (at most 32) from bit position of a little-endian bit
// array; the word after the first is read too.
uint32_t ReadBits(const uint32_t* words, uint64_t position, uint32_t width);
