#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class DetailRenderer;
class Material;
class Mesh;
class PropertyValueSheet;
class SplatMaterials;
class TerrainData;
class TerrainRenderer;
class TreeDrawer;
class TypeRegistry;

// The renderers of one terrain for one camera and the frame it last used them.
struct TreeInstance;
struct Vector2f;

struct TerrainCameraRenderers
{
    PPtr<Camera> camera;
    TerrainRenderer* patches = nullptr;
    TreeDrawer* trees = nullptr;
    DetailRenderer* details = nullptr;
    uint32_t lastUsedFrame = 0;
};

// Puts a terrain data asset into the scene at its game object's position and
// draws it: the drawing settings, the splat materials while it is registered
// with the terrain manager, and one set of renderers per camera. Changes of
// the asset arrive as change flags and are applied at the next per-camera
// pass. Registered as "Terrain", 218. Serialized (version 3): the Behaviour
// fields, then the settings in the order of the members below.
class Terrain : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Terrain, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Terrain(MemoryLabel label, ObjectCreationMode mode);
    ~Terrain() override;

    static void RegisterClass(TypeRegistry& registry);

    // Render flags: 1 the height field, 2 trees, 4 details.
    enum RenderFlags
    {
        kRenderHeightmap = 1,
        kRenderTrees = 2,
        kRenderDetails = 4,
        kRenderAll = 7
    };
    // Per-camera records unused for more frames than this are destroyed.
    static constexpr uint32_t kRendererExpiryFrames = 100;

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void BeforeDestroy() override;

    TerrainData* GetTerrainData() const { return m_TerrainData.Resolve(); }
    PPtr<TerrainData> GetTerrainDataReference() const { return m_TerrainData; }
    void SetTerrainData(PPtr<TerrainData> data);
    Material* GetMaterialTemplate() const;
    void SetMaterialTemplate(PPtr<Material> material);
    int GetMaterialType() const { return m_MaterialType; }
    void SetMaterialType(int type);
    ColorRGBA32 GetLegacySpecular() const { return m_LegacySpecular; }
    void SetLegacySpecular(ColorRGBA32 colour);
    float GetLegacyShininess() const { return m_LegacyShininess; }
    void SetLegacyShininess(float shininess);

    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    // Clamped to 0..1; a change reloads every detail renderer.
    void SetDetailObjectDensity(float density);
    float GetTreeLODBiasMultiplier() const { return m_TreeLODBiasMultiplier; }
    void SetTreeLODBiasMultiplier(float multiplier);

    // The baked (low half) and realtime (high half) lightmap indices.
    uint16_t GetLightmapIndex() const { return uint16_t(m_LightmapIndices & 0xFFFFu); }
    uint16_t GetRealtimeLightmapIndex() const { return uint16_t(m_LightmapIndices >> 16); }
    void SetLightmapIndex(int index);
    void SetRealtimeLightmapIndex(int index);
    const Vector4f& GetLightmapScaleOffset() const { return m_LightmapScaleOffset[0]; }
    const Vector4f& GetRealtimeLightmapScaleOffset() const { return m_LightmapScaleOffset[1]; }
    void SetLightmapScaleOffset(const Vector4f& scaleOffset) { SetScaleOffset(0, scaleOffset); }
    void SetRealtimeLightmapScaleOffset(const Vector4f& scaleOffset) { SetScaleOffset(1, scaleOffset); }
    void SetDynamicUVScaleOffset(const Vector4f& scaleOffset) { m_DynamicUVST = scaleOffset; }
    // Slot 1 as the renderers get it: the realtime scale-offset placed inside
    // the dynamic UV scale-offset.
    Vector4f GetCombinedRealtimeScaleOffset() const;

    // Instance ids of the neighbouring terrains (0 for none).
    void SetNeighbors(int32_t left, int32_t top, int32_t right, int32_t bottom);
    int32_t GetNeighbor(int direction) const { return m_Neighbors[direction]; }
    enum NeighborSide
    {
        kNeighborLeft = 0,
        kNeighborTop = 1,
        kNeighborRight = 2,
        kNeighborBottom = 3
    };

    // Extra properties of the splat materials' draws: a copy of the sheet
    // (kept in place while only the terrain holds it); null drops them.
    void SetSplatMaterialPropertyBlock(const PropertyValueSheet* sheet);
    // The terrain's properties copied into out; out emptied without them.
    void GetSplatMaterialPropertyBlock(PropertyValueSheet& out) const;
    PropertyValueSheet* GetSplatPropertyBlock() const { return m_SplatPropertyBlock; }

    // A tree added to the data (false when refused); each camera's tree
    // renderer takes it in, or is made anew when the data held no trees.
    bool AddTreeInstance(const TreeInstance& instance);
    // The trees within radius of position (normalised x, z) of the prototype
    // (-1 any) removed from the data; the tree renderers reload. The count.
    int RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);

    // The height at a world position, or 0 (and an error) without data.
    float SampleHeight(const Vector3f& worldPosition) const;
    AABB GetWorldBounds() const;
    Vector3f GetPosition() const;

    // This camera's renderers: the record is marked used; created when asked
    // and the data resolves. Null when the camera does not see the layer.
    TerrainCameraRenderers* GetRenderers(Camera& camera, bool create);
    // Every per-camera record destroyed.
    void Flush();
    // Records unused for more than kRendererExpiryFrames frames, or whose
    // camera is gone, destroyed.
    void ExpireRenderers();
    void ExpireRenderers(uint32_t currentFrame);
    // The change flags heard since the last pass, applied to every record.
    void ApplyPendingChanges();
    // A change of the terrain data: 16 reaches the detail renderers at once,
    // 8 flushes everything, the others wait for the next pass.
    void HandleTerrainChanged(int flags);
    // A realtime or script height edit finished: errors, bounds and details
    // of every record refreshed.
    void ApplyDelayedHeightmapModification();
    int GetPendingChangeFlags() const { return m_PendingChangeFlags; }
    const DynamicArray<TerrainCameraRenderers>& GetCameraRenderers() const { return m_Renderers; }

    // The world position the per-camera pass saw last; a move destroys the
    // renderers (they are built at a position).
    bool UpdateLastPosition(const Vector3f& position);
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials.get(); }
    Mesh* GetQuadMesh();
    bool IsRegistered() const { return m_Registered; }

    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_HeightmapPixelError;
    float m_SplatMapDistance;
    int32_t m_HeightmapMaximumLOD;
    bool m_CastShadows;
    bool m_DrawHeightmap;
    bool m_DrawTreesAndFoliage;
    int32_t m_ReflectionProbeUsage;
    bool m_BakeLightProbesForTrees;
    bool m_CollectDetailPatches = true;
    int m_RenderFlags = kRenderAll;

private:
    void SetScaleOffset(int slot, const Vector4f& scaleOffset);
    void SetLightmapIndices(uint32_t indices);
    void DestroyRecord(TerrainCameraRenderers& record);
    template <class Visit> void ForEachRecord(Visit visit);
    void ReplaceUser(TerrainData* from, TerrainData* to);

    PPtr<TerrainData> m_TerrainData;
    float m_DetailObjectDensity;
    int32_t m_MaterialType;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    PPtr<Material> m_MaterialTemplate;
    uint32_t m_LightmapIndices;
    std::array<Vector4f, 2> m_LightmapScaleOffset;
    Vector4f m_DynamicUVST;
    Vector4f m_ChunkDynamicUVST;
    float m_TreeLODBiasMultiplier = 1.0f;
    std::array<int32_t, 4> m_Neighbors{};

    bool m_Registered = false;
    bool m_HasLastPosition = false;
    Vector3f m_LastPosition;
    int m_PendingChangeFlags = 0;
    std::unique_ptr<SplatMaterials> m_SplatMaterials;
    PropertyValueSheet* m_SplatPropertyBlock = nullptr;
    PPtr<Mesh> m_QuadMesh;
    DynamicArray<TerrainCameraRenderers> m_Renderers{kMemDynamicArray};
};
