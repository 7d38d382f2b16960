/*
 * Tests a box against the frustum and depth grid that a query left behind. The box is padded,
 * rejected or clipped by the frustum, and then its nearest depth and projected rectangle are
 * looked up in the grid. A buffer without a valid view, a missing grid and a box reaching the near
 * plane all count as visible.
 */
#include "Runtime/Rendering/VisibilityQuery/BoxVisibility.h"

#include <algorithm>

#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"

namespace
{
int TestBox(const VisibilityBuffer& buffer, const Vec3& boxMin, const Vec3& boxMax)
{
    const QueryFrustum& f = buffer.frustum;
    Vec4 min = {boxMin.x - f.padding.x, boxMin.y - f.padding.y, boxMin.z - f.padding.z, 1.0f};
    Vec4 max = {boxMax.x + f.padding.x, boxMax.y + f.padding.y, boxMax.z + f.padding.z, 1.0f};
    if (!f.IntersectsBox(min, max))
        return 0;
    PlaneList straddled;
    // StraddledPlanes gives positions in planeOrder, while ClipBoxBounds takes the plane numbers
    // stored there. Clipping keeps the parts outside the frustum from widening the projected
    // rectangle.
    if (f.StraddledPlanes(min, max, nullptr, straddled))
    {
        PlaneList planes;
        planes.count = straddled.count;
        for (uint32_t i = 0; i < straddled.count; ++i)
            planes.indices[i] = uint32_t(f.planeOrder[straddled.indices[i]]);
        f.ClipBoxBounds(min, max, &planes, min, max);
    }
    if (buffer.grid == nullptr)
        return 1;

    const float* m = f.clip;
    const Vec4& nearPlane = f.planes[0];
    // Takes on each axis the end with the lower product with the near plane's normal; a normal of
    // (0, 0, 1) picks min.z. The depth of this corner stands for the whole box.
    const float cx = nearPlane.x > 0 ? min.x : max.x, cy = nearPlane.y > 0 ? min.y : max.y,
                cz = nearPlane.z > 0 ? min.z : max.z;
    const float z = m[8] * cx + m[9] * cy + m[10] * cz + m[11];
    const float w = m[12] * cx + m[13] * cy + m[14] * cz + m[15];
    float depth = z > 0.0f ? z / w : 0.0f;
    if (depth == 0.0f)
        return 1; // the box reaches the near plane
    depth = std::min(depth, 1.0f);

    float lo[2] = {3.4028235e38f, 3.4028235e38f}, hi[2] = {-3.4028235e38f, -3.4028235e38f};
    for (int k = 0; k < 8; ++k)
    {
        const float x = (k & 1) ? max.x : min.x, y = (k & 2) ? max.y : min.y, zz = (k & 4) ? max.z : min.z;
        float cw = m[12] * x + m[13] * y + m[14] * zz + m[15];
        if (cw == 0.0f)
            cw = 1.0f;
        const float px = (m[0] * x + m[1] * y + m[2] * zz + m[3]) / cw;
        const float py = (m[4] * x + m[5] * y + m[6] * zz + m[7]) / cw;
        lo[0] = std::min(lo[0], px), hi[0] = std::max(hi[0], px);
        lo[1] = std::min(lo[1], py), hi[1] = std::max(hi[1], py);
    }
    // Truncation toward zero, within int range.
    auto cell = [](float v) { return v == v ? int(std::clamp(v, -1.0e6f, 1.0e6f)) : 0; };
    // Projected -1 to 1 maps to 0 to 64 in cells. The upper bounds add just under one more, so
    // they round up: 0 gives 32 and 0.01 gives 33.
    const int x0 = std::max(cell(32.0f * lo[0] + 32.0f), f.rect[0]);
    const int y0 = std::max(cell(32.0f * lo[1] + 32.0f), f.rect[1]);
    const int x1 = std::min(cell(32.0f * hi[0] + 32.999996f), f.rect[2]);
    const int y1 = std::min(cell(32.0f * hi[1] + 32.999996f), f.rect[3]);
    return DepthGrid::AnyAtOrBeyond(buffer.grid, x0, y0, x1, y1, depth) ? 1 : 0;
}
} // namespace

int TestBoxVisible(const void* block, const Vec3& min, const Vec3& max)
{
    const VisibilityBuffer* buffer = VisibilityBuffer::At(block);
    if (buffer->valid == 0)
        return 1;
    // TestBox has several returns, so the mask is changed and restored out here, around all of
    // them.
    const uint32_t callerMask = MaskFloatExceptions();
    const int visible = TestBox(*buffer, min, max);
    RestoreFloatExceptions(callerMask);
    return visible;
}
