#include "Runtime/Shell/Loop/PlayerLoop.h"

#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Startup/PlayerServices.h"
#include "Runtime/Shell/Loop/PluginEventQueue.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
bool s_InPlayerLoop = false;
bool s_PlayModeThisFrame = false;
bool s_GameRunning = true;
int s_TargetFrameRate = -1;

constexpr int kFirstFixedPhase = 32;
constexpr int kLastFixedPhase = 44;

void RunPhases(int first, int last)
{
    for (int phase = first; phase <= last; ++phase)
        RunPlayerLoopPhase(phase);
}

void EmptyPhase() {}

// The refresh rate of the screen manager's current resolution; 0 (taken as
// 60) without a screen manager.
int CurrentRefreshRate()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetCurrentResolution().refreshRate : 0;
}

void RunDelayedCalls(uint32_t mask)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(mask);
}

void RunBehaviours(BehaviourManager* manager)
{
    if (manager != nullptr)
        manager->Update();
}

void MainThreadCallbacksPhase()
{
    if (BackgroundJobScheduler* scheduler = GetBackgroundJobScheduler())
        scheduler->RunQueuedCallbacks();
}

void PreloadPhase()
{
    GetPreloadQueue().UpdateTimeSlice();
}

void DelayedCallsKind4Phase()
{
    RunDelayedCalls(4);
}

void FixedBehaviourPhase()
{
    if (IsPlayModeThisFrame())
        RunBehaviours(GetFixedBehaviourManager());
}

void DelayedCallsKind1Phase()
{
    if (IsPlayModeThisFrame())
        RunDelayedCalls(1);
}

void UpdateBehaviourPhase()
{
    RunBehaviours(GetUpdateBehaviourManager());
}

void DelayedCallsKind2Phase()
{
    RunDelayedCalls(2);
}

void LateBehaviourPhase()
{
    RunBehaviours(GetLateBehaviourManager());
}

void HooksH1H2Phase()
{
    RunPlayerLoopHook(1);
    RunPlayerLoopHook(2);
}

void HookH5Phase()
{
    RunPlayerLoopHook(5);
}

void HooksH4H3Phase()
{
    RunPlayerLoopHook(4);
    RunPlayerLoopHook(3);
}

void BatchModeCamerasPhase()
{
    if (IsGameRunning() && IsBatchMode())
        PlayerRenderingSeam()->RenderCamerasDirectly();
}

void DelayedCallsKind32Phase()
{
    if (!IsGameRunning())
        return;
    RunDelayedCalls(32);
    RunPlayerLoopHook(9);
}

void HookH6Phase()
{
    if (IsGameRunning())
        RunPlayerLoopHook(6);
}

void MemoryMaintenancePhase()
{
    if (MemorySystem* memory = GetMemorySystem())
        memory->FrameMaintenance(false);
}

struct PlayerPhase
{
    int order;
    PlayerLoopFunction function;
};

// The player's own rows for what this program has; the others stay empty
// until their systems exist.
const PlayerPhase kPlayerPhases[] = {
    {0, &UpdateFrameTiming},
    {7, &EmptyPhase},
    {11, &MainThreadCallbacksPhase},
    {12, &CursorInsideWindowPhase},
    {14, &EmptyPhase},
    {15, &PresentPendingFramePhase},
    {18, &PreloadPhase},
    {26, &DelayedCallsKind4Phase},
    {29, &DispatchPluginEvents},
    {32, &EmptyPhase},
    {36, &FixedBehaviourPhase},
    {43, &DelayedCallsKind1Phase},
    {54, &UpdateBehaviourPhase},
    {56, &DelayedCallsKind2Phase},
    {66, &LateBehaviourPhase},
    {67, &HookH5Phase},
    {69, &DelayedCallsKind2Phase},
    {73, &HooksH1H2Phase},
    {88, &HooksH4H3Phase},
    {90, &RenderAllDisplaysPhase},
    {91, &BatchModeCamerasPhase},
    {92, &DelayedCallsKind32Phase},
    {93, &ScreenshotPhase},
    {94, &PresentAfterEndFramePhase},
    {96, &HookH6Phase},
    {97, &ApplyRequestedResolutionPhase},
    {104, &MemoryMaintenancePhase},
};
} // namespace

void PlayerLoop()
{
    if (s_InPlayerLoop)
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                    "recursively. Please contact Customer Support with a sample project so that we can reproduce "
                    "the problem and troubleshoot it.");
        return;
    }
    s_InPlayerLoop = true;
    s_PlayModeThisFrame = IsPlayModeActive();
    RunPhases(0, kFirstFixedPhase - 1);
    PlayerTimeInterface& time = PlayerTimeSeam().Get();
    while (time.FixedTimeStep())
        RunPhases(kFirstFixedPhase, kLastFixedPhase);
    RunPhases(kLastFixedPhase + 1, kPlayerLoopPhaseCount - 1);
    s_InPlayerLoop = false;
}

void RegisterPlayerLoopPhases()
{
    for (const PlayerPhase& phase : kPlayerPhases)
        if (GetPlayerLoopPhase(phase.order) == nullptr)
            SetPlayerLoopPhase(phase.order, phase.function);
}

bool IsPlayModeThisFrame()
{
    return s_PlayModeThisFrame;
}

bool IsGameRunning()
{
    return s_GameRunning;
}

void SetGameRunning(bool running)
{
    s_GameRunning = running;
}

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    s_TargetFrameRate = rate;
}

float ComputeFrameRateLimit(int vSyncCount, int targetFrameRate, int refreshRate)
{
    float rate;
    if (vSyncCount > 0)
        rate = static_cast<float>(static_cast<double>(refreshRate > 0 ? refreshRate : 60) / vSyncCount);
    else
        rate = static_cast<float>(targetFrameRate);
    if (rate <= 0.0f)
        return -1.0f;
    return rate > 1000.0f ? 1000.0f : rate;
}

void UpdateFrameTiming()
{
    PlayerTimeInterface& time = PlayerTimeSeam().Get();
    const int vSyncCount = PlayerRenderingSeam()->GetVSyncCount();
    // A device that already waits for the count paces the frame itself.
    const bool devicePaces = vSyncCount != 0 && PlayerGraphicsSeam()->GetDeviceVSyncInterval() >= vSyncCount;
    if (!devicePaces)
        time.LimitFrameRate(ComputeFrameRateLimit(vSyncCount, s_TargetFrameRate, CurrentRefreshRate()), vSyncCount > 0);
    time.UpdateTime();
}
