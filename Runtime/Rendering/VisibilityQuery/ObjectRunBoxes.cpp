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
    uint64_t pieces = 0;
    for (uint32_t e = 0; e < entryCount; ++e)
        pieces += (uint64_t(ReadRun(entries, widths, e, entryCount, objectCount).count) + kRunPieceObjects - 1) /
                  kRunPieceObjects;
    if (pieces >= std::numeric_limits<uint32_t>::max())
        return;
    const size_t head = (sizeof(ObjectRunBoxes) + 15) & ~size_t(15);
    const size_t numbers = (size_t(entryCount) + 1) * sizeof(uint32_t);
    auto* bytes = static_cast<uint8_t*>(AllocateBlock(allocator, head + numbers + size_t(pieces) * 24));
    if (bytes == nullptr)
        return;
    auto* table = new (bytes) ObjectRunBoxes;
    auto* firstPiece = reinterpret_cast<uint32_t*>(bytes + head);
    auto* boxes = reinterpret_cast<float*>(bytes + head + numbers);
    uint32_t piece = 0;
    for (uint32_t e = 0; e < entryCount; ++e)
    {
        firstPiece[e] = piece;
        const Run run = ReadRun(entries, widths, e, entryCount, objectCount);
        for (uint32_t start = 0; start < run.count; start += kRunPieceObjects, ++piece)
        {
            float* box = boxes + size_t(piece) * 6;
            float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
            bool usable = true;
            const uint32_t end = std::min(run.count, start + kRunPieceObjects);
            for (uint32_t k = start; k < end && usable; ++k)
            {
                float b[6];
                std::memcpy(b, objectBounds + size_t(run.first + k) * 24, sizeof b);
                for (int a = 0; a < 3; ++a)
                {
                    // Only finite, upright boxes: a union then bounds every
                    // test of its objects.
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
    }
    firstPiece[entryCount] = piece;
    table->entryCount = entryCount;
    table->firstPiece = firstPiece;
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
