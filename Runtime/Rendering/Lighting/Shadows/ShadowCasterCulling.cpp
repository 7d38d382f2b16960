/*
 * Finds, for each shadow-casting light, the scene nodes that may throw a shadow into the camera's
 * view. SetupShadowCullData first reduces the camera to planes, offsets and a fade sphere that all
 * lights share. ScheduleShadowCasterCulling then builds each light's planes from that data, tests
 * every node in the lists against them, and writes node indices and optional bounds into the
 * light's record. The work is split into blocks but runs on the calling thread, so the results are
 * ready on return. Plane normals point into the kept volume throughout.
 */
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/FrustumGeometry.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Sphere.h"
#include "Runtime/Foundation/Jobs/BlockRange.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/RendererLightLists.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"

namespace
{
// Vectors no longer than 1e-5 become zero instead of being divided by a tiny length.
Vector3f SafeNormalize(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Does the homogeneous divide by hand. A point whose w is nearly zero has no finite image and
// becomes the origin.
Vector3f ProjectOrZero(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return m.MultiplyPoint3(p) / w;
}

// Entry i is the outward clip-space direction of the face that ExtractProjectionPlanes stores as
// plane i. Adding three entries on different axes gives a corner of the clip cube: left, bottom
// and far make (-1, -1, 1).
const Vector3f kClipDirections[kShadowPlaneCount] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f},  {0.0f, -1.0f, 0.0f},
                                                     {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}};

// Inputs shared by all edges of one light. The pointers refer to the caller's planes and matrix,
// so the context must not outlive that call. For type 1 lightVector is a direction, otherwise a
// position.
struct SilhouetteContext
{
    const Plane* frustum;
    const Matrix4x4f* inverseViewProjection;
    Vector3f cameraPosition;
    float nearRatio, farRatio;
    bool orthographic;
    int32_t lightType;
    Vector3f lightVector;
};

// Unprojects a clip corner, then in perspective slides it along its line from the camera by the
// near or far ratio. With a culling far of 1000 and a shadow distance of 150 the far ratio is
// 0.15, which puts the far corners at the shadow distance. Orthographic corners are left where
// they are.
Vector3f ClipToWorld(const SilhouetteContext& c, const Vector3f& clip)
{
    Vector3f p = ProjectOrZero(*c.inverseViewProjection, clip);
    if (!c.orthographic)
        p = c.cameraPosition + (p - c.cameraPosition) * (clip.z < 0.0f ? c.nearRatio : c.farRatio);
    return p;
}

// Planes beyond the limit are dropped. That only loosens the volume: more casters may pass, but
// none is lost.
void AddPlane(ShadowCasterPlanes& out, const Plane& plane)
{
    if (out.count < ShadowCasterPlanes::kMaxPlanes)
        out.planes[out.count++] = plane;
}

// Adds a plane through the edge shared by faces a and b that also follows the light. It turns the
// normal to agree with the sum of both face normals, which keeps the frustum on the inner side.
void AddShadowSilhouettePlane(const SilhouetteContext& c, int a, int b, int e, ShadowCasterPlanes& out)
{
    const Vector3f base = kClipDirections[a] + kClipDirections[b];
    // Face e only gives the edge its direction: for left, bottom and far the ends are (-1, -1, -1)
    // and (-1, -1, 1).
    const Vector3f p1 = ClipToWorld(c, base - kClipDirections[e]);
    const Vector3f p2 = ClipToWorld(c, base + kClipDirections[e]);
    const Vector3f normalSum = c.frustum[a].normal + c.frustum[b].normal;
    const Vector3f d = p2 - p1;
    if (c.lightType == 1)
    {
        const Vector3f cross = Cross(c.lightVector, SafeNormalize(d));
        // An edge almost parallel to the light spans no plane with it, so no plane is added.
        if (Magnitude(cross) < 0.001f)
            return;
        Vector3f n = SafeNormalize(cross);
        if (Dot(n, normalSum) < 0.0f)
            n = -n;
        AddPlane(out, Plane(n, -Dot(n, p1)));
        return;
    }
    Vector3f n = SafeNormalize(Cross(d, c.lightVector - p1));
    float distance = -Dot(n, p1);
    if (Dot(n, normalSum) < 0.0f)
    {
        n = -n;
        distance = -distance;
    }
    AddPlane(out, Plane(n, distance));
}
} // namespace

// Adds each of the first three matrix rows to the fourth, or subtracts it, in the order left,
// right, bottom, top, near, far. Plane 3, for example, uses row 1 with a minus sign, which states
// y <= w. The near plane comes from z >= -w, so the matrix must use a -1 to 1 clip depth.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 2;
        const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
        Vector3f normal(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                        m.Get(3, 2) + sign * m.Get(row, 2));
        float distance = m.Get(3, 3) + sign * m.Get(row, 3);
        const float length = Magnitude(normal);
        // Unit normals make the distances world units, which later comparisons rely on. A zero
        // normal is left unscaled to avoid dividing by zero.
        if (length > 0.0f)
        {
            normal = normal / length;
            distance /= length;
        }
        planes[i] = Plane(normal, distance);
    }
}

float ShadowFadeFactor(bool orthographic, float fieldOfView)
{
    if (orthographic)
        return 0.4f;
    // A wider view gives a smaller factor: 60 degrees gives 0.4 * (1 - 1/3), about 0.267. The
    // clamp keeps it at zero from 180 degrees upwards.
    return 0.4f * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
}

float ShadowNearPlaneBound(float range)
{
    // One hundredth of the range, capped at 0.1: range 5 gives 0.05, and from range 10 upwards the
    // cap applies.
    return std::min(0.01f * range, 0.1f);
}

// Checks that scaling each near corner away from the camera by far / near lands on the matching
// far corner, as it does in an ordinary perspective. The error may reach a tenth of the
// near-to-far edge; the 0.01 is that tenth squared. Corners 0 to 3 are read as near and 4 to 7 as
// far, in matching order.
bool IsCullingProjectionConsistent(const Matrix4x4f& inverseViewProjection, const Vector3f& cameraPosition, float ratio)
{
    Vector3f corners[8];
    GetFrustumCornersFromMatrix(inverseViewProjection, corners);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        const Vector3f q = cameraPosition + (n - cameraPosition) * ratio;
        if (SqrMagnitude(q - f) > 0.01f * SqrMagnitude(f - n))
            return false;
    }
    return true;
}

void SetupShadowCullData(const ShadowCullCamera& camera, const void* cullingResults, float shadowDistance,
                         bool useFadeSphere, ShadowCullData& out)
{
    // Everything goes back to its defaults first. The LOD tables that IsCaster reads are not
    // filled in here, so they have to be set after this call.
    out = ShadowCullData();
    out.cameraToWorld = camera.cameraToWorld;
    out.worldToClip = camera.worldToClip;
    out.eyeViewProjections[0] = camera.eyeViewProjections[0];
    out.eyeViewProjections[1] = camera.eyeViewProjections[1];
    out.lodViewProjection = camera.lodViewProjection;
    out.cullingMask = camera.cullingMask;
    out.cameraPosition = camera.cameraToWorld.GetPosition();
    const Vector3f back(camera.cameraToWorld.m_Data[8], camera.cameraToWorld.m_Data[9],
                        camera.cameraToWorld.m_Data[10]);
    // The matrix's third column points backwards out of the camera, hence the minus.
    out.cameraForward = SafeNormalize(-back);
    out.viewportWidth = camera.pixelWidth;
    out.viewportHeight = camera.pixelHeight;
    out.stereo = camera.stereo;
    out.orthographic = camera.orthographic;
    out.orthographicSize = camera.orthographicSize;
    out.lodPixelHeight = static_cast<int32_t>(camera.pixelHeight);
    // Depths along the view direction are stored as world offsets, so a plane test needs no camera
    // position. A camera at z = 10 looking along positive z with far clip 100 gets 10 here and 110
    // as farOffset.
    out.forwardOffset = Dot(out.cameraForward, out.cameraPosition);
    out.farOffset = camera.farClip + out.forwardOffset;
    out.shadowDistance = shadowDistance;
    out.cullingNear = camera.projectionNear;
    out.cullingFar = camera.projectionFar;
    out.cameraNear = camera.nearClip;
    out.cameraFar = camera.farClip;
    out.fieldOfView = camera.fieldOfView;
    out.aspect = camera.aspect;
    out.farRatio = out.cullingFar != 0.0f ? shadowDistance / out.cullingFar : 0.0f;
    std::copy(camera.layerCullDistances, camera.layerCullDistances + 32, out.layerCullDistances);
    out.sphericalLayerCulling = camera.sphericalLayerCulling;
    out.replacementShader = camera.replacementShader;
    out.replacementTag = camera.replacementTag;
    out.cullingResults = cullingResults;

    if (camera.orthographic)
    {
        const float h = camera.orthographicSize;
        out.cullingProjection.SetOrtho(-h * camera.aspect, h * camera.aspect, -h, h, camera.projectionNear,
                                       camera.projectionFar);
    }
    else
        out.cullingProjection.SetPerspective(camera.fieldOfView, camera.aspect, camera.projectionNear,
                                             camera.projectionFar);

    out.cullingViewProjection = camera.worldToClip;
    // The camera's own matrix is preferred. If it cannot be inverted or its corners do not scale
    // from the camera position, a projection rebuilt from the plain camera settings replaces it
    // together with its inverse.
    if (!InvertMatrix4x4Full(camera.worldToClip, out.inverseCullingViewProjection) ||
        !IsCullingProjectionConsistent(out.inverseCullingViewProjection, out.cameraPosition,
                                       out.cullingNear != 0.0f ? out.cullingFar / out.cullingNear : 0.0f))
    {
        MultiplyMatrices4x4(out.cullingProjection, camera.worldToCamera, out.cullingViewProjection);
        InvertMatrix4x4Full(out.cullingViewProjection, out.inverseCullingViewProjection);
    }

    // Both copies receive the same planes; ScheduleShadowCasterCulling reads copy 0.
    for (int copy = 0; copy < 2; ++copy)
    {
        Plane* planes = out.shadowCullPlanes[copy];
        ExtractProjectionPlanes(out.cullingViewProjection, planes);
        // Near and far from the matrix are overwritten, so this must follow the extraction. Near
        // uses the camera's clip distance, and far sits at the shadow distance, since receivers
        // beyond it need no shadow.
        planes[kShadowPlaneNear] = Plane(out.cameraForward, -(out.forwardOffset + camera.nearClip));
        planes[kShadowPlaneFar] = Plane(-out.cameraForward, out.forwardOffset + shadowDistance);
    }

    out.useFadeSphere = useFadeSphere;
    if (useFadeSphere)
    {
        // The sphere's front always touches the shadow distance, because v and 1 - v add up to 1.
        // At 60 degrees and distance 150 the centre lies 40 ahead and the radius is 110.
        const float v = ShadowFadeFactor(camera.orthographic, camera.fieldOfView);
        out.fadeSphereCenter = out.cameraPosition + out.cameraForward * (v * shadowDistance);
        out.fadeRadius = (1.0f - v) * shadowDistance;
    }
    else
    {
        out.fadeSphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
        // Large enough to act as no limit, while its square, 1e30, still fits in a float.
        out.fadeRadius = 1e15f;
    }
    out.fadeRadiusSquared = out.fadeRadius * out.fadeRadius;
}

// Builds the volume that casters must touch to shadow the frustum: first the frustum faces that
// still bound it, then planes along the silhouette edges. Faces come first, so they have priority
// when the plane limit is reached. Bit i of skipMask leaves out face i.
void CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6],
                                        const Matrix4x4f& inverseViewProjection, const Vector3f& cameraPosition,
                                        float nearRatio, float farRatio, int32_t lightType, const Vector3f& lightVector,
                                        ShadowCasterPlanes& out, uint32_t skipMask)
{
    out.count = 0;
    Plane planes[kShadowPlaneCount];
    bool facing[kShadowPlaneCount];
    bool usable[kShadowPlaneCount];
    for (int i = 0; i < kShadowPlaneCount; ++i)
    {
        planes[i] = frustum[i];
        if (lightType == 1)
        {
            // A face is kept when the light travels out through it, since anything beyond cannot
            // shadow the inside. For light going straight down, the bottom face (normal up) gives
            // -1 and stays, while the top face gives 1 and is dropped so that casters above still
            // count.
            facing[i] = Dot(lightVector, planes[i].normal) < 0.0f;
            usable[i] = true;
            continue;
        }
        const float s = Dot(planes[i].normal, lightVector) + planes[i].distance;
        facing[i] = s > -0.01f;
        usable[i] = s >= 0.01f;
        if (s < 0.0f)
            planes[i].distance -= s;
    }
    const auto skipped = [skipMask](int i) { return (skipMask & (1u << i)) != 0; };
    for (int i = 0; i < kShadowPlaneCount && out.count < ShadowCasterPlanes::kMaxPlanes; ++i)
        if (facing[i] && !skipped(i))
            AddPlane(out, planes[i]);

    const SilhouetteContext context{planes,   &inverseViewProjection, cameraPosition, nearRatio,
                                    farRatio, orthographic,           lightType,      lightVector};
    // Neighbours in the ring share an edge that runs from near to far. Left is repeated to close
    // the loop.
    const int ring[5] = {kShadowPlaneLeft, kShadowPlaneBottom, kShadowPlaneRight, kShadowPlaneTop, kShadowPlaneLeft};
    // An edge lies on the silhouette only where one of its two faces is kept and the other is not.
    const auto edge = [&](int a, int b, int e)
    {
        if (out.count < ShadowCasterPlanes::kMaxPlanes && !skipped(a) && facing[a] != facing[b] && usable[a] &&
            usable[b])
            AddShadowSilhouettePlane(context, a, b, e, out);
    };
    for (int j = 0; j < 4; ++j)
        edge(ring[j], ring[j + 1], kShadowPlaneFar);
    for (int cap : {static_cast<int>(kShadowPlaneNear), static_cast<int>(kShadowPlaneFar)})
        for (int j = 0; j < 4; ++j)
            edge(cap, ring[j], ring[j + 1]);
}

namespace
{
// Whether the box reaches the half-space before the far plane moved to the given offset.
bool IntersectsBeforeFar(const ShadowCullData& data, const AABB& bounds, float offset)
{
    return !IsAABBBehindPlane(bounds, Plane(-data.cameraForward, offset));
}
} // namespace

// Without a fade sphere the camera's far offset decides instead. With one, a box whose centre is
// inside is accepted early, before the full sphere and box test.
bool AABBIntersectsShadowCullingSphere(const ShadowCullData& data, const AABB& bounds)
{
    if (!data.useFadeSphere)
        return IntersectsBeforeFar(data, bounds, data.farOffset);
    if (SqrMagnitude(bounds.m_Center - data.fadeSphereCenter) < data.fadeRadiusSquared)
        return true;
    return IntersectSphereAABB(bounds, Sphere(data.fadeSphereCenter, data.fadeRadius));
}

ShadowCasterLightInfo MakeShadowCasterLightInfo(uint32_t lightCullingMask, int32_t shadowMaskChannel, int32_t bakeType,
                                                bool shadowMaskFlag)
{
    ShadowCasterLightInfo info;
    info.cullingMask = lightCullingMask;
    // A non-zero bakeType is enough by itself; a shadow mask channel counts only while the flag is
    // set.
    info.skipLightmappedCasters = (shadowMaskFlag && shadowMaskChannel != -1) || bakeType != 0;
    return info;
}

// Applies the node's own rules, without the light's planes: flag bits, lightmap use, layer masks,
// then the layer's cull distance.
bool IsShadowCasterCandidate(uint32_t nodeFlags, int32_t layer, uint16_t lightmapIndex, const AABB& bounds,
                             const ShadowCullData& data, const ShadowCasterLightInfo& light)
{
    if ((nodeFlags >> 30) == 0)
        return false;
    // An index of 0xFFFF stands for no lightmap, so such nodes still cast.
    if (light.skipLightmappedCasters && lightmapIndex != 0xFFFF)
        return false;
    const int bit = layer & 31;
    // The layer must be in both the camera's and the light's mask.
    if (((data.cullingMask & light.cullingMask) & (1u << bit)) == 0)
        return false;
    const float d = data.layerCullDistances[bit];
    // Zero means that the layer has no distance limit of its own.
    if (d == 0.0f)
        return true;
    // The spherical form measures to the box centre, so a large box can be dropped while its near
    // side is within reach. The planar form keeps a box as soon as part of it is before the plane.
    if (data.sphericalLayerCulling)
        return SqrMagnitude(bounds.m_Center - data.cameraPosition) <= d * d;
    return IntersectsBeforeFar(data, bounds, data.forwardOffset + d);
}

namespace
{
// Bundle for testing nodes against one record. It only borrows its pointers, and spotPlanes are
// filled in solely for spot lights with addedLater set.
struct CasterTest
{
    const ShadowCullData* data;
    const ActiveLight* light;
    const ShadowCasterCullRecord* record;
    ShadowCasterLightInfo info;
    bool addedLater;
    Plane spotPlanes[6];
};

// The null test on source must come first, since the node data is read through it later. The
// light's own volume is tested last.
bool IsCaster(const CasterTest& t, const SceneNode& node, const AABB& bounds)
{
    if (node.source == nullptr || (node.flags & SceneNodeFlags::kRemovalPending) != 0)
        return false;
    if ((t.data->cullingMask & (1u << (node.layer & 31))) == 0)
        return false;
    if (!IsLODLevelVisible(t.data->lodTables, node))
        return false;
    if (!IntersectAABBPlanes(bounds, t.record->planes.planes, t.record->planes.count))
        return false;
    const RendererNodeData& nodeData = node.source->GetNodeData();
    if (!IsShadowCasterCandidate(node.flags, node.layer, nodeData.lightmapIndex, bounds, *t.data, t.info))
        return false;
    // Without addedLater the record's planes and the node rules decide alone; the rest also checks
    // the light's reach.
    if (!t.addedLater)
        return true;
    const SharedLightData& d = *t.light->lightData;
    if (d.m_Type == kLightPoint)
        return IntersectSphereAABB(bounds, Sphere(d.GetPosition(), d.GetRange()));
    // The box must touch the cone's frustum in world space, and its local bounds must also not lie
    // wholly outside that frustum.
    if (d.m_Type == kLightSpot)
        return IntersectAABBPlanes(bounds, t.spotPlanes, 6) &&
               !IsOutsideSpotLightFrustum(d, nodeData.localAABB, nodeData.worldMatrix);
    return true;
}

// The spot light's frustum in world space: perspective from its cotangent, near 0.0001, far its range.
void SpotFrustumPlanes(const SharedLightData& d, Plane out[6])
{
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(d.m_SpotCotangent, 0.0001f, d.GetRange());
    Matrix4x4f flip;
    // The light looks along its positive z while the projection expects negative z, so z is
    // negated between the two transforms.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f a, m;
    MultiplyMatrices4x4(projection, flip, a);
    MultiplyMatrices4x4(a, d.worldToLocal, m);
    ExtractProjectionPlanes(m, out);
}
} // namespace

void ScheduleShadowCasterCulling(const ShadowCullData& data, const ActiveLights& lights,
                                 const CullingNodeList lists[ShadowCasterCullRecord::kListCount],
                                 ShadowCasterCullRecord* records, int count, bool addedLater)
{
    for (int r = 0; r < count; ++r)
    {
        ShadowCasterCullRecord& record = records[r];
        // Results are cleared before the index check, so a record with a bad light index ends up
        // with no casters instead of those from an earlier run.
        record.casterBounds = MinMaxAABB();
        for (std::vector<int32_t>& visible : record.visibleCasters)
            visible.clear();
        if (record.activeLightIndex < 0 || static_cast<size_t>(record.activeLightIndex) >= lights.Size())
            continue;
        const ActiveLight& light = lights[record.activeLightIndex];
        const SharedLightData& d = *light.lightData;
        // Directional lights pass their direction and the others their position, matching how the
        // plane code reads the vector by type.
        const Vector3f lightVector = d.m_Type == kLightDirectional ? d.GetForward() : d.GetPosition();
        // A near ratio of 1 leaves the near corners alone, while farRatio pulls the far corners in
        // to the shadow distance.
        CalculateShadowCasterCullingPlanes(data.orthographic, data.shadowCullPlanes[0],
                                           data.inverseCullingViewProjection, data.cameraPosition, 1.0f, data.farRatio,
                                           d.m_Type, lightVector, record.planes);
        // A light that yields no planes gets no casters; testing against zero planes would let
        // every box through.
        if (record.planes.count == 0)
            continue;
        CasterTest test{&data,
                        &light,
                        &record,
                        MakeShadowCasterLightInfo(light.cullingMask, light.shadowMaskChannel, light.bakeType,
                                                  lights.hasOnscreenShadowMask),
                        addedLater,
                        {}};
        if (addedLater && d.m_Type == kLightSpot)
            SpotFrustumPlanes(d, test.spotPlanes);

        for (int l = 0; l < ShadowCasterCullRecord::kListCount; ++l)
        {
            const CullingNodeList& list = lists[l];
            if (list.count <= 0)
                continue;
            BlockRange ranges[kMaxBlockRanges];
            // Each block gathers its own indices and bounds, so blocks share no output until they
            // are joined.
            const int jobs = CalculateJobCountForItems(ranges, list.count, 4096);
            MinMaxAABB partial[kMaxBlockRanges];
            std::vector<int32_t> found[kMaxBlockRanges];
            for (int j = 0; j < jobs; ++j)
                for (int32_t i = ranges[j].startIndex; i < ranges[j].startIndex + ranges[j].rangeSize; ++i)
                    if (IsCaster(test, list.nodes[i], list.bounds[i]))
                    {
                        // The index refers to list l only, which is why each list has its own
                        // result vector.
                        found[j].push_back(i);
                        if (record.wantCasterBounds)
                        {
                            partial[j].Encapsulate(list.bounds[i].GetMin());
                            partial[j].Encapsulate(list.bounds[i].GetMax());
                        }
                    }
            // Combine in job order.
            for (int j = 0; j < jobs; ++j)
            {
                record.visibleCasters[l].insert(record.visibleCasters[l].end(), found[j].begin(), found[j].end());
                // A block that found nothing has a box that was never filled; merging its corners
                // would spoil the total.
                if (record.wantCasterBounds && !found[j].empty())
                {
                    record.casterBounds.Encapsulate(partial[j].m_Min);
                    record.casterBounds.Encapsulate(partial[j].m_Max);
                }
            }
        }
    }
}
