#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"

class AwakeFromLoadQueue;
class SceneRecord;
class Texture2D;
class TypeRegistry;

// The global-illumination block of the lightmap settings (version 2).
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    int32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Writes the defaults of the block.
void ResetGISettings(GISettings& settings);
// Realtime lightmaps on, and the environment lit in realtime (mode 0) or no baked lightmaps.
bool UsesRealtimeEnvironmentLighting(const GISettings& settings);

// The GI block of the scene's LightmapSettings (manager slot 27); the
// defaults while the scene has none.
const GISettings& GetGISettings();

// One lightmap index's textures (version 2; version 1 named the second "m_IndirectLightmap").
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct LightmapTextureIds
{
    DeviceTextureId lightmap, directional, shadowMask;
};

// What the render threads read: a private copy is made before a change
// while the record is shared.
class LightmapRenderData : public RefCounted
{
public:
    explicit LightmapRenderData(MemoryLabel label) : RefCounted(label) {}
    LightmapRenderData(MemoryLabel label, const LightmapRenderData& other)
        : RefCounted(label), lightmapsMode(other.lightmapsMode), hasShadowMask(other.hasShadowMask), baked(other.baked),
          realtime(other.realtime)
    {
    }

    int32_t lightmapsMode = 1;
    bool hasShadowMask = false;
    std::vector<LightmapTextureIds> baked;
    std::vector<LightmapTextureIds> realtime;
};

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem;
    int32_t systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A lightmap scale-offset (sx, sy, ox, oy) moved into an atlas whose own
// scale-offset is (a, b, c, d); unchanged without a ready atlas (null).
Vector4f LightmapScaleOffsetInAtlas(const Vector4f& scaleOffset, const Vector4f* atlasScaleOffset);

struct EnlightenSceneMapping
{
    struct SceneRange
    {
        int32_t scene;
        int32_t firstSystem;
        int32_t systemCount;
    };

    // The largest side of a realtime-GI atlas (a square texture) a scene may give.
    static constexpr int32_t kMaxAtlasSize = 8192;

    TransferVector<EnlightenRendererInformation> m_Renderers;
    TransferVector<EnlightenSystemInformation> m_Systems;
    TransferVector<Hash128> m_Probesets;
    TransferVector<EnlightenSystemAtlasInformation> m_SystemAtlases;
    TransferVector<EnlightenTerrainChunksInformation> m_TerrainChunks;
    std::vector<SceneRange> sceneRanges;
    // (renderer instance id, index in m_Renderers), by instance id.
    std::vector<std::pair<int32_t, int32_t>> rendererLookup;

    void RebuildLookup();
    // Whether a width x height rectangle at (x, y) lies inside a square atlas
    // of the side, the side itself within 1..kMaxAtlasSize.
    static bool FitsAtlas(int32_t atlasSize, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        if (atlasSize < 1 || atlasSize > kMaxAtlasSize || x < 0 || y < 0 || width < 0 || height < 0)
            return false;
        return int64_t(x) + width <= atlasSize && int64_t(y) + height <= atlasSize;
    }
    // Takes out of its atlas (atlas index -1, with an error naming it) every
    // system whose atlas is missing or too large or whose offset lies outside
    // it, so that nothing writes its output at that offset.
    void DetachSystemsOutsideTheirAtlases();
    // Appends another scene's mapping with its indices offset.
    void Append(const EnlightenSceneMapping& other);
    // Removes a scene's systems and what belongs to them; (first dynamic index, shift).
    std::pair<int32_t, int32_t> RemoveScene(int32_t scene);

    // Lookups of realtime GI (null, 0, -1 or zero hashes when nothing matches).
    // The renderer records of a system and their count.
    const EnlightenRendererInformation* GetRenderersInSystem(int32_t systemIndex, int32_t& count) const;
    // The terrain chunks whose first system's first renderer is the renderer.
    bool GetTerrainChunks(int32_t rendererInstanceID, int32_t& firstSystemId, int32_t& chunksInX,
                          int32_t& chunksInY) const;
    // The scale (xy) and offset (zw) of the renderer's terrain chunk with the system hash.
    bool GetTerrainChunkScaleOffset(int32_t rendererInstanceID, const Hash128& systemHash, Vector4f& out) const;
    // The chunk counts of the terrain whose chunks include the system.
    bool GetTerrainChunkCounts(const Hash128& systemHash, int32_t& chunksInX, int32_t& chunksInY) const;
    int32_t GetSystemIndex(const Hash128& systemHash) const;
    const EnlightenSystemInformation* GetSystem(int32_t systemIndex) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(int32_t systemIndex) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const Hash128& systemHash) const;
    // By renderer instance id (binary search of the lookup).
    const EnlightenRendererInformation* GetRendererInformation(int32_t rendererInstanceID) const;
    Hash128 GetInstanceHash(int32_t rendererInstanceID) const;
    Hash128 GetSystemHash(int32_t rendererInstanceID) const;
    // The same, looking through the terrain chunks' renderers first.
    Hash128 GetSystemHashIncludingTerrain(int32_t rendererInstanceID) const;
    void GetRadiositySystemHashes(std::vector<Hash128>& out) const;

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Which lightmaps belong to which loaded scene.
struct SceneLightmapRange
{
    int32_t scene;
    int32_t first;
    int32_t count;
};

// The per-scene manager of baked lighting (registered as "LightmapSettings",
// 157; manager slot 27): the lightmaps, the lightmaps mode, the light probes,
// the GI settings and the realtime-GI mapping. Additive loads merge into the
// active scene's and renumber the loaded renderers; unloads take them out.
class LightmapSettings : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int kSerializedVersion = 9;
    static constexpr int kMaxLightmaps = 65533;

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;
    static void RegisterClass(TypeRegistry& registry);

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;

    GISettings& GetGISettings() { return m_GISettings; }
    LightProbes* GetLightProbes() const { return m_LightProbes.Resolve(); }
    void SetLightProbes(LightProbes* probes) { m_LightProbes = probes; }
    bool HasLightProbes() const;
    bool HasLightProbeCells() const;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // False (with the limit error) when the result would reach 65534 lightmaps.
    bool AppendLightmaps(int32_t scene, const std::vector<LightmapData>& lightmaps);
    // (first static index to shift, shift), or (-1, 0) when no later scene follows.
    std::pair<int32_t, int32_t> RemoveSceneLightmaps(int32_t scene);

    int32_t GetLightmapsMode() const { return m_RenderData->lightmapsMode; }
    // False for a mode above 1 (scripts report "Invalid value for lightmaps mode").
    bool SetLightmapsMode(int32_t mode);
    void UpdateLightmapTextures();
    void SetRealtimeLightmapTextures(const LightmapTextureIds* triples, size_t count);
    // The render record with one more reference, for a render thread.
    LightmapRenderData* AcquireRenderData() const;
    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetRealtimeLightmapDecodeValues() const;
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    // The share of the processors realtime GI may use, in percent.
    int32_t GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int32_t percent) { m_RuntimeCPUUsage = percent; }

    // The additive load of a scene with its own settings: mode warning,
    // renumbering of its renderers, its lightmaps and mapping appended, its probes.
    void MergeLoadedScene(int32_t scene, LightmapSettings& loaded, const std::vector<Object*>& loadedObjects);
    // A scene loaded on its own: all lightmaps and systems are its.
    void RecordWholeScene(int32_t scene);
    // A scene unloaded: its lightmaps and systems out, later renderers shifted.
    void RemoveScene(int32_t scene);
    // The active scene changed from previous (whose state this one takes).
    void TakeOver(LightmapSettings& previous);

private:
    static void InitializeClass();
    static void CleanupClass();
    void MakeRenderDataPrivate();

    LightmapRenderData* m_RenderData = nullptr;
    PPtr<LightProbes> m_LightProbes;
    TransferVector<LightmapData> m_Lightmaps;
    std::vector<SceneLightmapRange> m_SceneRanges;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_RuntimeCPUUsage = 25;
    int32_t m_ShadowMaskMode = 2;
};

// Adds the offsets to the static (low 16 bits) and dynamic indices of the
// renderers among the objects, each only below 0xFFFE.
// The active lightmap settings manager; null before one is loaded.
LightmapSettings* GetLightmapSettings();
void OffsetRendererLightmapIndices(const std::vector<Object*>& objects, int32_t staticOffset, int32_t dynamicOffset);
// Every renderer's static index at or above the start (below 0xFFFE) gets the
// shift, and the same for dynamic indices.
void ShiftRendererLightmapIndices(int32_t staticStart, int32_t staticShift, int32_t dynamicStart, int32_t dynamicShift);
