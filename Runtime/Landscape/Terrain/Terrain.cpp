/*
 * Ties a terrain's settings and its TerrainData to the objects that draw it. For each camera,
 * GetRenderers makes or finds a record holding a patch renderer, a tree drawer and a detail
 * renderer, while the splat materials are shared between cameras and exist only while the terrain
 * is registered with the manager. Setters push cheap changes into the existing records, and larger
 * changes call Flush, after which records are made again on demand. Data changes arrive through
 * HandleTerrainChanged and mostly wait as flags until ApplyPendingChanges runs. The records own
 * their renderers through raw pointers, so they must be released through DestroyRecord.
 */
#include "Runtime/Landscape/Terrain/Terrain.h"

#include <algorithm>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Landscape/Details/DetailRenderer.h"
#include "Runtime/Landscape/Terrain/SplatMaterials.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainManager.h"
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Landscape/Terrain/TreeRenderer.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Terrain)

namespace
{
// Both 16-bit halves are 0xFFFF, so neither a baked nor a realtime lightmap is assigned.
constexpr uint32_t kNoLightmaps = 0xFFFFFFFFu;
// Scale is in x and y, offset in z and w, so this value leaves coordinates unchanged.
const Vector4f kIdentityScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);

uint32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<uint32_t>(time->GetFrameCount()) : 0u;
}
} // namespace

Terrain::Terrain(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    Reset();
}

Terrain::~Terrain()
{
    // The active list never keeps a destroyed terrain.
    if (TerrainManager* manager = m_Registered ? GetTerrainManager() : nullptr)
        manager->RemoveActiveTerrain(this);
    // The records hold raw pointers and would leak if the array were simply destroyed.
    Flush();
    SetSplatMaterialPropertyBlock(nullptr);
}

// The terrain keeps its own copy of the sheet, so later edits by the caller have no effect until
// it is set again. Null removes the block.
void Terrain::SetSplatMaterialPropertyBlock(const PropertyValueSheet* sheet)
{
    if (sheet == nullptr)
    {
        if (m_SplatPropertyBlock != nullptr)
            m_SplatPropertyBlock->Release();
        m_SplatPropertyBlock = nullptr;
        return;
    }
    // A reference count of 1 means only this terrain holds the block, so it can be overwritten in
    // place. Otherwise a new copy replaces it and only the terrain's reference is released.
    if (m_SplatPropertyBlock != nullptr && m_SplatPropertyBlock->GetRefCount() == 1)
        m_SplatPropertyBlock->CopyFrom(*sheet);
    else
    {
        // A draw still holds the old block: it keeps its values.
        PropertyValueSheet* copy = new PropertyValueSheet(kMemTerrain, *sheet);
        if (m_SplatPropertyBlock != nullptr)
            m_SplatPropertyBlock->Release();
        m_SplatPropertyBlock = copy;
    }
    // The hash has to follow each change of content, whichever branch made it.
    m_SplatPropertyBlock->ComputeHash();
}

void Terrain::GetSplatMaterialPropertyBlock(PropertyValueSheet& out) const
{
    if (m_SplatPropertyBlock != nullptr)
        out.CopyFrom(*m_SplatPropertyBlock);
    else
        out.Clear(true);
}

bool Terrain::AddTreeInstance(const TreeInstance& instance)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return false;
    // Read before the insertion, since afterwards the list is never empty and the first tree could
    // not be told apart.
    const bool hadTrees = !data->GetTreeInstances().empty();
    if (!data->AddTree(instance))
        return false;
    // The new tree is taken to be the last in the list, so with 10 trees before, the injected
    // index is 10.
    const int added = static_cast<int>(data->GetTreeInstances().size()) - 1;
    ForEachRecord(
        [&](TerrainCameraRenderers& record)
        {
            // A drawer that already has trees takes the single new one. If this is the first tree,
            // or the record has no drawer, a drawer is built from the whole database, and the LOD
            // bias must then be applied again because it lives in the drawer.
            if (hadTrees && record.trees != nullptr)
            {
                record.trees->InjectTree(added);
                return;
            }
            delete record.trees;
            record.trees = new TreeDrawer(&data->GetTreeDatabase(), data->GetHeightmap().GetSize(), GetPosition());
            record.trees->SetLODBiasMultiplier(m_TreeLODBiasMultiplier);
        });
    return true;
}

// Returns how many trees were removed. The drawers reload only if that is above zero, so a miss
// costs no rebuild.
int Terrain::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return 0;
    const int removed = data->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex);
    if (removed > 0)
        ForEachRecord(
            [](TerrainCameraRenderers& record)
            {
                if (record.trees != nullptr)
                    record.trees->ReloadTrees();
            });
    return removed;
}

void Terrain::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Terrain>(registry, {218, "Terrain"});
}

// Assigns the fields directly, not through the setters, so no renderer or material is touched. The
// terrain data reference keeps its value.
void Terrain::Reset()
{
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_HeightmapPixelError = 5.0f;
    m_SplatMapDistance = 1000.0f;
    m_HeightmapMaximumLOD = 0;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = 0;
    m_LegacySpecular = ColorRGBA32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    m_MaterialTemplate = PPtr<Material>();
    m_LightmapIndices = kNoLightmaps;
    m_LightmapScaleOffset = {kIdentityScaleOffset, kIdentityScaleOffset};
    m_BakeLightProbesForTrees = true;
    m_DynamicUVST = kIdentityScaleOffset;
    m_ChunkDynamicUVST = kIdentityScaleOffset;
}

template <class TransferFunction> void Terrain::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Read into a local so that SetTerrainData can compare it with the current reference, move the
    // user registration and flush old renderers. Reading straight into the member would hide the
    // change.
    PPtr<TerrainData> data = m_TerrainData;
    transfer.Transfer(data, "m_TerrainData");
    if (TransferFunction::IsReading())
        SetTerrainData(data);
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_MaterialType, "m_MaterialType");
    transfer.TransferWithTypeString(m_LegacySpecular, "m_LegacySpecular", "ColorRGBA");
    transfer.Transfer(m_LegacyShininess, "m_LegacyShininess");
    // Passed through a local for the same reason: SetMaterialTemplate returns early if the member
    // already has the new value. The material type is read before this because the setter hands it
    // on to the splat materials.
    PPtr<Material> materialTemplate = m_MaterialTemplate;
    transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    if (TransferFunction::IsReading())
    {
        SetMaterialTemplate(materialTemplate);
        // Before version 3 the template alone chose custom or legacy diffuse.
        if (transfer.IsVersionAtMost(2))
            m_MaterialType = materialTemplate.GetInstanceID() != 0 ? 3 : 1;
    }
    // The two indices share one 32-bit field but are stored as separate 16-bit values. After
    // reading they are joined again with baked in the low half: baked 3 and no realtime lightmap
    // give 0xFFFF0003.
    uint16_t baked = GetLightmapIndex(), realtime = GetRealtimeLightmapIndex();
    transfer.Transfer(baked, "m_LightmapIndex", 0x800001);
    transfer.Transfer(realtime, "m_LightmapIndexDynamic", 0x800001);
    if (TransferFunction::IsReading())
        m_LightmapIndices = uint32_t(baked) | (uint32_t(realtime) << 16);
    transfer.Transfer(m_LightmapScaleOffset[0], "m_LightmapTilingOffset");
    transfer.Transfer(m_LightmapScaleOffset[1], "m_LightmapTilingOffsetDynamic");
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST");
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST");
}

void Terrain::AddToManager()
{
    // Without the terrain module (a tool writing scenes) nothing draws, so
    // no materials are made either.
    TerrainManager* manager = GetTerrainManager();
    if (manager == nullptr)
        return;
    manager->AddActiveTerrain(this);
    m_Registered = true;
    // Applies the same rule as SetMaterialSettings: only type 3 uses the template, so the first
    // creation and later changes agree.
    const PPtr<Material> materialTemplate = m_MaterialType == 3 ? m_MaterialTemplate : PPtr<Material>();
    m_SplatMaterials =
        std::make_unique<SplatMaterials>(m_TerrainData, materialTemplate, GetTerrainShaderNames(m_MaterialType),
                                         m_LegacySpecular.GetPacked(), m_LegacyShininess);
    // Registers this game object with the data; RemoveFromManager and ReplaceUser undo it, so
    // additions and removals have to stay paired.
    if (TerrainData* data = GetTerrainData())
        data->AddUser(GetGameObject());
}

void Terrain::RemoveFromManager()
{
    // Makes a second call, or a call on a terrain that was never added, do nothing. The user
    // registration is therefore removed only once.
    if (!m_Registered)
        return;
    if (TerrainManager* manager = GetTerrainManager())
        manager->RemoveActiveTerrain(this);
    m_Registered = false;
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(GetGameObject());
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->Reset();
    m_SplatMaterials.reset();
    // The records go as well; GetRenderers creates new ones if the terrain is drawn again.
    Flush();
}

// The quad mesh is created by GetQuadMesh and belongs to this terrain, so it is destroyed here,
// before the base class does its own teardown.
void Terrain::BeforeDestroy()
{
    if (Mesh* quad = m_QuadMesh.Resolve())
        DestroyObjectInstance(quad);
    m_QuadMesh = PPtr<Mesh>();
    Super::BeforeDestroy();
}

// Moves this game object's registration from one data object to the other. Either side may be
// null, as when data is first assigned or cleared.
void Terrain::ReplaceUser(TerrainData* from, TerrainData* to)
{
    if (from != nullptr)
        from->RemoveUser(GetGameObject());
    if (to != nullptr)
        to->AddUser(GetGameObject());
}

void Terrain::SetTerrainData(PPtr<TerrainData> data)
{
    // Compares instance IDs, so assigning the same data again keeps the renderers and materials.
    if (data.GetInstanceID() == m_TerrainData.GetInstanceID())
        return;
    if (m_Registered)
    {
        // Must run before m_TerrainData is assigned, because the old data is resolved from that
        // member.
        ReplaceUser(m_TerrainData.Resolve(), data.Resolve());
        if (m_SplatMaterials != nullptr)
        {
            // The splat materials take their terrain data at construction, so a change of data
            // needs a new object.
            m_SplatMaterials = std::make_unique<SplatMaterials>(
                data, m_MaterialType == 3 ? m_MaterialTemplate : PPtr<Material>(),
                GetTerrainShaderNames(m_MaterialType), m_LegacySpecular.GetPacked(), m_LegacyShininess);
            m_SplatMaterials->Update();
        }
    }
    m_TerrainData = data;
    // The tree drawers hold a pointer to the old data's tree database, so the records cannot
    // outlive the switch.
    Flush();
}

Material* Terrain::GetMaterialTemplate() const
{
    return m_MaterialTemplate.Resolve();
}

void Terrain::SetMaterialTemplate(PPtr<Material> material)
{
    if (material.GetInstanceID() == m_MaterialTemplate.GetInstanceID())
        return;
    m_MaterialTemplate = material;
    // SetMaterialSettings ignores the template unless the type is 3, so for other types this
    // stores the reference and leaves the materials as they are.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetMaterialSettings(m_MaterialType, m_MaterialTemplate);
}

void Terrain::SetMaterialType(int type)
{
    if (type == m_MaterialType)
        return;
    m_MaterialType = type;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetMaterialSettings(m_MaterialType, m_MaterialTemplate);
}

void Terrain::SetLegacySpecular(ColorRGBA32 colour)
{
    if (colour == m_LegacySpecular)
        return;
    m_LegacySpecular = colour;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetLegacySettings(m_LegacySpecular.GetPacked(), m_LegacyShininess);
}

void Terrain::SetLegacyShininess(float shininess)
{
    if (shininess == m_LegacyShininess)
        return;
    m_LegacyShininess = shininess;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetLegacySettings(m_LegacySpecular.GetPacked(), m_LegacyShininess);
}

template <class Visit> void Terrain::ForEachRecord(Visit visit)
{
    for (TerrainCameraRenderers& record : m_Renderers)
        visit(record);
}

void Terrain::SetDetailObjectDensity(float density)
{
    // Clamped before the comparison, so setting 1.5 while the density is already 1.0 returns early
    // and reloads nothing.
    density = std::clamp(density, 0.0f, 1.0f);
    if (density == m_DetailObjectDensity)
        return;
    m_DetailObjectDensity = density;
    ForEachRecord(
        [](TerrainCameraRenderers& record)
        {
            if (record.details != nullptr)
                record.details->ReloadAllDetails();
        });
}

void Terrain::SetTreeLODBiasMultiplier(float multiplier)
{
    // Kept in the terrain too, because drawers created later by GetRenderers or AddTreeInstance
    // start from this value.
    m_TreeLODBiasMultiplier = multiplier;
    ForEachRecord(
        [multiplier](TerrainCameraRenderers& record)
        {
            if (record.trees != nullptr)
                record.trees->SetLODBiasMultiplier(multiplier);
        });
}

// Takes both indices at once, baked in the low 16 bits and realtime in the high 16 bits, and
// passes them to the existing records. New records read the stored value when they are created.
void Terrain::SetLightmapIndices(uint32_t indices)
{
    if (indices == m_LightmapIndices)
        return;
    m_LightmapIndices = indices;
    ForEachRecord(
        [indices](TerrainCameraRenderers& record)
        {
            if (record.patches != nullptr)
            {
                // The cast to a signed 16-bit value turns 0xFFFF into -1, so 0xFFFF0003 gives the
                // patches baked index 3 and realtime index -1.
                record.patches->m_LightmapIndex = static_cast<int16_t>(indices & 0xFFFFu);
                record.patches->m_RealtimeLightmapIndex = static_cast<int16_t>(indices >> 16);
            }
            if (record.details != nullptr)
                record.details->SetLightmapIndices(indices);
        });
}

void Terrain::SetLightmapIndex(int index)
{
    // Replaces the low half and keeps the realtime index. The mask also lets -1 be passed, which
    // becomes 0xFFFF without spilling into the other half.
    SetLightmapIndices((m_LightmapIndices & 0xFFFF0000u) | (uint32_t(index) & 0xFFFFu));
}

void Terrain::SetRealtimeLightmapIndex(int index)
{
    SetLightmapIndices((m_LightmapIndices & 0xFFFFu) | ((uint32_t(index) & 0xFFFFu) << 16));
}

// Joins two scale-offsets into one that applies the dynamic transform first and the lightmap
// transform second. For x, with lightmap scale 0.5 and offset 0.25 and dynamic scale 0.5 and
// offset 0.5, the scale is 0.5 * 0.5 = 0.25 and the offset is 0.5 * 0.5 + 0.25 = 0.5.
Vector4f Terrain::GetCombinedRealtimeScaleOffset() const
{
    const Vector4f& s = m_LightmapScaleOffset[1];
    const Vector4f& d = m_DynamicUVST;
    return Vector4f(s.x * d.x, s.y * d.y, d.z * s.x + s.z, d.w * s.y + s.w);
}

// Slot 0 is the baked lightmap and slot 1 the realtime one; no other value is valid as an index
// here.
void Terrain::SetScaleOffset(int slot, const Vector4f& scaleOffset)
{
    const Vector4f& stored = m_LightmapScaleOffset[slot];
    if (stored.x != scaleOffset.x || stored.y != scaleOffset.y || stored.z != scaleOffset.z ||
        stored.w != scaleOffset.w)
        m_LightmapScaleOffset[slot] = scaleOffset;
    // Records are updated even if the stored value did not change, because for slot 1 the pushed
    // value also depends on m_DynamicUVST, which the comparison above does not cover.
    const Vector4f pushed = slot == 0 ? m_LightmapScaleOffset[0] : GetCombinedRealtimeScaleOffset();
    ForEachRecord(
        [slot, &pushed](TerrainCameraRenderers& record)
        {
            if (record.patches != nullptr)
                (slot == 0 ? record.patches->m_LightmapScaleOffset : record.patches->m_RealtimeLightmapScaleOffset) =
                    pushed;
            if (record.details != nullptr)
                record.details->SetLightmapScaleOffset(slot, pushed);
        });
}

void Terrain::SetNeighbors(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_Neighbors = {left, top, right, bottom};
}

// Falls back to the origin without a game object or transform. Only the position is used, so
// rotation and scale have no effect on where the terrain is placed.
Vector3f Terrain::GetPosition() const
{
    const Transform* transform = GetGameObject() != nullptr ? GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

float Terrain::SampleHeight(const Vector3f& worldPosition) const
{
    const TerrainData* data = GetTerrainData();
    if (data == nullptr)
    {
        ErrorStringObject("Terrain has no valid TerrainData!", this);
        return 0.0f;
    }
    const Heightmap& heights = data->GetHeightmap();
    const Vector3f p = GetPosition();
    const Vector3f scale = heights.GetScale();
    // Turns the world position into a fraction of the terrain's extent. For a terrain at x = 100
    // with 513 samples at scale 2, the extent is 1024 and world x = 612 gives u = 0.5.
    const float u = (worldPosition.x - p.x) / (float(heights.GetWidth() - 1) * scale.x);
    const float v = (worldPosition.z - p.z) / (float(heights.GetHeight() - 1) * scale.z);
    // The result is the heightmap's own height; the terrain's Y position is not added, so callers
    // who want a world height must add it.
    return heights.GetInterpolatedHeight(u, v);
}

AABB Terrain::GetWorldBounds() const
{
    const Vector3f position = GetPosition();
    const TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return AABB(position, Vector3f(0.0f, 0.0f, 0.0f));
    const Heightmap& heights = data->GetHeightmap();
    // The single patch at the highest level covers the whole heightmap. Its bounds are local to
    // the terrain, so the centre is then moved by the position while the extent stays the same.
    AABB bounds = heights.GetPatchBounds(0, 0, heights.GetLevels());
    bounds.m_Center = bounds.m_Center + position;
    return bounds;
}

// Finds the camera's record, or makes one if create is set and there is data. Returns null if the
// camera's culling mask excludes the terrain's layer. The pointer leads into m_Renderers, so it
// must not be kept across a Flush, an expiry or the creation of another record.
TerrainCameraRenderers* Terrain::GetRenderers(Camera& camera, bool create)
{
    const GameObject* go = GetGameObject();
    const uint32_t layer = go != nullptr ? go->GetLayer() : 0u;
    // Each layer is one bit of the mask, so layer 8 is tested against 0x100.
    if ((camera.GetCullingMask() & (1u << layer)) == 0)
        return nullptr;
    const uint32_t frame = CurrentFrame();
    for (TerrainCameraRenderers& record : m_Renderers)
        if (record.camera.GetInstanceID() == camera.GetInstanceID())
        {
            // Looking a record up counts as use, even with create false, and puts off its expiry.
            record.lastUsedFrame = frame;
            return &record;
        }
    TerrainData* data = GetTerrainData();
    if (!create || data == nullptr)
        return nullptr;
    const Vector3f position = GetPosition();
    // All three renderers are created together, and ApplyPendingChanges depends on that when it
    // calls them without a null check. They take the position at this moment, which is why a move
    // has to flush them.
    TerrainCameraRenderers record;
    record.camera = PPtr<Camera>(&camera);
    record.patches = new TerrainRenderer(data->GetInstanceID(), data->GetHeightmap().GetLevels(), position);
    record.trees = new TreeDrawer(&data->GetTreeDatabase(), data->GetHeightmap().GetSize(), position);
    record.details = new DetailRenderer(data->GetInstanceID(), position, m_LightmapIndices);
    // Settings that the setters push only into existing records are copied here, so a camera seen
    // later starts with the same lightmap and LOD values. A new setting that is pushed to records
    // has to be added here as well.
    record.patches->m_LightmapIndex = static_cast<int16_t>(GetLightmapIndex());
    record.patches->m_RealtimeLightmapIndex = static_cast<int16_t>(GetRealtimeLightmapIndex());
    record.patches->m_LightmapScaleOffset = m_LightmapScaleOffset[0];
    record.patches->m_RealtimeLightmapScaleOffset = GetCombinedRealtimeScaleOffset();
    record.details->SetLightmapScaleOffset(0, m_LightmapScaleOffset[0]);
    record.details->SetLightmapScaleOffset(1, GetCombinedRealtimeScaleOffset());
    record.trees->SetLODBiasMultiplier(m_TreeLODBiasMultiplier);
    record.lastUsedFrame = frame;
    m_Renderers.PushBack(record);
    return &m_Renderers.Back();
}

// Nulls the pointers after deleting, so a slot that stays in the array for a while cannot be
// deleted twice.
void Terrain::DestroyRecord(TerrainCameraRenderers& record)
{
    delete record.trees;
    delete record.patches;
    delete record.details;
    record.trees = nullptr;
    record.patches = nullptr;
    record.details = nullptr;
}

void Terrain::Flush()
{
    for (TerrainCameraRenderers& record : m_Renderers)
        DestroyRecord(record);
    m_Renderers.Clear();
}

void Terrain::ExpireRenderers()
{
    ExpireRenderers(CurrentFrame());
}

// Removes records that have not been used recently or whose camera no longer exists, packing the
// survivors to the front of the array in their original order.
void Terrain::ExpireRenderers(uint32_t frame)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Renderers.Size(); ++i)
    {
        TerrainCameraRenderers& record = m_Renderers[i];
        // The unsigned subtraction stays correct when the frame counter wraps: frame 5 minus
        // 0xFFFFFFFE is 7. A record exactly kRendererExpiryFrames old is still kept.
        if (frame - record.lastUsedFrame > kRendererExpiryFrames || record.camera.Resolve() == nullptr)
            DestroyRecord(record);
        else
            m_Renderers[kept++] = record;
    }
    m_Renderers.Resize(kept);
}

// Carries out the changes queued by HandleTerrainChanged. If the data has gone, the records are
// flushed and the queued flags are dropped with them.
void Terrain::ApplyPendingChanges()
{
    const int pending = m_PendingChangeFlags;
    // Cleared before the work starts, so a flag raised while the changes are being applied is kept
    // for the next call.
    m_PendingChangeFlags = 0;
    if (GetTerrainData() == nullptr)
    {
        Flush();
        return;
    }
    ForEachRecord(
        [pending](TerrainCameraRenderers& record)
        {
            if (pending & kTerrainChangedDelayedHeightmapUpdate)
                record.patches->RefreshErrors();
            // Trees stand on the terrain, so a heightmap change resets the tree drawers just as a
            // change to the tree list does.
            if (pending & (kTerrainChangedHeightmap | kTerrainChangedTreeInstances))
                record.trees->Reset();
            if (pending & kTerrainChangedHeightmap)
            {
                record.details->ReloadAllDetails();
                record.patches->ReloadHeightmap();
            }
        });
    // Runs whatever flags were set, so edits to the custom template or the splat layers are picked
    // up here too.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->Update();
}

void Terrain::HandleTerrainChanged(int flags)
{
    // Handled at once instead of being queued, and it runs ahead of the flush below.
    if (flags & kTerrainChangedDetailDensities)
        ForEachRecord([](TerrainCameraRenderers& record) { record.details->RemoveDirtyPatches(); });
    // A full change drops the records, and new ones are built from the current data, so these
    // flags need no queueing. Other flags are merged with those already waiting.
    if (flags & kTerrainChangedEverything)
        Flush();
    else
        m_PendingChangeFlags |= flags;
}

void Terrain::ApplyDelayedHeightmapModification()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    DynamicArray<int> changed(kMemTempAlloc);
    // Recomputes the patches marked invalid and collects the ones that changed. If there are none,
    // the tree positions and renderers are left alone.
    data->GetHeightmap().RecomputeInvalidPatches(changed);
    if (changed.Empty())
        return;
    // Runs after the heights are recomputed, since tree positions follow the heightmap.
    data->RecalculateTreePositions();
    ForEachRecord(
        [](TerrainCameraRenderers& record)
        {
            record.patches->RefreshErrors();
            record.patches->RefreshBounds();
            record.details->ReloadAllDetails();
        });
}

// Returns true if the terrain has moved since the last call, and also on the first call, when
// there is no earlier position. The comparison is exact, so even a tiny move flushes the
// renderers, which were built for the old position.
bool Terrain::UpdateLastPosition(const Vector3f& position)
{
    if (m_HasLastPosition && position.x == m_LastPosition.x && position.y == m_LastPosition.y &&
        position.z == m_LastPosition.z)
        return false;
    m_HasLastPosition = true;
    m_LastPosition = position;
    Flush();
    return true;
}

// Creates a unit quad in the XZ plane on first use and returns the same mesh afterwards. If the
// stored reference no longer resolves, a new quad is made.
Mesh* Terrain::GetQuadMesh()
{
    if (Mesh* quad = m_QuadMesh.Resolve())
        return quad;
    Mesh* quad = Object::Produce<Mesh>();
    quad->SetHideFlags(61);
    const Vector3f vertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // The two triangles share the edge between vertices 1 and 2 and list their corners in the same
    // winding, so both face the same way.
    const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    quad->SetVertices(vertices, 4);
    // The GI meta pass places the quad by its lightmap coordinates.
    for (int channel = 0; channel < 3; ++channel)
        quad->SetUV(channel, uvs, 2, 4);
    quad->SetIndices16(triangles, 6, 0, kPrimitiveTriangles, true);
    m_QuadMesh = PPtr<Mesh>(quad);
    return quad;
}
