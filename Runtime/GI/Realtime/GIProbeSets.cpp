// The probe sets registered with the update manager and the probe output
// they write: one 108-byte harmonics record per light probe of the scene.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"

// The solver writes records of its own size into an array of the engine's type. If the sizes
// differed, each probe after the first would be read from the wrong place.
static_assert(sizeof(SphericalHarmonicsL2) == Enlighten::CpuProbeSet::kProbeOutputBytes);

namespace
{
// Null when there are no lightmap settings or they hold no light probes; callers test for it.
LightProbes* SceneLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings ? settings->GetLightProbes() : nullptr;
}
} // namespace

// Maps a probe set's hash to the position of its first probe in the scene's array. The result is a
// copy, empty without light probes; if a hash occurs twice, the later offset wins.
GIProbeSetIndex CopyProbeSetIndex()
{
    GIProbeSetIndex index;
    if (const LightProbes* probes = SceneLightProbes())
        for (const ProbeSetIndex& set : probes->GetData().m_ProbeSets)
            index[set.m_Hash] = set.m_Offset;
    return index;
}

// Returns early, keeping the solved values, when both the probe count and the set of hashes are
// unchanged. An equal count with different sets still rebuilds, since offsets may then mean other
// probes.
void EnlightenRuntimeManager::PrepareProbeOutput(const Hash128SortedSet& requestedProbeSets)
{
    LightProbes* probes = SceneLightProbes();
    const size_t probeCount = probes ? probes->GetProbeCount() : 0;
    if (probeCount == m_ProbeOutput.size() &&
        requestedProbeSets.ContentHash() == m_Store.GetLoadedProbeSets().ContentHash())
        return;
    // Flushed while the registered sets and the old array still exist.
    if (m_UpdateManager)
        m_UpdateManager->Flush();
    // The kit's probe sets hold addresses inside the output: they go first
    // and the sync adds them again.
    SyncProbeSets(Hash128SortedSet(), false, m_ProbeSetIndex);
    // The light probes read no output of another size meanwhile; the load
    // attaches it again once the sets are in.
    DetachProbeOutput();
    // Clears all probes even at an unchanged count, and may move the storage, which is why no
    // registered set may still point into it.
    m_ProbeOutput.assign(probeCount, SphericalHarmonicsL2());
}

// Brings the registered sets in line with the requested ones, removals first. An empty request
// unregisters everything; with removeData false the loaded data stays in the store, so a later
// call can add the sets again.
void EnlightenRuntimeManager::SyncProbeSets(const Hash128SortedSet& requested, bool removeData,
                                            const GIProbeSetIndex& probeIndex)
{
    Hash128SortedSet registered;
    for (const HashPair& probeSet : m_RegisteredProbeSets.Elements())
        registered.Insert(probeSet.key);
    std::vector<Hash128> added, removed;
    if (DiffHashSets(registered, requested, added, removed) == 0)
        return;
    for (const Hash128& hash : removed)
    {
        // The update manager knows a set by the identifier from its core, not by its hash, so this
        // is looked up before the registration is removed.
        Hash128 identifier;
        for (const HashPair& probeSet : m_RegisteredProbeSets.Elements())
            if (probeSet.key == hash)
                identifier = probeSet.second;
        if (m_UpdateManager)
            m_UpdateManager->RemoveProbeSet(KitObjectId(identifier));
        m_ProbeSets.erase(hash);
        m_RegisteredProbeSets.Remove(hash);
        // Data goes last, after the update manager has been told to drop the probe set built from
        // it.
        if (removeData)
            m_Store.RemoveProbeSetData(hash);
    }
    for (const Hash128& hash : added)
    {
        const ProbeSetData* data = m_Store.FindProbeSetData(hash);
        if (!data || !data->core)
        {
            ErrorString(
                FormatString("Error adding Enlighten probeset %s: Data not available.", Hash128ToString(hash).CStr()));
            continue;
        }
        const Hash128 identifier = KitIdentifierOf(data->core->id);
        // A set that fails to add stays unregistered, so the next sync counts it as added and
        // tries again.
        if (AddProbeSet(hash, identifier, *data, probeIndex))
            m_RegisteredProbeSets.Insert(HashPair{hash, identifier});
    }
    // One refresh covers the whole batch of changes.
    if (m_UpdateManager)
        m_UpdateManager->Refresh(Enlighten::MultithreadCpuUpdateManager::kRefreshAll);
}

bool EnlightenRuntimeManager::AddProbeSet(const Hash128& hash, const Hash128& identifier, const ProbeSetData& data,
                                          const GIProbeSetIndex& probeIndex)
{
    // A set without an offset in the index is refused without a message.
    auto found = probeIndex.find(hash);
    if (found == probeIndex.end() || !m_UpdateManager)
        return false;
    // Widened to 64 bits before the sum below. With 100 probes in the output, offset 90 and count
    // 10 just fit, while count 20 ends at 110 and is refused.
    const int64_t first = found->second, count = int64_t(data.core->probeCount);
    // An index pointing past the output would let the solver write beyond it.
    if (first < 0 || first + count > int64_t(m_ProbeOutput.size()))
    {
        ErrorString(
            FormatString("Error adding Enlighten probeset %s: Data not available.", Hash128ToString(hash).CStr()));
        return false;
    }
    const uint64_t source = KitObjectId(KitIdentifierOf(data.core->sourceSystem));
    // The set gets an address inside the shared output, not a buffer of its own; 10 probes span
    // 1080 bytes.
    Enlighten::CpuProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(
        data.core, source, m_ProbeOutput.data() + first, size_t(count) * sizeof(SphericalHarmonicsL2));
    if (!probeSet)
    {
        ErrorString(FormatString("Error adding Enlighten probe set: Failed to allocate probe set %s.",
                                 Hash128ToString(hash).CStr()));
        return false;
    }
    if (!m_UpdateManager->AddProbeSet(KitObjectId(identifier), probeSet))
    {
        // The update manager did not take the set, so it is released here. After a successful add,
        // removal goes through RemoveProbeSet instead.
        m_UpdateManager->ReleaseProbeSet(probeSet);
        ErrorString(FormatString("Error adding Enlighten probe set: Failed to add probe set %s to update manager.",
                                 Hash128ToString(hash).CStr()));
        return false;
    }
    m_UpdateManager->EnqueueSetProbeSetEnvironment(KitObjectId(identifier), kEnvironmentId);
    // The current counter is the baseline, so the next check reports only output written after
    // this point.
    m_ProbeSets[hash] = ProbeSetRecord{probeSet, probeSet->GetOutputCounter()};
    return true;
}

void EnlightenRuntimeManager::CheckProbeOutputCounters()
{
    bool changed = false;
    // Visits each set even after finding a change. Stopping early would leave old counters behind
    // and raise the callback again on the next check.
    for (auto& entry : m_ProbeSets)
    {
        const uint32_t counter = entry.second.probeSet->GetOutputCounter();
        changed |= counter != entry.second.lastOutputCounter;
        entry.second.lastOutputCounter = counter;
    }
    // Invoked once, however many sets changed.
    if (changed)
        GetGlobalCallbacks().lightProbesChanged.Invoke();
}

void EnlightenRuntimeManager::AttachProbeOutput()
{
    // Hands over the address of the vector itself, not of its elements, so it must be detached
    // before the manager goes away.
    if (LightProbes* probes = SceneLightProbes())
        LightProbes::SetRealtimeProbeOutput(*probes, &m_ProbeOutput);
}

void EnlightenRuntimeManager::DetachProbeOutput()
{
    LightProbes* probes = SceneLightProbes();
    // Clears the link only if it points to this manager's output, leaving one attached by another
    // owner in place.
    if (probes && probes->GetRealtimeCoefficients() == &m_ProbeOutput)
        LightProbes::SetRealtimeProbeOutput(*probes, nullptr);
}
