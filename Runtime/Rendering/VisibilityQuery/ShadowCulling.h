#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"
#include "Runtime/Rendering/VisibilityQuery/QueryFrustum.h"

struct DepthGrid;
struct QueryCamera;
struct IndexList;
struct QueryWorkspace;

// What the caster culling of a directional light reads: the light transform,
// a 128 x 128 light-space map of how far along the light visible receivers
// reach, the caster volume, extra view frusta and the camera's visible
// static objects. Lives at the first 16-byte boundary of its block.
struct alignas(16) ShadowBuffer
{
    static constexpr int kMapSize = 128;
    static constexpr int kMaxViews = 8;

    float lightMatrix[16]; // row-major: light x, y (-1..1) and depth (0..1) of a world point
    float lightTransposed[16];
    float third[16];
    float mapScale[4];   // 64
    float mapLimit[4];   // 128
    float depthScale[4]; // 65534
    uint16_t receiverMap[kMapSize * kMapSize];
    QueryFrustum casterVolume;
    Vec3 lightDirection;
    Vec3 cameraPosition;
    Vec4 farLimit;
    uint8_t receiverMapValid;
    uint8_t hasFarLimit;
    uint8_t hasVisibleBits;
    uint32_t options;
    int32_t viewCount;
    QueryFrustum views[kMaxViews];
    uint32_t visibleBits[1]; // fills the rest of the block

    static ShadowBuffer* ConstructInPlace(void* block);
    static ShadowBuffer* At(void* block);
    static const ShadowBuffer* At(const void* block);
    // Bits that fit behind the fixed fields.
    static uint32_t VisibleBitCapacity();
    const uint32_t* VisibleObjectBits() const { return hasVisibleBits ? visibleBits : nullptr; }

    bool SetViewFrusta(QueryCamera* const* cameras, int count);
    // From the camera's depth grid: slices of every 4 x 4-cell tile's visible
    // depth, in light space.
    void BuildReceiverMap(const float* inverseClip, const float* light, const DepthGrid& grid, float farDepth);
    void AddReceiverBox(const Vec3& min, const Vec3& max);
};

// The map write both builders share: the largest quantised depth over the
// light-space box's columns; false when it covers none.
namespace ReceiverMap
{
bool Write(ShadowBuffer& buffer, const Vec3& lightMin, const Vec3& lightMax);
}

// Columns and depth of a light-space box on the map; false when empty.
bool MapRectToTexels(const Vec3& min, const Vec3& max, int& x0, int& y0, int& x1, int& y1, int& depth);
// Per 4 x 4-cell block of the grid (row-major, 16 per row): the largest cell
// below open sky (1.0), 0 when none.
void DepthGridTileMaxima(const DepthGrid& grid, float* out);

// The static objects of job jobIndex's range that may cast a shadow onto
// something the camera sees (status 0, 2 overflow, 3 bad job, 6 no data).
int CullShadowCasters(QueryWorkspace& workspace, const void* shadowBuffer, IndexList& out, int jobIndex, int jobCount);

// Whether a box may throw a shadow into the buffer's view: inside the caster
// volume and over some receiver nearer to the light's far side than it.
bool TestBoxAgainstShadowBuffer(const void* shadowBuffer, const Vec3& min, const Vec3& max);

// The planes of the volume the view frustum sweeps toward the light: the
// planes facing the light and one per silhouette edge (at most 18).
int CasterVolumePlanes(const Vec3& light, const Vec4* frustumPlanes, Vec4* out);
// Light-space rows: x along the view direction projected onto the light's
// plane, z along the light.
void LightRotation(const float* view, const Vec3& light, float* out);

struct VisibilityResult;
// Fills the shadow buffer of a directional light from the camera's merged
// result: caster volume, light frame, receiver map and visible objects.
int SetUpDirectionalShadow(QueryWorkspace& workspace, void* shadowBlock, const VisibilityResult& camera,
                           const Vec3& lightDirection, const Vec3* receiverBoxes, int receiverCount);
