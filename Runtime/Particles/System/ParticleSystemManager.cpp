/*
 * Keeps the process's list of particle systems and the slot through which it is found. Each listed
 * system stores its own position, so Add and Remove must keep that index and the array in step;
 * removal then needs no search. Creation puts a manager in the slot if none is there, and
 * destruction empties the slot only when it holds the manager made here. Time comes through two
 * function pointers that fall back to the time manager.
 */
#include "Runtime/Particles/System/ParticleSystemManager.h"

#include <ctime>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"

namespace
{
// The manager the class initialisation made, and the slot that answers for
// the process (a test's manager while one is installed).
ParticleSystemManager* s_Owned = nullptr;
constinit ModuleInterfaceSeam<ParticleSystemManager> s_ManagerSlot("Particles", "ParticleSystemManager",
                                                                   SeamNeed::kOptional);

double RealClock()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

float TimeManagerDelta()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
} // namespace

ParticleSystemManager::ParticleSystemManager(uint32_t calendarSeconds)
    : m_SeedGenerator(calendarSeconds), m_Clock(&RealClock), m_DeltaSource(&TimeManagerDelta)
{
}

void ParticleSystemManager::Add(ParticleSystem& system)
{
    // Capacity grows 0, 1, 2, 4, 8. The index stored below is the size before the push, so the
    // system must not be listed already.
    if (m_Systems.Size() == m_Systems.Capacity())
        m_Systems.Reserve(m_Systems.Capacity() == 0 ? 1 : m_Systems.Capacity() * 2);
    system.SetManagerIndex(int(m_Systems.Size()));
    m_Systems.PushBack(&system);
}

void ParticleSystemManager::Remove(ParticleSystem& system)
{
    const int index = system.GetManagerIndex();
    // A system that is not listed is ignored, so a second Remove does nothing.
    if (index < 0 || size_t(index) >= m_Systems.Size() || m_Systems[index] != &system)
        return;
    system.SetManagerIndex(-1);
    ParticleSystem* last = m_Systems.Back();
    m_Systems.PopBack();
    // With four systems, removing index 1 moves the one at 3 into 1. Removing the last needs only
    // the pop.
    if (last != &system)
    {
        m_Systems[index] = last;
        last->SetManagerIndex(index);
    }
}

void ParticleSystemManager::SetDeltaSource(DeltaSource source)
{
    m_DeltaSource = source != nullptr ? source : &TimeManagerDelta;
}

void ParticleSystemManager::SetClock(Clock clock)
{
    m_Clock = clock != nullptr ? clock : &RealClock;
}

ParticleSystemManager* GetParticleSystemManager()
{
    return s_ManagerSlot.Installed();
}

ModuleInterfaceSeam<ParticleSystemManager>& ParticleSystemManagerSeam()
{
    return s_ManagerSlot;
}

void CreateParticleSystemManager()
{
    if (s_ManagerSlot.Installed() != nullptr)
        return;
    void* block = LabelAllocAligned(sizeof(ParticleSystemManager), kMemParticles, 16, __FILE__, __LINE__);
    if (block != nullptr)
    {
        s_Owned = new (block) ParticleSystemManager(uint32_t(std::time(nullptr)));
        s_ManagerSlot.Install(s_Owned);
    }
}

void DestroyParticleSystemManager()
{
    if (s_ManagerSlot.Installed() == s_Owned)
        s_ManagerSlot.Install(nullptr);
    DeleteLabelledObject(s_Owned, kMemParticles);
}
