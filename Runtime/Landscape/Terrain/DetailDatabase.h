#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Landscape/Terrain/TerrainDatabases.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"

class TerrainData;
class Texture2D;

// Where grass and small detail meshes grow: N x N patches (patch (x, y) at
// x + y * N), each holding per present layer S x S density bytes, and the
// detail layers (prototypes) with the atlas their textures pack into. The
// trees' two lists are stored inline in this node, after the waving-grass
// settings.
class DetailDatabase
{
public:
    static constexpr int kMaximumPatchCount = 10000;
    // Density samples a patch side may hold in stored data.
    static constexpr int kMaximumPatchSamples = 256;

    DetailDatabase(TerrainData* owner, TreeDatabase& trees);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        transfer.Transfer(m_RandomRotations, "m_RandomRotations");
        transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        transfer.Transfer(m_Trees->GetInstances(), "m_TreeInstances");
        transfer.Transfer(m_Trees->GetPrototypes(), "m_TreePrototypes");
        // Trees stored before scaled prototypes ignore their prefabs' scale.
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            if (transfer.IsVersionAtMost(1))
                m_Trees->SetIgnorePrefabScale(true);
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    }

    TransferVector<DetailPatch>& GetPatches() { return m_Patches; }
    TransferVector<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    const TransferVector<DetailPatch>& GetPatches() const { return m_Patches; }
    const TransferVector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    TransferVector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    const ColorRGBA& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    void SetWavingGrassTint(const ColorRGBA& tint) { m_WavingGrassTint = tint; }
    void SetWavingGrassStrength(float value) { m_WavingGrassStrength = value; }
    void SetWavingGrassAmount(float value) { m_WavingGrassAmount = value; }
    void SetWavingGrassSpeed(float value) { m_WavingGrassSpeed = value; }
    bool ArePrototypesDirty() const { return m_PrototypesDirty; }
    void SetPrototypesDirty() { m_PrototypesDirty = true; }
    Texture2D* GetAtlas() const { return m_Atlas; }

    // Densities over a rectangle of samples (width values a row).
    void GetDetailLayer(int xBase, int yBase, int width, int height, int layer, int* out) const;
    void SetDetailLayer(int xBase, int yBase, int width, int height, int layer, const int* map);
    int GetSupportedLayers(int xBase, int yBase, int width, int height, int* layers) const;
    void SetDetailResolution(int patchCount, int patchSamples);
    void ResetDirtyDetails();
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);

    // After loading: the patches checked against the resolution, then the
    // layers listed beyond the prototypes dropped.
    void RemoveInvalidLayers();
    // While loading (possibly off the main thread): the atlas of the stored
    // atlas textures, left unregistered for the refresh to register.
    void BuildDetailAtlasAtLoad();
    // Rebuilds every prototype's source mesh and packs the atlas.
    void RefreshDetailPrototypes();
    void DestroyAtlas();

private:
    void CheckPatchLayout();
    // The patches a rectangle touches, with each one's local sample range.
    template <class Visit> void ForEachPatchInRect(int xBase, int yBase, int width, int height, Visit visit) const;
    bool BuildSource(DetailPrototype& prototype, Texture2D*& texture, String& reason) const;
    void RemapUVs(const Rectf* rects);

    TransferVector<DetailPatch> m_Patches;
    TransferVector<DetailPrototype> m_DetailPrototypes;
    TerrainData* m_Owner;
    TreeDatabase* m_Trees;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    TransferVector<Vector3f> m_RandomRotations;
    ColorRGBA m_WavingGrassTint{0.7f, 0.6f, 0.5f, 0.0f};
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    uint32_t m_Random[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};
    TransferVector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    Texture2D* m_Atlas = nullptr;
    std::vector<Rectf> m_AtlasRects;
    bool m_PrototypesDirty = true;
};
