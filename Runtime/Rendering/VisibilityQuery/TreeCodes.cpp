/*
 * Reads compact trees in place: block offsets become pointers, packed bits yield node codes and
 * rank counts, and a leaf ordinal yields its table entry. A rank adds up to three directory counts
 * and a bit count within one code word. Nothing here checks bounds, so nodes, positions and leaf
 * ordinals must already lie inside the tree.
 */
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"

#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
// Leaf (code 3) pairs among the low 2*count bits of a code word.
uint32_t LeafPairs(uint32_t word, uint32_t count)
{
    if (count == 0)
        return 0;
    const uint32_t bits = count >= 16 ? ~0u : ((1u << (2 * count)) - 1);
    // Only a leaf has both bits of its pair set, so one even bit survives per leaf: binary 1101
    // with count 2 gives 0100, one leaf.
    const uint32_t both = word & (word >> 1) & 0x55555555u & bits;
    return static_cast<uint32_t>(__builtin_popcount(both));
}
} // namespace

CompactTree ResolveTree(const uint8_t* record, uint32_t field)
{
    const uint8_t* block = record + field;
    CompactTree tree;
    const uint32_t countAndWidth = ReadWord(block, TreeBlock::kCountAndWidth);
    tree.nodeCount = countAndWidth >> 5;
    tree.leafWidth = countAndWidth & 31;
    auto resolve = [&](uint32_t at)
    {
        const int32_t offset = static_cast<int32_t>(ReadWord(block, at));
        return offset == 0 ? nullptr : record + offset;
    };
    tree.codes = reinterpret_cast<const uint32_t*>(resolve(TreeBlock::kCodes));
    tree.leafTable = reinterpret_cast<const uint32_t*>(resolve(TreeBlock::kLeafTable));
    tree.splitCount = ReadWord(block, TreeBlock::kSplitCount);
    tree.splits = reinterpret_cast<const float*>(resolve(TreeBlock::kSplits));
    return tree;
}

uint32_t GetNodeCode(const CompactTree& tree, uint32_t node)
{
    return (tree.codes[node >> 4] >> (2 * (node & 15))) & 3;
}

uint32_t RankDirectory::CountBefore(const uint32_t* codes, uint32_t nodeCount, uint32_t p)
{
    const uint32_t* directory = codes + CodeWordCount(nodeCount);
    uint32_t count = 0;
    if (p >= 65536)
        count = directory[(p >> 16) - 1];
    if ((p & 0xff00) != 0)
    {
        // The first 256 nodes of each 65536 have no entry, as their count would be zero. For p =
        // 300, i is 1 - 0 - 1 = 0; level 3 below then uses 18 - 1 - 1 = 16.
        const uint32_t i = (p >> 8) - (p >> 16) - 1;
        count += (directory[Level2Start(nodeCount) + (i >> 1)] >> (16 * (i & 1))) & 0xffff;
    }
    if ((p & 0xf0) != 0)
    {
        const uint32_t i = (p >> 4) - (p >> 8) - 1;
        count += (directory[Level3Start(nodeCount) + (i >> 2)] >> (8 * (i & 3))) & 0xff;
    }
    const uint32_t inWord = p & 15;
    if (inWord != 0)
        count += inWord - LeafPairs(codes[p >> 4], inWord);
    return count;
}

uint32_t CountInternalNodes(const CompactTree& tree, uint32_t node)
{
    return RankDirectory::CountBefore(tree.codes, tree.nodeCount, node + 1);
}

uint32_t ReadBits(const uint32_t* words, uint64_t position, uint32_t width)
{
    const uint64_t word = position >> 5;
    const uint32_t shift = static_cast<uint32_t>(position & 31);
    // Joining two words lets a field straddle them: 10 bits at position 30 take 2 from word 0 and
    // 8 from word 1.
    const uint64_t pair = uint64_t(words[word]) | (uint64_t(words[word + 1]) << 32);
    const uint64_t mask = width >= 32 ? 0xffffffffull : ((1ull << width) - 1);
    return static_cast<uint32_t>((pair >> shift) & mask);
}

int32_t ReadLeafEntry(const CompactTree& tree, uint32_t leaf)
{
    const uint32_t width = tree.leafWidth;
    if (tree.leafTable == nullptr || width == 0)
        return -1;
    const uint32_t entry = ReadBits(tree.leafTable, uint64_t(width) * leaf, width);
    const uint32_t top = 1u << (width - 1);
    if ((entry & top) == 0)
        return static_cast<int32_t>(entry);
    // With width 5, binary 01001 gives 9, 11111 gives -1 and 10011 gives root 3 with bit 31 set.
    if (entry == (top | (top - 1)))
        return -1;
    return static_cast<int32_t>((entry & ~top) | 0x80000000u);
}
