#pragma once

#include <functional>
#include <map>
#include <utility>

#include "Runtime/GI/Realtime/Hash128SortedSet.h"
#include "Runtime/GI/Realtime/RadiosityData.h"

struct EnlightenSceneMapping;

// The room (width, height) from the system's offset to its atlas's far
// edges; the kit's largest output for a system without an atlas (whose
// output goes nowhere) or one the mapping does not know.
std::pair<int32_t, int32_t> GetSystemOutputRoom(const EnlightenSceneMapping& mapping, const Hash128& radiosityHash);

// One probe set: its solver core and its probe positions.
struct ProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;
    ProbeSetPositions* positions = nullptr;
    void Destroy();
};

// The loaded GI data by hash. It owns everything in its maps.
class RadiosityDataStore
{
public:
    RadiosityDataStore() = default;
    ~RadiosityDataStore() { Clear(); }
    RadiosityDataStore(const RadiosityDataStore&) = delete;
    RadiosityDataStore& operator=(const RadiosityDataStore&) = delete;

    // The room (width, height) a system's output may take, by radiosity hash.
    using OutputRoom = std::function<std::pair<int32_t, int32_t>(const Hash128&)>;

    // True when every requested hash is present afterwards. A system whose
    // output exceeds its room (none given: the kit's largest) is not loaded.
    bool LoadSystemData(const String& folder, const Hash128SortedSet& requested, const OutputRoom& room = {});
    bool LoadProbeSetData(const String& folder, const Hash128SortedSet& requested);
    void CommitPending();
    void RemoveSystemData(const Hash128& hash);
    void RemoveProbeSetData(const Hash128& hash);
    void RemoveUnrequestedSystems(const Hash128SortedSet& requested);
    void RemoveUnrequestedProbeSets(const Hash128SortedSet& requested);
    // Drops the data of systems for which inUse answers false.
    void RemoveUnusedSystems(const std::function<bool(const Hash128&)>& inUse);
    RadiosityData* FindRadiosityData(const Hash128& hash);
    ProbeSetData* FindProbeSetData(const Hash128& hash);
    void ResetRuntimeInputTextures();
    void Clear();

    const Hash128SortedSet& GetLoadedSystems() const { return m_LoadedSystems; }
    const Hash128SortedSet& GetPendingSystems() const { return m_PendingSystems; }
    const Hash128SortedSet& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    size_t GetSystemDataCount() const { return m_Systems.size(); }
    size_t GetProbeSetDataCount() const { return m_ProbeSets.size(); }

private:
    Hash128SortedSet m_LoadedSystems;
    Hash128SortedSet m_PendingSystems;
    std::map<Hash128, RadiosityData, Hash128Compare> m_Systems;
    Hash128SortedSet m_LoadedProbeSets;
    Hash128SortedSet m_PendingProbeSets;
    std::map<Hash128, ProbeSetData, Hash128Compare> m_ProbeSets;
};
