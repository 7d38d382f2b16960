/*
 * Turns a camera into culling parameters a script may edit, runs the cull they describe, and
 * answers later questions about its lights and shadows. Cull hands the new results to the loop and
 * copies lights and probes into script arrays; the queries then take those same results with a
 * light index. Probe and light-index data come from the shared frame data that
 * PrepareSharedRenderData returns for the cull. The three shadow matrix functions reset their
 * outputs, check the light's type and shadow entry, and only then compute a view, a projection and
 * the split data used to cull casters.
 */
#include "Runtime/Rendering/Scriptable/ScriptableCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Scriptable/ScriptableRenderLoop.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"

void ShadowSplitData::Reset()
{
    // A plane count of zero makes BuildShadowCasters skip its plane test for this split.
    planeCount = 0;
    for (Plane& plane : planes)
        plane = Plane();
    // The radius must not be positive here: BuildShadowCasters turns on its sphere test when the
    // first split's radius is above zero, so a split without a sphere has to read as negative.
    cullingSphere = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
}

namespace
{
void ResetShadowOutputs(Matrix4x4f& view, Matrix4x4f& projection, ShadowSplitData& split)
{
    // Called before any check in the shadow matrix functions, so an early false return leaves
    // identity matrices and an empty split instead of the caller's old values.
    view.SetIdentity();
    projection.SetIdentity();
    split.Reset();
}

// The visible light at the index when it casts shadows and is of the type.
const ActiveLight* ShadowLightOfType(CullResults& cull, int lightIndex, int type)
{
    if (lightIndex < 0 || static_cast<size_t>(lightIndex) >= cull.activeLights.Size())
        return nullptr;
    const ActiveLight& light = cull.activeLights[static_cast<size_t>(lightIndex)];
    // A negative shadow entry marks a light without a caster record. The null test must come
    // before the type is read through lightData.
    if (light.shadowEntry < 0 || light.lightData == nullptr || light.lightData->m_Type != type)
        return nullptr;
    return &light;
}

float ShadowNearPlane(const SharedLightData& light)
{
    // The light's own near plane wins unless it falls below a floor of 1% of the range, itself
    // capped at 0.1. With a range of 5 the floor is 0.05, with a range of 50 it is 0.1, and a
    // setting of 0.2 is kept in both cases.
    return std::max(light.m_Shadows.m_NearPlane, std::min(light.m_Range * 0.01f, 0.1f));
}

void FillVisibleLight(const ActiveLight& record, VisibleLight& out)
{
    // The record must have light data; Cull skips the records that have none before calling this.
    const SharedLightData& light = *record.lightData;
    out.lightType = light.m_Type;
    out.finalColor = light.m_FinalColor;
    out.screenRect = record.screenRects[0];
    out.localToWorld = light.localToWorld;
    out.range = light.GetRange();
    out.spotAngle = light.m_SpotAngle;
    out.lightID = light.m_OwnerID;
    // Bit 0 tells that the light crosses the near plane and bit 1 the far plane, so a light
    // crossing both gives 3.
    out.flags = (record.crossesNearPlane ? 1 : 0) | (record.crossesFarPlane ? 2 : 0);
}

Matrix4x4f MatrixWithAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z, const Vector3f& origin)
{
    Matrix4x4f m;
    m.SetAxes(x, y, z);
    // Matrices are stored column by column, so elements 12 to 14 are the translation.
    m.m_Data[12] = origin.x;
    m.m_Data[13] = origin.y;
    m.m_Data[14] = origin.z;
    return m;
}

Vector3f Column(const Matrix4x4f& m, int column)
{
    // Four floats make up a column; the fourth is dropped because callers want a direction.
    return Vector3f(m.m_Data[column * 4], m.m_Data[column * 4 + 1], m.m_Data[column * 4 + 2]);
}

void Transform4(const Matrix4x4f& m, const float in[4], float out[4])
{
    // The input is still being read while rows are written, so in and out must be different
    // arrays. The resulting w is not divided out; that is left to the caller.
    for (int row = 0; row < 4; ++row)
        out[row] =
            m.m_Data[row] * in[0] + m.m_Data[4 + row] * in[1] + m.m_Data[8 + row] * in[2] + m.m_Data[12 + row] * in[3];
}
} // namespace

namespace ScriptableCulling
{
// The reflection probes the cull's frame data uses (the ones its draws
// blend), in the script's sort order.
void FillVisibleProbes(int sortOrder, const CameraFrameShared& shared, std::vector<VisibleReflectionProbe>& probes)
{
    // Cleared before the check, so a cull without probes gives an empty list and not the previous
    // one.
    probes.clear();
    if (!shared.hasReflectionProbes)
        return;
    const ReflectionProbeCullingData& culling = shared.reflectionProbes;
    // Bounds and records are parallel arrays joined by index; the shorter one sets the limit so
    // neither is read past its end.
    const size_t count = std::min(culling.bounds.size(), culling.records.size());
    std::vector<ProbeSortKey> keys(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = ProbeSortKey{culling.bounds[i].m_Extent, culling.records[i].importance};
    std::vector<int> order;
    SortProbeOrder(sortOrder, keys, order);
    probes.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The order holds source indices: output i is read from slot order[i] of both arrays.
        const size_t from = size_t(order[i]);
        const ReflectionProbeRecord& record = culling.records[from];
        VisibleReflectionProbe& out = probes[i];
        out.box = culling.bounds[from];
        out.localToWorld = record.matrix;
        out.hdr = record.decode;
        out.boxOffset = record.boxOffset;
        out.blendDistance = record.blendDistance;
        out.importance = record.importance;
        out.boxProjection = record.boxProjection ? 1 : 0;
        out.probeID = record.probeInstanceID;
        out.textureID = record.textureInstanceID;
    }
}

bool GetCullingParameters(const Camera& camera, CullingParameters& out)
{
    if (!camera.IsValid())
        return false;
    camera.BuildCullSetup(out.camera);
    // The shadow distance starts at the far plane, and a script can lower it before calling Cull.
    out.shadowDistance = camera.GetFar();
    out.cameraInstanceID = camera.GetInstanceID();
    out.probeSortOrder = 0;
    // Shadow casters are requested by default, while occlusion follows the camera's own setting.
    out.cullingFlags = kScriptCullShadowCasters | (camera.GetOcclusionCulling() ? kScriptCullUsesOcclusion : 0);
    return true;
}

void SortProbeOrder(int sortOrder, const std::vector<ProbeSortKey>& probes, std::vector<int>& order)
{
    order.resize(probes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Mode 0 keeps the identity order, which is the order the cull produced.
    if (sortOrder == 0)
        return;
    // The squared length of the extents ranks boxes the same way as their diagonal and saves the
    // square root.
    const auto sizeOf = [](const ProbeSortKey& p) { return Dot(p.extents, p.extents); };
    // A stable sort keeps probes with equal keys in cull order, so the result does not change
    // between identical culls.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b)
                     {
                         const ProbeSortKey& pa = probes[static_cast<size_t>(a)];
                         const ProbeSortKey& pb = probes[static_cast<size_t>(b)];
                         // Mode 1 sorts by rising importance alone. Mode 3 does so first and
                         // settles ties by size, larger first. Other nonzero modes use size only.
                         // In mode 3, importances 1, 0, 1 with squared sizes 4, 9, 16 give the
                         // order 1, 2, 0.
                         if (sortOrder == 1 || (sortOrder == 3 && pa.importance != pb.importance))
                             return pa.importance < pb.importance;
                         return sizeOf(pa) > sizeOf(pb);
                     });
}

CullResults* Cull(const CullingParameters& parameters, ScriptableRenderLoop& loop, std::vector<VisibleLight>& lights,
                  std::vector<VisibleReflectionProbe>& probes)
{
    // Emptied before validation, so a failed cull does not leave lights or probes of an earlier
    // one.
    lights.clear();
    probes.clear();
    if (parameters.camera.planeCount < 1 || parameters.camera.planeCount > 10)
    {
        ErrorString("Culling parameters has no valid culling planes");
        return nullptr;
    }
    // The parameters carry only an instance ID, so the camera may have gone since they were filled
    // in and has to be looked up again.
    Camera* camera = PPtr<Camera>::FromInstanceID(parameters.cameraInstanceID).Resolve();
    if (camera == nullptr)
    {
        ErrorString("A valid camera must be specified to provided for per-camera intermediate renderers & LOD fade");
        return nullptr;
    }
    // This allocation reports exhaustion by returning null, which is passed on to the caller
    // without an error message.
    void* memory = LabelAlloc(sizeof(CullResults), 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                              __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Built in place in labelled memory, so a plain delete must not be used on it.
    CullResults* results = new (memory) CullResults();
    CameraCullRequest request;
    request.camera = camera;
    request.flags = kCullForced;
    if ((parameters.cullingFlags & kScriptCullUsesOcclusion) != 0)
        request.flags |= kCullUsesOcclusion;
    if ((parameters.cullingFlags & kScriptCullShadowCasters) != 0)
        request.flags |= kCullCollectsShadowCasters;
    // Borrowed from the caller's parameters, which outlive the request because both are used only
    // within this call.
    request.scriptSetup = &parameters.camera;
    request.scriptShadowDistance = parameters.shadowDistance;
    CameraCulling::Cull(*camera, request, *results);
    results->valid = true;
    PrepareSharedRenderData(*results);
    // From here the loop owns the results; the pointer returned below is only borrowed by the
    // caller.
    loop.AddCull(results);

    // Sized to the active lights and not compacted, so index i means the same light in both
    // arrays. A record without light data leaves a default entry in its place, which keeps the
    // later light index queries aligned.
    lights.resize(results->activeLights.Size());
    for (size_t i = 0; i < lights.size(); ++i)
        if (results->activeLights[i].lightData != nullptr)
            FillVisibleLight(results->activeLights[i], lights[i]);
    FillVisibleProbes(parameters.probeSortOrder, PrepareSharedRenderData(*results), probes);
    return results;
}

bool GetShadowCasterBounds(CullResults& cull, int lightIndex, AABB& bounds)
{
    // Set first so that every false return leaves a defined zero box.
    bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (lightIndex < 0 || static_cast<size_t>(lightIndex) >= cull.activeLights.Size())
    {
        ErrorString("Out of range light index");
        return false;
    }
    // A valid light that casts no shadows returns false without an error, unlike an index out of
    // range.
    const int entry = cull.activeLights[static_cast<size_t>(lightIndex)].shadowEntry;
    if (entry < 0 || static_cast<size_t>(entry) >= cull.shadowCasterRecords.size())
        return false;
    const ShadowCasterCullRecord& record = cull.shadowCasterRecords[static_cast<size_t>(entry)];
    // The box is only used once some list holds a caster; with none, its corners may still be
    // infinite.
    size_t casters = 0;
    for (const std::vector<int32_t>& list : record.visibleCasters)
        casters += list.size();
    if (casters == 0)
        return false;
    const MinMaxAABB& box = record.casterBounds;
    // AABB stores a centre and half sizes. Corners (0,0,0) and (4,2,6) give centre (2,1,3) and
    // extents (2,1,3).
    bounds = AABB(box.GetCenter(), (box.m_Max - box.m_Min) * 0.5f);
    return true;
}

int GetLightIndicesCount(CullResults& cull)
{
    // The count covers the entries of the whole light list, and it is the number FillLightIndices
    // needs room for.
    CameraFrameShared& shared = PrepareSharedRenderData(cull);
    return static_cast<int>(shared.lightLists.entries.size());
}

void FillLightIndices(CullResults& cull, ComputeBuffer* buffer)
{
    CameraFrameShared& shared = PrepareSharedRenderData(cull);
    const size_t count = shared.lightLists.entries.size();
    // Compares capacity in bytes, not elements: 100 entries need 400 bytes, so 25 elements of
    // stride 16 are enough. Widening before the product avoids int overflow. A null buffer is an
    // error even when there is nothing to write.
    if (buffer == nullptr ||
        static_cast<size_t>(buffer->GetCount()) * static_cast<size_t>(buffer->GetStride()) < count * 4)
    {
        ErrorString("FillLightIndices Compute buffer size must be big enough to hold the full light index count.");
        return;
    }
    if (count == 0)
        return;
    // The light indices are picked out of the list entries into one tight array, because SetData
    // takes a plain block of bytes.
    std::vector<int32_t> indices(count);
    for (size_t i = 0; i < count; ++i)
        indices[i] = shared.lightLists.entries[i].lightIndex;
    buffer->SetData(indices.data(), count * sizeof(int32_t));
}

bool ComputeSpotShadowMatrices(CullResults& cull, int lightIndex, Matrix4x4f& view, Matrix4x4f& projection,
                               ShadowSplitData& split)
{
    ResetShadowOutputs(view, projection, split);
    const ActiveLight* record = ShadowLightOfType(cull, lightIndex, kLightSpot);
    if (record == nullptr)
        return false;
    const SharedLightData& light = *record->lightData;
    // The light's local space looks along +Z while the view matrix looks along -Z, so element 10,
    // the z scale, is negated after worldToLocal. The split keeps its reset state: no planes and
    // no sphere.
    Matrix4x4f flip;
    flip.SetIdentity();
    flip.m_Data[10] = -1.0f;
    MultiplyMatrices4x4(flip, light.worldToLocal, view);
    const float nearPlane = ShadowNearPlane(light);
    projection.SetPerspectiveCotan(light.m_SpotCotangent, nearPlane, light.m_Range);
    return true;
}

namespace
{
// Three axes per cube face, passed to SetAxes. Face 0 sends the world direction +X to (0, 0, -1),
// the view's forward.
const Vector3f kPointFaceAxes[6][3] = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
                                       {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                       {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
// Four side planes per face, as indices into the normals below. Neighbouring faces meet in a
// diagonal plane, so each of the twelve normals serves two faces. Face 0 uses normals 0 to 3, the
// ones with a positive x.
const int kPointFacePlanes[6][4] = {{0, 1, 2, 3},   {4, 5, 6, 7},  {0, 4, 8, 9},
                                    {1, 5, 10, 11}, {2, 6, 8, 10}, {3, 7, 9, 11}};
// Two components of this size give a normal of length one, so plane distances come out in world
// units.
constexpr float kC = 0.70710677f;
const Vector3f kPointPlaneNormals[12] = {{kC, kC, 0},  {kC, -kC, 0},  {kC, 0, kC},  {kC, 0, -kC},
                                         {-kC, kC, 0}, {-kC, -kC, 0}, {-kC, 0, kC}, {-kC, 0, -kC},
                                         {0, kC, kC},  {0, kC, -kC},  {0, -kC, kC}, {0, -kC, -kC}};
} // namespace

bool ComputePointShadowMatrices(CullResults& cull, int lightIndex, int face, float fovBias, Matrix4x4f& view,
                                Matrix4x4f& projection, ShadowSplitData& split)
{
    ResetShadowOutputs(view, projection, split);
    // The face indexes the tables directly, so it has to be within 0 to 5.
    if (face < 0 || face > 5)
        return false;
    const ActiveLight* record = ShadowLightOfType(cull, lightIndex, kLightPoint);
    if (record == nullptr)
        return false;
    const SharedLightData& light = *record->lightData;
    const Vector3f position = light.GetPosition();
    Matrix4x4f basis;
    basis.SetAxes(kPointFaceAxes[face][0], kPointFaceAxes[face][1], kPointFaceAxes[face][2]);
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(-position.x, -position.y, -position.z));
    MultiplyMatrices4x4(basis, translation, view);
    for (int j = 0; j < 4; ++j)
    {
        const Vector3f& normal = kPointPlaneNormals[kPointFacePlanes[face][j]];
        split.planes[j].normal = normal;
        // Puts the plane through the light's position. For a light at (2,0,0) and normal 0 the
        // distance is about -1.414, and the point (5,0,0) then evaluates to about +2.12.
        split.planes[j].distance = -Dot(normal, position);
    }
    split.planeCount = 4;
    // The bias is added to the 90 degrees a cube face covers. The far plane lies 1% past the
    // range: 10.1 for a range of 10.
    projection.SetPerspective(90.0f + fovBias, 1.0f, ShadowNearPlane(light), light.m_Range * 1.01f);
    return true;
}

bool ComputeDirectionalShadowMatrices(CullResults& cull, int lightIndex, int k, int n, const Vector3f& s, int R,
                                      float o, Matrix4x4f& view, Matrix4x4f& projection, ShadowSplitData& split)
{
    ResetShadowOutputs(view, projection, split);
    // The cascade index must lie below the count, and the count may not exceed 4 because only
    // three split ratios are supplied.
    if (!(0 <= k && k < n && n <= 4))
        return false;
    const ActiveLight* record = ShadowLightOfType(cull, lightIndex, kLightDirectional);
    if (record == nullptr || !cull.hasShadowCullData)
        return false;
    const SharedLightData& light = *record->lightData;
    const ShadowCullData& data = cull.shadowCullData;
    const float nearClip = data.cameraNear, projNear = data.cullingNear, projFar = data.cullingFar;
    const float shadowDistance = data.shadowDistance;

    float d[6], r[6];
    d[0] = nearClip;
    r[0] = 0.0f;
    // Cascade i runs from r[i] to r[i + 1], with 0 and 1 as the outer ends. Ratios 0.1, 0.3, 0.6
    // and four cascades give 0, 0.1, 0.3, 0.6, 1, so cascade 1 covers 0.1 to 0.3. Two cascades
    // read the x ratio only.
    const float ratios[3] = {s.x, s.y, s.z};
    for (int i = 1; i < n; ++i)
    {
        r[i] = ratios[i - 1];
        d[i] = nearClip + r[i] * (shadowDistance - nearClip);
    }
    d[n] = shadowDistance;
    r[n] = 1.0f;
    for (int i = n + 1; i <= 4; ++i)
    {
        d[i] = d[i - 1] * 1.01f;
        r[i] = r[i - 1] * 1.01f;
    }

    const ShadowCasterCullRecord& casters = cull.shadowCasterRecords[static_cast<size_t>(record->shadowEntry)];
    const MinMaxAABB& bounds = casters.casterBounds;
    // An infinite minimum or maximum means that no caster has extended the box. The caller gets
    // false with an identity view and a small placeholder projection.
    if (bounds.m_Min.x == std::numeric_limits<float>::infinity() ||
        bounds.m_Max.x == -std::numeric_limits<float>::infinity())
    {
        view.SetIdentity();
        projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
        return false;
    }

    Matrix4x4f shadowProjection;
    if (data.orthographic)
        shadowProjection.SetOrtho(-data.orthographicSize * data.aspect, data.orthographicSize * data.aspect,
                                  -data.orthographicSize, data.orthographicSize, projNear, projFar);
    else
        shadowProjection.SetPerspective(data.fieldOfView, data.aspect, projNear, projFar);
    Matrix4x4f inverse;
    // The inverse takes clip-space corners back to the camera's view space.
    InvertMatrix4x4Full(shadowProjection, inverse);
    const float farCorner[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float corner[4];
    Transform4(inverse, farCorner, corner);
    float f = 1.0f;
    const bool hasW = std::fabs(corner[3]) > 1e-7f;
    if (hasW)
    {
        const Vector3f c(corner[0] / corner[3], corner[1] / corner[3], corner[2] / corner[3]);
        // The ratio of the far corner's distance to the far plane's depth; it is 1 on the axis and
        // grows with the field of view.
        const float t = std::sqrt(Dot(c, c)) / projFar;
        const float u = data.orthographic ? 0.4f : 0.4f * std::clamp(1.0f - data.fieldOfView / 180.0f, 0.0f, 1.0f);
        // Picture a sphere centred on the view axis at depth u with radius 1 - u, in units of the
        // shadow distance. f is the depth at which the ray to the far corner leaves it. With u =
        // 0.25 and t squared = 2, f is about 0.64; with t = 1 it is exactly 1.
        f = (std::sqrt((1 - u) * (1 - u) * t * t - u * u * t * t + u * u) + u) / (t * t);
    }
    // Rescales the reduced shadow depth to a fraction of the near-to-far range, since the points
    // below are interpolated between those planes. With f = 0.8, distance 100, near 10 and far
    // 110, g is 0.7. A value near zero or below means no shadowed depth past the near plane.
    const float g = (f * shadowDistance - projNear) / (projFar - projNear);
    if (g <= 1e-5f)
        return false;

    // The slice of the frustum between the cascade's two depths, and its sphere.
    Vector3f points[8];
    const float depths[2] = {r[k] * g, r[k + 1] * g};
    for (int i = 0; i < 8; ++i)
    {
        // Bits 0 and 1 of i choose the x and y side and bit 2 the depth, so i = 5 is right,
        // bottom, far end of the slice.
        const float x = (i & 1) ? 1.0f : -1.0f, y = (i & 2) ? 1.0f : -1.0f;
        float nearP[4], farP[4];
        const float a[4] = {x, y, -1.0f, 1.0f}, b[4] = {x, y, 1.0f, 1.0f};
        Transform4(inverse, a, nearP);
        Transform4(inverse, b, farP);
        const auto project = [](const float p[4])
        { return std::fabs(p[3]) > 1e-7f ? Vector3f(p[0] / p[3], p[1] / p[3], p[2] / p[3]) : Vector3f(); };
        const Vector3f pn = project(nearP), pf = project(farP);
        const float t = depths[(i & 4) ? 1 : 0];
        points[i] = pn + (pf - pn) * t;
    }
    Vector3f centre;
    for (const Vector3f& p : points)
        centre = centre + p * 0.125f;
    float radius = 0.0f;
    // The sphere is measured in view space, so its radius depends on the projection and the split
    // but not on where the camera stands or looks. That keeps the shadow map's scale steady as the
    // camera moves.
    for (const Vector3f& p : points)
        radius = std::max(radius, std::sqrt(Dot(p - centre, p - centre)));
    const Vector3f worldCentre = data.cameraToWorld.MultiplyPoint3(centre);
    split.cullingSphere = Vector4f(worldCentre.x, worldCentre.y, worldCentre.z, radius);

    const Vector3f right = Column(light.localToWorld, 0), up = Column(light.localToWorld, 1),
                   forward = Column(light.localToWorld, 2);
    const float width0 = 2.0f * radius;
    float width = width0, height = width0;
    const float depth = width0;
    if (n > 1)
    {
        // With several cascades the box grows by ten texels: a width of 100 at resolution 1000
        // becomes 101.
        width += width / static_cast<float>(R) * 10.0f;
        height += height / static_cast<float>(R) * 10.0f;
    }
    const Vector3f& p = worldCentre;
    // Removing the remainder moves the origin in whole texels, which keeps shadow edges from
    // shimmering as the camera moves. With texels of 0.5, a position of 7.3 loses 0.3 and lands on
    // 7.0.
    const float dx = std::fmod(Dot(p, right), width / static_cast<float>(R));
    const float dy = std::fmod(Dot(p, up), height / static_cast<float>(R));
    const Vector3f origin = p - right * dx - up * dy - forward * (depth / 2.0f * 1.2f);
    // The origin sits 1.2 radii behind the centre, so the sphere spans 0.2 to 2.2 radii and the
    // planes at 0.1 and 2.3 leave a margin. For radius 50 the planes are 5 and 115. A positive
    // offset pulls the near plane back by ten units per unit, and a negative one is ignored.
    const float nearPlane = 0.1f * depth / 2.0f - 10.0f * std::max(o, 0.0f);
    const float farPlane = 2.3f * depth / 2.0f;
    projection.SetOrtho(-width / 2.0f, width / 2.0f, -height / 2.0f, height / 2.0f, nearPlane, farPlane);
    // The forward axis is negated because the view looks along -Z; inverting this light frame
    // gives the world-to-view matrix.
    const Matrix4x4f frame = MatrixWithAxes(right, up, forward * -1.0f, origin);
    InvertMatrix4x4General3D(frame, view);
    return true;
}
} // namespace ScriptableCulling
