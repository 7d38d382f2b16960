#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/QueryFrustum.h"

// The cheap rejections of a cell's objects, four boxes at a time: the planes
// of the tile the box may lie wholly outside of, and whether the box may
// reach the cell's raster rectangle at all. The vector form and the scalar
// one give the same answers bit for bit.

// Answer bits per object.
constexpr uint8_t kObjectOutsideTile = 1;  // wholly outside the frustum's bounds or a tile plane
constexpr uint8_t kObjectMayReachRect = 2; // not outside, and not wholly beyond an edge of the cell rectangle
// Run boxes only: wholly inside the frustum's bounds and every tile plane, so
// that no object inside the box is outside.
constexpr uint8_t kObjectInsideTile = 4;

struct ObjectBatchPlanes
{
    Vec4 planes[kMaxFrustumPlanes]; // the tile's planes, with the corner each picks
    uint32_t pickMax[kMaxFrustumPlanes][3];
    uint32_t planeCount;
    bool testTile;         // the tile has planes: the bounds and the planes apply
    bool picksFollowSigns; // every plane picks the high corner exactly where its coefficient is positive
    Vec4 boundsMin, boundsMax;
    Vec3 padding;
    float eye[4];      // the clip matrix's w row
    float edges[4][4]; // the cell rectangle's four edges as planes (inside >= 0)
};

void PrepareObjectBatch(ObjectBatchPlanes& batch, const QueryFrustum& frustum, const PlaneList& tilePlanes,
                        const int* cellRect);

// The answers for n objects, their boxes (min, max: six floats) at bounds +
// 24 * index.
void ClassifyObjectsScalar(const ObjectBatchPlanes& batch, const uint8_t* bounds, const uint32_t* indices, uint32_t n,
                           uint8_t* answers);
void ClassifyObjects(const ObjectBatchPlanes& batch, const uint8_t* bounds, const uint32_t* indices, uint32_t n,
                     uint8_t* answers);

// The answers for n union boxes of several boxes each (six floats a box,
// min then max, at boxes + 6 * index): outside when every box inside is
// outside; otherwise the reach bit of ClassifyObjects, clear only when no box
// inside can reach; and, for a union out of reach, the inside bit when no box
// inside is outside. The boxes inside must be finite and upright.
void ClassifyRunBoxes(const ObjectBatchPlanes& batch, const float* boxes, const uint32_t* indices, uint32_t n,
                      uint8_t* answers);
