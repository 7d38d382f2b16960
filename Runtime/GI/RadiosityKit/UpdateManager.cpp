/*
 * Keeps systems, probe sets and lights by 64-bit id, plus one environment. Update applies the
 * queued environment assignments, gathers direct light if inputs changed, solves the systems with
 * work left in batches on the thread group, then relights the probe sets that depend on them.
 * Methods that change the lists call Flush and then take m_UpdateLock, which Update holds from
 * start to end, so they wait for a running Update. The queue has its own lock; where both are
 * held, m_UpdateLock comes first.
 */
#include "Runtime/GI/RadiosityKit/UpdateManager.h"

#include <cstring>

namespace Enlighten
{
namespace
{
// Solves one system per item; items are handed out by an atomic counter.
class SolveTask : public ITask
{
public:
    SolveTask(CpuSystem** systems, int32_t count, const SolveSettings& settings)
        : m_Systems(systems), m_Count(count), m_Settings(settings)
    {
    }
    bool ExecuteNextItem(int32_t) override
    {
        // Each index goes to one caller, so two threads can't solve the same item. The counter
        // runs past the count: with 3 items and 4 threads, the calls that draw 3 to 6 return
        // false.
        int32_t index = m_Next.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_Count)
            return false;
        m_Systems[index]->Solve(m_Settings);
        return true;
    }

private:
    CpuSystem** m_Systems;
    int32_t m_Count;
    SolveSettings m_Settings;
    std::atomic<int32_t> m_Next{0};
};
} // namespace

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties,
                                                         IThreadGroup* threads)
    : m_Properties(properties), m_Threads(threads)
{
    m_Settings.outputFormat = properties.outputFormat;
    m_Systems = static_cast<SystemSlot*>(Geo::GeoAlloc(
        sizeof(SystemSlot) * size_t(properties.maxSystems > 0 ? properties.maxSystems : 1), 16, "systems"));
    m_ProbeSets = static_cast<ProbeSetSlot*>(Geo::GeoAlloc(
        sizeof(ProbeSetSlot) * size_t(properties.maxProbeSets > 0 ? properties.maxProbeSets : 1), 16, "probeSets"));
    if (m_Threads)
        m_Threads->Start();
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    Flush();
    if (m_Threads)
        m_Threads->Stop();
    for (int32_t i = 0; i < m_SystemCount; ++i)
        Geo::GeoDelete(m_Systems[i].system, "CpuSystem");
    Geo::GeoFree(m_Systems, "systems");
    for (int32_t i = 0; i < m_ProbeSetCount; ++i)
        Geo::GeoDelete(m_ProbeSets[i].probeSet, "CpuProbeSet");
    Geo::GeoFree(m_ProbeSets, "probeSets");
    Geo::GeoFree(m_Lights, "lights");
    Geo::GeoFree(m_LightIds, "lightIds");
}

void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::GeoFree(this, "MultithreadCpuUpdateManager");
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystem(const InputWorkspace* workspace, const RadSystemCore* core,
                                                     const ClusterAlbedoWorkspaceMaterialData* materials)
{
    return Geo::GeoNew<CpuSystem>("CpuSystem", workspace, core, materials, m_Properties.inputLightingPrecisionHint);
}

CpuSystem* MultithreadCpuUpdateManager::AddSystem(const Geo::IGeoReleasable*, uint64_t id,
                                                  const InputWorkspace* workspace, const RadSystemCore* core,
                                                  const ClusterAlbedoWorkspaceMaterialData* materials)
{
    // Flush takes m_UpdateLock itself and std::mutex isn't recursive, so it has to come before the
    // lock_guard, here and in the methods below.
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    if (!m_Systems)
        return nullptr;
    int32_t slot = 0;
    while (slot < m_SystemCount && m_Systems[slot].id != id)
        ++slot;
    // The limit stops new ids but not replacements: with 2 of 2 slots used, adding a known id
    // again still works.
    if (slot == m_SystemCount && m_SystemCount == m_Properties.maxSystems)
        return nullptr;
    // The new system is built before the old one goes, so a failure leaves the old one in place.
    // After a replacement, pointers to the old system are dead.
    CpuSystem* system = CreateSystem(workspace, core, materials);
    if (!system || !system->IsValid())
    {
        Geo::GeoDelete(system, "CpuSystem");
        return nullptr;
    }
    if (slot < m_SystemCount)
        Geo::GeoDelete(m_Systems[slot].system, "CpuSystem");
    else
        ++m_SystemCount;
    m_Systems[slot] = {id, system, false};
    m_InputsChanged = true;
    return system;
}

bool MultithreadCpuUpdateManager::RemoveSystem(uint64_t id)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    for (int32_t i = 0; i < m_SystemCount; ++i)
    {
        if (m_Systems[i].id != id)
            continue;
        Geo::GeoDelete(m_Systems[i].system, "CpuSystem");
        // The last slot fills the hole, so slot order isn't stable: removing A from A, B, C leaves
        // C, B.
        m_Systems[i] = m_Systems[--m_SystemCount];
        return true;
    }
    return false;
}

// Takes no lock, because RunQueuedCommands calls it with m_UpdateLock already held. The pointer
// lasts until the id is removed or replaced.
CpuSystem* MultithreadCpuUpdateManager::FindSystem(uint64_t id) const
{
    for (int32_t i = 0; i < m_SystemCount; ++i)
        if (m_Systems[i].id == id)
            return m_Systems[i].system;
    return nullptr;
}

SolutionSpace* MultithreadCpuUpdateManager::AllocateSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance,
                                                                  IGpuTexture* directionality, int32_t formatCode)
{
    if (!core || (formatCode != kSolutionSpaceRGB9E5 && formatCode != kSolutionSpaceRGBM))
        return nullptr;
    SolutionSpace* space = Geo::GeoNew<SolutionSpace>("SolutionSpace");
    if (!space)
        return nullptr;
    space->core = core;
    space->textures[0] = irradiance;
    space->textures[1] = directionality;
    space->formatCode = formatCode;
    return space;
}

void MultithreadCpuUpdateManager::ReleaseSolutionSpaces(SolutionSpace* const* spaces, int32_t count)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    for (int32_t s = 0; s < count; ++s)
    {
        if (!spaces[s])
            continue;
        bool held = false;
        // An attached space belongs to its system and is freed by clearing it there; freeing it
        // here as well would free it twice. FreeSolutionSpace is therefore left for spaces that no
        // system holds.
        for (int32_t i = 0; i < m_SystemCount && !held; ++i)
            if (m_Systems[i].system->GetSolutionSpace() == spaces[s])
            {
                m_Systems[i].system->SetSolutionSpace(nullptr); // frees it
                held = true;
            }
        if (!held)
            FreeSolutionSpace(spaces[s]);
    }
}

// Lights the probes from the source's cluster radiosity, or writes zeros when the source is null.
// The counter rises with release order after the output is written, so a reader that acquires the
// new value also sees the finished output.
void CpuProbeSet::Solve(const CpuSystem* source)
{
    m_Dirty = false;
    if (source)
        SolveProbes(*m_Core, source->GetClusterRadiosity(), source->GetClusterCount(), m_Output);
    else
        std::memset(m_Output, 0, kProbeOutputBytes * m_Core->probeCount);
    m_OutputCounter.fetch_add(1, std::memory_order_release);
}

CpuProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, uint64_t sourceSystem,
                                                           void* output, size_t outputBytes)
{
    // Dividing the byte count avoids an overflowing product and rounds down: a buffer one byte
    // short of 3 probes counts as 2 and is refused. The set writes into this memory when solved,
    // so it must stay valid that long.
    if (!core || (core->probeCount > 0 && !output) ||
        outputBytes / CpuProbeSet::kProbeOutputBytes < size_t(core->probeCount))
        return nullptr;
    return Geo::GeoNew<CpuProbeSet>("CpuProbeSet", core, sourceSystem, static_cast<float*>(output));
}

void MultithreadCpuUpdateManager::ReleaseProbeSet(CpuProbeSet* probeSet)
{
    Geo::GeoDelete(probeSet, "CpuProbeSet");
}

// On true the manager owns the set and deletes it later; on false it stays with the caller. Unlike
// AddSystem, a known id is refused, not replaced.
bool MultithreadCpuUpdateManager::AddProbeSet(uint64_t id, CpuProbeSet* probeSet)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    if (!probeSet || !m_ProbeSets || m_ProbeSetCount == m_Properties.maxProbeSets)
        return false;
    for (int32_t i = 0; i < m_ProbeSetCount; ++i)
        if (m_ProbeSets[i].id == id)
            return false;
    m_ProbeSets[m_ProbeSetCount++] = {id, probeSet};
    return true;
}

bool MultithreadCpuUpdateManager::RemoveProbeSet(uint64_t id)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    for (int32_t i = 0; i < m_ProbeSetCount; ++i)
    {
        if (m_ProbeSets[i].id != id)
            continue;
        Geo::GeoDelete(m_ProbeSets[i].probeSet, "CpuProbeSet");
        m_ProbeSets[i] = m_ProbeSets[--m_ProbeSetCount];
        return true;
    }
    return false;
}

const CpuProbeSet* MultithreadCpuUpdateManager::FindProbeSet(uint64_t id) const
{
    for (int32_t i = 0; i < m_ProbeSetCount; ++i)
        if (m_ProbeSets[i].id == id)
            return m_ProbeSets[i].probeSet;
    return nullptr;
}

// Relights the probe sets that are new or whose source system was solved.
void MultithreadCpuUpdateManager::SolveProbeSets()
{
    // Has to run after the batches, as it reads the radiosity they write. A dirty set whose source
    // had no work is lit from the radiosity already there; one whose source is absent gets zeros.
    for (int32_t p = 0; p < m_ProbeSetCount; ++p)
    {
        CpuProbeSet& probeSet = *m_ProbeSets[p].probeSet;
        const SystemSlot* source = nullptr;
        for (int32_t i = 0; i < m_SystemCount && !source; ++i)
            if (m_Systems[i].id == probeSet.GetSourceSystem())
                source = &m_Systems[i];
        if (probeSet.IsDirty() || (source && source->solved))
            probeSet.Solve(source ? source->system : nullptr);
    }
}

// An id already present has its light overwritten in place. m_Lights and m_LightIds are parallel
// arrays: index i in both is the same light, so they must grow and shrink together.
void MultithreadCpuUpdateManager::AddLight(uint64_t id, const InputLight& light)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    int32_t slot = 0;
    while (slot < m_LightCount && m_LightIds[slot] != id)
        ++slot;
    if (slot == m_LightCount && m_LightCount == m_LightCapacity)
    {
        // Capacity goes 16, 32, 64: the 17th light copies 16 entries into arrays of 32. If either
        // allocation fails, the old pair stays and the light isn't added.
        int32_t capacity = m_LightCapacity ? m_LightCapacity * 2 : 16;
        auto* lights = static_cast<InputLight*>(Geo::GeoAlloc(sizeof(InputLight) * size_t(capacity), 16, "lights"));
        auto* ids = static_cast<uint64_t*>(Geo::GeoAlloc(sizeof(uint64_t) * size_t(capacity), 16, "lightIds"));
        if (!lights || !ids)
        {
            Geo::GeoFree(lights, "lights");
            Geo::GeoFree(ids, "lightIds");
            return;
        }
        if (m_LightCount > 0)
        {
            std::memcpy(static_cast<void*>(lights), m_Lights, sizeof(InputLight) * size_t(m_LightCount));
            std::memcpy(ids, m_LightIds, sizeof(uint64_t) * size_t(m_LightCount));
        }
        Geo::GeoFree(m_Lights, "lights");
        Geo::GeoFree(m_LightIds, "lightIds");
        m_Lights = lights;
        m_LightIds = ids;
        m_LightCapacity = capacity;
    }
    m_Lights[slot] = light;
    m_LightIds[slot] = id;
    if (slot == m_LightCount)
        ++m_LightCount;
    m_InputsChanged = true;
}

void MultithreadCpuUpdateManager::RemoveLight(uint64_t id)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    for (int32_t i = 0; i < m_LightCount; ++i)
        if (m_LightIds[i] == id)
        {
            --m_LightCount;
            m_Lights[i] = m_Lights[m_LightCount];
            m_LightIds[i] = m_LightIds[m_LightCount];
            m_InputsChanged = true;
            return;
        }
}

void MultithreadCpuUpdateManager::SetEnvironment(const EnvironmentCube& environment)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    m_Environment = environment;
    m_HasEnvironment = true;
    m_InputsChanged = true;
}

void MultithreadCpuUpdateManager::ClearEnvironment()
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    m_HasEnvironment = false;
    m_InputsChanged = true;
}

// Acts at once rather than queueing. Flush first applies waiting assignments, so a system given
// this environment by a queued command counts too. Matching probe sets count toward the result and
// the input flag.
bool MultithreadCpuUpdateManager::EnqueueEnvironmentUpdate(const EnvironmentId& environment)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    bool carried = false;
    for (int32_t i = 0; i < m_SystemCount; ++i)
        if (m_Systems[i].system->GetEnvironmentId() == environment)
        {
            m_Systems[i].system->MarkDirty();
            carried = true;
        }
    for (int32_t i = 0; i < m_ProbeSetCount; ++i)
        carried = carried || m_ProbeSets[i].probeSet->GetEnvironmentId() == environment;
    m_InputsChanged = m_InputsChanged || carried;
    return carried;
}

void MultithreadCpuUpdateManager::SetSolveSettings(const SolveSettings& settings)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    // Replaces the whole struct, including the outputFormat that the constructor took from the
    // properties, so the caller must fill that in as well.
    m_Settings = settings;
    for (int32_t i = 0; i < m_SystemCount; ++i)
        m_Systems[i].system->MarkDirty();
}

void MultithreadCpuUpdateManager::Enqueue(const EnvironmentCommand& command)
{
    std::lock_guard<std::mutex> lock(m_QueueLock);
    m_Queue.push_back(command);
}

void MultithreadCpuUpdateManager::EnqueueSetSystemEnvironment(uint64_t systemId, const EnvironmentId& environment)
{
    Enqueue({false, systemId, environment});
}

void MultithreadCpuUpdateManager::EnqueueSetProbeSetEnvironment(uint64_t probeSetId, const EnvironmentId& environment)
{
    Enqueue({true, probeSetId, environment});
}

// The caller must hold m_UpdateLock. Commands run in the order queued, so the last one for an id
// wins, and those for unknown ids are dropped. AddSystem flushes before it adds, so queue an
// assignment after the add.
void MultithreadCpuUpdateManager::RunQueuedCommands()
{
    std::vector<EnvironmentCommand> commands;
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        commands.swap(m_Queue);
    }
    for (const EnvironmentCommand& command : commands)
    {
        if (command.probeSet)
        {
            for (int32_t i = 0; i < m_ProbeSetCount; ++i)
                if (m_ProbeSets[i].id == command.id)
                    m_ProbeSets[i].probeSet->SetEnvironmentId(command.environment);
        }
        else if (CpuSystem* system = FindSystem(command.id))
            system->SetEnvironmentId(command.environment);
    }
}

void MultithreadCpuUpdateManager::Refresh(int32_t systemIndex)
{
    Flush();
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    if (systemIndex == kRefreshAll)
    {
        for (int32_t i = 0; i < m_SystemCount; ++i)
            m_Systems[i].system->MarkDirty();
        for (int32_t i = 0; i < m_ProbeSetCount; ++i)
            m_ProbeSets[i].probeSet->MarkDirty();
        // Dirty systems alone would be solved again from the direct light they already hold; the
        // flag makes the next Update gather it anew.
        m_InputsChanged = true;
    }
}

void MultithreadCpuUpdateManager::Update()
{
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    m_Busy.store(true, std::memory_order_release);
    RunQueuedCommands();
    // A fixed batch size still lets more systems through: 150 with work left run as 64, 64 and 22.
    CpuSystem* pending[64];
    auto runBatch = [&](int32_t count)
    {
        SolveTask task(pending, count, m_Settings);
        int32_t threads = m_Threads ? m_Threads->GetThreadCount() : 0;
        if (threads <= 0)
        {
            while (task.ExecuteNextItem(0))
            {
            }
            return;
        }
        auto* entries = static_cast<TaskEntry*>(Geo::GeoAlloc(sizeof(TaskEntry) * size_t(threads), 16, "taskEntries"));
        if (!entries)
        {
            while (task.ExecuteNextItem(0))
            {
            }
            return;
        }
        for (int32_t t = 0; t < threads; ++t)
            entries[t] = {&task, nullptr, t};
        // The threads share one task on this stack frame, and the entries are freed next, so the
        // call must not return before the threads are done with both.
        m_Threads->RunTaskOnAllThreads(entries);
        Geo::GeoFree(entries, "taskEntries");
    };
    int32_t count = 0;
    for (int32_t i = 0; i < m_SystemCount; ++i)
    {
        CpuSystem* system = m_Systems[i].system;
        // Gathering comes before the HasWorkLeft test, so that work it leaves is solved in this
        // same Update.
        if (m_InputsChanged)
            system->GatherDirect(m_Lights, m_LightCount, m_HasEnvironment ? &m_Environment : nullptr);
        // Written for idle systems too: a true left from an earlier Update would make
        // SolveProbeSets relight their sets for nothing.
        m_Systems[i].solved = system->HasWorkLeft();
        if (!m_Systems[i].solved)
            continue;
        pending[count++] = system;
        if (count == 64)
        {
            runBatch(count);
            count = 0;
        }
    }
    if (count > 0)
        runBatch(count);
    SolveProbeSets();
    m_InputsChanged = false;
    m_Busy.store(false, std::memory_order_release);
}

// Applies queued commands but solves nothing. It waits for a running Update, and calling it with
// m_UpdateLock held would deadlock.
void MultithreadCpuUpdateManager::Flush()
{
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    RunQueuedCommands();
}

bool MultithreadCpuUpdateManager::HasWorkLeft() const
{
    std::lock_guard<std::mutex> lock(m_UpdateLock);
    {
        std::lock_guard<std::mutex> queue(m_QueueLock);
        if (!m_Queue.empty())
            return true;
    }
    for (int32_t i = 0; i < m_SystemCount; ++i)
        if (m_Systems[i].system->HasWorkLeft())
            return true;
    for (int32_t i = 0; i < m_ProbeSetCount; ++i)
        if (m_ProbeSets[i].probeSet->IsDirty())
            return true;
    // Changed inputs count as work just when there is a system to gather them: a light added with
    // no systems doesn't make this true.
    return m_InputsChanged && m_SystemCount > 0;
}
} // namespace Enlighten
