#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"

// The camera of one query (held in a 512-byte block): a row-major clip
// matrix with clip z from 0 to w, up to 16 extra planes and the position; or,
// while unresolved, a view matrix and six view-volume values from which
// ResolveParameters builds the clip matrix.
struct QueryCamera
{
    float clip[16];
    Vec4 extraPlanes[16];
    Vec3 position;
    int32_t extraPlaneCount;
    int32_t depthMode; // 1: the given matrix had clip z from -w to w
    float view[16];
    float volume[6];    // horizontal extents, vertical extents, near, far
    int32_t viewLayout; // 0: view stored column-major
    uint8_t unresolved;

    void Init();
    void SetMatrices(const float* clipMatrix, Vec3 cameraPosition, int mode, int alreadyRowMajor);
    void SetExtraPlanes(const Vec4* planes, int count);
    void ResolveParameters();
};

constexpr size_t kQueryCameraBlockSize = 512;
static_assert(sizeof(QueryCamera) <= kQueryCameraBlockSize, "a query camera fits its block");
