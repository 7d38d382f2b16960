/*
 * Draws one terrain's detail meshes for one camera, keeping a map of built patch meshes per render
 * mode and submitting the entries marked visible as intermediate renderers. Render advances the
 * wave phase and frame counter, finds the patch range around the camera, builds missing patches
 * through GetOrCreatePatch, culls them and sends each mode's patches with one property sheet. Map
 * keys are row-major patch indices, the same as in the database's patch array, which lets
 * RemoveDirtyPatches match entries to dirty patches. The renderer owns its meshes and materials,
 * and entries leave the maps through Erase.
 */
#include "Runtime/Landscape/Details/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Landscape/Details/DetailPatchMeshes.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// Indexed by render mode, so the order must match the mode numbers passed to the mesh builder.
constexpr const char* kDetailShaders[DetailRenderer::kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass"};
constexpr uint32_t kHiddenFlags = 61;

Shader* FindDetailShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// A patch coordinate kept inside the int range; patch counts are far
// smaller, so the clamped ends read as the same first or last patch.
float ClampPatchCoordinate(float value)
{
    // Converting a float outside the int range is undefined, so the limit of 2^30 is applied
    // before the cast. fmax also turns NaN into the lower limit.
    return std::fmin(std::fmax(value, -1073741824.0f), 1073741824.0f);
}

// Truncation toward zero, after stepping just below for negative values (a floor).
int FloorPatch(float value)
{
    value = ClampPatchCoordinate(value);
    // For example, -0.3 becomes about -1.3 and truncates to -1; a plain cast would give 0, the
    // same patch as +0.3.
    return static_cast<int>(value < 0.0f ? value - 0.99999994f : value);
}

// A property id looked up now (never queued: the names are temporaries).
FastPropertyName Named(const char* name)
{
    FastPropertyName id;
    id.index = GetPropertyIDFromString(name);
    return id;
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

// Creates one material per mode. A missing shader is replaced by Diffuse, and the flag gathers the
// misses so that one message is logged however many modes lack theirs.
DetailRenderer::DetailRenderer(int32_t terrainDataID, const Vector3f& position, uint32_t lightmapIndices)
    : m_TerrainDataID(terrainDataID), m_LightmapIndices(lightmapIndices), m_Position(position)
{
    bool missing = false;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = FindDetailShader(kDetailShaders[mode]);
        if (shader == nullptr)
        {
            missing = true;
            shader = FindDetailShader("Diffuse");
        }
        m_Materials[mode] = Material::CreateMaterial(shader, kHiddenFlags);
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(Named("_Cutoff"), 0.375f);
    }
    if (missing)
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                   "in Graphics settings.",
                   0, __FILE__, __LINE__, 1);
}

DetailRenderer::~DetailRenderer()
{
    for (PatchCache& cache : m_Caches)
        while (!cache.empty())
            Erase(cache, cache.begin());
    for (Material*& material : m_Materials)
        if (material != nullptr)
            DestroyObjectInstance(material);
}

// The map holds raw mesh pointers, so the mesh is destroyed before its entry goes, or it would
// leak. Loops that walk a cache pass it++, which steps on before the node is removed.
void DetailRenderer::Erase(PatchCache& cache, PatchCache::iterator at)
{
    if (at->second.mesh != nullptr)
        DestroyObjectInstance(at->second.mesh);
    cache.erase(at);
}

// Nothing is rebuilt here; the next Render builds the patches it reaches from the density and
// heights of that moment. The counter rises even when nothing was cached.
void DetailRenderer::ReloadAllDetails()
{
    ++m_ReloadCount;
    for (PatchCache& cache : m_Caches)
        while (!cache.empty())
            Erase(cache, cache.begin());
}

// The dirty flags are read but not cleared, so this has to run while they are still set. A dirty
// patch loses its meshes in every mode.
void DetailRenderer::RemoveDirtyPatches()
{
    TerrainData* data = PPtr<TerrainData>::FromInstanceID(m_TerrainDataID).Resolve();
    if (data == nullptr)
        return;
    const auto& patches = data->GetDetailDatabase().GetPatches();
    for (PatchCache& cache : m_Caches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            const size_t index = static_cast<size_t>(it->first);
            if (index < patches.size() && patches[index].dirty)
                Erase(cache, it++);
            else
                ++it;
        }
}

// The centre is rounded to the nearest patch border and the radius is rounded up plus one. With 16
// patches over 512 units, x = 100 and distance 80, the centre is int(3.125 + 0.5) = 3 and the
// radius 3 + 1 = 4, so columns -1 to 7 clamp to 0 to 7. It needs at least one patch and non-zero
// sizes, which Render checks first.
DetailRenderer::PatchRange DetailRenderer::ComputePatchRange(const Vector3f& c, float viewDistance, int n,
                                                             const Vector3f& size)
{
    const int cx = FloorPatch(float(n) * c.x / size.x + 0.5f);
    const int cz = FloorPatch(float(n) * c.z / size.z + 0.5f);
    const int rx = static_cast<int>(ClampPatchCoordinate(std::ceil(float(n) * viewDistance / size.x))) + 1;
    const int rz = static_cast<int>(ClampPatchCoordinate(std::ceil(float(n) * viewDistance / size.z))) + 1;
    const auto clampPatch = [n](int value) { return std::clamp(value, 0, n - 1); };
    return {clampPatch(cx - rx), clampPatch(cx + rx), clampPatch(cz - rz), clampPatch(cz + rz)};
}

// Density matters only when the mesh is built; a cached mesh is returned unchanged for another
// density until it is erased. With 16 patches a side, patch (3, 2) has key 2 * 16 + 3 = 35. The
// reference stays valid while other entries are added, since std::map nodes do not move.
CachedDetailPatch& DetailRenderer::GetOrCreatePatch(TerrainData& data, int x, int y, int mode, float density)
{
    DetailDatabase& details = data.GetDetailDatabase();
    CachedDetailPatch& entry = m_Caches[mode][y * details.GetPatchCount() + x];
    if (!entry.built)
    {
        entry.mesh =
            DetailPatchMeshes::BuildDetailPatchMesh(details, data.GetHeightmap(), x, y, m_TerrainSize, mode, density);
        // A null result is remembered, so a patch without objects of this mode is not built again
        // on each Render.
        entry.empty = entry.mesh == nullptr;
        entry.x = x, entry.y = y;
        entry.built = true;
    }
    entry.lastUsedFrame = m_FrameCounter;
    return entry;
}

void DetailRenderer::Render(Camera& camera, float viewDistance, int layer, float density, bool collectPatches)
{
    density = std::clamp(density, 0.0f, 1.0f);
    TerrainData* data = PPtr<TerrainData>::FromInstanceID(m_TerrainDataID).Resolve();
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    if (const TimeManager* time = GetTimeManager())
        m_WavePhase += details.GetWavingGrassStrength() * time->GetDeltaTime() * 0.05f;
    // Counts Render calls that found terrain data. It must rise before any patch is stamped, or
    // the collecting step could not tell patches used now from older ones.
    ++m_FrameCounter;
    // Stored in the member because GetOrCreatePatch passes it to the mesh builder.
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int n = details.GetPatchCount();
    // Without this, ComputePatchRange would divide by zero or clamp to an upper bound of -1.
    if (n == 0 || m_TerrainSize.x == 0.0f || m_TerrainSize.z == 0.0f)
        return;
    // Runs before the atlas is assigned and before any mesh is built, so both use the refreshed
    // prototypes.
    if (details.ArePrototypesDirty())
        details.RefreshDetailPrototypes();
    const FastPropertyName mainTex = Named("_MainTex");
    for (Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(mainTex))
            material->SetTexture(mainTex, details.GetAtlas());

    const Transform* cameraTransform = camera.GetTransform();
    const Vector3f cameraPosition = cameraTransform != nullptr ? cameraTransform->GetPosition() : Vector3f(0, 0, 0);
    // Patch meshes and their bounds are relative to the terrain's corner, so range and distance
    // tests use this local position.
    const Vector3f c = cameraPosition - m_Position;
    const PatchRange range = ComputePatchRange(c, viewDistance, n, m_TerrainSize);
    const float maxDist2 = viewDistance * viewDistance;
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    const bool billboardsOk = m_Materials[0] != nullptr && m_Materials[0]->GetShader() != nullptr &&
                              m_Materials[0]->GetShader()->IsSupported();

    const auto& patches = details.GetPatches();
    // When collecting, only the patches in range are visited. Otherwise the whole terrain is
    // walked, so meshes are built for distant patches too and stay cached.
    const int x0 = collectPatches ? range.minX : 0, x1 = collectPatches ? range.maxX : n - 1;
    const int z0 = collectPatches ? range.minZ : 0, z1 = collectPatches ? range.maxZ : n - 1;
    for (int y = z0; y <= z1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const size_t index = static_cast<size_t>(x + y * n);
            // A patch skipped here is not stamped as used, so a collecting pass drops whatever was
            // cached for it.
            if (index >= patches.size() || patches[index].numberOfObjects.empty())
                continue;
            for (int mode = billboardsOk ? 0 : 1; mode < kModeCount; ++mode)
            {
                CachedDetailPatch& entry = GetOrCreatePatch(*data, x, y, mode, density);
                entry.visible = false;
                // The empty test comes first because an empty entry has no mesh to ask for bounds.
                if (entry.empty || (!collectPatches && (x > range.maxX || y > range.maxZ)))
                    continue;
                const AABB& local = entry.mesh->GetBounds();
                if (SqrDistancePointAABB(c, local) > maxDist2)
                    continue;
                AABB world = local;
                // The frustum planes are in world space, so a copy of the box is moved there and
                // the mesh's own bounds stay local.
                world.m_Center = world.m_Center + m_Position;
                entry.visible = IntersectAABBPlanes(world, planes, 6);
            }
        }

    // The camera's vectors for the billboards: world up in its plane, and right.
    Vector3f up(0.0f, 0.0f, 0.0f), right(0.0f, 0.0f, 0.0f);
    if (cameraTransform != nullptr)
    {
        // Dropping z in camera space projects world up onto the view plane. Looking straight up or
        // down leaves nothing, and NormalizedOrZero then makes both up and right zero.
        Vector3f localUp = cameraTransform->InverseTransformDirection(Vector3f(0, 1, 0));
        localUp.z = 0.0f;
        up = NormalizedOrZero(cameraTransform->TransformDirection(localUp));
        const Vector3f forward = cameraTransform->TransformDirection(Vector3f(0, 0, -1));
        right = NormalizedOrZero(Cross(forward, up));
    }
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    const ColorRGBA& tint = details.GetWavingGrassTint();
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        // One sheet serves all patches of the mode; the reference taken here is released after the
        // loop.
        PropertyValueSheet* sheet = new PropertyValueSheet(kMemShader);
        sheet->SetFloat(Named("_maxDistanceSqr"), maxDist2);
        // The w component is the inverse squared distance: a view distance of 80 gives 1 / 6400.
        sheet->SetVector(Named("_CameraPosition"), Vector4f(c.x, c.y, c.z, 1.0f / maxDist2));
        sheet->SetVector(Named("_WaveAndDistance"),
                         Vector4f(m_WavePhase, details.GetWavingGrassSpeed() * 0.4f,
                                  mode == 1 ? 0.0f : details.GetWavingGrassAmount() * 6.0f, maxDist2));
        sheet->SetVector(Named("_WavingTint"), Vector4f(tint.r, tint.g, tint.b, tint.a));
        sheet->SetVector(Named("_CameraRight"), Vector4f(right.x, right.y, right.z, 0.0f));
        sheet->SetVector(Named("_CameraUp"), Vector4f(up.x, up.y, up.z, 0.0f));
        const int32_t materialID = m_Materials[mode] != nullptr ? m_Materials[mode]->GetInstanceID() : 0;
        for (auto& [key, entry] : m_Caches[mode])
        {
            // A visible entry has a mesh, since the flag is set only after the empty test.
            if (!entry.visible)
                continue;
            MeshIntermediateRenderer* patch =
                CreateMeshIntermediateRenderer(matrix, entry.mesh, materialID, layer, 0, true, 0, &camera);
            if (patch == nullptr)
                continue;
            patch->SetActiveProperties(sheet);
            RendererNodeData& node = patch->GetNodeData();
            // Two indices share one value, the lightmap in the low 16 bits and the realtime one in
            // the high 16: 0x00020003 gives 3 and 2.
            node.lightmapIndex = static_cast<uint16_t>(m_LightmapIndices & 0xFFFFu);
            node.realtimeLightmapIndex = static_cast<uint16_t>(m_LightmapIndices >> 16);
            node.lightmapST = m_LightmapScaleOffset[0];
            node.realtimeLightmapST = m_LightmapScaleOffset[1];
        }
        sheet->Release();
    }

    // Collecting: the patches this pass did not reach are dropped.
    if (!collectPatches)
        return;
    for (PatchCache& cache : m_Caches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            // Patches used in this pass carry the current counter value, so a smaller stamp means
            // the pass did not reach them.
            if (it->second.lastUsedFrame < m_FrameCounter)
                Erase(cache, it++);
            else
                ++it;
        }
}
