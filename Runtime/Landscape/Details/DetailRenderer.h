#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Camera;
class Material;
class Mesh;
class TerrainData;

// One built patch mesh of one render mode (null when the patch holds no
// object of the mode) and what the last Render decided for it.
struct CachedDetailPatch
{
    Mesh* mesh = nullptr;
    bool visible = false;
    bool empty = false;
    bool built = false;
    int lastUsedFrame = 0;
    int x = 0, y = 0;
};

// The grass and detail meshes of one terrain for one camera: patch meshes
// built on demand per render mode (0 billboard grass, 1 vertex-lit, 2
// waving) and cached, culled by distance and frustum, and handed to the
// camera with the waving and camera values the detail shaders read.
class DetailRenderer
{
public:
    static constexpr int kModeCount = 3;

    DetailRenderer(int32_t terrainDataID, const Vector3f& position, uint32_t lightmapIndices);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    void Render(Camera& camera, float viewDistance, int layer, float density, bool collectPatches);
    // Every cached patch mesh dropped (density or heights changed).
    void ReloadAllDetails();
    // The patches whose densities changed dropped.
    void RemoveDirtyPatches();

    void SetLightmapIndices(uint32_t indices) { m_LightmapIndices = indices; }
    uint32_t GetLightmapIndices() const { return m_LightmapIndices; }
    void SetLightmapScaleOffset(int slot, const Vector4f& scaleOffset) { m_LightmapScaleOffset[slot] = scaleOffset; }
    const Vector4f& GetLightmapScaleOffset(int slot) const { return m_LightmapScaleOffset[slot]; }
    int GetReloadCount() const { return m_ReloadCount; }

    // The patch rectangle a camera at a terrain-local position reaches.
    struct PatchRange
    {
        int minX, maxX, minZ, maxZ;
    };
    static PatchRange ComputePatchRange(const Vector3f& cameraLocal, float viewDistance, int patchCount,
                                        const Vector3f& terrainSize);

    using PatchCache = std::map<int, CachedDetailPatch>;
    const PatchCache& GetCache(int mode) const { return m_Caches[mode]; }
    Material* GetMaterial(int mode) const { return m_Materials[mode]; }

private:
    CachedDetailPatch& GetOrCreatePatch(TerrainData& data, int x, int y, int mode, float density);
    void Erase(PatchCache& cache, PatchCache::iterator at);

    std::array<Material*, kModeCount> m_Materials{};
    int32_t m_TerrainDataID;
    Vector3f m_TerrainSize;
    uint32_t m_LightmapIndices;
    Vector4f m_LightmapScaleOffset[2] = {{1, 1, 0, 0}, {1, 1, 0, 0}};
    std::array<PatchCache, kModeCount> m_Caches;
    Vector3f m_Position;
    int m_FrameCounter = 0;
    float m_WavePhase = 0.0f;
    int m_ReloadCount = 0;
};
