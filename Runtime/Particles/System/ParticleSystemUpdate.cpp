// The per-frame update of the listed systems.
// STAND-IN: ParticleSystemManager::UpdateAll: stores the frame's delta time and refreshes each listed system's emitter
// matrices; no emission or simulation step yet
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"

void ParticleSystemManager::UpdateAll()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    manager->SetDeltaTime(time != nullptr ? time->GetDeltaTime() : 0.0f);
    for (size_t i = 0; i < manager->GetCount(); ++i)
        manager->GetSystem(i)->UpdateTransformData();
}
