/*
 * Runs one frame of the player as three runs of phases: the frame's opening phases, the fixed-step
 * range as often as the clock asks, then everything after it. RegisterPlayerLoopPhases assigns the
 * shell's functions to their phases, so it has to run before the first PlayerLoop for them to take
 * part. The functions are mostly thin and hand over to a manager, a hook or a seam. The play state
 * is sampled once per frame, while the game-running flag is read afresh by the phases that depend
 * on it.
 */
#include "Runtime/Shell/Loop/PlayerLoop.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Persistence/Shared/QuitRequest.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Loop/PluginEventQueue.h"
#include "Runtime/Shell/Loop/ScreenshotOption.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// Set for the length of a frame, so that a phase that calls PlayerLoop again is turned away
// instead of running nested phases.
bool s_InPlayerLoop = false;
bool s_PlayModeThisFrame = false;
bool s_GameRunning = true;
int s_TargetFrameRate = -1;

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
    // The mask picks which calls run: the phases pass 4 for the start-up frame, 1 for fixed steps,
    // 2 after update and late update, and 32 at the end of the frame.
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

void DelayedCallsStartupFramePhase()
{
    RunDelayedCalls(4);
}

void FixedBehaviourPhase()
{
    // Tests the state sampled at the frame's start, so all fixed steps of a frame agree even if
    // play mode changes between them.
    if (IsPlayModeThisFrame())
        RunBehaviours(GetFixedBehaviourManager());
}

void DelayedCallsFixedStepPhase()
{
    if (IsPlayModeThisFrame())
        RunDelayedCalls(1);
}

void UpdateBehaviourPhase()
{
    RunBehaviours(GetUpdateBehaviourManager());
}

void DelayedCallsFramePhase()
{
    RunDelayedCalls(2);
}

void LateBehaviourPhase()
{
    RunBehaviours(GetLateBehaviourManager());
}

void CallCanvasWillRenderHooksPhase()
{
    // Canvases are placed before the will-render hook, so its receivers find them in position.
    RunPlayerLoopHook(PlayerLoopHook::kPlaceCameraCanvases);
    RunPlayerLoopHook(PlayerLoopHook::kWillRenderCanvases);
}

void CallVRBeforeRenderHookPhase()
{
    RunPlayerLoopHook(PlayerLoopHook::kVRBeforeRender);
}

void CallCanvasSubmitHooksPhase()
{
    RunPlayerLoopHook(PlayerLoopHook::kSubmitWorldCanvases);
    RunPlayerLoopHook(PlayerLoopHook::kSubmitCameraCanvases);
}

void BatchModeCamerasPhase()
{
    if (IsGameRunning() && IsBatchMode())
        PlayerRenderingSeam()->RenderCamerasDirectly();
}

void DelayedCallsEndOfFramePhase()
{
    if (!IsGameRunning())
        return;
    RunDelayedCalls(32);
    RunPlayerLoopHook(PlayerLoopHook::kVRAfterRender);
}

void CallVRAfterPresentHookPhase()
{
    if (IsGameRunning())
        RunPlayerLoopHook(PlayerLoopHook::kVRAfterPresent);
}

// The process's resident size in kilobytes (what the system counts, the
// script runtime's and the drivers' memory too); 0 when it cannot be read.
long ResidentKilobytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    // statm gives sizes in pages: with 4096-byte pages, 2500 resident pages come to 2500 * 4 =
    // 10000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// With "-log-memory <frames>", every that many frames of the game the log
// gets each memory allocator's used, peak and reserved bytes (the fallback
// allocator's when no allocators of their own serve the labels) and the
// process's resident size.
void LogMemoryFiguresWhenDue(MemorySystem& memory)
{
    // Read once, on the first call. An empty or non-numeric value reads as 0 and a negative one is
    // raised to 0, which turns the logging off.
    static const long s_Interval =
        std::max(0L, std::atol(GetCommandLineArgumentValue(CommandLineOption::LogMemory).CStr()));
    static long s_Frames = 0;
    // The counter comes last in the test, so only frames with the game running count. With an
    // interval of 100, counts 1 to 99 return and 100 logs.
    if (s_Interval <= 0 || !IsGameRunning() || ++s_Frames % s_Interval != 0)
        return;
    String text = FormatString("Memory at frame %ld:", s_Frames);
    const auto add = [&text](const LabelAllocator& allocator)
    {
        text += FormatString("\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB", allocator.GetName(),
                             allocator.GetUsedBytes(), allocator.GetPeakUsedBytes(), allocator.GetReservedBytes());
    };
    for (int i = 0; i < memory.GetAllocatorCount(); ++i)
        add(*memory.GetAllocator(i));
    if (memory.GetAllocatorCount() == 0 && memory.GetFallbackAllocator() != nullptr)
        add(*memory.GetFallbackAllocator());
    text += FormatString("\n[ process ] resident: %ldkB", ResidentKilobytes());
    LogString(text);
}

void MemoryMaintenancePhase()
{
    if (MemorySystem* memory = GetMemorySystem())
    {
        memory->FrameMaintenance(false);
        // Logged after the maintenance, so the figures show what it left behind.
        LogMemoryFiguresWhenDue(*memory);
    }
}

struct PlayerPhase
{
    PlayerLoopPhase phase;
    PlayerLoopFunction function;
};

// The fixed-step run, repeated while the fixed clock lags the frame clock and
// bounded as PlayerLoop.h says; after a quit request the frame goes on to the
// message pump that takes it.
void RunFixedTimeSteps(PlayerTimeInterface& time)
{
    // FixedTimeStep says whether another step is due: true, true, false runs the range twice. A
    // frame may also run no step at all.
    for (int steps = 0; time.FixedTimeStep();)
    {
        RunPlayerLoopPhases(PlayerLoopPhase::kFixedStepStart, PlayerLoopPhase::kInputEventsFixedEnd);
        // The test comes after the step, so a started step is finished. Only a run cut short here
        // calls EndFixedTimeSteps; one that caught up leaves through the loop condition.
        if (++steps == kMaximumFixedStepsPerFrame || QuitRequestSeam()->IsQuitRequested())
        {
            time.EndFixedTimeSteps();
            return;
        }
    }
}

// The shell's own rows (the rows of PlayerLoopPhases.def it owns and fills).
const PlayerPhase kPlayerPhases[] = {
    {PlayerLoopPhase::kUpdateFrameTiming, &UpdateFrameTiming},
    {PlayerLoopPhase::kEmptyBeforeCloudServices, &EmptyPhase},
    {PlayerLoopPhase::kMainThreadCallbacks, &MainThreadCallbacksPhase},
    {PlayerLoopPhase::kUpdateCursorInsideWindow, &CursorInsideWindowPhase},
    {PlayerLoopPhase::kEmptyBeforePresentPendingFrame, &EmptyPhase},
    {PlayerLoopPhase::kPreloadTimeSlice, &PreloadPhase},
    {PlayerLoopPhase::kDelayedCallsStartupFrame, &DelayedCallsStartupFramePhase},
    {PlayerLoopPhase::kEngineEventQueue, &DispatchPluginEvents},
    {PlayerLoopPhase::kFixedStepStart, &EmptyPhase},
    {PlayerLoopPhase::kScriptFixedUpdate, &FixedBehaviourPhase},
    {PlayerLoopPhase::kDelayedCallsFixedStep, &DelayedCallsFixedStepPhase},
    {PlayerLoopPhase::kScriptUpdate, &UpdateBehaviourPhase},
    {PlayerLoopPhase::kDelayedCallsAfterUpdate, &DelayedCallsFramePhase},
    {PlayerLoopPhase::kScriptLateUpdate, &LateBehaviourPhase},
    {PlayerLoopPhase::kCallVRBeforeRenderHook, &CallVRBeforeRenderHookPhase},
    {PlayerLoopPhase::kDelayedCallsAfterLateUpdate, &DelayedCallsFramePhase},
    {PlayerLoopPhase::kCallCanvasWillRenderHooks, &CallCanvasWillRenderHooksPhase},
    {PlayerLoopPhase::kCallCanvasSubmitHooks, &CallCanvasSubmitHooksPhase},
    {PlayerLoopPhase::kRenderAllDisplays, &RenderAllDisplaysPhase},
    {PlayerLoopPhase::kRenderBatchModeCameras, &BatchModeCamerasPhase},
    {PlayerLoopPhase::kDelayedCallsEndOfFrame, &DelayedCallsEndOfFramePhase},
    {PlayerLoopPhase::kProcessPendingScreenshot, &ScreenshotPhase},
    {PlayerLoopPhase::kPresentAfterEndFrame, &PresentAfterEndFramePhase},
    {PlayerLoopPhase::kCallVRAfterPresentHook, &CallVRAfterPresentHookPhase},
    {PlayerLoopPhase::kApplyRequestedResolution, &ApplyRequestedResolutionPhase},
    {PlayerLoopPhase::kMemoryFrameMaintenance, &MemoryMaintenancePhase},
};
} // namespace

// The frame's three runs, by the names of their first and last rows.
static_assert(static_cast<int>(PlayerLoopPhase::kFixedStepStart) == kPlayerLoopFirstFixedPhase);
// The build fails when the phase list shifts so that the named rows and the numeric bounds of the
// fixed range no longer agree.
static_assert(static_cast<int>(PlayerLoopPhase::kInputEventsFixedEnd) == kPlayerLoopLastFixedPhase);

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
    // Sampled before any phase runs, because IsPlayModeThisFrame answers from this copy until the
    // next frame.
    s_PlayModeThisFrame = IsPlayModeActive();
    RunPlayerLoopPhases(PlayerLoopPhase::kUpdateFrameTiming, PlayerLoopPhase::kInputEventsDynamicUpdate);
    RunFixedTimeSteps(PlayerTimeSeam().Get());
    RunPlayerLoopPhases(PlayerLoopPhase::kPhysicsAfterFixedSteps, PlayerLoopPhase::kResetFrameStatisticsPresentMode1);
    s_InPlayerLoop = false;
}

void RegisterPlayerLoopPhases()
{
    // Each function goes to the phase its row names, so the order of the table does not decide the
    // order of calls.
    for (const PlayerPhase& row : kPlayerPhases)
        SetPlayerLoopPhase(row.phase, row.function);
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
    // Vertical sync overrides the target rate: 144 Hz with a count of 2 gives 72, and an unknown
    // refresh rate of 0 with a count of 1 gives 60.
    if (vSyncCount > 0)
        rate = static_cast<float>(static_cast<double>(refreshRate > 0 ? refreshRate : 60) / vSyncCount);
    else
        rate = static_cast<float>(targetFrameRate);
    // -1 stands for no limit; the default target of -1 without vertical sync ends here.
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
    // The limiter steps in when the device waits for fewer intervals than asked: count 2 with a
    // device interval of 1 is limited here, count 1 with interval 1 is not.
    if (!devicePaces)
        time.LimitFrameRate(ComputeFrameRateLimit(vSyncCount, s_TargetFrameRate, CurrentRefreshRate()), vSyncCount > 0);
    // Updated after the limiter, so that any time spent waiting there is already past when the
    // clock is read.
    time.UpdateTime();
}
