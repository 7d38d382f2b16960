/*
 * Samples the baked light probes on a regular grid around an object and stores the result in 3D
 * textures that renderers can look up. The manager's Update drives it: each registered volume
 * recomputes its bounds, then its resolution, then refills a texture if it is dirty or refreshes
 * every time, and finally yields a render record. That order matters, because the resolution is
 * derived from the bounds and the fill uses both. Filling is split into parallel jobs that the
 * caller waits for. A single global manager holds the registered volumes and marks them dirty when
 * the light probes change.
 */
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Textures/Texture3D.h"

namespace
{
// Null before creation and after destruction; a volume added while it is null is not registered.
LightProbeProxyVolumeManager* s_Manager = nullptr;
constexpr int kMaxResolution = 32;
constexpr int kCellsPerJob = 64;
constexpr uint32_t kHiddenNotSaved = 61;

void LightProbesChanged()
{
    if (s_Manager != nullptr)
        s_Manager->OnLightProbesChanged();
}

// Visits the object first and then its descendants, depth first. The callback is passed on by
// reference, so state it captures is shared over the whole walk. Inactive objects are visited too,
// so callbacks must test for them.
template <class F> void ForEachHierarchyObject(GameObject& gameObject, F&& f)
{
    f(gameObject);
    if (Transform* transform = gameObject.FindComponent<Transform>())
        for (Transform* child : transform->GetChildren())
            if (GameObject* childObject = child->GetGameObject())
                ForEachHierarchyObject(*childObject, f);
}

bool UsesProxyVolume(const Renderer& renderer)
{
    return renderer.GetLightProbeUsage() == 2;
}

// One slice of the grid. All slices share the position and texel arrays but write different cells,
// so they need no locking; the arrays belong to FillTexture and must outlive the jobs.
struct FillJob
{
    const LightProbes* probes;
    float indirectScale;
    int32_t start;
    const Vector3f* positions;
    int first, count;
    Vector4f* texels; // the whole texture
    int resX, resY;
    bool rotate;
};

void StoreTexel(Vector4f& out, const Vector4f& value, bool rotate)
{
    // Rotating moves the last component to the front: (x, y, z, w) becomes (w, x, y, z).
    out = rotate ? Vector4f(value.w, value.x, value.y, value.z) : value;
}

void FillCellsJob(void* userData, unsigned index)
{
    FillJob& job = static_cast<FillJob*>(userData)[index];
    // One cell variable is handed to every lookup of the slice, starting from the hint, as
    // successive grid points mostly lie next to each other.
    int32_t cell = job.start;
    for (int i = job.first; i < job.first + job.count; ++i)
    {
        TetrahedronWeights weights;
        job.probes->FindTetrahedron(job.positions[i], cell, weights);
        SphericalHarmonicsL2 sh;
        job.probes->BlendProbes(weights, job.indirectScale, sh);
        // The occlusion per shadow-mask channel.
        float occlusion[4] = {1, 1, 1, 1};
        bool contributed[4] = {false, false, false, false};
        const auto& records = const_cast<LightProbes*>(job.probes)->GetBakedLightOcclusion();
        const auto& cells = job.probes->GetData().m_Tetrahedralization.m_Tetrahedra;
        if (!records.empty() && weights.tetrahedronIndex >= 0 && size_t(weights.tetrahedronIndex) < cells.size())
        {
            const Tetrahedron& t = cells[size_t(weights.tetrahedronIndex)];
            // A negative fourth index marks a cell with just three probes, and it must not be used
            // as an index.
            const int vertices = t.indices[3] < 0 ? 3 : 4;
            for (int v = 0; v < vertices; ++v)
            {
                const size_t probe = size_t(t.indices[v]);
                // There may be fewer occlusion records than probes; a probe without one adds
                // nothing.
                if (probe >= records.size())
                    continue;
                for (int slot = 0; slot < 4; ++slot)
                {
                    const int c = records[probe].m_ShadowMaskChannel[slot];
                    if (c < 0 || c > 3)
                        continue;
                    // A channel starts at 1 and drops to 0 on its first contribution, so a channel
                    // no probe uses stays unoccluded. Two probes with weights 0.25 and 0.75 and
                    // occlusions 1 and 0 give 0.25.
                    if (!contributed[c])
                        occlusion[c] = 0, contributed[c] = true;
                    occlusion[c] += weights.weights[v] * records[probe].m_Occlusion[slot];
                }
            }
        }
        // Inverts the index (z * resY + y) * resX + x used for the positions. With resX 4 and resY
        // 2, cell 13 is x 1, y 1, z 1.
        const int x = i % job.resX, y = (i / job.resX) % job.resY, z = i / (job.resX * job.resY);
        // Each texture row holds four blocks of resX texels side by side: one per colour channel,
        // then the occlusion. For cell 13 above the row starts at texel 48, and its third channel
        // lands at 48 + 2 * 4 + 1 = 57.
        Vector4f* row = job.texels + (size_t(z) * job.resY + y) * size_t(job.resX) * 4;
        for (int channel = 0; channel < 3; ++channel)
        {
            auto k = [&](int n) { return sh.GetCoefficient(channel, n); };
            // In the usual coefficient order, 3, 1 and 2 are the linear terms of x, y and z.
            // Coefficient 6 belongs to 3z² - 1, so subtracting it from coefficient 0 folds its
            // constant part into the ambient term.
            StoreTexel(row[channel * job.resX + x], Vector4f(k(3), k(1), k(2), k(0) - k(6)), job.rotate);
        }
        StoreTexel(row[3 * job.resX + x], Vector4f(occlusion[0], occlusion[1], occlusion[2], occlusion[3]), job.rotate);
    }
}
} // namespace

// Needs a listed graphics API, 3D textures and at least one of the two volume formats; without a
// device the answer is no.
bool IsLightProbeProxyVolumeSupported()
{
    const GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    switch (device->GetRenderer())
    {
    case kGfxApiD3D11:
    case kGfxApiD3D12:
    case kGfxApiOpenGLCore:
    case 14: // Xbox One
    case 13: // PS4
    case kGfxApiVulkan:
    case 16: // Metal
        break;
    default:
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.has3DTexture &&
           (caps.supportsTextureFormat[kProbeVolumeFormatA] || caps.supportsTextureFormat[kProbeVolumeFormatB]);
}

// The strings are the stored field names, so changing one would lose the values saved under it.
// The textures and the dirty flag are runtime state and are not stored.
template <class TransferFunction> void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BoundingBoxMode, "m_BoundingBoxMode");
    transfer.Transfer(m_ResolutionX, "m_ResolutionX");
    transfer.Transfer(m_ResolutionY, "m_ResolutionY");
    transfer.Transfer(m_ResolutionZ, "m_ResolutionZ");
    transfer.Transfer(m_ResolutionProbesPerUnit, "m_ResolutionProbesPerUnit");
    transfer.Transfer(m_BoundingBoxSize, "m_BoundingBoxSize");
    transfer.Transfer(m_BoundingBoxOrigin, "m_BoundingBoxOrigin");
    transfer.Transfer(m_ResolutionMode, "m_ResolutionMode");
    transfer.Transfer(m_ProbePositionMode, "m_ProbePositionMode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(LightProbeProxyVolume)

void LightProbeProxyVolume::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbeProxyVolume>(registry, {259, "LightProbeProxyVolume"});
}

LightProbeProxyVolume::~LightProbeProxyVolume()
{
    for (Texture3D*& texture : m_Textures)
        if (texture != nullptr)
        {
            DestroyObjectInstance(texture);
            texture = nullptr;
        }
}

// The volume owns its textures. Setting each pointer to null here keeps the destructor, which
// repeats the loop, from destroying them again.
void LightProbeProxyVolume::BeforeDestroy()
{
    for (Texture3D*& texture : m_Textures)
        if (texture != nullptr)
        {
            DestroyObjectInstance(texture);
            texture = nullptr;
        }
    Super::BeforeDestroy();
}

void LightProbeProxyVolume::Reset()
{
    Super::Reset();
    m_BoundingBoxMode = 0;
    m_ResolutionX = m_ResolutionY = m_ResolutionZ = 2;
    m_ResolutionProbesPerUnit = 0.25f;
    // An infinite size means not chosen yet; InitCustomBounds replaces it with the renderers'
    // bounds in custom mode.
    m_BoundingBoxSize = Vector3f(INFINITY, INFINITY, INFINITY);
    m_BoundingBoxOrigin = Vector3f(0, 0, 0);
    m_ResolutionMode = 0;
    m_ProbePositionMode = 0;
    m_RefreshMode = 0;
    m_Dirty = true;
}

void LightProbeProxyVolume::CheckConsistency()
{
    Super::CheckConsistency();
    for (uint32_t* r : {&m_ResolutionX, &m_ResolutionY, &m_ResolutionZ})
        *r = std::clamp<uint32_t>(*r, 1, kMaxResolution);
    // The negated comparison is also true for NaN, which therefore becomes 0.01 instead of passing
    // through.
    if (!(m_ResolutionProbesPerUnit > 0.01f))
        m_ResolutionProbesPerUnit = 0.01f;
    if (!(m_ResolutionProbesPerUnit < 1.0f))
        m_ResolutionProbesPerUnit = 1.0f;
    InitCustomBounds();
}

void LightProbeProxyVolume::AddToManager()
{
    if (s_Manager != nullptr)
        s_Manager->Add(*this);
}

void LightProbeProxyVolume::RemoveFromManager()
{
    // The index refers to a record of the manager's last update, so it is dropped on leaving.
    m_FrameIndex = -1;
    if (s_Manager != nullptr)
        s_Manager->Remove(*this);
}

// Unites the bounds of the active renderers below this object that use proxy volumes, in world
// space or in the object's local space. It fails just when there is no game object or transform.
bool LightProbeProxyVolume::ComputeRendererBounds(bool world, AABB& out) const
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->FindComponent<Transform>() : nullptr;
    if (gameObject == nullptr || transform == nullptr)
        return false;
    const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
    MinMaxAABB box;
    bool any = false;
    ForEachHierarchyObject(*gameObject,
                           [&](GameObject& go)
                           {
                               if (!go.IsActiveInHierarchy())
                                   return;
                               for (size_t i = 0; i < go.GetComponentCount(); ++i)
                               {
                                   Renderer* renderer = ObjectCast<Renderer>(go.GetComponentAtIndex(i));
                                   if (renderer == nullptr || !UsesProxyVolume(*renderer))
                                       continue;
                                   const AABB bounds = renderer->GetWorldAABB();
                                   const Vector3f& e = bounds.m_Extent;
                                   // Skips renderers whose bounds are practically a point, which
                                   // would otherwise stretch the box to wherever they sit.
                                   if (e.x * e.x + e.y * e.y + e.z * e.z <= 1.1920929e-7f)
                                       continue;
                                   AABB placed = bounds;
                                   if (!world)
                                       TransformAABB(bounds, worldToLocal, placed);
                                   box.Encapsulate(placed.GetMin());
                                   box.Encapsulate(placed.GetMax());
                                   any = true;
                               }
                           });
    // With no usable renderer the result is a unit cube around the object, so callers still get a
    // box with volume.
    if (!any)
    {
        const Vector3f centre = world ? transform->GetPosition() : Vector3f(0, 0, 0);
        out = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        return true;
    }
    out = box.ToAABB();
    return true;
}

void LightProbeProxyVolume::InitCustomBounds()
{
    // All three components must be infinite. Once a finite size has been stored, this returns
    // early and the custom box no longer follows the renderers.
    if (m_BoundingBoxMode != kCustom ||
        !(std::isinf(m_BoundingBoxSize.x) && std::isinf(m_BoundingBoxSize.y) && std::isinf(m_BoundingBoxSize.z)))
        return;
    AABB local;
    if (!ComputeRendererBounds(false, local))
        return;
    m_BoundingBoxSize = local.m_Extent * 2.0f;
    m_BoundingBoxOrigin = local.m_Center;
}

// Maps the space of m_VolumeBounds to world space. In automatic world mode the bounds are already
// in world space, so the result is the identity.
Matrix4x4f LightProbeProxyVolume::GetVolumeToWorld() const
{
    Matrix4x4f m;
    m.SetIdentity();
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->FindComponent<Transform>() : nullptr;
    if (m_BoundingBoxMode == kAutomaticWorld || transform == nullptr)
        return m;
    m = transform->GetLocalToWorldMatrix();
    if (m_BoundingBoxMode == kCustom)
    {
        Matrix4x4f offset, out;
        offset.SetTranslate(m_BoundingBoxOrigin);
        // The offset is on the right, so a point is moved by the box origin in local space before
        // the transform applies.
        MultiplyMatrices4x4(m, offset, out);
        m = out;
    }
    return m;
}

// Undoes the transform and then the custom origin. In automatic world mode it still returns the
// transform's inverse, so it is the inverse of GetVolumeToWorld in the local and custom modes, the
// ones GetRenderData flags as local.
Matrix4x4f LightProbeProxyVolume::GetWorldToVolume() const
{
    Matrix4x4f m;
    m.SetIdentity();
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->FindComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return m;
    m = transform->GetWorldToLocalMatrix();
    if (m_BoundingBoxMode == kCustom)
    {
        Matrix4x4f offset, out;
        offset.SetTranslate(Vector3f(-m_BoundingBoxOrigin.x, -m_BoundingBoxOrigin.y, -m_BoundingBoxOrigin.z));
        MultiplyMatrices4x4(offset, m, out);
        m = out;
    }
    return m;
}

void LightProbeProxyVolume::UpdateBounds()
{
    // Must come first, since a still infinite custom size would make the box below infinite.
    InitCustomBounds();
    AABB bounds;
    // The custom box is centred on zero because its origin is already part of the volume matrices;
    // adding it here would apply it twice.
    if (m_BoundingBoxMode == kCustom)
        bounds = AABB(Vector3f(0, 0, 0), m_BoundingBoxSize * 0.5f);
    else if (!ComputeRendererBounds(m_BoundingBoxMode == kAutomaticWorld, bounds))
        return;
    m_VolumeBounds = bounds;
    AABB world;
    TransformAABB(bounds, GetVolumeToWorld(), world);
    // The comparison is made in world space, so moving the object counts as a change even when its
    // local bounds stay the same: the probes around it differ.
    const bool changed = !(world.m_Center == m_WorldBounds.m_Center) || !(world.m_Extent == m_WorldBounds.m_Extent);
    m_WorldBounds = world;
    if (changed && m_RefreshMode == 0)
        m_Dirty = true;
}

// Rounds to the nearest power of two, with ties going up: 5 gives 4, while 6 is equally far from 4
// and 8 and gives 8. Zero and negative input give 0, which UpdateResolution raises to 1.
int NearestPowerOfTwoForVolume(int n)
{
    if (n <= 0)
        return 0;
    int power = 1;
    while (power < n)
        power *= 2;
    const int half = power / 2;
    return n - half >= power - n ? power : half;
}

// Chooses the number of grid points per axis, from 1 to 32, either from the custom values or from
// the size of the bounds times the density. It reads m_VolumeBounds, so UpdateBounds has to run
// before it.
void LightProbeProxyVolume::UpdateResolution()
{
    int resolution[3];
    const uint32_t custom[3] = {m_ResolutionX, m_ResolutionY, m_ResolutionZ};
    Vector3f scale(1, 1, 1);
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->FindComponent<Transform>() : nullptr;
    // World bounds already include the scale; local and custom bounds do not, so it is applied to
    // them below.
    if (transform != nullptr && m_BoundingBoxMode != kAutomaticWorld)
        scale = transform->GetLocalScale();
    const float scales[3] = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    const float sizes[3] = {m_VolumeBounds.m_Extent.x * 2, m_VolumeBounds.m_Extent.y * 2,
                            m_VolumeBounds.m_Extent.z * 2};
    const float density = std::clamp(m_ResolutionProbesPerUnit, 0.01f, 1.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        int r;
        if (m_ResolutionMode == 1)
            r = int(std::min<uint32_t>(std::max<uint32_t>(custom[axis], 1), kMaxResolution));
        else
        {
            // A local size of 10 with scale 2 and density 0.25 gives 5 points, which rounds to a
            // power of two of 4.
            const float s = sizes[axis] * (m_BoundingBoxMode != kAutomaticWorld ? scales[axis] : 1.0f);
            r = std::max(NearestPowerOfTwoForVolume(int(std::floor(s * density + 0.5f))), 1);
        }
        // The cap is needed after rounding: a size of 200 at density 1 would give 256.
        resolution[axis] = std::min(r, kMaxResolution);
    }
    // Compared before the copy below overwrites the old resolution.
    if ((resolution[0] != m_Resolution[0] || resolution[1] != m_Resolution[1] || resolution[2] != m_Resolution[2]) &&
        m_RefreshMode == 0)
        m_Dirty = true;
    std::copy(resolution, resolution + 3, m_Resolution);
}

AABB LightProbeProxyVolume::GetTextureBounds() const
{
    AABB bounds = m_VolumeBounds;
    // In this mode the outermost samples must lie on the faces of the box, but texel centres sit
    // half a texel inside the texture. Growing the extent by n / (n - 1) makes up for it: with
    // extent 1 and 3 points it becomes 1.5, and the centres fall at -1, 0 and 1. An axis with one
    // point is left alone, as the divisor would be 0.
    if (m_ProbePositionMode == 0)
    {
        float* extents[3] = {&bounds.m_Extent.x, &bounds.m_Extent.y, &bounds.m_Extent.z};
        for (int axis = 0; axis < 3; ++axis)
            if (m_Resolution[axis] > 1)
                *extents[axis] *= float(m_Resolution[axis]) / float(m_Resolution[axis] - 1);
    }
    return bounds;
}

// Keeps textures of the right size and replaces the others. The width is four times the grid's,
// for the four blocks FillCellsJob writes. A texture that can't be created stays null and is tried
// again on the next call.
void LightProbeProxyVolume::EnsureTextures()
{
    const int width = 4 * m_Resolution[0], height = m_Resolution[1], depth = m_Resolution[2];
    for (Texture3D*& texture : m_Textures)
    {
        if (texture != nullptr && (texture->GetDataWidth() != width || texture->GetDataHeight() != height ||
                                   texture->GetDataDepth() != depth))
        {
            DestroyObjectInstance(texture);
            texture = nullptr;
        }
        if (texture != nullptr)
            continue;
        texture = Object::Produce<Texture3D>();
        texture->Reset();
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        texture->SetHideFlags(kHiddenNotSaved);
        texture->SetName("LPPV_SHCoefficients");
        if (!texture->Create(width, height, depth, kTexFormatARGBFloat, false))
        {
            DestroyObjectInstance(texture);
            texture = nullptr;
            continue;
        }
        texture->SetFilterMode(1);
        texture->SetWrapMode(1);
    }
}

// Returns the search hint of the first active renderer that uses a proxy volume, or -1. Once a
// hint is found, the rest of the walk does nothing.
int32_t LightProbeProxyVolume::FindStartCell() const
{
    int32_t found = -1;
    if (GameObject* gameObject = GetGameObject())
        ForEachHierarchyObject(*gameObject,
                               [&](GameObject& go)
                               {
                                   if (found != -1 || !go.IsActiveInHierarchy())
                                       return;
                                   for (size_t i = 0; i < go.GetComponentCount(); ++i)
                                       if (Renderer* renderer = ObjectCast<Renderer>(go.GetComponentAtIndex(i)))
                                           if (UsesProxyVolume(*renderer))
                                           {
                                               found = renderer->GetNodeData().lightProbeSearchHint;
                                               return;
                                           }
                               });
    return found;
}

void LightProbeProxyVolume::FillTexture()
{
    // Alternates between the two textures, so the one filled last time keeps its contents while
    // the other is written.
    m_CurrentTexture = 1 - m_CurrentTexture;
    Texture3D* texture = m_Textures[m_CurrentTexture];
    auto* lightmaps = dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot));
    const LightProbes* probes = lightmaps != nullptr ? lightmaps->GetLightProbes() : nullptr;
    if (texture == nullptr || probes == nullptr)
        return;
    const int resX = m_Resolution[0], resY = m_Resolution[1], resZ = m_Resolution[2];
    const int cells = resX * resY * resZ;
    const AABB bounds = GetTextureBounds();
    const Vector3f minimum = bounds.GetMin();
    const Vector3f size = bounds.m_Extent * 2.0f;
    const Matrix4x4f toWorld = GetVolumeToWorld();
    std::vector<Vector3f> positions(static_cast<size_t>(cells));
    for (int z = 0; z < resZ; ++z)
        for (int y = 0; y < resY; ++y)
            for (int x = 0; x < resX; ++x)
            {
                // Samples at texel centres, hence the half. The bounds come from GetTextureBounds,
                // the same that GetRenderData hands out, so sampling and lookup agree.
                Vector3f p(minimum.x + size.x * (x + 0.5f) / resX, minimum.y + size.y * (y + 0.5f) / resY,
                           minimum.z + size.z * (z + 0.5f) / resZ);
                // The probes are looked up in world space; in automatic world mode the point is
                // there already.
                if (m_BoundingBoxMode != kAutomaticWorld)
                    p = toWorld.MultiplyPoint3(p);
                positions[size_t((z * resY + y) * resX + x)] = p;
            }
    std::vector<Vector4f> texels(size_t(cells) * 4);
    // Rounds up so that a partial slice gets its own job: 65 cells make two jobs, of 64 and 1
    // cells.
    const int jobCount = (cells + kCellsPerJob - 1) / kCellsPerJob;
    std::vector<FillJob> jobs(static_cast<size_t>(jobCount));
    const int32_t start = FindStartCell();
    const bool rotate = !GetGraphicsCaps().supportsTextureFormat[kTexFormatARGBFloat];
    for (int j = 0; j < jobCount; ++j)
        jobs[size_t(j)] = FillJob{probes,
                                  lightmaps->GetGISettings().m_IndirectOutputScale,
                                  start,
                                  positions.data(),
                                  j * kCellsPerJob,
                                  std::min(kCellsPerJob, cells - j * kCellsPerJob),
                                  texels.data(),
                                  resX,
                                  resY,
                                  rotate};
    JobGroupHandle fence;
    SubmitParallelJob(fence, &FillCellsJob, jobs.data(), jobCount, nullptr);
    // The jobs point into vectors local to this function, so it must not go on or return before
    // they finish.
    WaitForJobGroup(fence);
    // The vectors are handed over as raw bytes of a four-float format, so they must not contain
    // padding.
    static_assert(sizeof(Vector4f) == 16);
    texture->SetLevelBytes(texels.data(), texels.size() * sizeof(Vector4f));
    texture->Apply(false);
}

// EnsureTextures has to come first: FillTexture writes four texels per cell of the current
// resolution, and the texture must have that size.
bool LightProbeProxyVolume::RefreshTexture()
{
    EnsureTextures();
    FillTexture();
    m_Dirty = false;
    return GetCurrentTexture() != nullptr;
}

// Without a current texture the record keeps its default values.
LightProbeProxyVolumeRenderData LightProbeProxyVolume::GetRenderData() const
{
    LightProbeProxyVolumeRenderData data;
    Texture3D* texture = GetCurrentTexture();
    if (texture == nullptr)
        return data;
    data.textureID = texture->GetTextureID().m_ID;
    // The width of one texel in texture coordinates, counted over all four blocks: 8 points across
    // give 1/32.
    data.texelSizeX = 1.0f / float(4 * m_Resolution[0]);
    data.textureBounds = GetTextureBounds();
    data.worldToVolume = GetWorldToVolume();
    data.local = m_BoundingBoxMode == kAutomaticLocal || m_BoundingBoxMode == kCustom;
    return data;
}

void LightProbeProxyVolumeManager::Add(LightProbeProxyVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

void LightProbeProxyVolumeManager::Remove(LightProbeProxyVolume& volume)
{
    auto found = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (found == m_Volumes.end())
        return;
    *found = m_Volumes.back();
    m_Volumes.pop_back();
}

void LightProbeProxyVolumeManager::OnLightProbesChanged()
{
    // Volumes in other refresh modes are left as they are; mode 1 refills on each update anyway.
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (volume->GetRefreshMode() == 0)
            volume->m_Dirty = true;
}

void LightProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
        return;
    m_Records.clear();
    auto* lightmaps = dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot));
    // Decided once per update for all volumes. Bounds and resolution are updated even when it is
    // false, but no texture is filled.
    m_Supported = lightmaps != nullptr && lightmaps->HasLightProbes() && IsLightProbeProxyVolumeSupported();
    for (size_t n = 0; n < m_Volumes.size(); ++n)
    {
        LightProbeProxyVolume& volume = *m_Volumes[n];
        // The index equals the position of the volume's record, since exactly one record is
        // appended per volume, even for one without a texture.
        volume.m_FrameIndex = int16_t(n);
        volume.UpdateBounds();
        volume.UpdateResolution();
        if (m_Supported && (volume.GetRefreshMode() == 1 || volume.IsDirty()))
            volume.RefreshTexture();
        m_Records.push_back(volume.GetRenderData());
    }
}

void CreateLightProbeProxyVolumeManager()
{
    // A second call does nothing, so the callback is registered once per manager.
    if (s_Manager != nullptr)
        return;
    s_Manager = new LightProbeProxyVolumeManager();
    GetGlobalCallbacks().lightProbesChanged.Register(&LightProbesChanged);
}

void DestroyLightProbeProxyVolumeManager()
{
    // The callback goes before the manager is deleted, and the null pointer afterwards turns later
    // calls from volumes into no-ops.
    GetGlobalCallbacks().lightProbesChanged.Unregister(&LightProbesChanged);
    delete s_Manager;
    s_Manager = nullptr;
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return s_Manager;
}
