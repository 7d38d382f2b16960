#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

// Boxes over the block's object runs, derived from the object boxes when a
// block loads and kept beside it in memory (never part of its bytes): each
// run-coded entry of the object list is cut into pieces of
// kRunPieceObjects consecutive objects from its first, and a piece's box is
// the union of its objects' boxes. Cell processing tests a piece's box
// before its objects and settles them all at once when the box decides.
constexpr uint32_t kRunPieceObjects = 16;
constexpr uint32_t kNoRunPiece = ~0u;

struct ObjectRunBoxes
{
    uint32_t entryCount;
    const uint32_t* firstPiece; // entryCount + 1 piece numbers
    const float* boxes;         // six floats a piece (min, max); min.x NaN when the piece has no box

    // The piece holding the object at offset within entry's run, or
    // kNoRunPiece when that piece has no usable box.
    uint32_t PieceOf(uint32_t entry, uint32_t offset) const
    {
        if (entry >= entryCount)
            return kNoRunPiece;
        const uint32_t piece = firstPiece[entry] + offset / kRunPieceObjects;
        if (piece >= firstPiece[entry + 1] || !(boxes[size_t(piece) * 6] == boxes[size_t(piece) * 6]))
            return kNoRunPiece;
        return piece;
    }
};

// Builds the run boxes of a loaded block when it validates Ok and passes the
// layout check (the loader calls it); other blocks, and a block the memory
// did not stretch to, have none.
void BuildObjectRunBoxes(VisibilityData* block, BlobAllocator* allocator);
// The block's run boxes, or null.
const ObjectRunBoxes* GetObjectRunBoxes(const VisibilityData* block);
// Frees the block's run boxes (FreeVisibilityData does); queries then test
// every object on its own.
void ReleaseObjectRunBoxes(VisibilityData* block, BlobAllocator* allocator);
