/*
 * Turns the light list into the ordered records of lights that matter to one camera. Candidates
 * are gathered first, directional lights are added without a frustum test, and spot and point
 * lights are tested as spheres against the culling planes, then by their screen rectangles.
 * Records are appended in five consecutive groups: directional, on-screen spot, on-screen point,
 * off-screen spot and off-screen point. Each filled record holds a reference to its light's data,
 * released when the results are cleared. Registered callbacks may add further lights to the
 * on-screen groups.
 */
#include "Runtime/Rendering/Lighting/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/PolygonClipping.h"
#include "Runtime/Foundation/Jobs/BlockRange.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
// A function-local static is constructed at first use, so callbacks can be registered during
// static initialisation whatever the order of the source files.
std::vector<VisibleLightCallback>& VisibleLightCallbacks()
{
    static std::vector<VisibleLightCallback> callbacks;
    return callbacks;
}

// Shadows multiply the importance by 16: a shadowed light of importance 0.5 scores 8 and beats an
// unshadowed one of importance 5.
float DirectionalImportance(const SharedLightData& d)
{
    return d.GetImportance() * (d.m_Shadows.m_Type != 0 ? 16.0f : 1.0f);
}

// Fields every record copies from the light.
void FillCommon(SharedLightData& d, ActiveLight& record)
{
    // The record keeps the block alive after the light changes or goes away; ActiveLights::Clear
    // gives this reference back. Because the block is now shared, later writes to the light go to
    // a copy and leave the record as culled.
    d.AddRef();
    record.lightData = &d;
    record.probeOcclusionLightIndex = d.m_BakingOutput.probeOcclusionLightIndex;
    record.shadowMaskChannel = d.m_BakingOutput.shadowMaskChannel;
    record.lightmappingMask = d.m_BakingOutput.lightmappingMask;
    record.shadowEntry = -1;
    record.bakeType = d.GetBakeTypeForRendering();
    record.cullingMask = d.m_CullingMask;
    record.hasCookie = d.m_HasCookie;
    record.renderMode = d.m_RenderMode;
    record.type = d.m_Type;
    record.importance = d.GetImportance();
}

void FillDirectionalActiveLight(SharedLightData& d, ActiveLight& record)
{
    FillCommon(d, record);
    record.cookie = d.m_CookieInfo;
    const Texture* cookie = d.m_Cookie.Resolve();
    // The cookie info is copied from the block, so its texture ID is dropped when the texture no
    // longer resolves.
    if (cookie == nullptr)
        record.cookie.textureID = DeviceTextureId();
    const float inf = std::numeric_limits<float>::infinity();
    // A directional light reaches everywhere, hence infinite extents, full-screen rectangles for
    // both eyes and shadows that are not ruled out here.
    record.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(inf, inf, inf));
    record.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    record.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    record.onScreen = true;
    record.shadowsPossible = true;
    record.offScreen = false;
    record.fade = 1.0f;
}

// Apex then the four corners (±e, ±e, range) of a spot light's pyramid, in world space.
void ComputeSpotPyramidPoints(float range, float cotangent, const Matrix4x4f& localToWorld, Vector3f points[5])
{
    // Half the width of the base. A range of 10 with a cotangent of 2 gives e = 5, so the base is
    // a 10 by 10 square at distance 10.
    const float e = range / cotangent;
    points[0] = localToWorld.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
    points[1] = localToWorld.MultiplyPoint3(Vector3f(-e, -e, range));
    points[2] = localToWorld.MultiplyPoint3(Vector3f(e, -e, range));
    points[3] = localToWorld.MultiplyPoint3(Vector3f(e, e, range));
    points[4] = localToWorld.MultiplyPoint3(Vector3f(-e, e, range));
}

// Fills a spot or point record, including its near and far plane crossings and whether it can cast
// shadows. The sphere is the one used for culling; depths are measured along the camera's forward
// axis, with 0 at the camera.
void FillActiveLight(const SharedLightData& constData, const LightDepthPlane& depth, const Vector4f& sphere,
                     const Rectf rects[2], bool stereo, bool onScreen, float fade, const ShadowCullData& cull,
                     ActiveLight& record)
{
    // The cast is needed because taking a reference changes the block's count, while callers pass
    // it as const.
    SharedLightData& d = const_cast<SharedLightData&>(constData);
    FillCommon(d, record);
    record.cookie = d.m_CookieInfo;
    record.screenRects[0] = rects[0];
    record.screenRects[1] = stereo ? rects[1] : Rectf();
    record.stereo = stereo;
    record.onScreen = onScreen;
    record.offScreen = !onScreen;
    record.fade = fade;
    record.boundingSphere = sphere;
    const Vector3f position = d.GetPosition();
    const float range = d.GetRange();
    record.positionAndRange = Vector4f(position.x, position.y, position.z, range);

    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float radius = sphere.w;
    const float centreDepth = depth.plane.GetDistanceToPoint(centre);
    float nearestDepth;
    if (d.m_Type == kLightSpot)
    {
        // A spot light fills little of its sphere, so depths and bounds come from the five pyramid
        // points instead, which gives tighter results.
        Vector3f points[5];
        ComputeSpotPyramidPoints(range, d.m_SpotCotangent, d.localToWorld, points);
        MinMaxAABB box;
        float minDepth = std::numeric_limits<float>::infinity();
        float maxDepth = -minDepth;
        for (const Vector3f& p : points)
        {
            const float z = depth.plane.GetDistanceToPoint(p);
            minDepth = std::min(minDepth, z);
            maxDepth = std::max(maxDepth, z);
            box.Encapsulate(p);
        }
        // The near limit is widened and the far limit pulled in by 0.1%, so a light just touching
        // a plane counts as crossing it.
        record.crossesNearPlane = minDepth <= depth.nearDistance * 1.001f;
        record.crossesFarPlane = depth.farDistance * 0.999f <= maxDepth;
        // Both values estimate the nearest depth, and the larger is the tighter one. With the
        // centre at 20, radius 12 and nearest point at 15, the result is max(8, 15) = 15.
        nearestDepth = std::max(centreDepth - radius, minDepth);
        // A spot light wholly beyond the far plane loses its screen rectangles, though its record
        // stays where it was appended.
        if (depth.farDistance < nearestDepth)
        {
            record.onScreen = false;
            record.screenRects[0] = Rectf();
            record.screenRects[1] = Rectf();
        }
        record.bounds = AABB(box.GetCenter(), box.GetExtent());
    }
    else
    {
        nearestDepth = centreDepth - radius;
        // The radius is enlarged by 27% for the crossing tests only. With the centre at depth 3
        // and radius 2, the near side is 3 - 2.54 = 0.46, which does not cross a near plane at
        // 0.3; with radius 2.2 it is 0.206, which does.
        record.crossesNearPlane = centreDepth - 1.27f * radius <= depth.nearDistance * 1.001f;
        record.crossesFarPlane = depth.farDistance * 0.999f <= centreDepth + 1.27f * radius;
        record.bounds = AABB(centre, Vector3f(radius, radius, radius));
    }

    // Shadows need the light's nearest depth to be inside the shadow distance, and a shadow
    // distance beyond the camera's near plane. The fade sphere can only take the permission away.
    record.shadowsPossible = nearestDepth < cull.shadowDistance && depth.shadows;
    if (record.shadowsPossible && cull.useFadeSphere)
    {
        // Compares squared lengths to avoid a square root. With a fade radius of 50 and a light
        // radius of 10, a centre more than 60 away loses its shadows; the costlier box test runs
        // only for the rest.
        const float reach = cull.fadeRadius + radius;
        if (reach * reach < SqrMagnitude(cull.fadeSphereCenter - centre))
            record.shadowsPossible = false;
        else if (!AABBIntersectsShadowCullingSphere(cull, record.bounds))
            record.shadowsPossible = false;
    }
}

struct FadingLight
{
    int32_t index;
    float weight;
};

// Per-candidate results of the batches.
struct LightCullingJobData
{
    // The bits have one entry per candidate and the rectangles two, one for each eye, so candidate
    // i owns rects[2i] and rects[2i + 1]. The other two lists hold candidate indices.
    std::vector<uint8_t> bits;
    std::vector<Rectf> rects;
    std::vector<int32_t> visible;
    std::vector<FadingLight> fading;
};

// Sorts a range of candidates into visible, fading or dropped by how far their centre lies outside
// the planes. Bits and rectangles are written only at the range's own indices, and the lists are
// the caller's, so ranges do not disturb each other.
void CullLightBatch(const ShadowCullData& data, const LightCullingPlanes& planes, const LightCandidates& candidates,
                    int start, int count, LightCullingJobData& job, std::vector<int32_t>& visible,
                    std::vector<FadingLight>& fading)
{
    for (int i = start; i < start + count; ++i)
    {
        const Vector4f& s = candidates.spheres[i];
        const float d = DistanceOutsidePlanes(Vector3f(s.x, s.y, s.z), planes.planes, planes.count);
        const float r = s.w;
        // With r = 10, a centre 8 outside is visible. At 10 it starts to fade with weight 1, at 15
        // the weight is 1 - 5/10 = 0.5, and from 20 on the light is dropped.
        if (r > d)
        {
            visible.push_back(i);
            CalculateLightScreenRects(data, candidates.spotsAndPoints[i]->GetLightData(), &job.rects[i * 2],
                                      job.bits[i]);
        }
        else if (2.0f * r > d)
            fading.push_back({i, 1.0f - (d - r) / r});
    }
}

// The count is passed by reference, so a callback that appends records of this type must raise it
// as well, or the groups after it shift.
void InvokeVisibleLightCallbacks(const LightDepthPlane& plane, const ShadowCullData& data, ActiveLights& lights,
                                 int32_t& count, int32_t type)
{
    for (VisibleLightCallback callback : VisibleLightCallbacks())
        callback(plane, data, lights, count, type);
}

// Appends the four spot and point groups and sets their counts. The candidate lists are walked
// once per type to keep each group contiguous, which the counts rely on.
void AddSpotAndPointActiveLights(const ShadowCullData& data, const LightCandidates& candidates,
                                 LightCullingJobData& job, ActiveLights& out)
{
    LightDepthPlane depth;
    // A plane through the camera position facing forward, so the distance of a point to it is its
    // view depth.
    depth.plane = Plane(data.cameraForward, -Dot(data.cameraForward, data.cameraPosition));
    depth.nearDistance = data.cameraNear;
    depth.farDistance = data.cameraFar;
    depth.shadows = data.shadowDistance > data.cameraNear;

    out.hasOnscreenShadowMask = false;
    std::vector<FadingLight> fadeList = job.fading;
    int32_t onscreen[2] = {0, 0};
    const int32_t types[2] = {kLightSpot, kLightPoint};
    for (int t = 0; t < 2; ++t)
    {
        int32_t& count = onscreen[t];
        for (int32_t i : job.visible)
        {
            const SharedLightData& d = candidates.spotsAndPoints[i]->GetLightData();
            if (d.m_Type != types[t])
                continue;
            // The sphere touched the frustum but the shape covers no screen area, so the light
            // moves to the off-screen groups with full weight 1.
            if (job.bits[i] == 0)
            {
                fadeList.push_back({i, 1.0f});
                continue;
            }
            ActiveLight& record = out.Append();
            FillActiveLight(d, depth, candidates.spheres[i], &job.rects[i * 2], data.stereo, true, 1.0f, data, record);
            ++count;
            if (d.m_BakingOutput.shadowMaskChannel != -1)
                out.hasOnscreenShadowMask = true;
        }
        // Called straight after the type's own records and before the next type's, so that added
        // lights land inside the right group.
        InvokeVisibleLightCallbacks(depth, data, out, count, types[t]);
    }
    out.numOnscreenSpotLights = onscreen[0];
    out.numOnscreenPointLights = onscreen[1];

    int32_t offscreen[2] = {0, 0};
    const Rectf zero[2];
    for (int t = 0; t < 2; ++t)
        for (const FadingLight& f : fadeList)
        {
            const SharedLightData& d = candidates.spotsAndPoints[f.index]->GetLightData();
            if (d.m_Type != types[t])
                continue;
            ActiveLight& record = out.Append();
            FillActiveLight(d, depth, candidates.spheres[f.index], zero, false, false, f.weight, data, record);
            ++offscreen[t];
        }
    out.numOffscreenSpotLights = offscreen[0];
    out.numOffscreenPointLights = offscreen[1];
}

// Rejects a light whose lightmapping mask has bit 1 without bit 0: 2 fails, while 0, 1 and 3 go on
// to the layer and intensity tests.
bool PassesMaskAndIntensity(const SharedLightData& d, uint32_t cullingMask)
{
    const int32_t mask = d.GetLightmappingMask();
    if ((mask & 1) == 0 && (mask & 2) != 0)
        return false;
    if ((d.m_CullingMask & cullingMask) == 0)
        return false;
    return d.m_Intensity >= 0.001f;
}
} // namespace

// Must run before the records are discarded, as it returns the reference each one took. A record
// appended but not yet filled has a null block and is skipped.
void ActiveLights::Clear()
{
    for (ActiveLight& light : lights)
        if (light.lightData != nullptr)
            light.lightData->Release();
    lights.clear();
    hasMainLight = false;
    numDirLights = numOnscreenSpotLights = numOnscreenPointLights = 0;
    numOffscreenSpotLights = numOffscreenPointLights = 0;
    hasDirectionalShadowLights = hasDirectionalShadowMask = hasOnscreenShadowMask = false;
}

// Finish with the returned reference before appending again, since growth can move the records.
ActiveLight& ActiveLights::Append()
{
    lights.emplace_back();
    return lights.back();
}

// Groups are numbered in the order their records are stored, so the counts of the lower groups add
// up to a group's first index. An unknown group yields 0.
int32_t ActiveLights::GroupCount(int group) const
{
    const int32_t counts[5] = {numDirLights, numOnscreenSpotLights, numOnscreenPointLights, numOffscreenSpotLights,
                               numOffscreenPointLights};
    return group >= 0 && group < 5 ? counts[group] : 0;
}

// Adds one spot or point light outside the list walk. It returns false, with nothing appended, for
// other types and for lights without screen area. No group count is changed here, so the caller
// has to raise it when the result is true.
bool AppendVisibleLight(const SharedLightData& light, const LightDepthPlane& depth, const ShadowCullData& data,
                        ActiveLights& lights)
{
    if (light.m_Type != kLightSpot && light.m_Type != kLightPoint)
        return false;
    Rectf rects[2];
    uint8_t bits = 0;
    CalculateLightScreenRects(data, light, rects, bits);
    if (bits == 0)
        return false;
    const Vector3f p = light.GetPosition();
    // The same sphere as in candidate gathering: a spot light's range is divided by its cosine, so
    // range 10 with an inverse cosine of 1.25 gives radius 12.5.
    const float radius = light.m_Type == kLightSpot ? light.m_Range * light.m_SpotInverseCosine : light.m_Range;
    FillActiveLight(light, depth, Vector4f(p.x, p.y, p.z, radius), rects, data.stereo, true, 1.0f, data,
                    lights.Append());
    return true;
}

void RegisterVisibleLightCallback(VisibleLightCallback callback)
{
    VisibleLightCallbacks().push_back(callback);
}

// Removes every registration of the callback, including duplicates; an unregistered one leaves the
// list unchanged.
void UnregisterVisibleLightCallback(VisibleLightCallback callback)
{
    auto& callbacks = VisibleLightCallbacks();
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
}

float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    return GetPointDepthBehindPlanes(point, planes, count);
}

int32_t GetLightBakeTypeForRendering(const SharedLightData& light)
{
    return light.GetBakeTypeForRendering();
}

// Applies the tests of the gathering step to a single light. Spot lights need a range and angle of
// at least 0.001, while point lights accept ranges down to 1e-8.
bool IsLightCullingCandidate(const SharedLightData& d, uint32_t cullingMask)
{
    if (d.m_Type == kLightArea || !PassesMaskAndIntensity(d, cullingMask))
        return false;
    if (d.m_Type == kLightSpot)
        return d.m_Range >= 0.001f && d.m_SpotAngle >= 0.001f;
    if (d.m_Type == kLightPoint)
        return d.m_Range >= 1e-8f;
    return d.m_Type == kLightDirectional;
}

// Appends to the output without clearing it, so the caller passes empty lists. Spheres, lights and
// shadow flags are parallel arrays: a light that is too small returns before any of the three is
// extended, which keeps one index valid for all.
void GatherLightCandidates(const ShadowCullData& data, LightCandidates& out)
{
    const LightList* list = GetLightList();
    if (list == nullptr)
        return;
    list->ForEach(
        [&](Light& light)
        {
            const SharedLightData& d = light.GetLightData();
            if (d.m_Type == kLightArea || !PassesMaskAndIntensity(d, data.cullingMask))
                return;
            const Vector3f p = d.GetPosition();
            switch (d.m_Type)
            {
            case kLightDirectional:
                out.directional.push_back(&light);
                return;
            case kLightSpot:
                if (d.m_Range < 0.001f || d.m_SpotAngle < 0.001f)
                    return;
                out.spheres.push_back(Vector4f(p.x, p.y, p.z, d.m_Range * d.m_SpotInverseCosine));
                break;
            case kLightPoint:
                if (d.m_Range < 1e-8f)
                    return;
                out.spheres.push_back(Vector4f(p.x, p.y, p.z, d.m_Range));
                break;
            default:
                ErrorStringObject("Unsupported light type", &light);
                return;
            }
            out.spotsAndPoints.push_back(&light);
            out.hasShadows.push_back(d.m_Shadows.m_Type != 0 ? 1 : 0);
        });
}

int FindMainDirectionalLight(Light* const* lights, int count)
{
    int best = -1;
    float bestImportance = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        const SharedLightData& d = lights[i]->GetLightData();
        if (d.m_RenderMode == kLightRenderNotImportant)
            continue;
        // The strict comparison keeps the earliest light on a tie. Starting from -1 lets a light
        // of importance 0 still be chosen.
        const float importance = DirectionalImportance(d);
        if (importance > bestImportance)
        {
            bestImportance = importance;
            best = i;
        }
    }
    return best;
}

// The main light goes first, so when hasMainLight is set on a freshly cleared result, record 0 is
// the main light. The others follow in list order, and lights marked not important are still
// added.
void AddDirectionalActiveLights(Light* const* lights, int count, ActiveLights& out)
{
    const int main = FindMainDirectionalLight(lights, count);
    const auto add = [&](int i)
    {
        SharedLightData* d = lights[i]->GetSharedLightData();
        FillDirectionalActiveLight(*d, out.Append());
        if (d->m_Shadows.m_Type != 0)
            out.hasDirectionalShadowLights = true;
        if (d->m_BakingOutput.shadowMaskChannel != -1)
            out.hasDirectionalShadowMask = true;
    };
    if (main >= 0)
    {
        add(main);
        out.hasMainLight = true;
    }
    for (int i = 0; i < count; ++i)
        if (i != main)
            add(i);
    out.numDirLights = count;
}

// Projects the light's shape, a pyramid for spots and a cube for other types, to one viewport
// rectangle per eye. Bit 0 is set when the first eye's rectangle has area and bit 1 for the
// second, so a light seen by both gives 3.
void CalculateLightScreenRects(const ShadowCullData& data, const SharedLightData& light, Rectf rects[2], uint8_t& bits)
{
    const float range = light.GetRange();
    // Sized for the cube, 6 faces of 4 corners; a spot needs only 4 + 4 * 3 = 16.
    Vector3f corners[24];
    uint8_t counts[6];
    int polygons = 0;
    if (light.m_Type == kLightSpot)
    {
        Vector3f p[5];
        ComputeSpotPyramidPoints(range, light.m_SpotCotangent, light.localToWorld, p);
        const Vector3f faces[5][4] = {
            {p[1], p[2], p[3], p[4]}, {p[0], p[1], p[2]}, {p[0], p[2], p[3]}, {p[0], p[3], p[4]}, {p[0], p[4], p[1]}};
        int k = 0;
        for (int f = 0; f < 5; ++f)
        {
            const int n = f == 0 ? 4 : 3;
            for (int c = 0; c < n; ++c)
                corners[k++] = faces[f][c];
            counts[polygons++] = static_cast<uint8_t>(n);
        }
    }
    else
    {
        const Vector3f c = light.GetPosition();
        const float r = range;
        const Vector3f v[8] = {c + Vector3f(-r, -r, -r), c + Vector3f(r, -r, -r), c + Vector3f(r, r, -r),
                               c + Vector3f(-r, r, -r),  c + Vector3f(-r, -r, r), c + Vector3f(r, -r, r),
                               c + Vector3f(r, r, r),    c + Vector3f(-r, r, r)};
        const int quads[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}};
        for (int q = 0; q < 6; ++q)
        {
            for (int i = 0; i < 4; ++i)
                corners[q * 4 + i] = v[quads[q][i]];
            counts[polygons++] = 4;
        }
    }
    const Vector3f forward = data.cameraForward;
    const Vector3f P = data.cameraPosition + forward * data.cullingNear;
    const float along = Dot(P, forward);
    // Geometry is cut before projection because points behind the camera would project mirrored.
    // The plane sits slightly past the culling near distance, scaled to the numbers involved: with
    // along = 1 and range = 10 it lies at 1.0011.
    const Plane clip(forward, -along - 0.0001f * (range + std::fabs(along)));

    bits = 0;
    const int eyes = data.stereo ? 2 : 1;
    for (int eye = 0; eye < 2; ++eye)
    {
        rects[eye] = Rectf();
        if (eye >= eyes)
            continue;
        const Matrix4x4f& vp = data.stereo ? data.eyeViewProjections[eye] : data.worldToClip;
        MinMaxAABB box;
        ProjectClippedPolygonsBounds(corners, counts, polygons, clip, vp, box);
        // Also fails for a box with no width or height, leaving the eye's rectangle empty and its
        // bit clear.
        if (box.m_Min.x < box.m_Max.x && box.m_Min.y < box.m_Max.y)
        {
            // Maps -1..1 to 0..1: a box from -0.5 to 0.5 starts at 0.25 and is 0.5 wide.
            rects[eye] = Rectf((box.m_Min.x + 1.0f) * 0.5f, (box.m_Min.y + 1.0f) * 0.5f,
                               (box.m_Max.x - box.m_Min.x) * 0.5f, (box.m_Max.y - box.m_Min.y) * 0.5f);
            bits |= static_cast<uint8_t>(1u << eye);
        }
    }
}

// Picks from the whole list, without a camera. Unless realtimeOnly is set, mask and intensity are
// ignored; with it, the light must pass the bake and intensity tests and have a non-empty culling
// mask. Null when nothing qualifies.
Light* FindMainLight(bool realtimeOnly)
{
    std::vector<Light*> directional;
    if (const LightList* list = GetLightList())
        list->ForEach(
            [&](Light& light)
            {
                const SharedLightData& d = light.GetLightData();
                if (d.m_Type != kLightDirectional)
                    return;
                if (realtimeOnly)
                {
                    const int32_t mask = d.GetLightmappingMask();
                    if (((mask & 1) == 0 && (mask & 2) != 0) || d.m_CullingMask == 0 || d.m_Intensity < 0.001f)
                        return;
                }
                directional.push_back(&light);
            });
    const int index = FindMainDirectionalLight(directional.data(), static_cast<int>(directional.size()));
    return index >= 0 ? directional[index] : nullptr;
}

void CullLights(const ShadowCullData& data, const LightCullingPlanes& planes, ActiveLights& out)
{
    out.Clear();
    const LightList* list = GetLightList();
    // An empty list alone is no reason to stop, because callbacks can contribute lights of their
    // own.
    if ((list == nullptr || list->Empty()) && VisibleLightCallbacks().empty())
        return;
    LightCandidates candidates;
    GatherLightCandidates(data, candidates);
    AddDirectionalActiveLights(candidates.directional.data(), static_cast<int>(candidates.directional.size()), out);

    const int n = static_cast<int>(candidates.spotsAndPoints.size());
    LightCullingJobData job;
    // Sized up front, since the batches write by candidate index and do not grow these arrays.
    job.bits.assign(n, 0);
    job.rects.assign(size_t(n) * 2, Rectf());
    if (n > 0)
    {
        BlockRange ranges[kMaxBlockRanges];
        const int jobs = CalculateJobCountForItems(ranges, n, 16);
        // Each range has its own lists; joined in range order they keep the candidates in
        // ascending index order, however many ranges there are.
        std::vector<int32_t> visible[kMaxBlockRanges];
        std::vector<FadingLight> fading[kMaxBlockRanges];
        for (int j = 0; j < jobs; ++j)
            CullLightBatch(data, planes, candidates, ranges[j].startIndex, ranges[j].rangeSize, job, visible[j],
                           fading[j]);
        // Combine in job order: the visible indices, then the fading ones.
        for (int j = 0; j < jobs; ++j)
        {
            job.visible.insert(job.visible.end(), visible[j].begin(), visible[j].end());
            job.fading.insert(job.fading.end(), fading[j].begin(), fading[j].end());
        }
    }
    AddSpotAndPointActiveLights(data, candidates, job, out);
}
