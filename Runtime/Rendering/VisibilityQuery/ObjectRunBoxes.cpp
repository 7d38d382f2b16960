#include "Runtime/Rendering/VisibilityQuery/ObjectRunBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// The run boxes' allocation sits in the slack before the block, just ahead
// of the word that holds the distance to the block's own allocation.
constexpr size_t kRunBoxesSlot = 12;

void StoreTable(VisibilityData* block, ObjectRunBoxes* table)
{
    std::memcpy(reinterpret_cast<uint8_t*>(block) - kRunBoxesSlot, &table, sizeof table);
}

// The objects of entry e that exist: its index and its run clipped to the
// object count.
struct Run
{
    uint32_t first, count;
};

// A field of width bits at position, reading no word past the table's words.
uint32_t ReadField(const uint8_t* table, uint64_t words, uint64_t position, uint32_t width)
{
    if (width == 0)
        return 0;
    const uint64_t word = position >> 5;
    const uint32_t shift = uint32_t(position & 31);
    uint64_t pair = ReadWord(table, uint32_t(word * 4));
    if (word + 1 < words)
        pair |= uint64_t(ReadWord(table, uint32_t((word + 1) * 4))) << 32;
    return uint32_t((pair >> shift) & ((1ull << width) - 1));
}

Run ReadRun(const uint8_t* table, uint32_t widths, uint32_t entry, uint32_t entryCount, uint32_t objectCount)
{
    const uint32_t indexWidth = widths & 31, runWidth = (widths >> 5) & 31;
    const uint64_t words = (uint64_t(indexWidth + runWidth) * entryCount + 31) / 32;
    const uint64_t position = uint64_t(indexWidth + runWidth) * entry;
    const uint32_t first = ReadField(table, words, position, indexWidth);
    const uint32_t run = ReadField(table, words, position + indexWidth, runWidth);
    if (first >= objectCount)
        return {first, 0};
    return {first, std::min(run, objectCount - first)};
}

// The union of boxes [first, end) of a run (at objects, 24 bytes a box),
// min.x NaN unless every box is finite and upright (a union then bounds
// every test of its boxes).
void StorePieceBox(const uint8_t* objects, uint32_t first, uint32_t end, float* box)
{
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool usable = true;
    for (uint32_t k = first; k < end && usable; ++k)
    {
        float b[6];
        std::memcpy(b, objects + size_t(k) * 24, sizeof b);
        for (int a = 0; a < 3; ++a)
        {
            usable = usable && std::isfinite(b[a]) && std::isfinite(b[a + 3]) && b[a] <= b[a + 3];
            lo[a] = std::min(lo[a], b[a]);
            hi[a] = std::max(hi[a], b[a + 3]);
        }
    }
    std::copy(lo, lo + 3, box);
    std::copy(hi, hi + 3, box + 3);
    if (!usable)
        box[0] = std::numeric_limits<float>::quiet_NaN();
}

// How clearly box k stands apart from box k - 1: along the axis where the
// space between them is widest for their size, that space over twice the
// larger of their extents; above 1 a clear gap, else 0.
float GapBefore(const uint8_t* objects, uint32_t k)
{
    float a[6], b[6];
    std::memcpy(a, objects + size_t(k - 1) * 24, sizeof a);
    std::memcpy(b, objects + size_t(k) * 24, sizeof b);
    float widest = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float space = std::max(b[axis] - a[axis + 3], a[axis] - b[axis + 3]);
        const float size = 2.0f * std::max({a[axis + 3] - a[axis], b[axis + 3] - b[axis], 1.0e-6f});
        const float ratio = space / size;
        if (ratio > 1.0f && ratio > widest)
            widest = ratio;
    }
    return widest;
}

// The ends of a block's pieces (start, end: offsets in the run), in order:
// the block cut before its kRunBlockPieces - 1 clearest gaps (the earlier
// of equal ones), the last end the block's. Returns the piece count.
uint32_t CutBlock(const uint8_t* objects, uint32_t start, uint32_t end, uint32_t* cuts)
{
    uint32_t count = 0;
    float gaps[kRunBlockPieces - 1];
    for (uint32_t k = start + 1; k < end; ++k)
    {
        const float gap = GapBefore(objects, k);
        if (!(gap > 0.0f))
            continue;
        // Kept by clearness, the clearest first.
        uint32_t at = count;
        while (at > 0 && gaps[at - 1] < gap)
            --at;
        if (at >= kRunBlockPieces - 1)
            continue;
        count = std::min(count + 1, kRunBlockPieces - 1);
        for (uint32_t i = count - 1; i > at; --i)
            gaps[i] = gaps[i - 1], cuts[i] = cuts[i - 1];
        gaps[at] = gap, cuts[at] = k;
    }
    static_assert(kRunBlockPieces == 3, "two cuts are put in order by one swap");
    if (count == 2 && cuts[1] < cuts[0])
        std::swap(cuts[0], cuts[1]);
    cuts[count] = end;
    return count + 1;
}
} // namespace

static_assert(sizeof(ObjectRunBoxes*) <= kRunBoxesSlot - 4);

void BuildObjectRunBoxes(VisibilityData* block, BlobAllocator* allocator)
{
    StoreTable(block, nullptr);
    if (ValidateVisibilityData(block) != DataStatus::Ok || !CheckVisibilityDataLayout(block))
        return;
    const uint8_t* entries = ResolveOffset(block, VisibilityHeader::kObjectEntries);
    const uint8_t* objectBounds = ResolveOffset(block, VisibilityHeader::kObjectBounds);
    const uint32_t entryCount = ReadWord(block, VisibilityHeader::kObjectEntryCount);
    const uint32_t objectCount = uint32_t(GetStaticObjectCount(block));
    if (entries == nullptr || objectBounds == nullptr || entryCount == 0 || objectCount == 0)
        return;
    const uint32_t widths = ReadWord(block, VisibilityHeader::kEntryWidths);
    // Entries of no bits are all empty runs; their count is then bounded by
    // nothing in the block, so they are not walked.
    if ((widths & 31) + ((widths >> 5) & 31) == 0)
        return;
    uint64_t blocks = 0;
    for (uint32_t e = 0; e < entryCount; ++e)
        blocks += (uint64_t(ReadRun(entries, widths, e, entryCount, objectCount).count) + kRunPieceObjects - 1) /
                  kRunPieceObjects;
    if (blocks * kRunBlockPieces >= std::numeric_limits<uint32_t>::max())
        return;
    const size_t most = size_t(blocks) * kRunBlockPieces;
    const size_t head = (sizeof(ObjectRunBoxes) + 15) & ~size_t(15);
    const size_t numbers = (size_t(entryCount) + 1 + size_t(blocks) + 1 + most) * sizeof(uint32_t);
    const size_t boxesAt = (head + numbers + 15) & ~size_t(15);
    auto* bytes = static_cast<uint8_t*>(AllocateBlock(allocator, boxesAt + most * 24));
    if (bytes == nullptr)
        return;
    auto* table = new (bytes) ObjectRunBoxes;
    auto* firstBlock = reinterpret_cast<uint32_t*>(bytes + head);
    uint32_t* blockPiece = firstBlock + entryCount + 1;
    uint32_t* pieceEnd = blockPiece + blocks + 1;
    auto* boxes = reinterpret_cast<float*>(bytes + boxesAt);
    uint32_t blockNumber = 0, piece = 0;
    for (uint32_t e = 0; e < entryCount; ++e)
    {
        firstBlock[e] = blockNumber;
        const Run run = ReadRun(entries, widths, e, entryCount, objectCount);
        for (uint32_t start = 0; start < run.count; start += kRunPieceObjects, ++blockNumber)
        {
            blockPiece[blockNumber] = piece;
            const uint32_t end = std::min(run.count, start + kRunPieceObjects);
            uint32_t cuts[kRunBlockPieces];
            const uint32_t cutCount = CutBlock(objectBounds + size_t(run.first) * 24, start, end, cuts);
            for (uint32_t c = 0; c < cutCount; ++c, ++piece)
            {
                StorePieceBox(objectBounds + size_t(run.first) * 24, c == 0 ? start : cuts[c - 1], cuts[c],
                              boxes + size_t(piece) * 6);
                pieceEnd[piece] = cuts[c];
            }
        }
    }
    firstBlock[entryCount] = blockNumber;
    blockPiece[blockNumber] = piece;
    table->entryCount = entryCount;
    table->firstBlock = firstBlock;
    table->blockPiece = blockPiece;
    table->pieceEnd = pieceEnd;
    table->boxes = boxes;
    StoreTable(block, table);
}

const ObjectRunBoxes* GetObjectRunBoxes(const VisibilityData* block)
{
    if (block == nullptr)
        return nullptr;
    const ObjectRunBoxes* table;
    std::memcpy(&table, reinterpret_cast<const uint8_t*>(block) - kRunBoxesSlot, sizeof table);
    return table;
}

void ReleaseObjectRunBoxes(VisibilityData* block, BlobAllocator* allocator)
{
    if (const ObjectRunBoxes* table = GetObjectRunBoxes(block))
    {
        StoreTable(block, nullptr);
        ReleaseBlock(allocator, const_cast<ObjectRunBoxes*>(table));
    }
}
