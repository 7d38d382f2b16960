#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GI/Realtime/GILights.h"
#include "Runtime/GI/Realtime/Hash128SortedSet.h"
#include "Runtime/GI/Realtime/RadiosityDataStore.h"

class HLRTManager;
class AtlasedSystem;
struct GIAtlasRecord;
class Texture2D;
class EnlightenWorkerGroup;
namespace Enlighten
{
class CpuProbeSet;
}

// The position of each probe set's first probe in the probe output, by
// probe-set hash (a copy of the light probes' index).
using GIProbeSetIndex = std::map<Hash128, int32_t, Hash128Compare>;

// The process-wide realtime GI manager: it loads a scene's GI data, keeps
// the update manager's systems equal to what the scene requests, feeds them
// emission and runs the solver once a frame.
class EnlightenRuntimeManager final : public RealtimeGIInterface
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    bool SetEmissive(int32_t rendererInstanceID, const ColorRGBA& gammaColour) override;
    bool UpdateGIMaterialsForRenderer(int32_t rendererInstanceID) override;
    void LoadGIData(const char* folder) override;
    void LoadGIDataForScene(const char* scenePath) override;
    void UpdateAllGIMaterials() override;
    // Queues the systems of the terrain's chunks that the rectangle (x, y,
    // width, height in the terrain's 0..1 space) touches; a terrain without
    // chunks is refreshed as one renderer.
    void UpdateGIMaterialsForTerrain(int32_t terrainInstanceID, const Vector4f& rectangle);
    // The debug views of one system (by input hash): type 1 albedo, 2
    // emission, 3 irradiance, 4 directionality (sized only), 7 input lighting
    // at its sample points, 0 sized as 3.
    bool GetDebugTextureSize(const Hash128& inputHash, int type, int& width, int& height) const;
    // RGBA8 pixels of types 1, 2 and 7 (count pixels).
    bool GetDebugTextureData(const Hash128& inputHash, int type, uint8_t* out, size_t count);
    struct InputLightingRecord
    {
        float position[3];
        float normal[3];
        float reserved[2];
        float colour[3];
    };
    bool GetInputLightingSamples(const Hash128& inputHash, std::vector<InputLightingRecord>& out);
    // A new texture of the view (a terrain's chunks as one picture), or null.
    Texture2D* CreateDebugTexture(const Hash128& inputHash, int type);
    Texture2D* CreateIrradianceDebugTextureRGB9e5(const Hash128& inputHash);
    // Renders the queued systems' inputs; those that succeed get an albedo update.
    void ProcessInputRefreshes();
    // The systems queued for a meta-pass render and for an albedo update.
    const std::vector<Hash128>& GetInputRefreshSystems() const { return m_InputRefreshSystems; }
    const std::vector<Hash128>& GetAlbedoUpdateSystems() const { return m_AlbedoUpdateSystems; }
    bool ComputeSkyboxAmbientProbe(Object* skyboxMaterial, SphericalHarmonicsL2& out) override;
    void DrawGIDebugVisualisation() override;

    // The frame step of the realtime-GI loop phase.
    void Update();
    void RecreateUpdateManager();
    void UnloadAll();
    void RemoveAll(bool unloadData);
    // Makes the next update resend the environment.
    void InvalidateGIEnvironment()
    {
        for (uint32_t& word : m_Environment.hash.u32)
            word = 0xFFFFFFFFu;
    }
    // What the environment step keeps between updates.
    struct EnvironmentState
    {
        Hash128 hash; // of the environment last sent (zero: none)
        int32_t resolution = 8;
        float* buffer = nullptr; // resolution² × 6 texels of 4 floats
        size_t bufferBytes = 0;
    };
    EnvironmentState& GetEnvironmentState() { return m_Environment; }
    static constexpr Enlighten::EnvironmentId kEnvironmentId{0, 8};
    void ResetRuntimeInputTextures() { m_Store.ResetRuntimeInputTextures(); }
    // Every registered system solved at least once, its atlas textures
    // written and uploaded.
    bool AreAllSystemsReady() const;
    // Registered and known to the update manager.
    bool IsSystemPresent(const Hash128& radiositySystemHash) const;
    // Sends the realtime lights that changed since the last frame.
    void UpdateLights();
    void ClearLights();
    const GILightList& GetLights() const { return m_Lights; }

    bool synchronousMode = false;

    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    RadiosityDataStore& GetStore() { return m_Store; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    int32_t GetRecreateCount() const { return m_RecreateCount; }
    int32_t GetSolverUpdateCount() const { return m_SolverUpdateCount; }
    int32_t GetAlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    int32_t GetOutputUpdateCount() const { return m_OutputUpdateCount; }
    int32_t GetOutputFormatInUse() const { return m_OutputFormatInUse; }
    const HashPairSortedSet& GetRegisteredSystems() const { return m_RegisteredSystems; }
    const HashPairSortedSet& GetRegisteredProbeSets() const { return m_RegisteredProbeSets; }
    // L2 harmonics per light probe of the scene, written by the solver.
    const std::vector<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    // The solved output of a system by its radiosity hash (null when absent).
    const AtlasedSystem* FindSystemOutput(const Hash128& radiositySystemHash) const;
    // Texture 0 to 2 (irradiance, directionality, RGBX) of a system's atlas.
    Texture2D* GetSystemOutputTexture(const Hash128& radiositySystemHash, int index) const;
    // Hands the lightmap settings the three textures lighting each renderer.
    void PublishOutputTextures();
    const GIAtlasRecord* FindAtlas(const Hash128& atlasHash) const;
    size_t GetAtlasCount() const { return m_Atlases.size(); }

private:
    // Adds and removes systems so that the registered list equals the request.
    void SyncSystems(const Hash128SortedSet& requested, bool removeData);
    // Gives a new system its outputs: per output an updater into its atlas,
    // both in one solution space.
    void AttachSolutionSpace(const Hash128& inputHash, const RadiosityData& data, AtlasedSystem& system,
                             const Hash128& radiosityHash);
    void SyncProbeSets(const Hash128SortedSet& requested, bool removeData, const GIProbeSetIndex& probeIndex);
    bool AddProbeSet(const Hash128& hash, const Hash128& identifier, const ProbeSetData& data,
                     const GIProbeSetIndex& probeIndex);
    // Sizes the probe output for the scene's light probes (zeroed) when the
    // probe count or the requested probe sets changed.
    void PrepareProbeOutput(const Hash128SortedSet& requestedProbeSets);
    // Runs the light-probes-changed callbacks when the solver relit a probe set.
    void CheckProbeOutputCounters();
    // Lets the scene's light probes read the probe output.
    void AttachProbeOutput();
    // Takes the probe output from the scene's light probes when they read it.
    void DetachProbeOutput();
    void PushSolveSettings();
    // Places one output of a new system in its atlas (one use of the atlas,
    // textures made on first use); the address of the system's first pixel
    // there, null without an atlas.
    uint8_t* GetAtlasTextureData(const Hash128& inputHash, AtlasedSystem& kitSystem, int output);
    // Uploads the atlas textures the solver wrote this frame.
    void UploadWrittenAtlases();
    void ReleaseAtlasTextures(GIAtlasRecord& record);
    // Frees every atlas, or only those no system uses any more.
    void ReleaseAtlases(bool unusedOnly);

    std::vector<Hash128> m_InputRefreshSystems;
    std::vector<Hash128> m_AlbedoUpdateSystems;
    int32_t m_AlbedoUpdateCount = 0;
    int32_t m_OutputUpdateCount = 0;
    RadiosityDataStore m_Store;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    EnlightenWorkerGroup* m_WorkerGroup = nullptr;
    float m_PushedScales[3] = {-1.0f, -1.0f, -1.0f};
    std::map<Hash128, AtlasedSystem*, Hash128Compare> m_Systems; // by input-system hash
    HashPairSortedSet m_RegisteredSystems;                       // {radiosity hash, input-system hash}
    struct ProbeSetRecord
    {
        const Enlighten::CpuProbeSet* probeSet;
        uint32_t lastOutputCounter;
    };
    std::map<Hash128, ProbeSetRecord, Hash128Compare> m_ProbeSets; // by probe-set hash
    HashPairSortedSet m_RegisteredProbeSets;                       // {probe-set hash, kit identifier}
    std::vector<SphericalHarmonicsL2> m_ProbeOutput;
    GIProbeSetIndex m_ProbeSetIndex;
    std::map<Hash128, GIAtlasRecord*, Hash128Compare> m_Atlases; // by atlas hash
    // The radiosity hashes whose missing output was reported: once per
    // system while it is registered, not every frame.
    std::set<Hash128, Hash128Compare> m_ReportedMissingOutputs;
    GILightList m_Lights;
    Enlighten::FalloffTable* m_FalloffTable = nullptr;
    // The environment's identifier (kEnvironmentId) is carried by every
    // system and probe set.
    EnvironmentState m_Environment;
    int32_t m_ProcessorCount = 1;
    int32_t m_OutputFormatInUse = 22;
    int32_t m_RecreateCount = 0;
    int32_t m_SolverUpdateCount = 0;
};

EnlightenRuntimeManager* GetGIManager();
// The module's start-up and clean-up (the module callbacks run them).
void GIModuleInitialize();
// The realtime GI update, which does nothing while the module has not started.
void InstallGIPlayerLoopPhase();
void GIModuleCleanup();
// The update manager's identifier of a system (by input-system hash) or a
// probe set (by its hash).
uint64_t KitObjectId(const Hash128& hash);
// The input-lighting picture of n sample points: max(1, floor(sqrt n)) wide,
// floor(n / width + 1) high; false without points.
bool GetInputLightingPictureSize(int samples, int& width, int& height);
// The radiosity hash the scene mapping gives an input-system hash (zero when none).
Hash128 RadiosityHashOf(const Hash128& inputHash);
// Inserts the hash in the sorted list unless it is there.
void AddSortedUnique(std::vector<Hash128>& list, const Hash128& hash);
// The identifier a system or probe set takes in the kit: its core's first 16 bytes.
Hash128 KitIdentifierOf(const uint8_t coreId[16]);
// The scene's light probes' probe-set index (empty without light probes).
GIProbeSetIndex CopyProbeSetIndex();
// The atlas row length of a system's output (0 when it has no atlas).
int32_t GetAtlasOutputRowBytes(const Hash128& inputHash, int output);
