#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/DepthGrid.h"

struct BlockBitmap;

// Storage for a mask of the unit rectangle from the pool; when the pool is
// exhausted the mask shares the job's full mask instead (false).
bool AllocateMask(BlockBitmap& pool, CoverageMask& mask, const uint8_t* rect, bool fromTop);
// Grows the mask to cover the unit rectangle too; false when storage ran out
// (the mask is then the full mask).
bool GrowMask(BlockBitmap& pool, CoverageMask& mask, const uint8_t* rect, bool fromTop);
// Copies source into the larger destination rectangle, zero outside it;
// the two may share storage.
void MoveMask(CoverageMask& destination, const CoverageMask& source);
// destination |= source over the source rectangle; whether a bit was new.
bool OrMask(CoverageMask& destination, const CoverageMask& source);
// Some covered cell inside the cell rectangle (inside the mask's).
bool AnyCoveredInRect(const CoverageMask& mask, int x0, int y0, int x1, int y1);
// The smallest cell rectangle (x0, y0, x1, y1, half-open) holding every
// covered cell; false when no cell is covered.
bool CoveredBounds(const CoverageMask& mask, int* rect);

// A portal's four corners in homogeneous clip coordinates (x, y and w of
// corners 0..3) and the offset that moves an edge outwards.
struct PortalCorners
{
    float x[4], y[4], w[4];
    float offset[3];
};
// One coefficient triple per corner of the portal's face: an edge whose
// start corner gives a positive value is moved by the offset first.
struct FaceCoefficients
{
    float x[4], y[4], w[4];
};

// Rasterises the portal conservatively into the destination over the blocks
// the cell rectangle touches, restricted to the source mask; whether some
// bit was newly set.
bool RasterizePortal(CoverageMask& destination, const int* cellRect, const PortalCorners& corners,
                     const FaceCoefficients& face, const CoverageMask& source);
