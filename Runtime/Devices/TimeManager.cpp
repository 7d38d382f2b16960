#include "Runtime/Devices/TimeManager.h"

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void TimeManager::Advance(ClockState& clock, double time)
{
    clock.lastFrameTime = clock.curFrameTime;
    clock.curFrameTime = time;
    clock.deltaTime = static_cast<float>(time - clock.lastFrameTime);
    clock.invDeltaTime = clock.deltaTime > 0.00001f ? 1.0f / clock.deltaTime : 1.0f;
}

void TimeManager::SetFrameTime(double time)
{
    Advance(dynamicClock, time);
    if (!inFixedTimeStep)
        activeClock = dynamicClock;
}

void TimeManager::SetFixedTime(double time)
{
    Advance(fixedClock, time);
    if (inFixedTimeStep)
        activeClock = fixedClock;
}

void TimeManager::SetInFixedTimeStep(bool inside)
{
    inFixedTimeStep = inside;
    activeClock = inside ? fixedClock : dynamicClock;
}

void TimeManager::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<TimeManager>(registry, {5, "TimeManager"});
}

TimeManager* GetTimeManager()
{
    return ObjectCast<TimeManager>(GlobalManagerSlots::GetManager(kTimeManagerSlot));
}

namespace
{
void ReadDelayedCallClock(DelayedCallClock& clock)
{
    if (const TimeManager* manager = GetTimeManager())
    {
        clock.fixedTime = manager->GetFixedTime();
        clock.frameTime = manager->GetFrameTime();
        clock.currentTime = manager->GetCurTime();
        clock.frameCount = manager->GetFrameCount();
    }
}
// Delayed calls run on the time manager's clocks.
[[maybe_unused]] const int s_ClockInstalled = (SetDelayedCallClockReader(&ReadDelayedCallClock), 0);
} // namespace
