#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

// Boxes over the block's object runs, derived from the object boxes when a
// block loads and kept beside it in memory (never part of its bytes): each
// run-coded entry of the object list is cut into blocks of kRunPieceObjects
// consecutive objects from its first, and each block into at most
// kRunBlockPieces pieces at the clearest gaps between neighbouring
// boxes, so that a piece's box, the union of its objects' boxes, stays
// tight where a run jumps across space. Cell processing tests a piece's box
// before its objects and settles them all at once when the box decides.
constexpr uint32_t kRunPieceObjects = 16;
constexpr uint32_t kRunBlockPieces = 3;
constexpr uint32_t kNoRunPiece = ~0u;

struct ObjectRunBoxes
{
    uint32_t entryCount;
    const uint32_t* firstBlock; // entryCount + 1 block numbers
    const uint32_t* blockPiece; // the first piece of each block, and one past the last piece
    const uint32_t* pieceEnd;   // per piece, the offset in its run past its last object
    const float* boxes;         // six floats a piece (min, max); min.x NaN when the piece has no box

    // The piece holding the object at offset within entry's run, or
    // kNoRunPiece when that piece has no usable box; end: the offset past
    // the piece (past the block when there is none).
    uint32_t PieceOf(uint32_t entry, uint32_t offset, uint32_t& end) const
    {
        end = (offset / kRunPieceObjects + 1) * kRunPieceObjects;
        if (entry >= entryCount)
            return kNoRunPiece;
        const uint32_t block = firstBlock[entry] + offset / kRunPieceObjects;
        if (block >= firstBlock[entry + 1])
            return kNoRunPiece;
        uint32_t piece = blockPiece[block];
        while (piece + 1 < blockPiece[block + 1] && pieceEnd[piece] <= offset)
            ++piece;
        if (pieceEnd[piece] <= offset || !Usable(piece))
            return kNoRunPiece;
        end = pieceEnd[piece];
        return piece;
    }
    bool Usable(uint32_t piece) const { return boxes[size_t(piece) * 6] == boxes[size_t(piece) * 6]; }
    // One past the last piece of entry's run.
    uint32_t PiecesEnd(uint32_t entry) const { return blockPiece[firstBlock[entry + 1]]; }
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
