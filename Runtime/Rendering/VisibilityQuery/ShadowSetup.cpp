// The directional-light set-up of the shadow buffer: the caster volume swept
// from the view toward the light, the light frame and the receiver map.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/ShadowCulling.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
constexpr float kHuge = 3.4028235e38f;

Vec3 Normal(const Vec4& p)
{
    return {p.x, p.y, p.z};
}

// Corner (f, s, t) of the frustum: on plane f (near 0 / far 1), side s (2 / 3) and side t (4 / 5).
Vec3 Corner(const Vec4* p, int index)
{
    // Bit 2 of the index picks near or far, bit 1 the first pair of sides and bit 0 the second.
    // Index 5 (binary 101) is where planes 1, 2 and 5 meet.
    return IntersectThreePlanes(p[index >> 2], p[2 + ((index >> 1) & 1)], p[4 + (index & 1)]);
}

// The same mapping as Corner for a single index bit, so the two have to change together.
int PlaneOfBit(int bit, int value)
{
    return bit == 2 ? value : bit == 1 ? 2 + value : 4 + value;
}
} // namespace

// Expects inward-facing planes in the order Corner uses, and room for 18 results. The light vector
// points the way the light travels, so the sweep runs against it.
int CasterVolumePlanes(const Vec3& light, const Vec4* planes, Vec4* out)
{
    int count = 0;
    // Moving against the light increases the value of a plane whose normal opposes it, so the
    // sweep never crosses that plane and it stays a boundary. The other planes are swept through
    // and dropped. A plane parallel to the light returns below through its silhouette edge.
    for (int k = 0; k < 6; ++k)
        if (Dot(Normal(planes[k]), light) < 0.0f)
            out[count++] = planes[k];
    Vec3 corners[8];
    Vec3 centre = {0, 0, 0};
    for (int i = 0; i < 8; ++i)
    {
        corners[i] = Corner(planes, i);
        centre = centre + corners[i] * 0.125f;
    }
    for (int a = 0; a < 8; ++a)
        for (int bit : {1, 2, 4})
        {
            // Setting one clear bit visits each of the 12 edges once, from its lower corner index.
            const int b = a | bit;
            if (b == a)
                continue;
            // The two planes the edge lies on: the two index bits it keeps.
            int shared[2], n = 0;
            for (int other : {1, 2, 4})
                if (other != bit)
                    shared[n++] = PlaneOfBit(other == 4 ? 2 : other == 2 ? 1 : 0, (a & other) != 0);
            const bool p = Dot(Normal(planes[shared[0]]), light) > 0.0f,
                       q = Dot(Normal(planes[shared[1]]), light) > 0.0f;
            // Only an edge between a plane that the sweep crosses and one that it does not is on
            // the silhouette.
            if (p == q)
                continue;
            const Vec3 e = corners[b] - corners[a];
            // The plane contains both the edge and the light direction, so sweeping the edge stays
            // within it. An edge parallel to the light spans no plane and is skipped.
            Vec3 normal = Cross(e, light);
            const float length = std::sqrt(Dot(normal, normal));
            if (length == 0.0f)
                continue;
            normal = normal * (1.0f / length);
            // The cross product's sign depends on the edge's direction, so the frustum's centre is
            // used to turn the normal inward.
            if (Dot(centre - corners[a], normal) < 0.0f)
                normal = normal * -1.0f;
            Vec4 plane = {normal.x, normal.y, normal.z, -Dot(normal, corners[a])};
            // Scaled by all four components, so the plane's value is no longer a distance; its
            // sign, which the inside tests use, is unchanged.
            const float size = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z + plane.w * plane.w);
            if (size != 0.0f)
                plane = {plane.x / size, plane.y / size, plane.z / size, plane.w / size};
            out[count++] = plane;
        }
    return count;
}

// Expects a unit light vector, which becomes the third axis as it stands.
void LightRotation(const float* view, const Vec3& light, float* out)
{
    Vec3 f = {view[8], view[9], view[10]};
    const float fl = std::sqrt(Dot(f, f));
    if (fl != 0.0f)
        f = f * (1.0f / fl);
    float basis[16];
    BasisFromDirection(light, basis);
    const Vec3 c0 = {basis[0], basis[4], basis[8]}, c1 = {basis[1], basis[5], basis[9]};
    // Removes the part of the view direction along the light. When almost nothing is left, the
    // view looks along the light, x would be mostly rounding noise, and the plain basis is used
    // instead.
    const Vec3 u = c0 * Dot(c0, f) + c1 * Dot(c1, f);
    const float ul = std::sqrt(Dot(u, u));
    float m[16];
    if (ul > 0.001f)
    {
        const Vec3 x = u * (1.0f / ul);
        Vec3 y = Cross(light, x);
        const float yl = std::sqrt(Dot(y, y));
        if (yl != 0.0f)
            y = y * (1.0f / yl);
        const Vec3 columns[3] = {x, y, light};
        std::fill(m, m + 16, 0.0f);
        for (int j = 0; j < 3; ++j)
            m[j] = columns[j].x, m[4 + j] = columns[j].y, m[8 + j] = columns[j].z;
        m[15] = 1.0f;
    }
    else
        std::memcpy(m, basis, sizeof m);
    // The axes were stored as columns; transposing makes them rows, so multiplying a point gives
    // its coordinates along x, y and the light.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = m[4 * j + i];
}

int SetUpDirectionalShadow(QueryWorkspace& workspace, void* shadowBlock, const VisibilityResult& camera,
                           const Vec3& lightDirection, const Vec3* receivers, int receiverCount)
{
    // The buffer is reset before any check, so after a failure it holds no valid map or visible
    // bits from an earlier set-up.
    ShadowBuffer* b = ShadowBuffer::ConstructInPlace(shadowBlock);
    QueryContext context;
    context.Open(workspace, 0);
    auto finish = [&](int status)
    {
        context.Close();
        return status;
    };
    if (workspace.data == nullptr)
        return finish(kQueryNoData);
    if (b == nullptr)
        return finish(kQueryInvalid);
    b->lightDirection = lightDirection;
    const VisibilityBuffer* view = camera.output != nullptr ? VisibilityBuffer::At(camera.output) : nullptr;
    if (view == nullptr || view->valid == 0 || view->grid == nullptr)
        return finish(kQueryMissingTile);
    const float* m = view->frustum.clip;
    const Vec3 eye = view->frustum.cameraPosition;
    float inverse[16];
    Inverse4(m, inverse);
    // How far the view reaches: the depth grid's largest depth on the view axis.
    const float d = std::max(view->largestDepth, 0.0f);
    // Unprojects the clip-space point (0, 0, d), which leaves just the last two columns of the
    // inverse.
    const float w = inverse[12] * 0 + inverse[13] * 0 + inverse[14] * d + inverse[15];
    const Vec3 reach = {inverse[2] * d + inverse[3], inverse[6] * d + inverse[7], inverse[10] * d + inverse[11]};
    const Vec3 farPoint = reach * (w != 0.0f ? 1.0f / w : 1.0f);
    const float distance = std::sqrt(Dot(farPoint - eye, farPoint - eye));
    const float ll = std::sqrt(Dot(lightDirection, lightDirection));
    // The negated comparison rejects NaN as well as infinity, either of which would spoil the far
    // limit and the caster volume.
    if (ll == 0.0f || !(distance < kHuge))
        return finish(kQueryInvalid);
    const Vec3 light = lightDirection * (1.0f / ll);
    Vec4 planes[6];
    bool finiteFar = false;
    FrustumPlanesFromMatrix(m, planes, &finiteFar);
    const Vec3 viewDirection = Normal(planes[0]);
    const Vec3 n = finiteFar ? Normal(planes[1]) : viewDirection * -1.0f;
    const Vec3 limitPoint = eye - n * distance;
    // The plane lies at the view's reach and is positive on the eye's side, the sign MayCast tests
    // for.
    b->farLimit = {n.x, n.y, n.z, -Dot(n, limitPoint)};
    b->hasFarLimit = 1;
    if (!finiteFar)
    {
        // Close the sweep at the far limit.
        planes[1] = b->farLimit;
    }
    Vec4 volume[18];
    // Leaving out a plane only widens the volume, so the cap can keep extra casters but cannot
    // lose one.
    const int count = std::min(CasterVolumePlanes(light, planes, volume), 16);
    b->casterVolume.FromPlanes(volume, count);
    b->cameraPosition = eye;
    // The light frame over the world and the receivers.
    const float* wb = GetWorldBounds(workspace.data);
    Vec3 lo = {wb[0], wb[1], wb[2]}, hi = {wb[3], wb[4], wb[5]};
    // Receiver boxes may reach beyond the static world, and the light frame has to contain them or
    // they would be clipped from the map.
    for (int i = 0; i < receiverCount; ++i)
    {
        const Vec3 &rmin = receivers[2 * i], &rmax = receivers[2 * i + 1];
        lo = {std::min(lo.x, rmin.x), std::min(lo.y, rmin.y), std::min(lo.z, rmin.z)};
        hi = {std::max(hi.x, rmax.x), std::max(hi.y, rmax.y), std::max(hi.z, rmax.z)};
    }
    float rotation[16];
    LightRotation(m, light, rotation);
    const Box3 lightBox = TransformBox(rotation, lo, hi);
    // A box that is flat along a light axis yields no usable projection. receiverMapValid then
    // stays 0 and the caster tests skip the map.
    if (lightBox.max.x > lightBox.min.x && lightBox.max.y > lightBox.min.y && lightBox.max.z > lightBox.min.z)
    {
        float ortho[16], lightMatrix[16];
        OrthoFromBox(lightBox.min, lightBox.max, ortho);
        Multiply4(lightMatrix, rotation, ortho);
        // Without a finite far plane, the tiles are cut at the depth the view actually reaches,
        // the same d that placed the far limit.
        const float farDepth = finiteFar ? 1.0f : std::min(1.0f, d);
        b->BuildReceiverMap(inverse, lightMatrix, *view->grid, farDepth);
        b->receiverMapValid = 1;
        for (int i = 0; i < receiverCount; ++i)
            b->AddReceiverBox(receivers[2 * i], receivers[2 * i + 1]);
    }
    const uint32_t objects = uint32_t(GetStaticObjectCount(workspace.data));
    // When the bits do not fit, the flag stays 0 and MayCast treats every object as not seen by
    // the camera.
    if (objects <= ShadowBuffer::VisibleBitCapacity())
    {
        b->hasVisibleBits = 1;
        // ConstructInPlace does not clear this tail, and the list branch only sets bits. Sizes are
        // whole words: 70 objects take 3 words, or 12 bytes.
        std::memset(b->visibleBits, 0, (objects + 31) / 32 * 4);
        if (camera.objectBits != nullptr)
            std::memcpy(b->visibleBits, camera.objectBits, (objects + 31) / 32 * 4);
        else if (camera.objects != nullptr)
            for (int i = 0; i < camera.objects->Size(); ++i)
                if (camera.objects->items[i] < objects)
                    b->visibleBits[camera.objects->items[i] >> 5] |= 1u << (camera.objects->items[i] & 31);
    }
    return finish(kQueryDone);
}
