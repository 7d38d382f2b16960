/*
 * Reads GI data from a folder by hash and owns it until it is removed. A load puts the blocks into
 * a map and notes the hash as pending; CommitPending then moves pending hashes into the loaded
 * sets, which are what the RemoveUnrequested functions compare with a new request. Removing a hash
 * destroys its blocks and takes it out of the map and both sets, so the three stay in step. The
 * structs in the maps have no destructor that frees their blocks, so Destroy has to run before an
 * entry is erased.
 */
#include "Runtime/GI/Realtime/RadiosityDataStore.h"

#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"

namespace
{
constexpr int kPlayerSolverType = -1;

// Reads one kind into the entry for the hash, making the entry on success.
template <typename T, typename Reader>
bool LoadKind(std::map<Hash128, RadiosityData, Hash128Compare>& systems, const String& folder, const Hash128& hash,
              T* RadiosityData::*member, Reader reader)
{
    T* object = nullptr;
    if (!reader(object, folder, hash, kPlayerSolverType, false))
        return false;
    // Indexing the map creates the entry, so this waits until the read has succeeded; a hash for
    // which nothing could be read gets no entry.
    systems[hash].*member = object;
    return true;
}
} // namespace

std::pair<int32_t, int32_t> GetSystemOutputRoom(const EnlightenSceneMapping& mapping, const Hash128& radiosityHash)
{
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
        if (system.radiositySystemHash == radiosityHash)
        {
            // The sign is tested before the cast, since -1 as size_t would be a huge index.
            // Leaving the loop here gives the same answer as an unknown hash.
            if (system.atlasIndex < 0 || size_t(system.atlasIndex) >= mapping.m_SystemAtlases.size())
                break;
            const int32_t size = mapping.m_SystemAtlases[size_t(system.atlasIndex)].atlasSize;
            // An offset that does not fit leaves no room at all, which is different from the
            // unlimited case below.
            if (!EnlightenSceneMapping::FitsAtlas(size, system.atlasOffsetX, system.atlasOffsetY, 0, 0))
                return {0, 0};
            // An atlas of 1024 with the system at (256, 512) leaves 768 by 512.
            return {size - system.atlasOffsetX, size - system.atlasOffsetY};
        }
    return {Enlighten::kMaxOutputSize, Enlighten::kMaxOutputSize};
}

void ProbeSetData::Destroy()
{
    Enlighten::FreeRadProbeSetCore(core);
    DestroyProbeSetPositions(positions);
    core = nullptr;
    positions = nullptr;
}

bool RadiosityDataStore::LoadSystemData(const String& folder, const Hash128SortedSet& requested, const OutputRoom& room)
{
    bool allLoaded = true;
    for (const Hash128& hash : requested.Elements())
    {
        // Any existing entry counts as present and is not read again; to reload a hash, remove it
        // first.
        if (m_Systems.count(hash))
            continue;
        bool iws = LoadKind(m_Systems, folder, hash, &RadiosityData::inputWorkspace, ReadGIInputWorkspace);
        bool vis = LoadKind(m_Systems, folder, hash, &RadiosityData::visibilityData, ReadGIVisibilityData);
        const std::pair<int32_t, int32_t> limit =
            room ? room(hash) : std::make_pair(Enlighten::kMaxOutputSize, Enlighten::kMaxOutputSize);
        // The lambda adds the room to the reader's arguments, so that the size limit is applied
        // while the core is being read.
        bool rsc =
            LoadKind(m_Systems, folder, hash, &RadiosityData::systemCore,
                     [&](Enlighten::RadSystemCore*& out, const String& f, const Hash128& h, int solver, bool quiet)
                     { return ReadGIRadSystemCore(out, f, h, solver, quiet, limit.first, limit.second); });
        // Each read depends on the one before, so ecm can be true only if the core, the texture
        // and the cluster map were all read.
        bool rgb = rsc && LoadKind(m_Systems, folder, hash, &RadiosityData::rgbxTexture, ReadGIRGBXTexture);
        bool ecm = rgb && LoadKind(m_Systems, folder, hash, &RadiosityData::clusterMap, ReadGIClusterMap);
        // Without a core nothing else is dropped; a core without its texture
        // or cluster map frees what was read for the hash.
        if (ecm)
            m_PendingSystems.Insert(hash);
        else if (rsc)
            RemoveSystemData(hash);
        bool caw = LoadKind(m_Systems, folder, hash, &RadiosityData::materialData, ReadGIClusterAlbedoMaterialData);
        if (!(iws && vis && ecm && caw))
        {
            ErrorString(
                FormatString("Failed loading Enlighten system data for hash: 0x%s", Hash128ToString(hash).CStr()));
            allLoaded = false;
        }
    }
    return allLoaded;
}

bool RadiosityDataStore::LoadProbeSetData(const String& folder, const Hash128SortedSet& requested)
{
    bool allPresent = true;
    for (const Hash128& hash : requested.Elements())
    {
        if (m_ProbeSets.count(hash))
            continue;
        Enlighten::RadProbeSetCore* core = nullptr;
        if (ReadGIRadProbeSetCore(core, folder, hash, kPlayerSolverType, false) && core)
        {
            // The core goes into the map before the positions are read, so that if they fail
            // RemoveProbeSetData finds the entry and frees the core with it.
            m_ProbeSets[hash] = ProbeSetData{core, nullptr};
            ProbeSetPositions* positions = nullptr;
            if (ReadGIProbeSetPositions(positions, folder, hash, kPlayerSolverType, false) && positions)
            {
                m_ProbeSets[hash].positions = positions;
                m_PendingProbeSets.Insert(hash);
            }
            else
                RemoveProbeSetData(hash);
        }
        // Once false this stays false, but the loop goes on and still loads the remaining hashes.
        allPresent = allPresent && m_ProbeSets.count(hash);
    }
    return allPresent;
}

void RadiosityDataStore::CommitPending()
{
    m_LoadedSystems.Append(m_PendingSystems);
    m_LoadedProbeSets.Append(m_PendingProbeSets);
    // Emptied after the copy, so the next commit adds only what was loaded since.
    m_PendingSystems.Clear();
    m_PendingProbeSets.Clear();
}

void RadiosityDataStore::RemoveSystemData(const Hash128& hash)
{
    // The hash is still read after the entry is erased, so callers must not pass a reference to
    // the map's own key.
    auto found = m_Systems.find(hash);
    if (found != m_Systems.end())
    {
        found->second.Destroy();
        m_Systems.erase(found);
    }
    m_LoadedSystems.Remove(hash);
    m_PendingSystems.Remove(hash);
}

void RadiosityDataStore::RemoveProbeSetData(const Hash128& hash)
{
    auto found = m_ProbeSets.find(hash);
    if (found != m_ProbeSets.end())
    {
        found->second.Destroy();
        m_ProbeSets.erase(found);
    }
    m_LoadedProbeSets.Remove(hash);
    m_PendingProbeSets.Remove(hash);
}

void RadiosityDataStore::RemoveUnrequestedSystems(const Hash128SortedSet& requested)
{
    std::vector<Hash128> added, removed;
    // Only loaded hashes are compared, so data still waiting for CommitPending survives. The added
    // list is not used. Removed is a separate vector, so changing the loaded set in the loop does
    // not disturb it.
    DiffHashSets(m_LoadedSystems, requested, added, removed);
    for (const Hash128& hash : removed)
        RemoveSystemData(hash);
}

void RadiosityDataStore::RemoveUnrequestedProbeSets(const Hash128SortedSet& requested)
{
    std::vector<Hash128> added, removed;
    DiffHashSets(m_LoadedProbeSets, requested, added, removed);
    for (const Hash128& hash : removed)
        RemoveProbeSetData(hash);
}

void RadiosityDataStore::RemoveUnusedSystems(const std::function<bool(const Hash128&)>& inUse)
{
    // Hashes are copied out first: erasing inside the loop would invalidate its iterator, and
    // RemoveSystemData needs a key that outlives the entry. Walking the map also reaches systems
    // that are still pending.
    std::vector<Hash128> unused;
    for (const auto& entry : m_Systems)
        if (!inUse(entry.first))
            unused.push_back(entry.first);
    for (const Hash128& hash : unused)
        RemoveSystemData(hash);
}

RadiosityData* RadiosityDataStore::FindRadiosityData(const Hash128& hash)
{
    auto found = m_Systems.find(hash);
    // The pointer goes into a map node, so it survives other insertions and removals but not the
    // removal of this hash.
    return found == m_Systems.end() ? nullptr : &found->second;
}

ProbeSetData* RadiosityDataStore::FindProbeSetData(const Hash128& hash)
{
    auto found = m_ProbeSets.find(hash);
    return found == m_ProbeSets.end() ? nullptr : &found->second;
}

void RadiosityDataStore::ResetRuntimeInputTextures()
{
    // The precomputed blocks stay, so CreateRuntimeBuffers can build the buffers again later.
    for (auto& entry : m_Systems)
        entry.second.FreeRuntimeBuffers();
}

void RadiosityDataStore::Clear()
{
    // Clearing the maps alone would drop the pointers without freeing what they own.
    for (auto& entry : m_Systems)
        entry.second.Destroy();
    for (auto& entry : m_ProbeSets)
        entry.second.Destroy();
    m_Systems.clear();
    m_ProbeSets.clear();
    m_LoadedSystems.Clear();
    m_PendingSystems.Clear();
    m_LoadedProbeSets.Clear();
    m_PendingProbeSets.Clear();
}
