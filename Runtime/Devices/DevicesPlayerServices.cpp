// The time and input managers' part of the player's frame and quit.
#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Shell/PlayerServices.h"

namespace
{
void UpdateTime()
{
    if (TimeManager* time = GetTimeManager())
        time->Update();
}

bool FixedTimeStep()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr && time->FixedTimeStep();
}

void LimitFrameRate(float targetFrameRate, bool fromVSync)
{
    if (TimeManager* time = GetTimeManager())
        time->LimitFrameRate(targetFrameRate, fromVSync);
}

void SetTimePaused(bool paused)
{
    if (TimeManager* time = GetTimeManager())
        time->SetPause(paused);
}

void ResetTimeForLevelLoad()
{
    if (TimeManager* time = GetTimeManager())
        time->ResetTime(true);
}

bool IsQuitRequested()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->IsQuitRequested();
}

void SetQuitFlags()
{
    if (InputManager* input = GetInputManager())
        input->SetQuitRequested(true);
}

bool AreQuitFlagsClear()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && !input->IsQuitRequested() && !input->IsQuitPending();
}

[[maybe_unused]] const int s_Installed = []
{
    PlayerServices& services = GetPlayerServices();
    services.updateTime = &UpdateTime;
    services.fixedTimeStep = &FixedTimeStep;
    services.limitFrameRate = &LimitFrameRate;
    services.setTimePaused = &SetTimePaused;
    services.resetTimeForLevelLoad = &ResetTimeForLevelLoad;
    services.isQuitRequested = &IsQuitRequested;
    services.setQuitFlags = &SetQuitFlags;
    services.areQuitFlagsClear = &AreQuitFlagsClear;
    services.resetInput = &ResetInput;
    return 0;
}();
} // namespace
