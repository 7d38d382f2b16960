/*
 * Keeps the lightmaps, light probes and realtime GI mapping of the loaded scenes together in one
 * settings object. Scene callbacks drive it: an additive load appends the scene's data, an unload
 * cuts it out again, and a change of active scene copies the merged state to the next scene's
 * settings. Ranges recorded per scene tell which entries belong to whom, and renderer indices are
 * renumbered along with the arrays. Texture ids for rendering live in a reference-counted block
 * that is copied before a write when someone else holds it, so changes to m_Lightmaps must be
 * followed by UpdateLightmapTextures.
 */
#include "Runtime/Rendering/Lighting/LightmapSettings.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Persistence/Scenes/SceneRecord.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Settings/SettingsTransfer.h"

namespace
{
// The lightmap count must stay below this value, since renderer indices from here up mean no
// lightmap.
constexpr uint32_t kNoLightmap = 0xFFFE;
// A scene numbers its level managers from 0, while the slots are global, so the first level
// manager's slot is subtracted.
constexpr int kLightmapSettingsLevelIndex = kLightmapSettingsSlot - kFirstLevelManagerSlot;

const char* ModeName(int32_t mode)
{
    return mode == 0 ? "Non-Directional" : "Directional";
}

// A reference that is unset or does not resolve yields the default texture of dimension 2, so the
// caller has an id to use in either case. exists tells a real texture from this fallback.
DeviceTextureId TextureIdOf(const PPtr<Texture2D>& reference, bool* exists = nullptr)
{
    Texture2D* texture = reference.GetInstanceID() != 0 ? reference.Resolve() : nullptr;
    if (exists != nullptr)
        *exists = texture != nullptr;
    if (texture != nullptr)
        return texture->GetTextureID();
    DeviceTextureId fallback;
    GetDefaultTextureId(&fallback, 2);
    return fallback;
}

// Null when there is no scene, or when its manager is missing or of another type; the callers test
// for this.
LightmapSettings* SettingsOfScene(SceneRecord* scene)
{
    if (scene == nullptr)
        return nullptr;
    return dynamic_cast<LightmapSettings*>(ResolvePPtr(scene->GetLevelManagerID(kLightmapSettingsLevelIndex)));
}

// Runs once a scene's objects are awake. An additive load is merged into the current settings;
// another load only records that everything belongs to this scene.
void OnSceneAwake(int32_t handle, AwakeFromLoadQueue& queue, int32_t loadMode)
{
    LightmapSettings* current = GetLightmapSettings();
    SceneRecord* scene = GetSceneManager().FindSceneByHandle(handle);
    LightmapSettings* loaded = SettingsOfScene(scene);
    if (current == nullptr)
        return;
    if (loadMode == kSceneLoadAdditive || loadMode == 5)
    {
        // Merging settings into themselves would append the arrays to their own contents.
        if (loaded == nullptr || loaded == current)
            return;
        // Gathers the objects awoken with this scene, so that only its renderers get new indices
        // and those of earlier scenes keep theirs.
        std::vector<Object*> objects;
        for (int b = 0; b < AwakeFromLoadQueue::kBucketCount; ++b)
            for (const AwakeFromLoadQueue::Item& item : queue.GetBucket(b))
                if (item.object != nullptr)
                    objects.push_back(item.object);
        current->MergeLoadedScene(handle, *loaded, objects);
    }
    // A single load: the whole mapping and lightmap array are the scene's.
    else if (loaded != nullptr)
        loaded->RecordWholeScene(handle);
    // The realtime GI of the scene loads once its mapping is in place.
    if (RealtimeGIInterface* gi = GetRealtimeGIInterface(); gi != nullptr && scene != nullptr)
        gi->LoadGIDataForScene(scene->GetPath().CStr());
}

void OnSceneUnloaded(int32_t handle)
{
    if (LightmapSettings* current = GetLightmapSettings())
        current->RemoveScene(handle);
    // What the remaining scenes request is already loaded; the rest goes.
    if (RealtimeGIInterface* gi = GetRealtimeGIInterface())
        gi->LoadGIData("");
}

// The merged state sits in the settings of the scene that was active, so the next scene's settings
// must receive it or the other scenes' lightmaps would be lost. Nothing is copied when both are
// the same object or one is missing.
void OnActiveSceneChanged(SceneRecord* previous, SceneRecord* next)
{
    LightmapSettings* from = SettingsOfScene(previous);
    LightmapSettings* to = SettingsOfScene(next);
    if (from != nullptr && to != nullptr && from != to)
        to->TakeOver(*from);
}
} // namespace

template <class TransferFunction> void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    // Old layouts are handled only by readers that go by a type tree; for the others the test is
    // left out at compile time.
    bool oldForm = false;
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        oldForm = transfer.IsVersionAtMost(1);
    if (oldForm)
    {
        // Version 1 stored a flag instead of a mode: true becomes 0 and false becomes 1. The
        // default of true applies if the field is absent.
        bool dynamicEnvironment = true;
        transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
    }
    else
        transfer.TransferWithTypeString(m_EnvironmentLightingMode, "m_EnvironmentLightingMode", "unsigned int");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    // The two flags before this are single bytes, so the stream is padded before whatever follows.
    transfer.Align();
}

template <class TransferFunction> void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    bool oldForm = false;
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        oldForm = transfer.IsVersionAtMost(1);
    // Version 1 data has this texture under another name; it is read into the same member.
    transfer.Transfer(m_DirLightmap, oldForm ? "m_IndirectLightmap" : "m_DirLightmap");
    transfer.Transfer(m_ShadowMask, "m_ShadowMask");
}

template <class TransferFunction> void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    // Index into the mapping's m_Systems, so Append and RemoveScene have to renumber it.
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template <class TransferFunction> void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    // rendererIndex and rendererSize describe a run in the mapping's m_Renderers; atlasIndex
    // points into m_SystemAtlases and is negative for a system without an atlas.
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template <class TransferFunction> void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template <class TransferFunction> void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template <class TransferFunction> void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    // The lookup table is not stored, so it is rebuilt after reading, and atlas references from
    // the data are checked before use.
    if constexpr (TransferFunction::IsReading())
    {
        DetachSystemsOutsideTheirAtlases();
        RebuildLookup();
    }
}

// A system whose atlas index or offset does not fit loses its atlas but stays in the list, so the
// indices of the other systems remain valid.
void EnlightenSceneMapping::DetachSystemsOutsideTheirAtlases()
{
    for (EnlightenSystemInformation& system : m_Systems)
    {
        if (system.atlasIndex < 0)
            continue;
        const bool known = size_t(system.atlasIndex) < m_SystemAtlases.size();
        // An unknown atlas counts as size 0, which serves only the message below.
        const int32_t size = known ? m_SystemAtlases[size_t(system.atlasIndex)].atlasSize : 0;
        // At least one texel of the system lies in the atlas; its whole output
        // is checked again once its data gives the output's size.
        if (known && FitsAtlas(size, system.atlasOffsetX, system.atlasOffsetY, 1, 1))
            continue;
        ErrorString(FormatString("Realtime GI system %s lies outside its atlas (atlas %d of size %d, offset %d, %d); "
                                 "it gets no realtime lightmap.",
                                 Hash128ToString(system.inputSystemHash).CStr(), system.atlasIndex, size,
                                 system.atlasOffsetX, system.atlasOffsetY));
        system.atlasIndex = -1;
    }
}

// Pairs each renderer's instance id with its position in m_Renderers, sorted by id and then by
// position. It must run after each change that adds, removes or moves renderers.
void EnlightenSceneMapping::RebuildLookup()
{
    rendererLookup.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        rendererLookup.emplace_back(m_Renderers[i].renderer.GetInstanceID(), int32_t(i));
    std::sort(rendererLookup.begin(), rendererLookup.end());
}

// Adds another scene's mapping behind this one and shifts its internal indices to match. With 3
// systems and 10 renderers present, an appended systemId 1 becomes 4 and a rendererIndex 4 becomes
// 14. other must be a different mapping, as its lists are walked while these grow. Scene ranges
// are not copied; the caller records them.
void EnlightenSceneMapping::Append(const EnlightenSceneMapping& other)
{
    // Sizes are taken before anything is appended, because they are the offsets for all four
    // loops.
    const int32_t systems = int32_t(m_Systems.size());
    const uint32_t renderers = uint32_t(m_Renderers.size());
    const int32_t atlases = int32_t(m_SystemAtlases.size());
    for (EnlightenRendererInformation info : other.m_Renderers)
    {
        info.systemId += systems;
        m_Renderers.push_back(info);
    }
    for (EnlightenSystemInformation info : other.m_Systems)
    {
        info.rendererIndex += renderers;
        // A system without an atlas stays without one.
        if (info.atlasIndex >= 0)
            info.atlasIndex += atlases;
        m_Systems.push_back(info);
    }
    for (EnlightenSystemAtlasInformation info : other.m_SystemAtlases)
    {
        info.firstSystemId += systems;
        m_SystemAtlases.push_back(info);
    }
    for (EnlightenTerrainChunksInformation info : other.m_TerrainChunks)
    {
        info.firstSystemId += systems;
        m_TerrainChunks.push_back(info);
    }
    m_Probesets.insert(m_Probesets.end(), other.m_Probesets.begin(), other.m_Probesets.end());
    RebuildLookup();
}

// Cuts out the run of systems recorded for a scene, with the renderers, atlases and terrain chunks
// tied to it, and moves the system and renderer indices behind the run down.
std::pair<int32_t, int32_t> EnlightenSceneMapping::RemoveScene(int32_t scene)
{
    auto range =
        std::find_if(sceneRanges.begin(), sceneRanges.end(), [&](const SceneRange& r) { return r.scene == scene; });
    // An unknown scene, an empty range or one reaching past the systems removes no data; at most
    // the range itself is forgotten. The shift of 0 tells the caller that there is nothing to
    // renumber.
    if (range == sceneRanges.end() || range->systemCount <= 0 ||
        size_t(range->firstSystem) + size_t(range->systemCount) > m_Systems.size())
    {
        if (range != sceneRanges.end())
            sceneRanges.erase(range);
        return {-1, 0};
    }
    const int32_t first = range->firstSystem, count = range->systemCount;
    // The renderers of the removed systems form one run.
    const uint32_t firstRenderer = m_Systems[size_t(first)].rendererIndex;
    uint32_t rendererCount = 0;
    // Summed before the erase below, since the counts are stored in the systems about to go.
    for (int32_t s = first; s < first + count; ++s)
        rendererCount += m_Systems[size_t(s)].rendererSize;
    m_Systems.erase(m_Systems.begin() + first, m_Systems.begin() + first + count);
    if (size_t(firstRenderer) + rendererCount <= m_Renderers.size())
        m_Renderers.erase(m_Renderers.begin() + firstRenderer, m_Renderers.begin() + firstRenderer + rendererCount);
    // If the removed run began at renderer 10 and held 4, a system starting at 14 now starts at
    // 10.
    for (EnlightenSystemInformation& system : m_Systems)
        if (system.rendererIndex > firstRenderer)
            system.rendererIndex -= rendererCount;
    // With first 3 and count 2, systemId 5 becomes 3; ids below 3 are unaffected.
    for (EnlightenRendererInformation& info : m_Renderers)
        if (info.systemId >= first + count)
            info.systemId -= count;
    // Shared by atlases and terrain chunks, which both refer to their first system. Erasing has to
    // come before renumbering: with first 3 and count 2, an entry at 5 moves to 3 and would then
    // look like a removed one.
    auto removeFromSystems = [&](auto& list)
    {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& entry)
                                  { return entry.firstSystemId >= first && entry.firstSystemId < first + count; }),
                   list.end());
        for (auto& entry : list)
            if (entry.firstSystemId >= first + count)
                entry.firstSystemId -= count;
    };
    removeFromSystems(m_SystemAtlases);
    removeFromSystems(m_TerrainChunks);
    // The removed scene's own range starts exactly at first, so this leaves it alone until it is
    // erased below.
    for (SceneRange& later : sceneRanges)
        if (later.firstSystem > first)
            later.firstSystem -= count;
    sceneRanges.erase(
        std::find_if(sceneRanges.begin(), sceneRanges.end(), [&](const SceneRange& r) { return r.scene == scene; }));
    RebuildLookup();
    return {first + count, -count};
}

void ResetGISettings(GISettings& settings)
{
    settings = GISettings();
}

// The environment is lit in realtime if the mode asks for it or if there are no baked lightmaps to
// hold it. Mode 1 with baked lightmaps off therefore still gives true, while realtime lightmaps
// switched off always give false.
bool UsesRealtimeEnvironmentLighting(const GISettings& settings)
{
    return settings.m_EnableRealtimeLightmaps &&
           (settings.m_EnvironmentLightingMode == 0 || !settings.m_EnableBakedLightmaps);
}

// Falls back to default settings when no lightmap settings exist, so callers need no null check.
const GISettings& GetGISettings()
{
    static const GISettings s_Defaults;
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetGISettings() : s_Defaults;
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    // The mode lives in the render data and not in a member, so it passes through a local
    // variable; without render data it counts as 1.
    int32_t mode = m_RenderData != nullptr ? m_RenderData->lightmapsMode : 1;
    transfer.Transfer(mode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    transfer.Transfer(m_ShadowMaskMode, "m_ShadowMaskMode");
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            // Data up to version 3 gets mode 1 whatever was read. For versions 4 to 8 only larger
            // values are reduced: a stored 2 becomes 1, a stored 0 stays.
            if (transfer.IsVersionAtMost(3))
                mode = 1;
            else if (transfer.IsVersionAtMost(8) && mode > 1)
                mode = 1;
        }
        // The render data may be held elsewhere, so it is separated before the mode is written.
        MakeRenderDataPrivate();
        if (m_RenderData != nullptr)
            m_RenderData->lightmapsMode = mode;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    // Created up front so the mode has a place before the first read; the methods still test for
    // null in case the allocation failed.
    m_RenderData = NewRefCounted<LightmapRenderData>(kMemRenderer);
}

LightmapSettings::~LightmapSettings()
{
    // Drops only this object's reference; a holder that got the block from AcquireRenderData keeps
    // it alive.
    if (m_RenderData != nullptr)
        m_RenderData->Release();
}

// Makes the scene callbacks the driver of merging and removal. CleanupClass has to unregister the
// same three functions.
void LightmapSettings::InitializeClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterSceneAwake.Register(&OnSceneAwake);
    callbacks.sceneUnloaded.Register(&OnSceneUnloaded);
    callbacks.activeSceneChanged.Register(&OnActiveSceneChanged);
}

void LightmapSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterSceneAwake.Unregister(&OnSceneAwake);
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&OnActiveSceneChanged);
}

void LightmapSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{157, "LightmapSettings"};
    // The slot under which GetLightmapSettings looks the object up.
    info.facts.globalManagerSlot = kLightmapSettingsSlot;
    info.initCallback = &LightmapSettings::InitializeClass;
    info.cleanupCallback = &LightmapSettings::CleanupClass;
    RegisterObjectClass<LightmapSettings>(registry, info);
}

// Restores the scalar settings only; lightmaps, probes and the GI mapping are left as they are.
void LightmapSettings::Reset()
{
    Super::Reset();
    m_RuntimeCPUUsage = 25;
    m_ShadowMaskMode = 2;
    ResetGISettings(m_GISettings);
}

void LightmapSettings::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Transfer only reads the references, so the texture ids are filled in here.
    UpdateLightmapTextures();
}

// An asset without probes counts as none, which keeps MergeLoadedScene from replacing good probes
// with an empty set.
bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetProbeCount() > 0;
}

bool LightmapSettings::HasLightProbeCells() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetCellCount() > 0;
}

// Copy on write: call it before changing the render data. With a reference count of 2 this object
// moves to its own copy and the other holder keeps the old block unchanged. It also creates the
// block if there is none yet, and callers still check for null afterwards.
void LightmapSettings::MakeRenderDataPrivate()
{
    if (m_RenderData == nullptr)
        m_RenderData = NewRefCounted<LightmapRenderData>(kMemRenderer);
    else if (m_RenderData->GetRefCount() > 1)
    {
        LightmapRenderData* copy = NewRefCounted<LightmapRenderData>(kMemRenderer, *m_RenderData);
        if (copy == nullptr)
            return;
        m_RenderData->Release();
        m_RenderData = copy;
    }
}

// The caller owns one reference and must release it. While it is held, later changes go to a new
// copy, so the holder sees a stable snapshot. Can return null.
LightmapRenderData* LightmapSettings::AcquireRenderData() const
{
    if (m_RenderData != nullptr)
        m_RenderData->Retain();
    return m_RenderData;
}

bool LightmapSettings::SetLightmapsMode(int32_t mode)
{
    // Modes above 1 are refused and the current mode stays.
    if (mode > 1)
        return false;
    MakeRenderDataPrivate();
    if (m_RenderData != nullptr)
        m_RenderData->lightmapsMode = mode;
    return true;
}

// Rebuilds the baked texture ids in the order of m_Lightmaps, so one renderer index fits both
// arrays. The realtime list is not touched.
void LightmapSettings::UpdateLightmapTextures()
{
    MakeRenderDataPrivate();
    if (m_RenderData == nullptr)
        return;
    m_RenderData->baked.resize(m_Lightmaps.size());
    m_RenderData->hasShadowMask = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        bool shadowMask = false;
        m_RenderData->baked[i] = {TextureIdOf(m_Lightmaps[i].m_Lightmap), TextureIdOf(m_Lightmaps[i].m_DirLightmap),
                                  TextureIdOf(m_Lightmaps[i].m_ShadowMask, &shadowMask)};
        // One lightmap with a real shadow mask is enough; the fallback texture does not count,
        // because exists stays false for it.
        m_RenderData->hasShadowMask = m_RenderData->hasShadowMask || shadowMask;
    }
}

// Replaces the whole list; a count of 0 empties it.
void LightmapSettings::SetRealtimeLightmapTextures(const LightmapTextureIds* triples, size_t count)
{
    MakeRenderDataPrivate();
    if (m_RenderData != nullptr)
        m_RenderData->realtime.assign(triples, triples + count);
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps.assign(lightmaps.begin(), lightmaps.end());
    // The new array belongs to no particular scene, so a later unload finds no range and removes
    // none of these lightmaps.
    m_SceneRanges.clear();
    UpdateLightmapTextures();
}

// Adds a scene's lightmaps at the end and records their range for removal later. An empty list
// succeeds without recording a range.
bool LightmapSettings::AppendLightmaps(int32_t scene, const std::vector<LightmapData>& lightmaps)
{
    if (lightmaps.empty())
        return true;
    // Keeps the largest index below the no-lightmap value 65534: a total of 65533 passes, 65534 is
    // refused, and nothing is changed then.
    if (m_Lightmaps.size() + lightmaps.size() >= size_t(kNoLightmap))
    {
        ErrorString(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                                 int(lightmaps.size()), kMaxLightmaps)
                        .CStr());
        return false;
    }
    m_SceneRanges.push_back({scene, int32_t(m_Lightmaps.size()), int32_t(lightmaps.size())});
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    UpdateLightmapTextures();
    return true;
}

// Removes a scene's lightmaps and returns the first index to shift together with the shift. For
// scenes with 2, 3 and 2 lightmaps, removing the middle one moves the last range from 5 to 2 and
// returns {5, -3}.
std::pair<int32_t, int32_t> LightmapSettings::RemoveSceneLightmaps(int32_t scene)
{
    auto range = std::find_if(m_SceneRanges.begin(), m_SceneRanges.end(),
                              [&](const SceneLightmapRange& r) { return r.scene == scene; });
    if (range == m_SceneRanges.end())
        return {-1, 0};
    // Copied out because erasing the range below invalidates the iterator.
    const int32_t first = range->first, count = range->count;
    // The array may be shorter than the recorded range, so the end is limited to what exists.
    const size_t end = std::min(m_Lightmaps.size(), size_t(first) + size_t(count));
    if (size_t(first) < end)
        m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + ptrdiff_t(end));
    m_SceneRanges.erase(range);
    bool laterRanges = false;
    for (SceneLightmapRange& later : m_SceneRanges)
        if (later.first > first)
        {
            later.first -= count;
            laterRanges = true;
        }
    UpdateLightmapTextures();
    // If the removed lightmaps were the last ones, no index changes and the renderers need no
    // pass.
    return laterRanges ? std::make_pair(first + count, -count) : std::make_pair(-1, 0);
}

// Appends an additively loaded scene to this object. A differing lightmaps mode only causes a
// warning; this object's mode stays in force.
void LightmapSettings::MergeLoadedScene(int32_t scene, LightmapSettings& loaded,
                                        const std::vector<Object*>& loadedObjects)
{
    const bool hasContent = !loaded.m_Lightmaps.empty() || !loaded.m_EnlightenSceneMapping.m_Systems.empty();
    if (hasContent)
    {
        if (loaded.GetLightmapsMode() != GetLightmapsMode())
            WarningString(FormatString("The loaded level has a different lightmaps mode than the current one. "
                                       "Current: %s. Loaded: %s. Will use: %s.",
                                       ModeName(GetLightmapsMode()), ModeName(loaded.GetLightmapsMode()),
                                       ModeName(GetLightmapsMode()))
                              .CStr());
        // Has to come before the appends: the current array sizes are the positions where the
        // loaded entries will start. With 4 lightmaps present, the scene's index 0 becomes 4.
        OffsetRendererLightmapIndices(loadedObjects, int32_t(m_Lightmaps.size()),
                                      int32_t(m_EnlightenSceneMapping.m_SystemAtlases.size()));
        AppendLightmaps(scene, std::vector<LightmapData>(loaded.m_Lightmaps.begin(), loaded.m_Lightmaps.end()));
        if (!loaded.m_EnlightenSceneMapping.m_Systems.empty())
        {
            EnlightenSceneMapping& mapping = m_EnlightenSceneMapping;
            // A scene gets one range at most. It is recorded before Append, while the system count
            // still equals the first index of the new systems.
            if (std::none_of(mapping.sceneRanges.begin(), mapping.sceneRanges.end(),
                             [&](const EnlightenSceneMapping::SceneRange& r) { return r.scene == scene; }))
                mapping.sceneRanges.push_back({scene, int32_t(mapping.m_Systems.size()),
                                               int32_t(loaded.m_EnlightenSceneMapping.m_Systems.size())});
            mapping.Append(loaded.m_EnlightenSceneMapping);
        }
    }
    // Probes are replaced, not combined, and only if the loaded scene brings some.
    if (loaded.HasLightProbes())
        m_LightProbes = loaded.m_LightProbes;
}

// Discards earlier ranges and records one that starts at 0 and covers everything, so that
// unloading this scene later removes all of it.
void LightmapSettings::RecordWholeScene(int32_t scene)
{
    m_SceneRanges.assign(1, SceneLightmapRange{scene, 0, int32_t(m_Lightmaps.size())});
    m_EnlightenSceneMapping.sceneRanges.assign(
        1, EnlightenSceneMapping::SceneRange{scene, 0, int32_t(m_EnlightenSceneMapping.m_Systems.size())});
}

void LightmapSettings::RemoveScene(int32_t scene)
{
    // Both removals finish before renderers are touched, so a single pass over them applies both
    // shifts.
    const std::pair<int32_t, int32_t> dynamic = m_EnlightenSceneMapping.RemoveScene(scene);
    const std::pair<int32_t, int32_t> baked = RemoveSceneLightmaps(scene);
    ShiftRendererLightmapIndices(baked.first, baked.second, dynamic.first, dynamic.second);
}

// Copies the merged state and its scene ranges, so scenes loaded earlier can still be unloaded
// from the new settings. previous is left unchanged.
void LightmapSettings::TakeOver(LightmapSettings& previous)
{
    m_LightProbes = previous.m_LightProbes;
    m_Lightmaps = previous.m_Lightmaps;
    m_SceneRanges = previous.m_SceneRanges;
    m_EnlightenSceneMapping = previous.m_EnlightenSceneMapping;
    UpdateLightmapTextures();
    // UpdateLightmapTextures fills only the baked ids, so the realtime ones are carried over
    // separately. It has also made the render data private, so this write reaches no other holder.
    if (previous.m_RenderData != nullptr && m_RenderData != nullptr)
        m_RenderData->realtime = previous.m_RenderData->realtime;
}

// The first lightmap decides for all of them. An empty list or a missing texture gives (1, 1, 0,
// 0), the same values as an unlisted usage mode.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    Texture2D* first = m_Lightmaps.empty() ? nullptr : m_Lightmaps[0].m_Lightmap.Resolve();
    if (first == nullptr)
        return Vector4f(1, 1, 0, 0);
    // Both the active colour space and the texture's stored one must be 1 for the converted
    // constants to apply.
    const bool linearSRGB = GetActiveColorSpace() == 1 && first->GetStoredColorSpace() == 1;
    switch (first->GetUsageMode())
    {
    case 1:
    case 7:
        return Vector4f(linearSRGB ? GammaToLinearSpace(2.0f) : 2.0f, 1, 0, 0);
    case 2:
    case 5:
        // Raising 5 * a to the power 2.2 equals 5^2.2 times a^2.2, so the linear form stores a
        // scale of about 34.5 and an exponent of 2.2 in place of 5 and 1.
        return linearSRGB ? Vector4f(std::pow(5.0f, 2.2f), 2.2f, 0, 1) : Vector4f(5, 1, 0, 1);
    case 4:
        return Vector4f(2, 1, -1, 0);
    default:
        return Vector4f(1, 1, 0, 0);
    }
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    // The realtime GI's output is RGBAHalf (format 22) in this player.
    const float x = 1.0f;
    // 0.454545 is 1 / 2.2, the exponent that takes linear values to gamma space; in other colour
    // spaces it stays 1.
    const float y = GetActiveColorSpace() == 0 ? 0.454545f : 1.0f;
    return Vector4f(x, y, 0, 0);
}

// Null while the slot is empty or holds an object of another type, so callers have to check.
LightmapSettings* GetLightmapSettings()
{
    return dynamic_cast<LightmapSettings*>(GlobalManagerSlots::GetManager(kLightmapSettingsSlot));
}
