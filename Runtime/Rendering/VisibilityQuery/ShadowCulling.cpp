/*
 * Picks the static objects that may throw a directional light's shadow onto something the camera
 * sees, working from a ShadowBuffer that the culling calls only read. ConstructInPlace comes
 * first, then BuildReceiverMap, which stores the light matrix that AddReceiverBox and the later
 * tests transform with. Receivers are rasterised into a light-space map that keeps the farthest
 * depth per texel, and a caster passes when a texel under it holds more than its own nearest
 * depth. CullShadowCasters sends its job's range through MayCast, while TestBoxAgainstShadowBuffer
 * applies just the volume and map tests. An absent direction or distance table rejects nothing.
 */
#include "Runtime/Rendering/VisibilityQuery/ShadowCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Rendering/VisibilityQuery/DepthGrid.h"
#include "Runtime/Rendering/VisibilityQuery/QueryArena.h"
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/TileAccess.h"
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
constexpr int kStatusExhausted = 2, kStatusInvalid = 3, kStatusNoData = 6;
constexpr uint32_t kNoDistanceLimit = 0x7F7F;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Converting a NaN or an out-of-range float to int is undefined in C++, so NaN becomes 0 and the
// rest is clamped to a range int can hold. Rounds toward zero, which MapRectToTexels relies on for
// its upper edges.
int Trunc(float v)
{
    return v == v ? int(std::clamp(v, -2.0e9f, 2.0e9f)) : 0;
}

// Applies the first three rows of a row-major matrix and ignores the fourth, so there is no
// perspective divide. That suffices for the light matrix; Unproject does the divide itself.
Vec3 Transform(const float* m, const Vec3& p)
{
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

Vec3 Unproject(const float* inverse, float x, float y, float z)
{
    const float w = inverse[12] * x + inverse[13] * y + inverse[14] * z + inverse[15];
    const Vec3 p = Transform(inverse, {x, y, z});
    // A zero w leaves the point undivided instead of producing infinities.
    const float r = w != 0.0f ? 1.0f / w : 1.0f;
    return p * r;
}
} // namespace

// Aligning the block's start can cost up to 15 bytes, so they are counted on top of the
// structure's size.
static_assert(sizeof(ShadowBuffer) + 15 <= kShadowBufferBlockSize, "a shadow buffer fits its block");

// Rounds the address up to a multiple of 16, for example 0x1008 to 0x1010. Every access has to go
// through here with the same block pointer, because the structure need not start where the block
// does.
ShadowBuffer* ShadowBuffer::At(void* block)
{
    return reinterpret_cast<ShadowBuffer*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
}

const ShadowBuffer* ShadowBuffer::At(const void* block)
{
    return At(const_cast<void*>(block));
}

// Assumes the worst case of 15 bytes lost to alignment, so the answer holds for any block address.
// Only whole 32-bit words count: 102 spare bytes give 25 words, or 800 bits.
uint32_t ShadowBuffer::VisibleBitCapacity()
{
    return uint32_t((kShadowBufferBlockSize - 15 - offsetof(ShadowBuffer, visibleBits)) / 4 * 32);
}

ShadowBuffer* ShadowBuffer::ConstructInPlace(void* block)
{
    if (block == nullptr)
        return nullptr;
    ShadowBuffer* b = At(block);
    // Clears the fixed fields only. The visible bits behind them keep whatever the block held,
    // which is harmless while hasVisibleBits is 0, but whoever sets that flag must fill the bits
    // first. The zeroed receiver map means "no receiver" in every texel.
    std::memset(static_cast<void*>(b), 0, offsetof(ShadowBuffer, visibleBits));
    std::memcpy(b->lightMatrix, kIdentity, sizeof kIdentity);
    std::memcpy(b->lightTransposed, kIdentity, sizeof kIdentity);
    std::memcpy(b->third, kIdentity, sizeof kIdentity);
    std::fill(b->mapScale, b->mapScale + 4, 64.0f);
    std::fill(b->mapLimit, b->mapLimit + 4, 128.0f);
    std::fill(b->depthScale, b->depthScale + 4, 65534.0f);
    b->casterVolume.Init();
    b->casterVolume.FromPlanes(nullptr, 0); // no volume yet: every box is inside
    for (QueryFrustum& view : b->views)
        view.Init();
    return b;
}

// Sets up at most kMaxViews frusta and stops at the first null camera; either a null camera or too
// many cameras makes the result false, though the views before that point have been set up.
bool ShadowBuffer::SetViewFrusta(QueryCamera* const* cameras, int count)
{
    viewCount = count;
    for (int i = 0; i < count && i < kMaxViews; ++i)
    {
        if (cameras == nullptr || cameras[i] == nullptr)
            return false;
        views[i].Setup(*cameras[i], {0, 0, 0, 0}, 0, 1, 0);
    }
    return count <= kMaxViews;
}

bool MapRectToTexels(const Vec3& min, const Vec3& max, int& x0, int& y0, int& x1, int& y1, int& depth)
{
    x0 = std::max(0, Trunc((min.x + 1.0f) * 0.5f * 128.0f));
    y0 = std::max(0, Trunc((min.y + 1.0f) * 0.5f * 128.0f));
    // Truncating the negated value and subtracting it from 1 gives an exclusive end one past the
    // texel that holds the maximum. With max.x = 0 the value is 64, so x1 = 1 + 64 = 65 and column
    // 64 is still covered.
    x1 = std::min(128, 1 - Trunc(-(max.x + 1.0f) * 64.0f));
    y1 = std::min(128, 1 - Trunc(-(max.y + 1.0f) * 64.0f));
    if (x0 >= x1 || y0 >= y1 || max.z < 0.0f)
        return false;
    // The farthest depth is rounded up to at least one step, so a covered texel is never 0 and
    // stays distinct from an empty one. A max.z of 0.5 gives 32767 + 1 = 32768, and 1.0 gives
    // 65535.
    depth = std::min(65535, 1 - Trunc(-max.z * 65534.0f));
    return true;
}

bool ReceiverMap::Write(ShadowBuffer& buffer, const Vec3& lightMin, const Vec3& lightMax)
{
    int x0, y0, x1, y1, depth;
    if (!MapRectToTexels(lightMin, lightMax, x0, y0, x1, y1, depth))
        return false;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            uint16_t& texel = buffer.receiverMap[y * ShadowBuffer::kMapSize + x];
            // Keeping the maximum makes the order of writes irrelevant and lets boxes accumulate.
            // Nothing here lowers a texel again; only ConstructInPlace resets the map.
            texel = uint16_t(std::max<int>(texel, depth));
        }
    return true;
}

void DepthGridTileMaxima(const DepthGrid& grid, float* out)
{
    for (int by = 0; by < 16; ++by)
        for (int bx = 0; bx < 16; ++bx)
        {
            float best = 0.0f;
            for (int k = 0; k < 16; ++k)
            {
                const float v = grid.At(bx * 4 + (k & 3), by * 4 + (k >> 2));
                // A cell at exactly 1.0 is open sky with no receiver in it, and would otherwise
                // push the whole tile's depth to the far end.
                if (v != 1.0f)
                    best = std::max(best, v);
            }
            out[by * 16 + bx] = best;
        }
}

// Needs the matrix stored by BuildReceiverMap; before that call lightMatrix is the identity and
// the box would land in the wrong texels.
void ShadowBuffer::AddReceiverBox(const Vec3& min, const Vec3& max)
{
    const Box3 light = TransformBox(lightMatrix, min, max);
    ReceiverMap::Write(*this, light.min, light.max);
}

void ShadowBuffer::BuildReceiverMap(const float* inverseClip, const float* light, const DepthGrid& grid, float farDepth)
{
    std::memcpy(lightMatrix, light, sizeof lightMatrix);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            lightTransposed[4 * i + j] = light[4 * j + i];
    float tiles[256];
    DepthGridTileMaxima(grid, tiles);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
        {
            // Limits the tile to the depth the caller accepts. A tile that saw only sky has 0 here
            // and adds no receivers.
            const float d = std::min(tiles[r * 16 + c], farDepth);
            if (d <= 0.0f)
                continue;
            // Tile centre and half-width in clip space, 16 tiles across -1..1. Tile c = 0 has its
            // centre at -0.9375 and spans -1 to -0.875.
            const float x = (float(c) + 0.5f) * 0.125f - 1.0f, y = (float(r) + 0.5f) * 0.125f - 1.0f, h = 0.0625f;
            Vec3 nearPoints[4], farPoints[4];
            for (int k = 0; k < 4; ++k)
            {
                const float cx = x + ((k & 1) ? h : -h), cy = y + ((k & 2) ? h : -h);
                nearPoints[k] = Unproject(inverseClip, cx, cy, 0.0f);
                farPoints[k] = Unproject(inverseClip, cx, cy, d);
            }
            // The tile's column from the near plane to its depth is cut into four slices, each
            // with its own box. One box around a long slanted column would cover many texels that
            // the column never touches, and would give them all its farthest depth.
            for (int s = 0; s < 4; ++s)
            {
                Vec3 lo = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, hi = lo * -1.0f;
                for (int k = 0; k < 8; ++k)
                {
                    // Corners k = 0..3 lie on the slice's near end and 4..7 on its far end, so
                    // slice 2 runs from t = 0.5 to 0.75 and neighbouring slices share an end.
                    const float t = 0.25f * float(s + (k >> 2));
                    const Vec3& n = nearPoints[k & 3];
                    const Vec3 p = Transform(lightMatrix, n + (farPoints[k & 3] - n) * t);
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
                ReceiverMap::Write(*this, lo, hi);
            }
        }
}

namespace
{
// The light's cell on the cube of directions: face code and the cell (a, b)
// of its 16 x 16, clamped so that a face diagonal stays on its face.
struct DirectionCell
{
    int face, a, b;
};

// The axis with the largest magnitude picks the face, the lower axis winning ties, and the other
// two are scaled to 0..16. For (0, 1, 0.5) the axis is 1, the face is 3, a = 0.5 * 8 + 8 = 12 and
// b = 8. The vector need not be normalised; a zero vector gives cell 0 of face 0.
DirectionCell LightCell(const Vec3& towardLight)
{
    const float v[3] = {towardLight.x, towardLight.y, towardLight.z};
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(v[k]) > std::fabs(v[axis]))
            axis = k;
    if (v[axis] == 0.0f)
        return {0, 0, 0};
    const float s = 8.0f / std::fabs(v[axis]);
    return {2 * axis + (std::signbit(v[axis]) ? 0 : 1), std::clamp(Trunc(v[(axis + 1) % 3] * s + 8.0f), 0, 15),
            std::clamp(Trunc(v[(axis + 2) % 3] * s + 8.0f), 0, 15)};
}

// Uses one of two encodings, direct bits taking precedence over the compressed records. Without
// either flag, or with a table absent, the object passes.
bool PassesDirection(const uint8_t* data, uint32_t object, uint32_t objectCount, const DirectionCell& cell)
{
    const uint32_t flags = ReadWord(data, VisibilityHeader::kFlags);
    if ((flags & (kVisibilityHasStaticCulling | kVisibilityDirectionBits)) == 0)
        return true;
    const uint8_t* directions = ResolveOffset(data, VisibilityHeader::kDirectionTable);
    if (directions == nullptr)
        return true;
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(directions);
    // One run of objectCount bits per direction cell, 256 cells to a face. Face 3, b = 8, a = 12
    // is run 768 + 128 + 12 = 908. The product is 64-bit because it can outgrow 32 bits.
    if ((flags & kVisibilityDirectionBits) != 0)
        return ReadBits(bits, uint64_t(cell.a + cell.face * 256 + cell.b * 16) * objectCount + object, 1) != 0;
    const uint8_t* records = ResolveOffset(data, VisibilityHeader::kStaticCullRecords);
    const uint8_t* distances = ResolveOffset(data, VisibilityHeader::kDistanceTable);
    if (records == nullptr || distances == nullptr)
        return true;
    const uint8_t* record = records + size_t(object) * 64;
    const uint32_t stride = ReadWord(data, VisibilityHeader::kDirectionStride);
    // Each face owns two words of the object's record: where its 4-bit codes start and where its
    // part of the distance table starts.
    const uint32_t bitBase = ReadWord(record, 8 * cell.face), tableBase = ReadWord(record, 8 * cell.face + 4);
    const uint32_t code = ReadBits(bits, (uint64_t(cell.a + 16 * cell.b) * stride + bitBase) * 4, 4);
    const uint32_t index = code + tableBase;
    // Reads a 16-bit entry through an aligned word: index 5 is byte 10, so the word at byte 8 is
    // read and its upper half taken.
    const uint32_t entry = (ReadWord(distances, (index * 2) & ~3u) >> (16 * (index & 1))) & 0xffff;
    return entry == kNoDistanceLimit;
}

// True unless the box is wholly outside, so a straddling box passes. For each plane only the
// corner chosen by the sign masks is tested, and the closing bounds comparison counts touching as
// overlap. The list must hold indices into activePlanes, not positions in planeOrder.
bool BoxInsidePlanes(const QueryFrustum& f, const PlaneList& planes, const Vec4& min, const Vec4& max)
{
    for (uint32_t i = 0; i < planes.count; ++i)
    {
        const uint32_t p = planes.indices[i];
        const uint32_t* m = f.signMasks[p];
        if (PlaneValue(f.activePlanes[p], m[0] ? max.x : min.x, m[1] ? max.y : min.y, m[2] ? max.z : min.z) < 0.0f)
            return false;
    }
    return !(max.x < f.boundsMin.x || max.y < f.boundsMin.y || max.z < f.boundsMin.z || f.boundsMax.x < min.x ||
             f.boundsMax.y < min.y || f.boundsMax.z < min.z);
}

bool ReachesReceiver(const ShadowBuffer& b, const Vec3& min, const Vec3& max)
{
    const Box3 light = TransformBox(b.lightMatrix, min, max);
    const float s = b.mapScale[0], limit = b.mapLimit[0], depthScale = b.depthScale[0];
    const int x0 = Trunc(std::clamp(light.min.x * s + s, 0.0f, limit));
    const int y0 = Trunc(std::clamp(light.min.y * s + s, 0.0f, limit));
    const int x1 = Trunc(std::clamp(light.max.x * s + s + 1.0f, 0.0f, limit));
    const int y1 = Trunc(std::clamp(light.max.y * s + s + 1.0f, 0.0f, limit));
    // The caster's nearest depth is rounded down while receivers are rounded up, so equal depths
    // pass: at 0.5 the caster has 32767 against a texel of 32768. Empty texels hold 0 and can
    // never exceed it.
    const int depth = Trunc(std::clamp(light.min.z * depthScale, 0.0f, depthScale));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (b.receiverMap[y * ShadowBuffer::kMapSize + x] > depth)
                return true;
    return false;
}

// One object's verdict: whether it may throw a shadow onto what the camera sees.
bool MayCast(const ShadowBuffer& b, const uint8_t* data, const PlaneList& planes, uint32_t o, uint32_t count,
             const DirectionCell& cell)
{
    const uint8_t* bounds = ResolveOffset(data, VisibilityHeader::kObjectBounds);
    const Vec3 min = ReadVec3(bounds + size_t(o) * 24), max = ReadVec3(bounds + size_t(o) * 24 + 12);
    const uint32_t* visible = b.VisibleObjectBits();
    if (visible != nullptr && ((visible[o >> 5] >> (o & 31)) & 1) != 0)
    {
        // The corner farthest along the plane's normal decides, so a box that reaches the near
        // side of the limit at all counts as before it.
        const Vec4& p = b.farLimit;
        const bool beforeFar = !b.hasFarLimit || PlaneValue(p, p.x > 0 ? max.x : min.x, p.y > 0 ? max.y : min.y,
                                                            p.z > 0 ? max.z : min.z) >= 0.0f;
        // A visible object in front of the limit skips the volume and map tests. One wholly beyond
        // it falls through to them, without the distance check below.
        if (beforeFar)
            return PassesDirection(data, o, count, cell);
    }
    else if (const uint8_t* distances = ResolveOffset(data, VisibilityHeader::kObjectDistances))
    {
        const uint8_t* r = distances + size_t(o) * 32;
        auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
        const Vec3 lo = ReadVec3(r), hi = ReadVec3(r + 16), c = b.cameraPosition;
        const float dx = gap(c.x, lo.x, hi.x), dy = gap(c.y, lo.y, hi.y), dz = gap(c.z, lo.z, hi.z);
        // Squared distance from the camera to the record's box, 0 inside it; gaps of 3 and 4 on
        // two axes give 25. It is compared unrooted with a half-open range, so the upper end is
        // excluded, and the negated condition also rejects NaN.
        const float d = dx * dx + dy * dy + dz * dz;
        if (!(d >= ReadFloat(r, 12) && d < ReadFloat(r, 28)))
            return false;
    }
    if (!BoxInsidePlanes(b.casterVolume, planes, {min.x, min.y, min.z, 1}, {max.x, max.y, max.z, 1}))
        return false;
    if (!PassesDirection(data, o, count, cell))
        return false;
    return !b.receiverMapValid || ReachesReceiver(b, min, max);
}
} // namespace

int CullShadowCasters(QueryWorkspace& workspace, const void* shadowBuffer, IndexList& out, int jobIndex, int jobCount)
{
    QueryContext context;
    context.Open(workspace, 0);
    out.SetCount(0);
    int status = 0;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(workspace.data);
    if (data == nullptr)
        status = kStatusNoData;
    else if (jobIndex < 0 || jobIndex >= jobCount)
        status = kStatusInvalid;
    // The context is already open, so this exit must close it too. A null buffer reports the same
    // status as a bad job, but missing data takes precedence over both.
    if (status != 0 || shadowBuffer == nullptr)
    {
        context.Close();
        return status != 0 ? status : kStatusInvalid;
    }
    const ShadowBuffer& b = *ShadowBuffer::At(shadowBuffer);
    const uint32_t count = uint32_t(GetStaticObjectCount(workspace.data));
    const DirectionCell cell = LightCell(b.lightDirection * -1.0f);
    const SplitPart range = SplitRange(2, jobCount, jobIndex, int(count));
    const float* w = GetWorldBounds(workspace.data);
    const Vec4 worldMin = {w[0], w[1], w[2], 1}, worldMax = {w[3], w[4], w[5], 1};
    PlaneList planes;
    // If the world box misses the caster volume, no object can be inside it and the whole range is
    // skipped.
    if (range.count > 0 && b.casterVolume.IntersectsBox(worldMin, worldMax))
    {
        b.casterVolume.StraddledPlanes(worldMin, worldMax, nullptr, planes);
        // Turns positions in planeOrder into the activePlanes indices that BoxInsidePlanes
        // expects.
        for (uint32_t i = 0; i < planes.count; ++i)
            planes.indices[i] = uint32_t(b.casterVolume.planeOrder[planes.indices[i]]);
        // A list filled exactly to capacity is still a success, so the scan goes on until one more
        // object is found; only then does the status become overflow.
        for (int o = range.start; o < range.start + range.count && out.count <= out.capacity; ++o)
            if (MayCast(b, data, planes, uint32_t(o), count, cell))
            {
                out.Append(uint32_t(o));
                if (out.count > out.capacity)
                    break;
            }
    }
    context.Close();
    return out.count > out.capacity ? kStatusExhausted : 0;
}

bool TestBoxAgainstShadowBuffer(const void* shadowBuffer, const Vec3& min, const Vec3& max)
{
    const ShadowBuffer& b = *ShadowBuffer::At(shadowBuffer);
    const uint32_t callerMask = MaskFloatExceptions();
    // Every plane is tested here, since the box may lie outside the world bounds that
    // CullShadowCasters uses to shorten its list.
    PlaneList all;
    all.count = uint32_t(b.casterVolume.planeCount);
    for (uint32_t i = 0; i < all.count; ++i)
        all.indices[i] = i;
    bool pass = BoxInsidePlanes(b.casterVolume, all, {min.x, min.y, min.z, 1}, {max.x, max.y, max.z, 1});
    pass = pass && (!b.receiverMapValid || ReachesReceiver(b, min, max));
    // The caller's floating-point exception mask has to be put back on every path, hence the
    // single exit.
    RestoreFloatExceptions(callerMask);
    return pass;
}
