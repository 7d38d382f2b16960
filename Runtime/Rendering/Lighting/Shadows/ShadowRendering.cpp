/*
 * Renders one light's shadow map in two stages joined by a job fence, then publishes the values
 * that receivers sample it with. BeginLightShadows gathers casters and settings into a
 * reference-counted LightShadowRenderData and submits ShadowSetupJob, which lists draw items, fits
 * the cascades, cube faces or spot view, and fills worldToShadow. RenderShadowMap waits for that
 * fence, then hands the caster ranges to draw jobs, one group per face, cascade tile or spot view.
 * Each draw job holds its own reference to the record. SetShadowReceiverValues belongs after
 * RenderShadowMap, which can rewrite worldToShadow to match the device's projection.
 */
#include "Runtime/Rendering/Lighting/Shadows/ShadowRendering.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Scene/GraphicsSettingsAccess.h"
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Shaders/ReplacementSubShader.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMaps.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardFacing.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

// Takes a snapshot of the project-wide shadow options. If the quality or build settings are
// absent, the matching fields keep the defaults of ShadowProjectSettings, while the graphics
// settings access has to be in place before the call.
ShadowProjectSettings GetCurrentShadowProjectSettings()
{
    ShadowProjectSettings settings;
    if (const QualitySettings* quality = GetQualitySettings())
    {
        const QualitySetting& level = quality->GetCurrent();
        settings.qualityShadows = level.shadows;
        settings.shadowResolution = level.shadowResolution;
        settings.shadowProjection = level.shadowProjection;
        settings.shadowCascades = level.shadowCascades;
        settings.shadowDistance = level.shadowDistance;
        settings.shadowNearPlaneOffset = level.shadowNearPlaneOffset;
        settings.shadowCascade2Split = level.shadowCascade2Split;
        settings.shadowCascade4Split = level.shadowCascade4Split;
    }
    if (const BuildSettings* build = GetBuildSettings())
    {
        settings.hasShadows = build->hasShadows;
        settings.hasSoftShadows = build->hasSoftShadows;
        settings.enableDynamicBatching = build->enableDynamicBatching;
    }
    settings.useCascadedShadowMaps = GraphicsSettingsAccessSeam()->GetUseCascadedShadowMaps();
    return settings;
}

// Holds a reference on the light for the record's whole life, because the setup job and the light
// events read it later. A null light is accepted here, and ShadowSetupJob then returns without
// doing anything.
LightShadowRenderData::LightShadowRenderData(SharedLightData* light) : lightData(light), nodes(kMemTempJobAlloc)
{
    if (lightData != nullptr)
        lightData->AddRef();
    stableProjection.SetIdentity();
    stableCameraToWorld.SetIdentity();
    lightToWorld.SetIdentity();
    worldToLight.SetIdentity();
    spotView.SetIdentity();
    spotProjection.SetIdentity();
    // The w of a split sphere is a squared radius, so minus infinity marks an unused sphere: no
    // squared distance is smaller than it.
    for (Vector4f& sphere : splitSpheres)
        sphere = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
}

LightShadowRenderData::~LightShadowRenderData()
{
    // The setup job writes into this record and reads its nodes, so it has to finish before either
    // is torn down.
    WaitForJobGroup(setupFence);
    nodes.Clear();
    if (lightData != nullptr)
        lightData->Release();
}

void LightShadowRenderData::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes from other threads visible before the delete.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Reads record.cull for the orthographic flag, the near distance and the shadow distance, so the
// cull data must be stored in the record first, as BeginLightShadows does.
void SetupShadowSettings(LightShadowRenderData& record, const ShadowProjectSettings& settings)
{
    const SharedLightData* light = record.lightData;
    // Without a light, -1 goes in for both resolution settings.
    const int32_t lightResolution = light != nullptr ? light->m_Shadows.m_Resolution : -1;
    record.customResolution = light != nullptr ? light->m_Shadows.m_CustomResolution : -1;
    record.resolutionShift = ShadowResolutionShift(lightResolution, settings.shadowResolution);

    const bool directional = light != nullptr && light->m_Type == kShadowLightDirectional;
    // Cascades need a directional light, a perspective camera and the project setting together. In
    // other cases the light gets a single cascade.
    const bool cascades = directional && !record.cull.orthographic && settings.useCascadedShadowMaps;
    // Counts other than 2 and 4 fall back to 1, so a setting of 3 gives one cascade. The tile
    // layout in ShadowSetupJob relies on the count being 1, 2 or 4.
    record.cascadeCount =
        cascades ? (settings.shadowCascades == 2 || settings.shadowCascades == 4 ? settings.shadowCascades : 1) : 1;
    CalculateCascadeSplitDistances(record.splitRatios, record.cascadeCount, settings.shadowCascade2Split,
                                   settings.shadowCascade4Split, record.cull.cullingNear, record.cull.shadowDistance,
                                   record.splitDistances);

    record.shadowProjection = settings.shadowProjection;
    // Mode 1 is the stable fit: FitShadowCascade then works from these two matrices rather than
    // from the inverse view projection. In the other mode they keep the identity from the
    // constructor.
    if (record.shadowProjection == 1)
    {
        record.stableProjection = record.cull.cullingProjection;
        record.stableCameraToWorld = record.cull.cameraToWorld;
    }
    for (Vector4f& sphere : record.splitSpheres)
        sphere = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
    for (int32_t i = record.cascadeCount; i < 4; ++i)
        record.worldToShadow[i] = Matrix4x4f();
    // This copies the project setting itself, not the narrower `cascades` result above, so it can
    // be true for a spot or point light as well.
    record.screenSpaceCascades = settings.useCascadedShadowMaps;
    record.hasShadows = settings.hasShadows;
    record.hasSoftShadows = settings.hasSoftShadows;
    record.qualityShadows = settings.qualityShadows;
    record.qualityShadowDistance = settings.shadowDistance;
    record.nearPlaneOffset = settings.shadowNearPlaneOffset;
    record.dynamicBatching = settings.enableDynamicBatching;
}

namespace
{
// A box counts as empty when its minimum is all plus infinity, its maximum is all minus infinity,
// or it is inverted on at least one axis. A flat box with equal minimum and maximum on an axis is
// not empty, so a single plane can still cast.
bool IsEmptyBounds(const MinMaxAABB& bounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
           (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf) ||
           bounds.m_Min.x > bounds.m_Max.x || bounds.m_Min.y > bounds.m_Max.y || bounds.m_Min.z > bounds.m_Max.z;
}

// Adapts the job system's untyped callback to ShadowSetupJob. The pointer is the record that
// BeginLightShadows submitted.
void ShadowSetupJobBody(void* userData)
{
    ShadowSetupJob(*static_cast<LightShadowRenderData*>(userData));
}
} // namespace

// Returns a record whose setup job is already running, or null when the light has nothing to cast
// or the device has no usable format. Failures after the allocation go through Release, which also
// drops the reference on the light. The caller passes a non-null result on to RenderShadowMap and
// releases it when finished.
LightShadowRenderData* BeginLightShadows(const ShadowCullData& cull, const ActiveLight& light,
                                         const MinMaxAABB& casterBounds, const ShadowCasterCullRecord& casters,
                                         const CullingOutput& lists, const ShadowProjectSettings& settings,
                                         const GraphicsCaps& caps)
{
    if (IsEmptyBounds(casterBounds) || light.lightData == nullptr)
        return nullptr;
    LightShadowRenderData* record = new LightShadowRenderData(light.lightData);
    record->cull = cull;
    SetupShadowSettings(*record, settings);

    // This borrows the index arrays inside `casters` without copying them, so those vectors must
    // stay unchanged while the nodes are being prepared.
    CullingOutput casterOutput;
    bool anyCaster = false;
    // The two list counts come from different types, so the loop stops at the smaller one to stay
    // inside both arrays.
    for (int i = 0; i < kCullingListCount && i < ShadowCasterCullRecord::kListCount; ++i)
    {
        casterOutput.lists[i] = lists.lists[i];
        casterOutput.visible[i].indices = casters.visibleCasters[i].data();
        casterOutput.visible[i].count = int32_t(casters.visibleCasters[i].size());
        anyCaster = anyCaster || !casters.visibleCasters[i].empty();
    }
    if (!anyCaster)
    {
        record->Release();
        return nullptr;
    }
    // Camera-facing casters (lines, trails, particles) are built facing the light.
    record->nodes.SetGeometryView(light.lightData->worldToLocal);
    // The geometry view has to be set before this call, since camera-facing geometry is oriented
    // by it while the nodes are built.
    RenderNodeQueue::Prepare(casterOutput, 0, record->nodes);

    const int32_t type = light.lightData->m_Type;
    const Rectf& rect = light.screenRects[0];
    float w = rect.width, h = rect.height;
    // In stereo one map serves both eyes, so it is sized by the larger extent on each axis:
    // 800x600 and 640x700 give 800x700.
    if (light.stereo)
    {
        w = std::max(w, light.screenRects[1].width);
        h = std::max(h, light.screenRects[1].height);
    }
    const int32_t size =
        CalculateShadowMapSize(cull, type, w, h, record->resolutionShift, record->customResolution, caps);
    record->width = record->height = size;
    // A point light needs a cube map. Without render-to-cubemap support or a suitable format it
    // gets no shadow map at all, rather than a flat one.
    if (type == kShadowLightPoint)
    {
        const int32_t format = caps.hasRenderToCubemap ? ChoosePointShadowFormat(caps, caps.argb32PointShadows)
                                                       : int32_t(kShadowFormatNone);
        if (format == kShadowFormatNone)
        {
            record->Release();
            return nullptr;
        }
        record->format = format;
        record->isCube = true;
    }
    else
    {
        // Replaces the square size set above, because the layout of cascade tiles can need
        // different width and height.
        ShadowMapDimensions(size, record->cascadeCount, record->width, record->height);
        record->format = ChooseShadowMapFormat(caps);
    }
    // Visible casters may still yield no render nodes, in which case there is nothing for the
    // setup job to work on.
    if (record->nodes.GetNodeCount() == 0)
    {
        record->Release();
        return nullptr;
    }
    // The setup job reads reversedZ, the map size and the cascade count, so all of these must be
    // written before the job is submitted.
    record->reversedZ = caps.usesReverseZ;
    record->softShadowsAllowed =
        AreSoftShadowsAllowed(settings.hasShadows, settings.hasSoftShadows, settings.qualityShadows,
                              cull.shadowDistance, caps.noSoftShadows) &&
        caps.shaderLevel >= 30;
    // From here the job owns the record's setup fields. Other code has to wait on setupFence
    // before it reads lightType, cascades, casterRanges or the matrices.
    SubmitJob(record->setupFence, &ShadowSetupJobBody, record);
    return record;
}

namespace
{

// A zero-length axis, such as one from a light scaled to zero, gives the fallback instead of a
// division by zero. FitShadowCascade and the caster culling therefore still get a usable axis.
Vector3f SafeNormal(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return length > 1e-20f ? v * (1.0f / length) : fallback;
}

Vector3f MinOf(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector3f MaxOf(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

Matrix4x4f OrthoMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    Matrix4x4f m;
    m.SetOrtho(left, right, bottom, top, nearPlane, farPlane);
    return m;
}

// With points as column vectors, as in ProjectPoint, b acts on the point first and a second.
// Product(TextureBias(), viewProjection) thus projects and then moves the result into texture
// range.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// The point through a projective matrix, divided by w; false when w is about 0.
bool ProjectPoint(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // On failure `out` keeps its old content, so the caller must supply its own fallback. A
    // negative w is accepted and divided through, so a true result does not mean that the point
    // lies in front of the camera.
    if (std::fabs(w) <= 1e-7f)
        return false;
    out = Vector3f(x / w, y / w, z / w);
    return true;
}

// Depth terms negated under reversed Z.
Matrix4x4f DeviceProjection(const Matrix4x4f& projection, bool reversedZ)
{
    // Works on a copy, so the stored projection keeps its usual depth direction. The device takes
    // that stored one, while the negated copy serves the shadow matrices and the bias calculation.
    Matrix4x4f p = projection;
    if (reversedZ)
        for (int index : {2, 6, 10, 14})
            p.m_Data[index] = -p.m_Data[index];
    return p;
}

Matrix4x4f TextureBias()
{
    return ShadowTextureBiasMatrix();
}

// Scale and offset of a cascade's tile in the map.
Matrix4x4f CascadeTileMatrix(const LightShadowRenderData& record, int32_t column, int32_t row)
{
    // Takes full-map coordinates in 0..1 to one tile. In a 2x2 layout, column 1 and row 0 scale by
    // 0.5 and add (0.5, 0), so u = 0.5 becomes 0.75. With one cascade the result is the identity.
    // cascadeColumns and cascadeRows must already be set.
    Matrix4x4f tile;
    tile.SetIdentity();
    tile.Get(0, 0) = 1.0f / float(record.cascadeColumns);
    tile.Get(1, 1) = 1.0f / float(record.cascadeRows);
    tile.Get(0, 3) = float(column) / float(record.cascadeColumns);
    tile.Get(1, 3) = float(row) / float(record.cascadeRows);
    return tile;
}

// Leaves a harmless view and projection behind and marks the cascade unused. The remaining fields
// are not written, which is why ShadowSetupJob resets the whole struct before fitting. Later steps
// test `valid` before using a cascade.
void InvalidCascade(ShadowCascadeInfo& out)
{
    out.lightView.SetIdentity();
    out.projection = OrthoMatrix(-1, 1, -1, 1, 0.1f, 10.0f);
    out.valid = false;
}

// The smallest sphere around the slice with its centre on the view axis:
// the point of the axis whose farthest corner is nearest.
Vector4f SliceBoundingSphere(const Vector3f corners[8])
{
    float zMin = corners[0].z, zMax = corners[0].z;
    for (int i = 1; i < 8; ++i)
    {
        zMin = std::min(zMin, corners[i].z);
        zMax = std::max(zMax, corners[i].z);
    }
    // Returns the squared distance to the farthest corner. Squares order the same way as lengths,
    // so one square root after the search is enough.
    auto radiusAt = [&](float z)
    {
        float r2 = 0.0f;
        for (int i = 0; i < 8; ++i)
            r2 = std::max(r2, SqrMagnitude(corners[i] - Vector3f(0, 0, z)));
        return r2;
    };
    // The farthest corner distance is convex along the axis: golden section.
    float a = zMin, b = zMax;
    // Each step keeps about 0.618 of the interval, and 60 steps shrink it by roughly 3e-13, below
    // float precision. The best centre cannot lie outside zMin..zMax. For near corners at (±1, ±1,
    // -1) and far corners at (±2, ±2, -2) the search ends on the far face, z = -2, with radius
    // sqrt(8), about 2.83.
    for (int step = 0; step < 60; ++step)
    {
        const float m1 = a + (b - a) * 0.381966f, m2 = b - (b - a) * 0.381966f;
        if (radiusAt(m1) < radiusAt(m2))
            b = m2;
        else
            a = m1;
    }
    const float z = 0.5f * (a + b);
    return Vector4f(0, 0, z, std::sqrt(radiusAt(z)));
}

// Columns 0 to 2 of a transform are its axes, not normalised here, and column 3 is its position,
// which is how ShadowSetupJob reads the light position.
Vector3f AxisOf(const Matrix4x4f& m, int column)
{
    return Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column));
}
} // namespace

// Sweeps the slice's silhouette along `direction` into a prism that is endless both ways, and
// collects the corners of its intersection with the box. These come from three sources: box
// corners inside the prism, box edges crossing its sides, and prism edges passing through the box.
// Points may repeat, which does not matter to a caller that takes minimum and maximum. The result
// is empty when prism and box miss each other or the silhouette has no area.
void ClipSliceAgainstBoundsAlongDirection(const Vector3f corners[8], const Vector3f& direction,
                                          const MinMaxAABB& bounds, std::vector<Vector3f>& points)
{
    points.clear();
    const Vector3f d = SafeNormal(direction, Vector3f(0, 0, 1));
    // A frame of the plane across the direction.
    const Vector3f helper = std::fabs(d.y) < 0.9f ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
    // The helper axis is swapped when d is nearly parallel to y, since the cross product would
    // otherwise shrink towards zero. For d.y = 0.95 the x axis is used. v needs no normalising
    // because d and u are perpendicular unit vectors.
    const Vector3f u = Normalize(Cross(helper, d));
    const Vector3f v = Cross(d, u);
    struct P2
    {
        float x, y;
    };
    std::vector<P2> projected;
    for (int i = 0; i < 8; ++i)
        projected.push_back({Dot(corners[i], u), Dot(corners[i], v)});
    // The hull below is a monotone chain, which needs its points sorted by x and then by y.
    std::sort(projected.begin(), projected.end(),
              [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive when o, a, b turn counter-clockwise. The same expression builds the hull and later
    // tells on which side of a hull edge a point lies.
    auto cross = [](const P2& o, const P2& a, const P2& b)
    { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    // A monotone chain can hold up to twice the number of input points while it runs, hence 16
    // slots for 8 corners.
    std::vector<P2> hull(16);
    size_t k = 0;
    for (size_t i = 0; i < projected.size(); ++i)
    {
        // Testing for <= 0 also drops collinear and repeated corners, so the hull has no
        // zero-length edges.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], projected[i]) <= 0)
            --k;
        hull[k++] = projected[i];
    }
    // The second pass walks back over the other half of the outline. `lower` stops it from popping
    // points that the first pass has settled.
    for (size_t i = projected.size() - 1, lower = k + 1; i > 0; --i)
    {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], projected[i - 1]) <= 0)
            --k;
        hull[k++] = projected[i - 1];
    }
    // The last point repeats the first, so it is cut off.
    hull.resize(k > 0 ? k - 1 : 0);
    // Fewer than three hull points mean that the slice has no area seen along the direction, so
    // there is no prism to clip with.
    if (hull.size() < 3)
        return;
    // The prism's side planes (inside: non-negative).
    const float kSlack = 1e-4f;
    // Tolerances grow with the size of the box but do not fall below those for size 1. A cross
    // product is an area, so insidePrism uses the scale squared, whereas insideBox compares
    // lengths and uses it once.
    const float scale = std::max(1.0f, Magnitude(bounds.GetExtent()));
    auto insidePrism = [&](const Vector3f& p)
    {
        const P2 q{Dot(p, u), Dot(p, v)};
        for (size_t i = 0; i < hull.size(); ++i)
            if (cross(hull[i], hull[(i + 1) % hull.size()], q) < -kSlack * scale * scale)
                return false;
        return true;
    };
    auto insideBox = [&](const Vector3f& p)
    {
        const float e = kSlack * scale;
        return p.x >= bounds.m_Min.x - e && p.x <= bounds.m_Max.x + e && p.y >= bounds.m_Min.y - e &&
               p.y <= bounds.m_Max.y + e && p.z >= bounds.m_Min.z - e && p.z <= bounds.m_Max.z + e;
    };
    // Bit 0 of the index selects maximum x, bit 1 maximum y and bit 2 maximum z, so corner 5 is
    // (max, min, max). The edge loop below relies on this numbering.
    Vector3f box[8];
    for (int i = 0; i < 8; ++i)
        box[i] = Vector3f((i & 1) ? bounds.m_Max.x : bounds.m_Min.x, (i & 2) ? bounds.m_Max.y : bounds.m_Min.y,
                          (i & 4) ? bounds.m_Max.z : bounds.m_Min.z);
    for (const Vector3f& corner : box)
        if (insidePrism(corner))
            points.push_back(corner);
    // Box edges against the side planes.
    for (int a = 0; a < 8; ++a)
        for (int bit : {1, 2, 4})
        {
            // An edge is visited only from the end whose bit is clear, so each of the 12 box edges
            // is handled once.
            if ((a & bit) != 0)
                continue;
            const Vector3f p0 = box[a], p1 = box[a | bit];
            for (size_t i = 0; i < hull.size(); ++i)
            {
                const P2 h0 = hull[i], h1 = hull[(i + 1) % hull.size()];
                const float c0 = cross(h0, h1, P2{Dot(p0, u), Dot(p0, v)});
                const float c1 = cross(h0, h1, P2{Dot(p1, u), Dot(p1, v)});
                // Both ends on the same side of the hull line means no crossing. Otherwise the two
                // values differ and the division below has a non-zero divisor.
                if ((c0 < 0) == (c1 < 0) || c0 == c1)
                    continue;
                // The signed areas vary linearly along the edge, so their ratio locates the
                // crossing: c0 = -1 and c1 = 3 give t = 0.25.
                const float t = c0 / (c0 - c1);
                const Vector3f p = p0 + (p1 - p0) * t;
                // The crossing was found against an endless line through one hull edge, so it must
                // still be checked against the other sides.
                if (insidePrism(p))
                    points.push_back(p);
            }
        }
    // The prism's edges (lines along d through the hull corners) through the box.
    for (const P2& h : hull)
    {
        // Turns the two plane coordinates back into a world point. Its component along d is zero,
        // so t below is the position along d.
        const Vector3f origin = u * h.x + v * h.y;
        float tMin = -std::numeric_limits<float>::infinity(), tMax = std::numeric_limits<float>::infinity();
        const float o[3] = {origin.x, origin.y, origin.z}, dir[3] = {d.x, d.y, d.z};
        const float lo[3] = {bounds.m_Min.x, bounds.m_Min.y, bounds.m_Min.z};
        const float hi[3] = {bounds.m_Max.x, bounds.m_Max.y, bounds.m_Max.z};
        bool hit = true;
        for (int axis = 0; axis < 3 && hit; ++axis)
        {
            // A line parallel to this pair of box faces either lies between them for its whole
            // length or misses the box, and dividing by the tiny component would be useless.
            if (std::fabs(dir[axis]) < 1e-12f)
                hit = o[axis] >= lo[axis] && o[axis] <= hi[axis];
            else
            {
                // Clips the line against one pair of faces at a time. d has unit length, so at
                // least one axis takes this branch and a hit leaves tMin and tMax finite.
                float t0 = (lo[axis] - o[axis]) / dir[axis], t1 = (hi[axis] - o[axis]) / dir[axis];
                if (t0 > t1)
                    std::swap(t0, t1);
                tMin = std::max(tMin, t0);
                tMax = std::min(tMax, t1);
                hit = tMin <= tMax;
            }
        }
        // The entry and exit points are computed in floats and can land slightly outside, hence
        // the test with slack. A line that only touches the box adds the same point twice.
        if (hit)
            for (float t : {tMin, tMax})
                if (insideBox(origin + d * t))
                    points.push_back(origin + d * t);
    }
}

// Fits an orthographic light view to one cascade. It cuts the camera frustum to the cascade's
// slice, measures a box around that slice in light axes, snaps the centre to whole texels and
// derives the matrices. The stable mode boxes a sphere around the slice. The other mode boxes the
// part of the caster bounds that the slice covers along the light. On false the cascade is left
// marked invalid.
bool FitShadowCascade(const LightShadowRenderData& record, int32_t cascadeIndex, int32_t tileWidth, int32_t tileHeight,
                      const MinMaxAABB& casterBounds, ShadowCascadeInfo& out)
{
    const ShadowCullData& cull = record.cull;
    const float N = cull.cullingNear, F = cull.cullingFar, D = cull.shadowDistance;
    const Vector3f R = SafeNormal(AxisOf(record.lightToWorld, 0), Vector3f(1, 0, 0));
    const Vector3f U = SafeNormal(AxisOf(record.lightToWorld, 1), Vector3f(0, 1, 0));
    const Vector3f Fw = SafeNormal(AxisOf(record.lightToWorld, 2), Vector3f(0, 0, 1));
    // F <= N would make the frustum depth zero or negative, and the split fractions below divide
    // by it.
    if (IsEmptyBounds(casterBounds) || tileWidth <= 0 || tileHeight <= 0 || F <= N)
    {
        InvalidCascade(out);
        return false;
    }
    const bool stable = record.shadowProjection == 1;
    Matrix4x4f inverseStable;
    InvertMatrix4x4Full(record.stableProjection, inverseStable);
    float g = 1.0f;
    if (stable)
    {
        Vector3f corner;
        // With the projection alone inverted, this is the far corner in camera space, so its
        // length divided by F tells how much farther the corner is than the centre of the far
        // plane.
        if (ProjectPoint(inverseStable, Vector3f(1, 1, 1), corner) && F > 0.0f)
        {
            // Squared length of the corner ray per unit of depth. For a square 60 degree view it
            // is 1 + 1/3 + 1/3, about 1.667.
            const float r2 = (Magnitude(corner) / F) * (Magnitude(corner) / F);
            const float J = cull.orthographic ? 0.4f : 0.4f * std::clamp(1.0f - cull.fieldOfView / 180.0f, 0.0f, 1.0f);
            // Solves for the depth, in units of D, at which the frustum corner meets a sphere
            // centred J * D ahead of the camera with radius (1 - J) * D. That sphere reaches
            // exactly D on the view axis. For a square 60 degree view J is about 0.267 and g about
            // 0.713, so with D = 100 the cascades end at depth 71.3, where the corners touch the
            // sphere.
            g = (std::sqrt((1 - J) * (1 - J) * r2 - J * J * r2 + J * J) + J) / r2;
        }
    }
    // Fraction of the frustum depth that receives shadows. With g = 1, N = 1, F = 101 and D = 51
    // it is 0.5.
    const float f = (g * D - N) / (F - N);
    // Written as a negated comparison so that a NaN is rejected together with zero and negative
    // values.
    if (!(f > 1e-5f))
    {
        InvalidCascade(out);
        return false;
    }
    // The corners run round the rectangle. Indices 0 to 3 are the near plane and index i + 4 is
    // the far corner on the same frustum edge, which the slicing below depends on.
    static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    Vector3f frustum[8];
    // The stable mode takes the corners in camera space, so the slice and its sphere depend on the
    // projection but not on where the camera stands or looks. The other mode takes them in world
    // space.
    const Matrix4x4f& toCorners = stable ? inverseStable : cull.inverseCullingViewProjection;
    for (int i = 0; i < 8; ++i)
        if (!ProjectPoint(toCorners, Vector3f(kCorners[i % 4][0], kCorners[i % 4][1], i < 4 ? -1.0f : 1.0f),
                          frustum[i]))
            frustum[i] = Vector3f(0, 0, 0);
    // Split ratios are fractions of the shadowed part, so they are scaled by f to become fractions
    // of the whole frustum. Ratio 0.25 with f = 0.5 gives 0.125, which for N = 1 and F = 101 is a
    // distance of 13.5.
    const float a = record.splitRatios[cascadeIndex] * f, b = record.splitRatios[cascadeIndex + 1] * f;
    out.nearDistance = a * (F - N) + N;
    out.farDistance = b * (F - N) + N;
    Vector3f slice[8];
    for (int i = 0; i < 4; ++i)
    {
        // The near and far planes are parallel, so equal fractions along the four edges give
        // points at equal depth.
        slice[i] = frustum[i] + (frustum[i + 4] - frustum[i]) * a;
        slice[i + 4] = frustum[i] + (frustum[i + 4] - frustum[i]) * b;
    }

    std::vector<Vector3f> clipped;
    if (!stable)
    {
        // Limiting the fit to the caster bounds keeps empty space out of the map and gives the
        // casters more texels. No overlap means this cascade has nothing to draw.
        ClipSliceAgainstBoundsAlongDirection(slice, Fw, casterBounds, clipped);
        if (clipped.empty())
        {
            InvalidCascade(out);
            return false;
        }
    }
    const Vector3f c = casterBounds.GetCenter();
    const float h = Magnitude(casterBounds.m_Max - casterBounds.m_Min) * 0.5f;
    // A provisional origin behind the casters, used as the zero point of the light-space
    // coordinates below. The view set here is replaced once the final centre is known.
    const Vector3f origin = c - Fw * (h * 1.2f);
    out.lightView.SetPositionAndColumns(origin, R, U, Fw);

    Vector3f boxMin, boxMax;
    if (stable)
    {
        // The sphere keeps its size however the camera turns, so the box and the texel size stay
        // constant and the shadow edges do not crawl.
        const Vector4f sphere = SliceBoundingSphere(slice);
        const Vector3f s(sphere.x, sphere.y, sphere.z);
        // The sphere reaches deeper than the slice it encloses, so the far distance is extended to
        // the sphere's end, capped at the shadow distance. The caster culling reads this value.
        out.farDistance = std::min(std::fabs(s.z) + sphere.w, D);
        const Vector3f world = record.stableCameraToWorld.MultiplyPoint3(s);
        // Here w is the plain radius, which the circle test in CullCastersAgainstCascades needs.
        // ShadowSetupJob squares it for the shader copy.
        out.sphere = Vector4f(world.x, world.y, world.z, sphere.w);
        const Vector3f local(Dot(world - origin, R), Dot(world - origin, U), Dot(world - origin, Fw));
        boxMin = local - Vector3f(sphere.w, sphere.w, sphere.w);
        boxMax = local + Vector3f(sphere.w, sphere.w, sphere.w);
    }
    else
    {
        const float inf = std::numeric_limits<float>::infinity();
        boxMin = Vector3f(inf, inf, inf);
        boxMax = Vector3f(-inf, -inf, -inf);
        for (const Vector3f& p : clipped)
        {
            const Vector3f local(Dot(p - origin, R), Dot(p - origin, U), Dot(p - origin, Fw));
            boxMin = MinOf(boxMin, local);
            boxMax = MaxOf(boxMax, local);
        }
    }
    float sx = boxMax.x - boxMin.x, sy = boxMax.y - boxMin.y;
    const float sz = boxMax.z - boxMin.z;
    if (record.cascadeCount > 1)
    {
        // Adds ten texels to the width, about five on each side, since cascade tiles touch each
        // other in the map. A width of 100 on a 1000 texel tile becomes 101. Texel size is
        // computed afterwards, so it includes this margin.
        sx += sx / float(tileWidth) * 10.0f;
        sy += sy / float(tileHeight) * 10.0f;
    }
    const float tx = sx / float(tileWidth), ty = sy / float(tileHeight);
    out.texelSize[0] = tx;
    out.texelSize[1] = ty;
    const Vector3f localCentre = (boxMin + boxMax) * 0.5f;
    const Vector3f centre = origin + R * localCentre.x + U * localCentre.y + Fw * localCentre.z;
    // The remainder of the centre on the texel grid is subtracted below, so the map moves only in
    // whole texels as the camera moves. A centre at 10.37 with 0.1 texels gives 0.07 and snaps to
    // 10.30. A box without width skips the step, as fmod by zero gives NaN.
    const float ex = tx > 0.0f ? std::fmod(Dot(centre, R), tx) : 0.0f;
    const float ey = ty > 0.0f ? std::fmod(Dot(centre, U), ty) : 0.0f;
    const float hz = sz * 0.5f;
    // The view sits 1.2 half-depths behind the centre, so the box spans 0.2 to 2.2 half-depths and
    // the planes leave 0.1 spare at each end. The near plane offset moves the near plane further
    // back: hz = 50 and offset 2 give planes at -15 and 115. A negative near plane is valid for an
    // orthographic projection.
    out.farPlane = 2.3f * hz;
    out.nearPlane = 0.1f * hz - 10.0f * std::max(record.nearPlaneOffset, 0.0f);
    out.lightView.SetPositionAndColumns(centre - R * ex - U * ey - Fw * (hz * 1.2f), R, U, Fw);
    out.projection = OrthoMatrix(-sx / 2, sx / 2, -sy / 2, sy / 2, out.nearPlane, out.farPlane);
    // The light looks along its positive z axis, but the projection expects points in front at
    // negative z. Negating the axis before inverting makes worldToView deliver that.
    Matrix4x4f negated = out.lightView;
    for (int row = 0; row < 3; ++row)
        negated.Get(row, 2) = -negated.Get(row, 2);
    InvertMatrix4x4General3D(negated, out.worldToView);
    out.viewProjection = Product(DeviceProjection(out.projection, record.reversedZ), out.worldToView);
    // This matrix covers the whole 0..1 range. Placement in the cascade's tile is applied later by
    // ShadowSetupJob.
    out.worldToShadow = Product(TextureBias(), out.viewProjection);
    out.valid = true;
    return true;
}

// Clears bits in each range's cascadeMask for cascades that the caster cannot affect. It needs
// fitted cascades, as it reads their distances and spheres.
void CullCastersAgainstCascades(std::vector<ShadowCasterRange>& ranges, const ShadowCascadeInfo* cascades,
                                int32_t cascadeNumber, const Matrix4x4f& lightToWorld, const ShadowCullData& cull,
                                int32_t shadowProjection)
{
    // With one cascade and no sphere to test against there is nothing to narrow down, and the
    // ranges keep the mask of 1 set during collection.
    if (shadowProjection == 0 && cascadeNumber <= 1)
        return;
    const Vector3f R = SafeNormal(AxisOf(lightToWorld, 0), Vector3f(1, 0, 0));
    const Vector3f U = SafeNormal(AxisOf(lightToWorld, 1), Vector3f(0, 1, 0));
    const Vector3f Fw = SafeNormal(AxisOf(lightToWorld, 2), Vector3f(0, 0, 1));
    ShadowCasterPlanes planes[4];
    for (int32_t i = 0; i < cascadeNumber && cascadeNumber > 1; ++i)
    {
        if (!cascades[i].valid)
            continue;
        Plane frustum[6];
        for (int p = 0; p < 6; ++p)
            frustum[p] = cull.shadowCullPlanes[0][p];
        // Moves the shared frustum planes to the ends of this cascade. With a culling near of 0.3
        // and a cascade starting at 30 the near plane advances 29.7. With a shadow distance of 100
        // and a cascade ending at 60 the far plane comes in by 40.
        frustum[kShadowPlaneNear].distance -= cascades[i].nearDistance - cull.cullingNear;
        frustum[kShadowPlaneFar].distance += cascades[i].farDistance - cull.shadowDistance;
        // Bits mark planes to leave out. The low four are left out for each cascade, and the first
        // cascade's near plane and the last one's far plane are the ends of the whole shadow
        // range, so only the inner boundaries between cascades remain.
        uint32_t skip = 0xFu;
        if (i == 0)
            skip |= 1u << kShadowPlaneNear;
        if (i == cascadeNumber - 1)
            skip |= 1u << kShadowPlaneFar;
        // The distance ratios stretch the frustum corners to the cascade's ends, and a zero near
        // or far distance gives 1 instead of a division by zero.
        CalculateShadowCasterCullingPlanes(
            cull.orthographic, frustum, cull.inverseCullingViewProjection, cull.cameraPosition,
            cull.cullingNear != 0.0f ? cascades[i].nearDistance / cull.cullingNear : 1.0f,
            cull.cullingFar != 0.0f ? cascades[i].farDistance / cull.cullingFar : 1.0f, kShadowLightDirectional, Fw,
            planes[i], skip);
    }
    for (ShadowCasterRange& range : ranges)
    {
        // Starts with one bit per cascade, so four cascades give 15, and the tests below only
        // remove bits. An invalid cascade keeps its bit, but RenderShadowMap draws nothing for it.
        range.cascadeMask = (1u << std::clamp(cascadeNumber, 1, 4)) - 1u;
        const AABB& bounds = *range.bounds;
        for (int32_t i = 0; i < cascadeNumber; ++i)
        {
            if (!cascades[i].valid)
                continue;
            if (shadowProjection == 1)
            {
                const Vector3f s(cascades[i].sphere.x, cascades[i].sphere.y, cascades[i].sphere.z);
                // Compares two circles in the plane across the light, ignoring depth, so a caster
                // far up the light still counts. With sphere radius 10, caster radius 3 and
                // offsets 12 and 6, 180 exceeds 169 and the bit is cleared.
                const float dx = Dot(s, R) - Dot(bounds.m_Center, R), dy = Dot(s, U) - Dot(bounds.m_Center, U);
                const float r = cascades[i].sphere.w + Magnitude(bounds.m_Extent);
                if (r * r < dx * dx + dy * dy)
                    range.cascadeMask &= ~(1u << i);
            }
            if (cascadeNumber > 1 && (range.cascadeMask & (1u << i)) != 0 && planes[i].count > 0 &&
                !IntersectAABBPlanes(bounds, planes[i].planes, planes[i].count))
                range.cascadeMask &= ~(1u << i);
        }
    }
}

// Turns the record's nodes into draw items and ranges. A node with at least one drawable shadow
// caster pass gets one range, and its items lie side by side in drawItems. Earlier results are
// cleared first.
void CollectShadowCasterDrawItems(LightShadowRenderData& record)
{
    // Collects bounds that do not count directly towards casterBounds: those of all casters for
    // spot and point lights, and for directional lights those outside the cull planes.
    MinMaxAABB local;
    record.casterBounds = MinMaxAABB();
    record.casterRanges.clear();
    record.drawItems.clear();
    const bool directional = record.lightType == kShadowLightDirectional;
    for (int32_t n = 0; n < record.nodes.GetNodeCount(); ++n)
    {
        const RenderNode& node = record.nodes.GetNode(n);
        const int32_t firstItem = int32_t(record.drawItems.size());
        for (int32_t m = 0; m < node.materialCount && node.materials != nullptr; ++m)
        {
            Material* material = node.materials[m].material.Resolve();
            Shader* own = material != nullptr ? material->GetShader() : nullptr;
            // A slot without a shader of its own is skipped even when a replacement shader is set,
            // because the replacement is selected by matching against the slot's own shader.
            if (own == nullptr)
                continue;
            Shader* replacement = const_cast<Shader*>(record.cull.replacementShader);
            const int subShader = SelectReplacementSubShader(own, replacement, record.cull.replacementTag, material);
            Shader* shader = replacement != nullptr ? replacement : own;
            const ParsedShader* form = shader->GetParsedForm();
            // Slots without a matching sub-shader or a shadow caster pass cast nothing and get no
            // draw item.
            if (subShader < 0 || form == nullptr || subShader >= form->GetSubShaderCount() ||
                form->GetSubShaderShadowCaster(subShader, nullptr) == nullptr)
                continue;
            ShadowCasterDrawItem item;
            const StaticBatchInfo& batch = node.nodeData.staticBatch;
            // Slots beyond the batch's last sub-mesh reuse that last one. With first sub-mesh 10
            // and count 2, slots 0 to 3 draw 10, 11, 11, 11. A count of 0 means that the node is
            // not statically batched.
            item.subMesh = batch.subMeshCount != 0
                               ? int32_t(batch.firstSubMesh) + std::min(m, int32_t(batch.subMeshCount) - 1)
                               : m;
            item.subShader = subShader;
            item.shader = shader;
            item.materialIndex = m;
            record.drawItems.push_back(item);
        }
        if (int32_t(record.drawItems.size()) == firstItem)
            continue;
        ShadowCasterRange range;
        // Points into the node itself, so record.nodes must not be changed while the ranges are in
        // use.
        range.bounds = &node.nodeData.worldAABB;
        range.nodeIndex = n;
        range.cascadeMask = 1;
        range.firstDrawItem = firstItem;
        range.endDrawItem = int32_t(record.drawItems.size());
        record.casterRanges.push_back(range);
        const AABB& bounds = node.nodeData.worldAABB;
        MinMaxAABB& grown =
            directional && IntersectAABBPlanes(bounds, record.cull.shadowCullPlanes[0], kShadowPlaneCount)
                ? record.casterBounds
                : local;
        grown.Encapsulate(bounds.GetMin());
        grown.Encapsulate(bounds.GetMax());
    }
    // If no caster passed the plane test, or the light is not directional, the bounds of the
    // casters gathered separately are used instead. They are still empty when nothing casts.
    if (IsEmptyBounds(record.casterBounds))
        record.casterBounds = local;
}

// Runs as the job behind setupFence. It copies the light's values into the record, collects
// casters and then computes the matrices for the light's type. The order matters: fitting needs
// the caster bounds, cascade culling needs the fitted cascades, and the tile matrices come last.
void ShadowSetupJob(LightShadowRenderData& record)
{
    const SharedLightData* light = record.lightData;
    if (light == nullptr)
        return;
    record.lightToWorld = light->localToWorld;
    record.worldToLight = light->worldToLocal;
    record.lightPosition = AxisOf(light->localToWorld, 3);
    record.lightForward = AxisOf(light->localToWorld, 2);
    record.lightType = light->m_Type;
    record.range = light->GetRange();
    record.shadowType = light->m_Shadows.m_Type;
    record.bias = light->m_Shadows.m_Bias;
    record.normalBias = light->m_Shadows.m_NormalBias;
    record.lightNearPlane = light->m_Shadows.m_NearPlane;
    record.spotCotangent = light->m_SpotCotangent;

    CollectShadowCasterDrawItems(record);
    // Fills all slots before the early exits, so receivers read a defined matrix for cascades that
    // do not exist or could not be fitted.
    for (Matrix4x4f& matrix : record.worldToShadow)
        matrix = UnusedWorldToShadowMatrix(record.reversedZ);
    // Without casters the views and projections below are not computed.
    if (record.casterRanges.empty())
        return;
    if (record.lightType == kShadowLightPoint)
    {
        for (int32_t face = 0; face < 6; ++face)
        {
            record.faceViews[face] = PointShadowFaceView(face, record.lightPosition);
            record.faceProjections[face] = PointShadowProjection(record.lightNearPlane, record.range);
        }
        return;
    }
    if (record.lightType == kShadowLightDirectional)
    {
        const int32_t count = record.cascadeCount;
        // Layouts are 1x1, 2x1 and 2x2 for 1, 2 and 4 cascades. RenderShadowMap uses the same row
        // by column numbering for its viewports.
        record.cascadeColumns = count == 2 || count == 4 ? 2 : 1;
        record.cascadeRows = count == 4 ? 2 : 1;
        record.tileWidth = record.width / record.cascadeColumns;
        record.tileHeight = record.height / record.cascadeRows;
        record.cascadeNumber = record.cascadeColumns * record.cascadeRows;
        for (int32_t i = 0; i < record.cascadeNumber; ++i)
        {
            ShadowCascadeInfo& cascade = record.cascades[i];
            // A failed fit writes only some fields, so a fresh struct keeps stale distances or
            // spheres out.
            cascade = ShadowCascadeInfo();
            cascade.worldToShadow.SetIdentity();
            cascade.valid =
                FitShadowCascade(record, i, record.tileWidth, record.tileHeight, record.casterBounds, cascade);
            // Stored with the radius squared, so a radius of 10 becomes 100 and can be compared
            // with a squared distance directly.
            record.splitSpheres[i] =
                Vector4f(cascade.sphere.x, cascade.sphere.y, cascade.sphere.z, cascade.sphere.w * cascade.sphere.w);
        }
        CullCastersAgainstCascades(record.casterRanges, record.cascades, record.cascadeNumber, record.lightToWorld,
                                   record.cull, record.shadowProjection);
        for (int32_t i = 0; i < record.cascadeNumber; ++i)
        {
            if (!record.cascades[i].valid)
                continue;
            // Cascade 3 in two columns lands in column 1, row 1. The tile matrix acts last, after
            // the point has been projected into 0..1.
            record.worldToShadow[i] =
                Product(CascadeTileMatrix(record, i % record.cascadeColumns, i / record.cascadeColumns),
                        record.cascades[i].worldToShadow);
        }
        return;
    }
    Matrix4x4f flip;
    // The light looks along positive z while the projection expects negative z in front, the same
    // turn that FitShadowCascade makes by negating an axis.
    flip.SetScale(Vector3f(1, 1, -1));
    record.spotView = Product(flip, record.worldToLight);
    const float nearPlane = ShadowProjectionNear(record.lightNearPlane, record.range);
    record.spotProjection = SpotShadowProjection(record.spotCotangent, nearPlane, record.range);
    record.worldToShadow[0] = ShadowWorldToShadowMatrix(record.spotProjection, record.spotView, record.reversedZ);
}

namespace
{
// A name that the built-in table does not know is ignored, so callers need not check whether a
// value exists.
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (FindBuiltinVector(name, &index))
        device.GetBuiltinParamValues().vectors[index] = value;
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int32_t index = -1;
    if (FindBuiltinMatrix(name, &index))
        device.GetBuiltinParamValues().matrices[index] = value;
}

// Returns zeros for an unknown name.
Vector4f GetBuiltinVector(GfxDevice& device, const char* name)
{
    int32_t index = -1;
    return FindBuiltinVector(name, &index) ? device.GetBuiltinParamValues().vectors[index] : Vector4f(0, 0, 0, 0);
}

void RunLightEvent(LightShadowRenderData& record, int event, uint32_t mask, ShaderGlobalState& passContext)
{
    // The observer is told before the command buffers run, and also when the light has no buffer
    // for this event.
    if (record.eventObserver != nullptr)
        record.eventObserver(record.eventObserverData, event, mask);
    RunLightShadowEvent(record.lightData, event, mask, passContext);
}
} // namespace

void RunLightShadowEvent(SharedLightData* light, int event, uint32_t mask, ShaderGlobalState& passContext)
{
    if (light == nullptr || light->m_CommandBuffers.Get(event) == nullptr ||
        light->m_CommandBuffers.Get(event)->Empty())
        return;
    ShaderPassContext context;
    // Keywords are copied in and copied back after execution, so changes made by the buffers reach
    // the pass. Properties are passed by pointer and need no copy back.
    context.keywords = passContext.keywords;
    context.properties = &passContext.properties;
    context.commandBufferExecuting = true;
    RenderNodeQueue queue(kMemTempJobAlloc);
    light->m_CommandBuffers.Execute(event, mask, context, &queue);
    passContext.keywords = context.keywords;
}

namespace
{

// Relies on the order of the renderer kinds: everything from legacy particles up to the particle
// system counts. DrawShadowCasters draws these without normal bias.
bool CasterOfLineKind(const RenderNode& node)
{
    const uint32_t kind = node.nodeData.flags & RendererFlags::kKindMask;
    return kind >= kRendererLegacyParticles && kind <= kRendererParticleSystem;
}

bool TwoSidedCaster(const RenderNode& node)
{
    return ((node.nodeData.flags & RendererFlags::kShadowCastingMask) >> RendererFlags::kShadowCastingShift) == 2;
}

// Depth in the camera's culling projection, not the light's. A centre that cannot be projected
// sorts as depth 0.
float SortDepth(const ShadowCullData& cull, const AABB& bounds)
{
    Vector3f clip;
    if (!ProjectPoint(cull.cullingViewProjection, bounds.m_Center, clip))
        return 0.0f;
    return clip.z;
}
} // namespace

// Builds one sortable key per draw item that this pass has to draw. With a visibility list, as for
// cube faces, the list decides and `cascade` is ignored. Without it the range's cascade mask
// decides.
std::vector<ShadowCasterSortKey> BuildShadowCasterSortKeys(const LightShadowRenderData& record,
                                                           const std::vector<int32_t>& ranges, int32_t cascade,
                                                           const std::vector<uint8_t>* visibility)
{
    std::vector<ShadowCasterSortKey> keys;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const int32_t r = ranges[i];
        const ShadowCasterRange& range = record.casterRanges[size_t(r)];
        // Visibility runs parallel to `ranges`, so it is indexed by position i and not by the
        // range number r.
        const bool drawn = visibility != nullptr ? (*visibility)[i] != 0 : (range.cascadeMask & (1u << cascade)) != 0;
        if (!drawn)
            continue;
        const RenderNode& node = record.nodes.GetNode(range.nodeIndex);
        const StaticBatchInfo& batch = node.nodeData.staticBatch;
        const bool batched = batch.subMeshCount != 0;
        for (int32_t d = range.firstDrawItem; d < range.endDrawItem; ++d)
        {
            const ShadowCasterDrawItem& item = record.drawItems[size_t(d)];
            const float depth = SortDepth(record.cull, *range.bounds);
            const RenderNodeMaterial& slot = node.materials[item.materialIndex];
            const uint32_t materialKey = uint32_t(slot.material.GetInstanceID()) ^ (uint32_t(item.subShader) << 16);
            // The last two arguments end up in key.low, the draw item in the upper half and the
            // range in the lower half. DrawShadowCasters unpacks them from there.
            ShadowCasterSortKey key =
                MakeShadowCasterSortKey(depth, batched ? 0u : uint32_t(item.subMesh), uint32_t(node.geometryKey),
                                        materialKey, TwoSidedCaster(node), uint32_t(d), uint32_t(r));
            // For static batches the low 16 bits carry the first sub-mesh, so otherwise equal keys
            // follow the order of the combined mesh.
            if (batched)
                key.high = (key.high & ~0xFFFFull) | (uint64_t(batch.firstSubMesh) & 0xFFFFu);
            keys.push_back(key);
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Draws one job's share of casters in key order, merging neighbours that can share a state. Device
// matrices, depth bias and cull mode are put back afterwards, since the next pass uses the same
// device.
void DrawShadowCasters(ShadowDrawJobState& job, LightShadowRenderData& record, int32_t cascade,
                       const std::vector<uint8_t>* visibility, GfxDevice& device)
{
    // Copies the values rather than keeping the pointers, because drawing changes the device's
    // matrices before they are restored.
    const Matrix4x4f world = *device.GetWorldMatrix();
    const Matrix4x4f view = *device.GetViewMatrix();
    const std::vector<ShadowCasterSortKey> keys = BuildShadowCasterSortKeys(record, job.ranges, cascade, visibility);
    // Leaves before any device state has been touched, so there is nothing to restore.
    if (keys.empty())
        return;
    device.SetGlobalDepthBias(1.0f, 1.0f);
    ShaderGlobalState& context = job.passContext;
    DrawState state;
    state.Init(context, record.nodes, job.dynamicBatching, true);
    int32_t biasIndex = -1;
    FindBuiltinVector("sorvi_LightShadowBias", &biasIndex);
    const Vector4f fullBias = GetBuiltinVector(device, "sorvi_LightShadowBias");
    // Same bias with the normal offset in z removed, for lines, trails and particles.
    const Vector4f noNormalBias(fullBias.x, fullBias.y, 0.0f, fullBias.w);
    int currentBias = -1;
    int32_t forcedCull = -1;
    MaterialSharedState* current = nullptr;
    uint64_t previousMaterialBits = 0;
    float previousFadeSign = 0.0f;
    bool first = true;
    for (const ShadowCasterSortKey& key : keys)
    {
        const ShadowCasterRange& range = record.casterRanges[size_t(key.low & 0xFFFFFFFFu)];
        const ShadowCasterDrawItem& item = record.drawItems[size_t(key.low >> 32)];
        const RenderNode& node = record.nodes.GetNode(range.nodeIndex);
        const int wantBias = CasterOfLineKind(node) ? 1 : 0;
        if (wantBias != currentBias)
        {
            // Queued nodes are drawn at flush time and would pick up the new bias, so they must go
            // out first.
            state.FlushPending();
            currentBias = wantBias;
            if (biasIndex >= 0)
                device.GetBuiltinParamValues().vectors[biasIndex] = wantBias ? noNormalBias : fullBias;
        }
        state.SetLODFade(node.lodFade);
        const float fadeSign = node.lodFade > 0.0f ? 1.0f : (node.lodFade < 0.0f ? -1.0f : 0.0f);
        // The top 24 bits of the key. Neighbouring keys that differ here need a new pass setup.
        const uint64_t materialBits = key.high >> 40;
        bool join = false;
        // A node joins the open batch only with equal material bits, an equal fade direction and
        // no objection from the draw state. After a failed setup `first` is true again, so joining
        // is ruled out.
        if (!first && materialBits == previousMaterialBits && current != nullptr)
            join = fadeSign == previousFadeSign && state.BreaksBatch(node, uint32_t(node.batchFlags)) == 0;
        if (!join)
        {
            state.FlushPending();
            SetPassKeywordsForNode(context, node);
            // Two-sided casters turn culling off with 0, and -1 hands the choice back to the
            // shader. The device call is made only when the value changes.
            const int32_t cull = TwoSidedCaster(node) ? 0 : -1;
            if (cull != forcedCull)
            {
                device.SetForceCullMode(cull);
                forcedCull = cull;
            }
            // Pending draws were flushed above, so the previous material state is no longer
            // needed. At most one state is held at a time, and the last is released after the
            // loop.
            if (current != nullptr)
                current->Release();
            current = AcquireSlotState(node, item.materialIndex);
            const ParsedShader* form = item.shader != nullptr ? item.shader->GetParsedForm() : nullptr;
            int passIndex = -1;
            ShaderPass* pass = form != nullptr ? form->GetSubShaderShadowCaster(item.subShader, &passIndex) : nullptr;
            if (current == nullptr || pass == nullptr)
            {
                // Without a usable state or pass this item is dropped, and the next one is forced
                // through a full setup.
                first = true;
                continue;
            }
            state.SetupPass(context, *current, item.shader, pass, passIndex, uint32_t(node.batchFlags) & 6u, false);
        }
        first = false;
        previousMaterialBits = materialBits;
        previousFadeSign = fadeSign;
        state.AddNode(DrawBatchEntry{range.nodeIndex, item.subMesh});
    }
    // Draws the last batch, which must happen before its material state is released.
    state.FlushPending();
    if (current != nullptr)
        current->Release();
    device.SetWorldMatrix(&world);
    device.SetViewMatrix(&view);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
    context.DisableKeyword("INSTANCING_ON");
}

ShadowDrawJobState::ShadowDrawJobState(const ShaderGlobalState& context) : passContext(context) {}

// Gives up the reference that RunShadowDrawJobs took for the running job. This may delete the
// object, so the caller must not use it afterwards.
int32_t ShadowDrawJobState::Complete()
{
    Release();
    return 0;
}

// The last release also returns the job's reference on the record, which can destroy the record in
// turn.
void ShadowDrawJobState::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (record != nullptr)
        record->Release();
    delete this;
}

// Splits the work into equal groups per pass: 12 jobs for a cube map give 2 per face. Jobs of pass
// p start at p * perPass, the offset RenderShadowMap uses. A count below the number of passes
// gives no jobs.
std::vector<ShadowDrawJobState*> CreateShadowDrawJobs(int32_t count, LightShadowRenderData& record,
                                                      const ShaderGlobalState& passContext)
{
    std::vector<ShadowDrawJobState*> jobs;
    const int32_t passes = record.lightType == kShadowLightPoint         ? 6
                           : record.lightType == kShadowLightDirectional ? std::max(record.cascadeNumber, 1)
                                                                         : 1;
    const int32_t perPass = passes > 0 ? count / passes : 0;
    const int32_t rangeCount = int32_t(record.casterRanges.size());
    for (int32_t p = 0; p < passes && perPass > 0; ++p)
        for (int32_t j = 0; j < perPass; ++j)
        {
            ShadowDrawJobState* job = new ShadowDrawJobState(passContext);
            // A device that records its graphics jobs on its submission
            // thread runs them after this pass has returned: each job keeps
            // the record (its nodes and casters) until it has run.
            record.AddRef();
            job->record = &record;
            job->pass = p;
            job->dynamicBatching = record.dynamicBatching;
            int32_t first = 0, n = 0;
            // Within a pass the jobs share out the caster ranges, and each pass covers all of them
            // again. Which casters a face or cascade really needs is decided at draw time.
            ShadowDrawJobSlice(rangeCount, perPass, j, first, n);
            for (int32_t r = first; r < first + n; ++r)
                job->ranges.push_back(r);
            jobs.push_back(job);
        }
    return jobs;
}

namespace
{
// The jobs were created before the light events and billboard settings changed the pass, so
// keywords and properties are copied again just before drawing. Stereo variants are switched off
// because the map has a single view.
void PrepareShadowDrawJobs(ShadowDrawJobState* const* jobs, int32_t count, const ShaderGlobalState& passContext)
{
    for (int32_t i = 0; i < count; ++i)
    {
        jobs[i]->passContext.keywords = passContext.keywords;
        jobs[i]->passContext.properties.CopyFrom(passContext.properties);
        jobs[i]->passContext.DisableKeyword("STEREO_INSTANCING_ON");
        jobs[i]->passContext.DisableKeyword("STEREO_MULTIVIEW_ON");
    }
}

// Hands a pass's jobs to the device's asynchronous execution; each running
// job holds a reference of its own.
void RunShadowDrawJobs(GfxDevice& device, ShadowDrawJobState* const* jobs, int32_t count,
                       const ShaderGlobalState& passContext, LightShadowRenderData& record)
{
    if (count <= 0)
        return;
    PrepareShadowDrawJobs(jobs, count, passContext);
    std::vector<GraphicsJobRecord*> records;
    for (int32_t i = 0; i < count; ++i)
    {
        // Taken before the hand-over, because a job may finish and drop its reference at once.
        jobs[i]->AddRef();
        records.push_back(jobs[i]);
    }
    device.ExecuteAsync(count, &DrawShadowCastersJob, records.data(), &record, &record.setupFence);
}

// Reads the projection and view back from the device, so both must be set first. Using the
// device's copy makes the planes match what is really drawn.
void SetCameraClipPlanes(GfxDevice& device)
{
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(device.GetBuiltinParamValues().matrices[kBuiltinMatrixProjection], *device.GetViewMatrix(),
                        viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    static const char* const kNames[6] = {"sorvi_CameraWorldClipPlanes0", "sorvi_CameraWorldClipPlanes1",
                                          "sorvi_CameraWorldClipPlanes2", "sorvi_CameraWorldClipPlanes3",
                                          "sorvi_CameraWorldClipPlanes4", "sorvi_CameraWorldClipPlanes5"};
    for (int i = 0; i < 6; ++i)
        SetBuiltinVector(device, kNames[i],
                         Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));
}

// The billboard facing state that shadow passes change and put back.
struct BillboardFacingScope
{
    // Saves the caller's billboard keyword and vectors once. Face can then be called repeatedly,
    // and Restore must be called explicitly, as the destructor does not do it.
    BillboardFacingScope(ShaderGlobalState& context, GfxDevice& device) : m_Context(context), m_Device(device)
    {
        m_Keyword = context.IsKeywordEnabled("BILLBOARD_FACE_CAMERA_POS");
        for (int i = 0; i < 3; ++i)
            m_Saved[i] = GetBuiltinVector(device, kNames[i]);
    }
    void Face(const Matrix4x4f& view, const Vector3f& position, bool facePosition)
    {
        SetBillboardFacingParams(m_Context, m_Device, facePosition, view, position);
        m_Applied = true;
    }
    // Does nothing unless Face was called since the last Restore. The saved values are kept, so
    // another Face and Restore pair works, as in the loop over cube faces.
    void Restore()
    {
        if (!m_Applied)
            return;
        m_Keyword ? m_Context.EnableKeyword("BILLBOARD_FACE_CAMERA_POS")
                  : m_Context.DisableKeyword("BILLBOARD_FACE_CAMERA_POS");
        for (int i = 0; i < 3; ++i)
            SetBuiltinVector(m_Device, kNames[i], m_Saved[i]);
        m_Applied = false;
    }

private:
    static constexpr const char* kNames[3] = {"sorvi_BillboardNormal", "sorvi_BillboardTangent",
                                              "sorvi_BillboardCameraParams"};
    ShaderGlobalState& m_Context;
    GfxDevice& m_Device;
    bool m_Keyword = false;
    bool m_Applied = false;
    Vector4f m_Saved[3];
};

// On a device whose textures start at the bottom but whose projections are
// converted for the D3D clip conventions (depth 0..1, flipped in render
// textures), the map holds what the converted projection drew: receivers
// look it up through that projection, with depth taken to the window range.
bool NeedsDeviceShadowMatrix()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.uvStartsAtBottom && !caps.usesOpenGLConventions;
}

Matrix4x4f DeviceWorldToShadow(GfxDevice& device, const Matrix4x4f& view)
{
    // The projection is read from the device after conversion, so this is valid only once
    // SetProjectionMatrix has been called for the same view.
    return Product(TextureBias(), Product(device.GetBuiltinParamValues().matrices[kBuiltinMatrixProjection], view));
}

bool SoftNormalScale(const LightShadowRenderData& record)
{
    return record.shadowType == 2 && record.screenSpaceCascades && record.softShadowsAllowed;
}
} // namespace

// Entry point of one draw job. Wireframe is switched off, as it would leave holes in the depth
// map, and put back afterwards.
void DrawShadowCastersJob(GraphicsJobRecord* base, void* userData)
{
    ShadowDrawJobState& job = *static_cast<ShadowDrawJobState*>(base);
    LightShadowRenderData& record = *static_cast<LightShadowRenderData*>(userData);
    GfxDevice* device = base->device != nullptr ? base->device : GetGfxDevice();
    if (device == nullptr)
        return;
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);
    if (record.lightType == kShadowLightPoint)
    {
        Matrix4x4f viewProjection;
        MultiplyMatrices4x4(record.faceProjections[job.pass], record.faceViews[job.pass], viewProjection);
        Plane planes[6];
        ExtractProjectionPlanes(viewProjection, planes);
        std::vector<uint8_t> visible(job.ranges.size(), 0);
        // Tests only the first four of the six planes for this face. The flags run parallel to
        // job.ranges, which is what BuildShadowCasterSortKeys expects.
        for (size_t i = 0; i < job.ranges.size(); ++i)
            visible[i] = IntersectAABBPlanes(*record.casterRanges[size_t(job.ranges[i])].bounds, planes, 4) ? 1 : 0;
        DrawShadowCasters(job, record, 0, &visible, *device);
    }
    else
        DrawShadowCasters(job, record, record.lightType == kShadowLightDirectional ? job.pass : 0, nullptr, *device);
    device->SetWireframe(wireframe);
}

// Sets what is constant for the whole map. The w of the light position is 1 for a position and 0
// for a direction. A point light's bias is the same on all faces and is set here, while
// directional and spot biases are set in RenderShadowMap next to their projections.
void SetLightShadowShaderValues(const LightShadowRenderData& record, GfxDevice& device)
{
    const Vector3f& p = record.lightPosition;
    if (record.lightType == kShadowLightPoint)
    {
        SetBuiltinVector(device, "_LightPositionRange",
                         Vector4f(p.x, p.y, p.z, record.range != 0.0f ? 1.0f / record.range : 0.0f));
        SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(p.x, p.y, p.z, 1.0f));
        SetBuiltinVector(device, "sorvi_LightShadowBias",
                         PointShadowBias(record.bias, GetGraphicsCaps().doubleShadowBias));
    }
    else if (record.lightType == kShadowLightDirectional)
    {
        const Vector3f& f = record.lightForward;
        SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(f.x, f.y, f.z, 0.0f));
    }
    else
        SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(p.x, p.y, p.z, 1.0f));
}

// Draws the map and returns a temporary texture that the caller must hand back to the pool. Null
// means no device, no pool or no texture. State changed on the device for stereo and back faces is
// restored before the last light event runs.
RenderTexture* RenderShadowMap(LightShadowRenderData& record, ShaderGlobalState& passContext, uint32_t activationFlags)
{
    GfxDevice* devicePointer = GetGfxDevice();
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (devicePointer == nullptr || pool == nullptr)
        return nullptr;
    GfxDevice& device = *devicePointer;
    // The set-up job writes the light's values (its type, shadow type and
    // bias): the map's filter and passes are chosen from them once it ends.
    WaitForJobGroup(record.setupFence);
    RenderTexture* texture =
        pool->GetTemporary(record.width, record.height, 1, record.format, record.isCube ? kTempRTCube : 0, 0, 0, 1);
    if (texture == nullptr)
        return nullptr;
    bool bilinear = record.format == kShadowFormatShadowmap;
    // Depth comparison maps normally use bilinear filtering. Hard shadows drop it unless the
    // device has to keep it or the project uses screen-space cascades.
    if (bilinear && !GetGraphicsCaps().keepShadowMapFiltering && !record.screenSpaceCascades && record.shadowType < 2)
        bilinear = false;
    texture->SetFilterMode(bilinear ? 1 : 0);
    texture->SetName("Shadowmap");
    texture->ApplySettings();
    if (!texture->IsCreated() && !texture->Create())
    {
        // The texture came from the pool, so it goes back even though it could not be created.
        pool->ReleaseTemporary(texture);
        return nullptr;
    }
    const uint32_t wholeMask = ShadowWholeMapPassMask(record.lightType);
    SetLightShadowShaderValues(record, device);

    // Without graphics jobs the request is for a single job, and the final count then depends on
    // the casters, light type and cascades.
    const int32_t jobCount = CalculateShadowDrawJobCount(
        passContext.graphicsJobs ? device.GetGraphicsJobCount(int32_t(record.casterRanges.size())) : 1,
        int32_t(record.casterRanges.size()), record.lightType, record.cascadeNumber);
    std::vector<ShadowDrawJobState*> jobs = CreateShadowDrawJobs(jobCount, record, passContext);

    const bool stereo = device.GetSinglePassStereo();
    // The map is drawn once from the light, so the camera's single-pass stereo must be off while
    // it is rendered.
    if (stereo)
    {
        device.SetSinglePassStereoFlag(false);
        for (const char* name : {"SORVI_SINGLE_PASS_STEREO", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON"})
            passContext.DisableKeyword(name);
    }
    const bool backface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(record.lightType == kShadowLightPoint);
    const uint32_t flags = activationFlags | 4u | 8u;
    const ColorRGBA white(1, 1, 1, 1);
    constexpr uint32_t kClearAll = 7;
    BillboardFacingScope billboards(passContext, device);
    const int32_t passes = record.lightType == kShadowLightPoint         ? 6
                           : record.lightType == kShadowLightDirectional ? std::max(record.cascadeNumber, 1)
                                                                         : 1;
    const int32_t perPass = passes > 0 ? int32_t(jobs.size()) / passes : 0;

    if (record.lightType == kShadowLightPoint)
    {
        for (int32_t face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(texture, 0, face, 0, flags);
            device.Clear(kClearAll, &white, 1.0f, 0);
            // Event 0 belongs to the whole map, so it runs once, after the first face is bound and
            // cleared. Events 4 and 5 bracket the casters of each pass, and event 1 closes the
            // map.
            if (face == 0)
                RunLightEvent(record, 0, wholeMask, passContext);
            billboards.Face(record.faceViews[face], record.lightPosition, true);
            device.SetProjectionMatrix(&record.faceProjections[face]);
            device.SetViewMatrix(&record.faceViews[face]);
            // Must follow the projection and view set just above, as the planes are derived from
            // them.
            SetCameraClipPlanes(device);
            RunLightEvent(record, 4, ShadowPassMask(record.lightType, face), passContext);
            // Face 2 with 3 jobs per pass takes jobs 6 to 8.
            RunShadowDrawJobs(device, jobs.data() + face * perPass, perPass, passContext, record);
            RunLightEvent(record, 5, ShadowPassMask(record.lightType, face), passContext);
            billboards.Restore();
        }
    }
    else if (record.lightType == kShadowLightDirectional)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, flags);
        // The cascades share one texture, so it is cleared once. Clearing per tile could wipe
        // tiles already drawn.
        device.Clear(kClearAll, &white, 1.0f, 0);
        RunLightEvent(record, 0, wholeMask, passContext);
        for (int32_t row = 0; row < record.cascadeRows; ++row)
            for (int32_t column = 0; column < record.cascadeColumns; ++column)
            {
                const int32_t index = row * record.cascadeColumns + column;
                const ShadowCascadeInfo& cascade = record.cascades[index];
                // The tile keeps its cleared depth, and worldToShadow keeps the unused matrix.
                if (!cascade.valid)
                    continue;
                device.SetProjectionMatrix(&cascade.projection);
                device.SetViewMatrix(&cascade.worldToView);
                SetCameraClipPlanes(device);
                // Replaces the matrix from the setup job with one built on the device's converted
                // projection, so receivers look up what was actually drawn.
                if (NeedsDeviceShadowMatrix())
                    record.worldToShadow[index] = Product(CascadeTileMatrix(record, column, row),
                                                          DeviceWorldToShadow(device, cascade.worldToView));
                billboards.Face(cascade.worldToView, record.lightForward, false);
                // The bias depends on the depth scale as the device sees it, so the sign under
                // reversed Z must be included.
                const float p10 = DeviceProjection(cascade.projection, record.reversedZ).m_Data[10];
                SetBuiltinVector(device, "sorvi_LightShadowBias",
                                 DirectionalShadowBias(record.bias, record.normalBias, p10,
                                                       std::max(cascade.texelSize[0], cascade.texelSize[1]),
                                                       SoftNormalScale(record)));
                // With 1024 texel tiles, index 3 starts at (1024, 1024).
                const RectInt tile{column * record.tileWidth, row * record.tileHeight, record.tileWidth,
                                   record.tileHeight};
                device.SetViewport(&tile);
                const bool scissor = record.cascadeCount == 1;
                if (scissor)
                {
                    // Keeps a one texel border at the cleared depth, so lookups clamped to the
                    // map's edge do not smear a caster outwards. A 2048 map draws into 2046x2046
                    // starting at (1, 1).
                    const RectInt inset{tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2};
                    device.SetScissorRect(&inset);
                }
                const uint32_t mask = ShadowPassMask(record.lightType, index);
                RunLightEvent(record, 4, mask, passContext);
                RunShadowDrawJobs(device, jobs.data() + index * perPass, perPass, passContext, record);
                RunLightEvent(record, 5, mask, passContext);
                if (scissor)
                    device.DisableScissor();
            }
        billboards.Restore();
    }
    else
    {
        RenderTexture::SetActive(texture, 0, -1, 0, flags);
        device.Clear(kClearAll, &white, 1.0f, 0);
        RunLightEvent(record, 0, wholeMask, passContext);
        device.SetProjectionMatrix(&record.spotProjection);
        device.SetViewMatrix(&record.spotView);
        SetCameraClipPlanes(device);
        if (NeedsDeviceShadowMatrix())
            record.worldToShadow[0] = DeviceWorldToShadow(device, record.spotView);
        billboards.Face(record.spotView, record.lightForward, false);
        SetBuiltinVector(device, "sorvi_LightShadowBias",
                         SpotShadowBias(record.bias, GetGraphicsCaps().doubleShadowBias, record.reversedZ));
        RunLightEvent(record, 4, 0x400u, passContext);
        // A spot light has a single pass, so it takes all jobs.
        RunShadowDrawJobs(device, jobs.data(), int32_t(jobs.size()), passContext, record);
        RunLightEvent(record, 5, 0x400u, passContext);
        billboards.Restore();
    }
    device.SetUserBackfaceMode(backface);
    if (stereo)
    {
        device.SetSinglePassStereoFlag(true);
        passContext.EnableKeyword("SORVI_SINGLE_PASS_STEREO");
    }
    RunLightEvent(record, 1, wholeMask, passContext);
    // Drops the references from creation. Jobs that have not run yet stay alive through the ones
    // taken in RunShadowDrawJobs.
    for (ShadowDrawJobState* job : jobs)
        job->Release();
    return texture;
}

// Publishes the directional data. Matrix 0 is absent because SetShadowReceiverValues sets it for
// all light types.
void SetCascadeShaderValues(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                            const Vector4f splitSpheres[4], ShaderGlobalState& passContext, GfxDevice& device)
{
    SetBuiltinMatrix(device, "sorvi_WorldToShadow1", worldToShadow[1]);
    SetBuiltinMatrix(device, "sorvi_WorldToShadow2", worldToShadow[2]);
    SetBuiltinMatrix(device, "sorvi_WorldToShadow3", worldToShadow[3]);
    // Five distances describe four intervals, so near takes entries 0 to 3 and far takes 1 to 4.
    // Distances 0, 10, 30 make the first two cascades 0..10 and 10..30.
    SetBuiltinVector(device, "_LightSplitsNear",
                     Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetBuiltinVector(device, "_LightSplitsFar",
                     Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    static const char* const kSpheres[4] = {"sorvi_ShadowSplitSpheres0", "sorvi_ShadowSplitSpheres1",
                                            "sorvi_ShadowSplitSpheres2", "sorvi_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(device, kSpheres[i], splitSpheres[i]);
    SetBuiltinVector(device, "sorvi_ShadowSplitSqRadii",
                     Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    float lengths[4];
    // Measures how strongly each matrix scales world units into the map. The small addend keeps an
    // unused matrix from causing a division by zero.
    for (int i = 0; i < 4; ++i)
        lengths[i] =
            Magnitude(Vector3f(worldToShadow[i].m_Data[0], worldToShadow[i].m_Data[1], worldToShadow[i].m_Data[2])) +
            1e-6f;
    // Scales relative to cascade 0: lengths of 0.1 and 0.05 give about 2 for cascade 1.
    SetBuiltinVector(device, "sorvi_ShadowCascadeScales",
                     Vector4f(1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2], lengths[0] / lengths[3]));
    if (cascadeCount < 2)
        passContext.EnableKeyword("SHADOWS_SINGLE_CASCADE");
    else
        passContext.DisableKeyword("SHADOWS_SINGLE_CASCADE");
}

// Call this after RenderShadowMap, since the matrices come from the setup job and may be rewritten
// while the map is drawn.
void SetShadowReceiverValues(const LightShadowRenderData& record, RenderTexture* shadowMap, float cameraFar,
                             float strength, ShaderGlobalState& passContext, GfxDevice& device)
{
    SetBuiltinMatrix(device, "sorvi_WorldToShadow0", record.worldToShadow[0]);
    if (record.lightType == kShadowLightPoint)
    {
        const Vector3f& p = record.lightPosition;
        SetBuiltinVector(device, "_LightPositionRange",
                         Vector4f(p.x, p.y, p.z, record.range != 0.0f ? 1.0f / record.range : 0.0f));
    }
    const ShadowFadeSphere fade = GetShadowFadeSphere(record.cull);
    const Vector4f data = CalculateLightShadowData(cameraFar, strength, fade.radius, fade.shadowDistance);
    SetBuiltinVector(device, "_LightShadowData", data);
    SetBuiltinVector(device, "sorvi_LightmapFade", data);
    Vector4f offsets[4];
    CalculateShadowOffsets(record.width, record.height, offsets);
    static const char* const kOffsets[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(device, kOffsets[i], offsets[i]);
    if (record.lightType == kShadowLightDirectional)
        SetCascadeShaderValues(record.worldToShadow, record.cascadeCount, record.splitDistances, record.splitSpheres,
                               passContext, device);
    static FastPropertyName s_ShadowMapTexture;
    // The property name is looked up on the first call only and kept for later ones.
    if (!s_ShadowMapTexture.IsValid())
        s_ShadowMapTexture.Init("_ShadowMapTexture");
    // With no map the texture property is left as it was, so the caller decides what receivers
    // sample in that case.
    if (shadowMap != nullptr)
        passContext.properties.SetTexture(s_ShadowMapTexture, shadowMap);
}
