#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

class ParticleSystem;

// The list of systems the per-frame update visits (each system keeps its
// position), the generator automatic seeds are drawn from, the clock that
// stop and cull times are read from, and the frame's delta time.
class ParticleSystemManager
{
public:
    using Clock = double (*)();

    // The seed generator from the calendar time in seconds.
    explicit ParticleSystemManager(uint32_t calendarSeconds);

    // Appends the system (capacity doubling, at least 1) and stores its index.
    void Add(ParticleSystem& system);
    // The last system moves into the freed position.
    void Remove(ParticleSystem& system);
    size_t GetCount() const { return m_Systems.Size(); }
    ParticleSystem* GetSystem(size_t index) const { return m_Systems[index]; }

    // The next automatic seed.
    uint32_t NextRandomSeed() { return m_SeedGenerator.Next(); }
    XorShift128& GetSeedGenerator() { return m_SeedGenerator; }

    double Now() const { return m_Clock(); }
    // Tests drive the clock; null restores the real one.
    void SetClock(Clock clock);
    // The frame's delta time (the time manager's); tests drive it, null
    // restores the time manager's.
    using DeltaSource = float (*)();
    float FrameDeltaTime() const { return m_DeltaSource(); }
    void SetDeltaSource(DeltaSource source);

    float GetDeltaTime() const { return m_DeltaTime; }
    void SetDeltaTime(float deltaTime) { m_DeltaTime = deltaTime; }

    // Counts the per-frame updates; a system scheduled in the current one
    // carries its stamp.
    uint64_t GetFrame() const { return m_Frame; }
    void BeginFrame() { ++m_Frame; }
    // Tests run the update jobs on the calling thread, as without workers.
    void SetRunJobsInline(bool inlineJobs) { m_RunJobsInline = inlineJobs; }
    bool RunsJobsInline() const { return m_RunJobsInline; }

    // The per-frame update of every listed system, and the synchronisation
    // that finishes the updates and drops the systems that finished.
    static void UpdateAll();
    static void SyncAll();
    static void SyncAllAndRemoveFinished();

private:
    DynamicArray<ParticleSystem*> m_Systems{kMemParticles};
    XorShift128 m_SeedGenerator;
    Clock m_Clock;
    DeltaSource m_DeltaSource;
    float m_DeltaTime = 1.0f;
    uint64_t m_Frame = 0;
    bool m_RunJobsInline = false;
};

// The process's manager, made by the class initialisation of ParticleSystem;
// null before and after. It is the slot's: a test puts a manager of its own
// in place with ScopedSeamInstall<ParticleSystemManager, ModuleInterfaceSeam>.
ParticleSystemManager* GetParticleSystemManager();
ModuleInterfaceSeam<ParticleSystemManager>& ParticleSystemManagerSeam();
void CreateParticleSystemManager();
void DestroyParticleSystemManager();
