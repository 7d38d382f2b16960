#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"

struct QueryCamera;

constexpr int kMaxFrustumPlanes = 22;
constexpr int kRasterSize = 64;

// A count and that many active-plane indices.
struct PlaneList
{
    uint32_t count = 0;
    uint32_t indices[kMaxFrustumPlanes] = {};
};

// The view volume one query job tests boxes against: the clip matrix, up to
// 22 planes (0 near, 1 far, 2..5 sides, then extra planes) with the sign
// masks that pick a box's nearest and farthest corners, the world bounds and
// the job's rectangle on the 64 x 64 query raster. Boxes are passed as
// (x, y, z, 1) vectors.
struct alignas(16) QueryFrustum
{
    float clip[16];
    float clipTransposed[16];
    Vec4 planes[kMaxFrustumPlanes];
    Vec4 activePlanes[kMaxFrustumPlanes];
    uint32_t signMasks[kMaxFrustumPlanes][4];
    Vec3 cameraPosition;
    int32_t planeCount;
    int32_t depthMode;
    uint8_t mirrored;
    alignas(16) Vec4 padding;
    uint8_t hasPadding;
    int32_t planeOrder[kMaxFrustumPlanes];
    alignas(16) Vec4 boundsMin;
    Vec4 boundsMax;
    Vec4 cameraPlane;
    uint8_t finiteFar;
    uint8_t orthographic;
    int32_t rect[4]; // x0, y0, x1, y1 in raster cells, half-open
    int32_t jobIndex;
    int32_t jobCount;
    int32_t jobColumns;

    void Init();
    static void Copy(QueryFrustum& destination, const QueryFrustum& source);

    bool IntersectsBox(const Vec4& min, const Vec4& max) const;
    bool ContainsBox(const Vec4& min, const Vec4& max, const PlaneList* list) const;
    // Positions within the list of the planes the box's nearest corner is not
    // strictly inside; whether there was any.
    bool StraddledPlanes(const Vec4& min, const Vec4& max, const PlaneList* list, PlaneList& out) const;
    // Bounds of the part of the box inside the listed planes (min above max when none).
    void ClipBoxBounds(const Vec4& min, const Vec4& max, const PlaneList* list, Vec4& outMin, Vec4& outMax) const;
    Vec3 NearCorner(int index) const;
    void NearQuad(Vec3* corners) const;
    void FromPlanes(const Vec4* planes, int count);

    // The frustum of job jobIndex of jobCount (jobColumns 0: chosen by count).
    void Setup(QueryCamera& camera, const Vec4& paddingVector, int jobIndex, int jobCount, int jobColumns);
    void SetScreenRect(int x0, int y0, int x1, int y1);
};

// Builds a job's frustum from a camera with the padding splatted on x, y, z.
void SetupQueryFrustum(QueryFrustum& frustum, QueryCamera& camera, float padding, int jobIndex, int jobCount,
                       int jobColumns);

struct JobGrid
{
    int columns;
    int rows;
};
// Columns and rows of the job grid for a job count without a column request.
JobGrid ChooseJobGrid(int jobCount);

inline float PlaneValue(const Vec4& p, float x, float y, float z)
{
    return y * p.y + x * p.x + z * p.z + p.w;
}
