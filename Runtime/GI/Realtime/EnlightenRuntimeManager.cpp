/*
 * Keeps a radiosity solver supplied with a scene's loaded systems, lights, emission and
 * environment, and collects its results once a frame. Loading fills a data store, and the sync
 * functions then make the update manager's systems match a requested set of hashes. Material
 * changes add hashes to two sorted queues, input refreshes and albedo updates, which Update works
 * through before it runs the solver. A system goes by two hashes: the radiosity hash keys the
 * store and the registered list, the input-system hash keys m_Systems and both queues. The module
 * functions at the end create the one manager and destroy it before the kit's allocator.
 */
#include "Runtime/Persistence/Shared/QuitRequest.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GI/Realtime/EnlightenWorkerGroup.h"
#include "Runtime/GI/Realtime/GIAlbedo.h"
#include "Runtime/GI/RadiosityKit/InputBuffers.h"
#include "Runtime/GI/Realtime/GIDebugVisualisation.h"
#include "Runtime/GI/Realtime/GIEnvironment.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/System/SystemInfo.h"

namespace
{
// Null before GIModuleInitialize and again after GIModuleCleanup, so users of GetGIManager have to
// allow for null.
EnlightenRuntimeManager* s_Manager = nullptr;
Geo::AnsiAllocator* s_KitAllocator = nullptr;

// The pointer leads into the current lightmap settings, so callers fetch it anew for each
// operation instead of keeping it.
const EnlightenSceneMapping* SceneMapping()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? &settings->GetEnlightenSceneMapping() : nullptr;
}

// The input-system hash the scene gives a radiosity hash (zero when none).
Hash128 InputSystemHashOf(const Hash128& radiosityHash)
{
    // A linear search in which the first entry with the hash wins; RadiosityHashOf is the same
    // walk in the other direction.
    if (const EnlightenSceneMapping* mapping = SceneMapping())
        for (const EnlightenSystemInformation& system : mapping->m_Systems)
            if (system.radiositySystemHash == radiosityHash)
                return system.inputSystemHash;
    return Hash128();
}

void UpdatePhase()
{
    if (s_Manager)
        s_Manager->Update();
}
} // namespace

Hash128 RadiosityHashOf(const Hash128& inputHash)
{
    if (const EnlightenSceneMapping* mapping = SceneMapping())
        for (const EnlightenSystemInformation& system : mapping->m_Systems)
            if (system.inputSystemHash == inputHash)
                return system.radiositySystemHash;
    return Hash128();
}

uint64_t KitObjectId(const Hash128& hash)
{
    // Folds 128 bits into 64, with the product wrapping modulo 2^64. The multiplication makes the
    // order of the halves count: {5, 0} gives 5, while {0, 5} gives five times the constant.
    return hash.u64[0] ^ (hash.u64[1] * 0x9E3779B97F4A7C15ull);
}

Hash128 KitIdentifierOf(const uint8_t coreId[16])
{
    // Copying bytes puts no alignment demand on coreId, which must have 16 readable bytes.
    Hash128 identifier;
    std::memcpy(identifier.bytes, coreId, 16);
    return identifier;
}

EnlightenRuntimeManager::EnlightenRuntimeManager() : m_ProcessorCount(GetProcessorCount()) {}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The order matters here. The light probes may be reading m_ProbeOutput, which dies with this
    // object, so they let go first. UnloadAll then removes the systems through the update manager,
    // which therefore has to be alive still, and the worker group goes after the manager that
    // solves on its threads. The atlases come later because the systems' updaters point into their
    // pixels.
    DetachProbeOutput();
    UnloadAll();
    if (m_UpdateManager)
        m_UpdateManager->Release();
    if (m_WorkerGroup)
        m_WorkerGroup->Release();
    ReleaseAtlases(false);
    LabelFree(m_FalloffTable, kMemGI);
    LabelFree(m_Environment.buffer, kMemGI);
}

void AddSortedUnique(std::vector<Hash128>& list, const Hash128& hash)
{
    // The list must already be sorted. Adding 4 to {2, 5} finds 5 and inserts before it; adding 5
    // finds an equal entry and changes nothing, so a system is queued once however often it is
    // touched.
    auto at = std::lower_bound(list.begin(), list.end(), hash, Hash128Compare());
    if (at == list.end() || *at != hash)
        list.insert(at, hash);
}

// The leading :: selects the free function; without it the method would call itself without end.
void EnlightenRuntimeManager::DrawGIDebugVisualisation()
{
    ::DrawGIDebugVisualisation();
}

bool EnlightenRuntimeManager::ComputeSkyboxAmbientProbe(Object* skyboxMaterial, SphericalHarmonicsL2& out)
{
    // An object that is not a Material arrives at the free function as null.
    return ::ComputeSkyboxAmbientProbe(dynamic_cast<Material*>(skyboxMaterial), out);
}

// The short path for a colour change: it goes straight to the loaded radiosity data and queues
// only an albedo update, with no input refresh. False means that nothing was queued.
bool EnlightenRuntimeManager::SetEmissive(int32_t rendererInstanceID, const ColorRGBA& gammaColour)
{
    const EnlightenSceneMapping* mapping = SceneMapping();
    if (!mapping)
        return false;
    Hash128 inputHash = mapping->GetSystemHash(rendererInstanceID);
    RadiosityData* data = m_Store.FindRadiosityData(RadiosityHashOf(inputHash));
    Hash128 instance = mapping->GetInstanceHash(rendererInstanceID);
    const float colour[4] = {gammaColour.r, gammaColour.g, gammaColour.b, gammaColour.a};
    if (!SetMaterialEmissiveFast(instance.bytes, data, colour))
        return false;
    AddSortedUnique(m_AlbedoUpdateSystems, inputHash);
    return true;
}

bool EnlightenRuntimeManager::UpdateGIMaterialsForRenderer(int32_t rendererInstanceID)
{
    const EnlightenSceneMapping* mapping = SceneMapping();
    Hash128 inputHash = mapping ? mapping->GetSystemHashIncludingTerrain(rendererInstanceID) : Hash128();
    // A zero hash means that the scene gives this renderer no system. True means only that the
    // refresh is queued; the work happens in ProcessInputRefreshes during a later Update.
    if (inputHash == Hash128())
        return false;
    AddSortedUnique(m_InputRefreshSystems, inputHash);
    return true;
}

void EnlightenRuntimeManager::UpdateGIMaterialsForTerrain(int32_t terrainInstanceID, const Vector4f& rectangle)
{
    const EnlightenSceneMapping* mapping = SceneMapping();
    int32_t first = 0, nx = 0, ny = 0;
    if (!mapping || !mapping->GetTerrainChunks(terrainInstanceID, first, nx, ny) || nx <= 0 || ny <= 0)
    {
        UpdateGIMaterialsForRenderer(terrainInstanceID);
        return;
    }
    // A chunk covers cx by cy of the terrain's unit square, and z and w of the rectangle are its
    // width and height. With nx = 4, x = 0.3 and z = 0.3, the start is floor(1.2) = 1 and the end
    // is ceil(2.4) = 3, so columns 1 and 2 are queued.
    const double cx = 1.0 / nx, cy = 1.0 / ny;
    // Clamping happens in double before the cast, so a rectangle reaching far outside the terrain
    // cannot overflow the integer, and the indices below stay within the terrain's own chunks.
    auto range = [](double value, int32_t count) { return int32_t(std::clamp(value, 0.0, double(count))); };
    const int32_t x0 = range(std::floor(rectangle.x / cx), nx),
                  x1 = range(std::ceil((rectangle.x + rectangle.z) / cx), nx);
    const int32_t y0 = range(std::floor(rectangle.y / cy), ny),
                  y1 = range(std::ceil((rectangle.y + rectangle.w) / cy), ny);
    // The ends are exclusive and chunks are stored row by row: with first = 10 and nx = 4, column
    // 1 of row 2 is system 10 + 1 + 8 = 19. Chunks without a system are passed over.
    for (int32_t j = y0; j < y1; ++j)
        for (int32_t i = x0; i < x1; ++i)
            if (const EnlightenSystemInformation* system = mapping->GetSystem(first + i + j * nx))
                AddSortedUnique(m_InputRefreshSystems, system->inputSystemHash);
}

void EnlightenRuntimeManager::ProcessInputRefreshes()
{
    const bool renderEmission = GetGISettings().m_EnableRealtimeLightmaps;
    size_t done = 0;
    // A quit asked meanwhile stops between systems; the rest stay queued.
    for (; done < m_InputRefreshSystems.size() && !QuitRequestSeam()->IsQuitRequested(); ++done)
        if (RefreshSystemInput(*this, m_InputRefreshSystems[done], renderEmission))
            AddSortedUnique(m_AlbedoUpdateSystems, m_InputRefreshSystems[done]);
    // The count covers attempts, not successes, so a system whose refresh failed leaves the queue
    // too. If a quit comes after two of five systems, the first two are erased and three remain.
    m_InputRefreshSystems.erase(m_InputRefreshSystems.begin(), m_InputRefreshSystems.begin() + ptrdiff_t(done));
}

void EnlightenRuntimeManager::UpdateAllGIMaterials()
{
    // The second hash of a pair is the input-system hash, which is what the refresh queue holds.
    for (const HashPair& system : m_RegisteredSystems.Elements())
        AddSortedUnique(m_InputRefreshSystems, system.second);
}

void EnlightenRuntimeManager::LoadGIDataForScene(const char* scenePath)
{
    // The data folder sits in a GI folder beside the scene and is named after it:
    // Levels/Town.scene leads to Levels/GI/Town.
    String path(scenePath ? scenePath : "");
    String folder = AppendPathName(AppendPathName(DeleteLastPathNameComponent(path), String("GI")),
                                   DeletePathNameExtension(GetLastPathNameComponent(path)));
    LoadGIData(folder.CStr());
}

void EnlightenRuntimeManager::LoadGIData(const char* folderText)
{
    // A running update may still be reading the systems and data that are replaced below, so it
    // has to finish first.
    if (m_UpdateManager)
        m_UpdateManager->Flush();
    // Without a scene mapping both sets stay empty, and the load then works as an unload of
    // everything registered.
    Hash128SortedSet requested, requestedProbeSets;
    if (const EnlightenSceneMapping* mapping = SceneMapping())
    {
        for (const EnlightenSystemInformation& system : mapping->m_Systems)
            requested.Insert(system.radiositySystemHash);
        for (const Hash128& probeSet : mapping->m_Probesets)
            requestedProbeSets.Insert(probeSet);
    }
    const String folder(folderText ? folderText : "");
    m_Store.LoadSystemData(folder, requested,
                           [](const Hash128& hash)
                           {
                               const EnlightenSceneMapping* mapping = SceneMapping();
                               return mapping ? GetSystemOutputRoom(*mapping, hash)
                                              : std::make_pair(Enlighten::kMaxOutputSize, Enlighten::kMaxOutputSize);
                           });
    m_Store.LoadProbeSetData(folder, requestedProbeSets);
    // The syncs below add systems through the update manager, so one is made here if none exists
    // yet.
    if (!m_UpdateManager)
        RecreateUpdateManager();
    // Probe sets write into memory their caller owns, so the output gets its size before any set
    // is added for it.
    PrepareProbeOutput(requestedProbeSets);
    m_ProbeSetIndex = CopyProbeSetIndex();
    // This first pass follows the scene's request. The second one below, after the store has
    // committed and dropped what was not requested, follows what is really loaded; it returns
    // early where nothing differs.
    SyncSystems(requested, true);
    SyncProbeSets(requestedProbeSets, true, m_ProbeSetIndex);
    m_Store.CommitPending();
    m_Store.RemoveUnrequestedSystems(requested);
    m_Store.RemoveUnrequestedProbeSets(requestedProbeSets);
    if (!m_UpdateManager)
        RecreateUpdateManager();
    SyncSystems(m_Store.GetLoadedSystems(), true);
    SyncProbeSets(m_Store.GetLoadedProbeSets(), true, m_ProbeSetIndex);
    AttachProbeOutput();
    // New systems have no current emission or sky, so every registered system is queued for a
    // refresh and the environment is marked for resending.
    if (GetGISettings().m_EnableRealtimeLightmaps)
    {
        UpdateAllGIMaterials();
        InvalidateGIEnvironment();
    }
}

void EnlightenRuntimeManager::SyncSystems(const Hash128SortedSet& requested, bool removeData)
{
    Hash128SortedSet registered;
    for (const HashPair& system : m_RegisteredSystems.Elements())
        registered.Insert(system.key);
    std::vector<Hash128> added, removed;
    // With no difference the function also skips the Refresh at its end, which makes repeated
    // syncs to the same set cheap.
    if (DiffHashSets(registered, requested, added, removed) == 0)
        return;
    for (const Hash128& hash : removed)
    {
        // The request names radiosity hashes, but m_Systems and the kit need the input-system
        // hash, which is taken from the registered pair before that pair is removed.
        Hash128 inputHash;
        for (const HashPair& system : m_RegisteredSystems.Elements())
            if (system.key == hash)
                inputHash = system.second;
        if (m_UpdateManager)
        {
            // The space is read from the system and released while the system is still in the
            // update manager, because the release first takes it from its holder. RemoveSystem
            // comes afterwards, and the map entry is dropped with it.
            auto found = m_Systems.find(inputHash);
            Enlighten::SolutionSpace* space = found != m_Systems.end() ? found->second->GetSolutionSpace() : nullptr;
            m_UpdateManager->ReleaseSolutionSpaces(&space, 1);
            m_UpdateManager->RemoveSystem(KitObjectId(inputHash));
        }
        m_Systems.erase(inputHash);
        m_RegisteredSystems.Remove(hash);
        // RecreateUpdateManager passes false here, so the data survives in the store and the
        // systems can be added to the next manager without loading again.
        if (removeData)
            m_Store.RemoveSystemData(hash);
    }
    for (const Hash128& hash : added)
    {
        RadiosityData* data = m_Store.FindRadiosityData(hash);
        // A skipped system is not registered, so the next sync that requests it sees it as added
        // and tries again.
        if (!data || !data->systemCore || !data->inputWorkspace)
        {
            ErrorString(FormatString("Error adding Enlighten system data: %s. RadiosityData is missing.",
                                     Hash128ToString(hash).CStr()));
            continue;
        }
        // The identifier comes from the core itself, not from the scene mapping, and is the key
        // used for this system from here on.
        const Hash128 inputHash = KitIdentifierOf(data->systemCore->id);
        // The cast relies on the update manager creating AtlasedSystem objects. Without a manager
        // the result is null and the system is skipped silently; the error below is for a manager
        // that failed to add it.
        auto* system =
            m_UpdateManager
                ? static_cast<AtlasedSystem*>(m_UpdateManager->AddSystem(
                      nullptr, KitObjectId(inputHash), data->inputWorkspace, data->systemCore, data->materialData))
                : nullptr;
        if (!system)
        {
            if (m_UpdateManager)
                ErrorString(FormatString("Error adding Enlighten system %s: Failed to allocate system.",
                                         Hash128ToString(hash).CStr()));
            continue;
        }
        AttachSolutionSpace(inputHash, *data, *system, hash);
        // The identifier is only queued; the worker stores it before its next update, so that
        // later environment changes reach this system.
        m_UpdateManager->EnqueueSetSystemEnvironment(KitObjectId(inputHash), kEnvironmentId);
        m_Systems[inputHash] = system;
        m_RegisteredSystems.Insert(HashPair{hash, inputHash});
    }
    // Tells the solver to gather its inputs again, since the set of systems has changed.
    if (m_UpdateManager)
        m_UpdateManager->Refresh(Enlighten::MultithreadCpuUpdateManager::kRefreshAll);
}

void EnlightenRuntimeManager::AttachSolutionSpace(const Hash128& inputHash, const RadiosityData& data,
                                                  AtlasedSystem& system, const Hash128& radiosityHash)
{
    Enlighten::IGpuTexture* textures[2] = {nullptr, nullptr};
    for (int output = 0; output < 2; ++output)
    {
        // Each updater writes a block of the system's size directly into the shared atlas: it
        // starts at the system's first pixel and steps by the atlas's row length. Output 0 is
        // irradiance and output 1 directionality, in the order AllocateSolutionSpace expects.
        SorviGPUTextureUpdater* updater = SorviGPUTextureUpdater::Create(
            GetGIUpdaterFormatCode(output), GetAtlasOutputRowBytes(inputHash, output), system.GetOutputWidth(),
            system.GetOutputHeight(), GetAtlasTextureData(inputHash, system, output), int32_t(GetActiveColorSpace()),
            output);
        textures[output] = updater ? SorviGPUTexture::Create(updater) : nullptr;
        // A texture takes over its updater, so the updater is released here only when no texture
        // was made.
        if (updater && !textures[output])
            updater->Release();
    }
    Enlighten::SolutionSpace* space = m_UpdateManager->AllocateSolutionSpace(data.systemCore, textures[0], textures[1],
                                                                             GetGISolutionSpaceFormatCode());
    // The space takes the textures only on success; after a failure they still belong to this
    // function.
    if (!space)
    {
        for (Enlighten::IGpuTexture* texture : textures)
            if (texture)
                texture->Release();
        ErrorString(FormatString("Error adding Enlighten system %s: Failed to allocate system solution space.",
                                 Hash128ToString(radiosityHash).CStr()));
        return;
    }
    system.SetSolutionSpace(space);
}

void EnlightenRuntimeManager::RemoveAll(bool unloadData)
{
    // An empty request makes every registered system and probe set count as removed; unloadData
    // decides whether their data leaves the store as well.
    SyncSystems(Hash128SortedSet(), unloadData);
    SyncProbeSets(Hash128SortedSet(), unloadData, m_ProbeSetIndex);
    m_ReportedMissingOutputs.clear();
}

void EnlightenRuntimeManager::UnloadAll()
{
    // This has to come before RemoveAll, because the callback asks the registered list, which is
    // empty afterwards. RemoveAll itself reaches only the data of registered systems.
    m_Store.RemoveUnusedSystems([this](const Hash128& hash) { return IsSystemPresent(hash); });
    RemoveAll(true);
    m_InputRefreshSystems.clear();
    m_AlbedoUpdateSystems.clear();
    ClearLights();
}

void EnlightenRuntimeManager::RecreateUpdateManager()
{
    // Systems are taken out while the old manager still exists, and their data is kept for the
    // sync at the end.
    RemoveAll(false);
    if (m_UpdateManager)
    {
        m_UpdateManager->Flush();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_WorkerGroup)
    {
        m_WorkerGroup->Release();
        m_WorkerGroup = nullptr;
    }
    // The new manager knows no lights and no sky. Forgetting what was sent makes the next update
    // send both again.
    ClearLights();
    // Update compares these two remembered values with the current settings and calls this
    // function when either differs.
    m_OutputFormatInUse = GetGIOutputFormat(0);
    m_WorkerThreadCount = GetGIWorkerThreadCount(m_ProcessorCount);
    void* memory = LabelAllocAligned(sizeof(EnlightenWorkerGroup), kMemGI, 16, __FILE__, __LINE__);
    m_WorkerGroup = memory ? new (memory) EnlightenWorkerGroup(m_WorkerThreadCount) : nullptr;
    Enlighten::UpdateManagerProperties properties;
    properties.outputFormat = m_OutputFormatInUse == 22 ? Enlighten::kOutputRGB9E5 : Enlighten::kOutputRGBM;
    m_UpdateManager = HLRTManager::Create(properties, m_WorkerGroup);
    ++m_RecreateCount;
    // Forgets the last pushed values, so that unchanged settings still reach the new manager.
    m_PushedScales[0] = m_PushedScales[1] = m_PushedScales[2] = -1.0f;
    PushSolveSettings();
    if (m_UpdateManager)
        m_UpdateManager->Refresh(Enlighten::MultithreadCpuUpdateManager::kRefreshAll);
    // The registered list is empty at this point, so everything loaded counts as added.
    SyncSystems(m_Store.GetLoadedSystems(), false);
    SyncProbeSets(m_Store.GetLoadedProbeSets(), false, m_ProbeSetIndex);
}

void EnlightenRuntimeManager::PushSolveSettings()
{
    if (!m_UpdateManager)
        return;
    LightmapSettings* lightmaps = GetLightmapSettings();
    const GISettings* gi = lightmaps ? &lightmaps->GetGISettings() : nullptr;
    // Without lightmap settings all three values are 1, and the threshold then reaches the solver
    // as 0.01.
    const float scales[3] = {gi ? gi->m_IndirectOutputScale : 1.0f, gi ? gi->m_BounceScale : 1.0f,
                             gi ? gi->m_TemporalCoherenceThreshold : 1.0f};
    // This runs every frame, so exact equality with the last values sent is enough to avoid
    // handing over the same settings again.
    if (scales[0] == m_PushedScales[0] && scales[1] == m_PushedScales[1] && scales[2] == m_PushedScales[2])
        return;
    std::copy(scales, scales + 3, m_PushedScales);
    Enlighten::SolveSettings settings;
    settings.outputScale = scales[0];
    settings.bounceScale = scales[1];
    // The threshold is a percentage of change, kept relative by the solver.
    settings.temporalThreshold = scales[2] * 0.01f;
    settings.outputFormat = m_OutputFormatInUse == 22 ? Enlighten::kOutputRGB9E5 : Enlighten::kOutputRGBM;
    m_UpdateManager->SetSolveSettings(settings);
}

void EnlightenRuntimeManager::Update()
{
    // Runs before the checks below, so unused atlases are freed even while realtime lightmaps are
    // off.
    ReleaseAtlases(true);
    if (!GetGISettings().m_EnableRealtimeLightmaps || !m_UpdateManager)
        return;
    if (GetGIWorkerThreadCount(m_ProcessorCount) != m_WorkerThreadCount || GetGIOutputFormat(0) != m_OutputFormatInUse)
        RecreateUpdateManager();
    // While the solver is still busy the frame is skipped and the queues keep their entries for a
    // later one. Synchronous mode goes on regardless.
    if (!m_UpdateManager || (m_UpdateManager->IsBusy() && !synchronousMode))
        return;
    // Refreshes come first because their successes join the albedo queue, which is worked through
    // further down in the same frame.
    ProcessInputRefreshes();
    UpdateGIEnvironment(*this);
    UpdateLights();
    PushSolveSettings();
    for (const Hash128& inputHash : m_AlbedoUpdateSystems)
    {
        auto system = m_Systems.find(inputHash);
        RadiosityData* data = m_Store.FindRadiosityData(RadiosityHashOf(inputHash));
        // The runtime buffers are made on first need; the condition below tests them again in case
        // that failed.
        if (data && (!data->albedoBuffer || !data->emissiveBuffer || !data->dynamicMaterialWorkspace))
            data->CreateRuntimeBuffers();
        // The order of the tests matters: the two buffer updates run only once every pointer they
        // use is known to be set. A system that fails is reported and not retried, because the
        // queue is cleared after the loop.
        if (system == m_Systems.end() || !data || !data->albedoBuffer || !data->emissiveBuffer ||
            !data->dynamicMaterialWorkspace || !data->materialData ||
            !Enlighten::UpdateAlbedoBuffer(data->dynamicMaterialWorkspace, data->materialData, data->albedoBuffer) ||
            !Enlighten::UpdateEmissiveBuffer(data->dynamicMaterialWorkspace, data->materialData, data->emissiveBuffer))
        {
            ErrorString("Failed to issue albedo update.");
            continue;
        }
        system->second->SetAlbedoBuffer(data->albedoBuffer);
        system->second->SetEmissiveBuffer(data->emissiveBuffer);
    }
    // Counts frames that had albedo work, not systems: three queued systems add one.
    if (!m_AlbedoUpdateSystems.empty())
        ++m_AlbedoUpdateCount;
    m_AlbedoUpdateSystems.clear();
    // One pass is made in any case; synchronous mode repeats until no system has work left, so the
    // results are complete when Update returns.
    do
    {
        m_UpdateManager->Update();
        ++m_SolverUpdateCount;
    } while (synchronousMode && m_UpdateManager->HasWorkLeft());
    for (auto& entry : m_Systems)
        entry.second->UpdateOutput();
    ++m_OutputUpdateCount;
    CheckProbeOutputCounters();
    UploadWrittenAtlases();
    PublishOutputTextures();
}

void EnlightenRuntimeManager::ClearLights()
{
    // Empties only the record of what was sent. The next UpdateLights then finds every selected
    // light new, and adding an identifier the manager knows replaces that light.
    m_Lights.Clear();
    InvalidateGIEnvironment();
}

void EnlightenRuntimeManager::UpdateLights()
{
    LightList* lights = GetLightList();
    const GraphicsSettings* graphics = GetGraphicsSettings();
    const bool linear = graphics && graphics->GetLightsUseLinearIntensity();
    const bool cct = graphics && graphics->GetLightsUseCCT();
    // With realtime lightmaps off the mask is 0, which rejects every light.
    const int32_t mask = GetGISettings().m_EnableRealtimeLightmaps ? 0x10000 : 0;
    GILightList selected;
    if (lights)
        lights->ForEach(
            [&](Light& light)
            {
                GameObject* owner = light.GetGameObject();
                const SharedLightData& data = light.GetLightData();
                if (light.IsPersistent() || !light.GetEnabled() || !owner || !owner->IsActiveInHierarchy() ||
                    data.m_Intensity <= 0.0f || (data.GetLightmappingMask() & mask) == 0)
                    return;
                // The key is computed from the light's data and the two intensity settings. A
                // light whose key changes therefore shows up below as one removal and one
                // addition, with no separate path for modified lights.
                selected.Insert(GILightEntry{ComputeGILightHash(data, linear, cct), light.GetInstanceID(), 0});
            });
    std::vector<GILightEntry> added, removed;
    if (DiffHashSets(m_Lights, selected, added, removed) == 0 || !m_UpdateManager)
        return;
    for (const GILightEntry& entry : removed)
    {
        m_UpdateManager->RemoveLight(GILightKitId(entry.key));
        m_Lights.Remove(entry.key);
    }
    for (const GILightEntry& entry : added)
    {
        // Recorded before the light is resolved and converted, so a light that cannot be turned
        // into a kit light is not tried again every frame.
        m_Lights.Insert(entry);
        Light* light = dynamic_cast<Light*>(ResolvePPtr(entry.instanceID));
        // One table serves all lights and lives until the destructor. If the allocation fails, the
        // pointer stays null and the next added light tries again.
        if (!m_FalloffTable)
        {
            void* memory = LabelAllocAligned(sizeof(Enlighten::FalloffTable), kMemGI, 16, __FILE__, __LINE__);
            if ((m_FalloffTable = static_cast<Enlighten::FalloffTable*>(memory)))
                FillGILightFalloffTable(*m_FalloffTable);
        }
        Enlighten::InputLight kitLight;
        if (light && MakeGILight(light->GetLightData(), linear, m_FalloffTable, kitLight))
            m_UpdateManager->AddLight(GILightKitId(entry.key), kitLight);
    }
}

bool EnlightenRuntimeManager::AreAllSystemsReady() const
{
    for (const auto& entry : m_Systems)
    {
        const AtlasedSystem& system = *entry.second;
        // A counter of zero means that the system has no solved output yet. Without any systems
        // the function returns true.
        if (system.GetOutputCounter() == 0)
            return false;
        if (const GIAtlasRecord* atlas = system.atlas)
            for (int i = 0; i < 3; ++i)
                if (ResolveAtlasTexture(*atlas, i) && (!atlas->result[i] || atlas->written[i]))
                    return false;
    }
    return true;
}

bool EnlightenRuntimeManager::IsSystemPresent(const Hash128& radiositySystemHash) const
{
    for (const HashPair& system : m_RegisteredSystems.Elements())
        if (system.key == radiositySystemHash)
            return m_UpdateManager && m_UpdateManager->FindSystem(KitObjectId(system.second)) != nullptr;
    return false;
}

const AtlasedSystem* EnlightenRuntimeManager::FindSystemOutput(const Hash128& radiositySystemHash) const
{
    // The way leads through the scene mapping, not the registered list, so a system the current
    // scene does not name is not found by its own hash.
    auto found = m_Systems.find(InputSystemHashOf(radiositySystemHash));
    return found == m_Systems.end() ? nullptr : found->second;
}

EnlightenRuntimeManager* GetGIManager()
{
    return s_Manager;
}

void InstallGIPlayerLoopPhase()
{
    // The phase function tests s_Manager on each call, so it may be installed before the module
    // starts and stay after it stops.
    SetPlayerLoopPhase(PlayerLoopPhase::kGIUpdate, &UpdatePhase);
}

void GIModuleInitialize()
{
    // A second call changes nothing, which keeps the first manager and allocator from being lost.
    if (s_Manager)
        return;
    void* allocatorMemory = LabelAllocAligned(sizeof(Geo::AnsiAllocator), kMemGI, 16, __FILE__, __LINE__);
    s_KitAllocator = allocatorMemory ? new (allocatorMemory) Geo::AnsiAllocator() : nullptr;
    // The kit's allocator is set before the manager is constructed, so kit objects created later
    // come from it.
    Geo::SetMemoryAllocator(s_KitAllocator);
    void* memory = LabelAllocAligned(sizeof(EnlightenRuntimeManager), kMemGI, 16, __FILE__, __LINE__);
    s_Manager = memory ? new (memory) EnlightenRuntimeManager() : nullptr;
    SetRealtimeGIInterface(s_Manager);
    void* visualisation = LabelAllocAligned(sizeof(GIDebugVisualisation), kMemGI, 16, __FILE__, __LINE__);
    SetGIDebugVisualisation(visualisation ? new (visualisation) GIDebugVisualisation() : nullptr);
    GetGlobalCallbacks().graphicsCapsReady.Register(&ChooseGIOutputFormat);
}

void GIModuleCleanup()
{
    // Clears the interface only if it still points to this manager, leaving one that was installed
    // in its place untouched.
    if (GetRealtimeGIInterface() == s_Manager)
        SetRealtimeGIInterface(nullptr);
    if (GIDebugVisualisation* visualisation = GetGIDebugVisualisation())
    {
        SetGIDebugVisualisation(nullptr);
        visualisation->~GIDebugVisualisation();
        LabelFree(visualisation, kMemGI);
    }
    if (s_Manager)
    {
        // Objects built by placement new in labelled memory need an explicit destructor call
        // before LabelFree. The manager goes before the allocator because its destructor still
        // releases kit objects.
        s_Manager->~EnlightenRuntimeManager();
        LabelFree(s_Manager, kMemGI);
        s_Manager = nullptr;
    }
    Geo::SetMemoryAllocator(nullptr);
    if (s_KitAllocator)
    {
        s_KitAllocator->~AnsiAllocator();
        LabelFree(s_KitAllocator, kMemGI);
        s_KitAllocator = nullptr;
    }
    GetGlobalCallbacks().graphicsCapsReady.Unregister(&ChooseGIOutputFormat);
}
