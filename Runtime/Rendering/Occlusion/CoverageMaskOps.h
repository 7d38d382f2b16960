#pragma once

#include <cstdint>

#include "Runtime/Rendering/Occlusion/DepthGrid.h"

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
