#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/GI/RadiosityKit/CpuSystem.h"
#include "Runtime/GI/RadiosityKit/GeoAllocator.h"

// The kit's update manager: it owns the systems added to it and solves them
// on a worker thread group the engine supplies.
namespace Enlighten
{
// A unit of parallel work: workers pull items until none is left.
class ITask
{
public:
    virtual ~ITask() = default;
    // Executes the next item; false when no item remained.
    virtual bool ExecuteNextItem(int32_t threadIndex) = 0;
};

// Tells a worker to stop pulling items of a task.
class ICancellation
{
public:
    virtual ~ICancellation() = default;
    virtual bool ShouldStop() const = 0;
};

struct TaskEntry
{
    ITask* task = nullptr;
    const ICancellation* cancellation = nullptr;
    int32_t threadIndex = 0;
};

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int32_t GetThreadCount() const = 0;
    // Hands entries[i] to thread i and returns when every thread is done.
    virtual void RunTaskOnAllThreads(TaskEntry* entries) = 0;
};

struct UpdateManagerProperties
{
    int32_t outputFormat = kOutputRGB9E5;
    int32_t inputLightingPrecisionHint = 0;
    int32_t maxSystems = 4096;
    int32_t maxProbeSets = 4096;
};

// Light probes lit by one system's clusters: L2 harmonics (27 floats,
// 108 bytes) per probe, written into memory the caller owns.
class CpuProbeSet
{
public:
    static constexpr size_t kProbeOutputBytes = 27 * sizeof(float);

    CpuProbeSet(const RadProbeSetCore* core, uint64_t sourceSystem, float* output)
        : m_Core(core), m_SourceSystem(sourceSystem), m_Output(output)
    {
    }
    uint64_t GetSourceSystem() const { return m_SourceSystem; }
    // Rises each time the solver wrote the probes.
    uint32_t GetOutputCounter() const { return m_OutputCounter.load(std::memory_order_acquire); }
    // Lights the probes from the source system's clusters (none: black).
    void Solve(const CpuSystem* source);
    bool IsDirty() const { return m_Dirty; }
    void MarkDirty() { m_Dirty = true; }
    const EnvironmentId& GetEnvironmentId() const { return m_EnvironmentId; }
    void SetEnvironmentId(const EnvironmentId& id)
    {
        if (id == m_EnvironmentId)
            return;
        m_EnvironmentId = id;
        m_Dirty = true;
    }

private:
    const RadProbeSetCore* m_Core;
    uint64_t m_SourceSystem;
    float* m_Output;
    bool m_Dirty = true;
    EnvironmentId m_EnvironmentId;
    std::atomic<uint32_t> m_OutputCounter{0};
};

class MultithreadCpuUpdateManager
{
public:
    MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, IThreadGroup* threads);
    virtual ~MultithreadCpuUpdateManager();
    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;

    virtual void Release();
    // Makes the system object for the blocks (the engine makes its own kind).
    virtual CpuSystem* CreateSystem(const InputWorkspace* workspace, const RadSystemCore* core,
                                    const ClusterAlbedoWorkspaceMaterialData* materials);

    // Adds a system under its identifier (replacing one of the same identifier).
    CpuSystem* AddSystem(const Geo::IGeoReleasable* owner, uint64_t id, const InputWorkspace* workspace,
                         const RadSystemCore* core, const ClusterAlbedoWorkspaceMaterialData* materials);
    bool RemoveSystem(uint64_t id);
    CpuSystem* FindSystem(uint64_t id) const;
    int32_t GetSystemCount() const { return m_SystemCount; }

    // A solution space for a system of the core writing into the two
    // textures (taken on success); null without a core or a known format code.
    SolutionSpace* AllocateSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance,
                                         IGpuTexture* directionality, int32_t formatCode);
    // Frees the spaces, first taking them from the systems that hold them.
    void ReleaseSolutionSpaces(SolutionSpace* const* spaces, int32_t count);

    // A probe set writing into output (at least probe count x 108 bytes);
    // null when the core or the output cannot hold it.
    CpuProbeSet* AllocateProbeSet(const RadProbeSetCore* core, uint64_t sourceSystem, void* output, size_t outputBytes);
    void ReleaseProbeSet(CpuProbeSet* probeSet);
    // Takes the probe set on success; false for a known identifier or when full.
    bool AddProbeSet(uint64_t id, CpuProbeSet* probeSet);
    bool RemoveProbeSet(uint64_t id);
    const CpuProbeSet* FindProbeSet(uint64_t id) const;
    int32_t GetProbeSetCount() const { return m_ProbeSetCount; }

    // One light under its identifier (a second add of the identifier
    // replaces it); removing an unknown identifier does nothing.
    void AddLight(uint64_t id, const InputLight& light);
    void RemoveLight(uint64_t id);
    void SetEnvironment(const EnvironmentCube& environment);
    // The clusters see no sky from the next update on.
    void ClearEnvironment();
    // Queues the relight of every system and probe set of the environment
    // for the solver's next update; false when nothing carries it.
    bool EnqueueEnvironmentUpdate(const EnvironmentId& environment);
    // The sky the solver sees, or null without one.
    const EnvironmentCube* GetEnvironment() const { return m_HasEnvironment ? &m_Environment : nullptr; }
    void SetSolveSettings(const SolveSettings& settings);
    // Queues the call that stores the environment identifier in a system or
    // a probe set (by identifier); the worker runs it before its next update
    // and a flush runs it at once. An unknown identifier is passed over.
    void EnqueueSetSystemEnvironment(uint64_t systemId, const EnvironmentId& environment);
    void EnqueueSetProbeSetEnvironment(uint64_t probeSetId, const EnvironmentId& environment);
    // Gathers the inputs again and solves every system and probe set for
    // kRefreshAll (the only refresh the engine asks for; others do nothing).
    static constexpr int32_t kRefreshAll = -1;
    void Refresh(int32_t systemIndex);

    // One solver pass over every system with work left, on the worker threads.
    void Update();
    // Waits until no update is running.
    void Flush();
    bool IsBusy() const { return m_Busy.load(std::memory_order_acquire); }
    bool HasWorkLeft() const;

private:
    struct SystemSlot
    {
        uint64_t id;
        CpuSystem* system;
        bool solved; // in the last update
    };
    struct ProbeSetSlot
    {
        uint64_t id;
        CpuProbeSet* probeSet;
    };
    void SolveProbeSets();
    struct EnvironmentCommand
    {
        bool probeSet;
        uint64_t id;
        EnvironmentId environment;
    };
    void Enqueue(const EnvironmentCommand& command);
    // Runs the queued calls; the caller holds the update lock.
    void RunQueuedCommands();

    const UpdateManagerProperties m_Properties;
    IThreadGroup* m_Threads;
    SystemSlot* m_Systems = nullptr;
    int32_t m_SystemCount = 0;
    ProbeSetSlot* m_ProbeSets = nullptr;
    int32_t m_ProbeSetCount = 0;
    InputLight* m_Lights = nullptr;
    uint64_t* m_LightIds = nullptr;
    int32_t m_LightCount = 0;
    int32_t m_LightCapacity = 0;
    EnvironmentCube m_Environment;
    bool m_HasEnvironment = false;
    bool m_InputsChanged = true;
    SolveSettings m_Settings;
    std::atomic<bool> m_Busy{false};
    mutable std::mutex m_UpdateLock;
    mutable std::mutex m_QueueLock;
    std::vector<EnvironmentCommand> m_Queue;
};
} // namespace Enlighten
