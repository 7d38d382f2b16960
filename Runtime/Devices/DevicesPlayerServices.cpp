// The time and input managers' part of the player's frame and quit.
#include "Runtime/Devices/DevicesPlayerServices.h"

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/RawInputBackend.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Shell/Services/PlayerServices.h"

namespace
{
// Passes the player's time calls on to the time manager. The manager is looked up on each call and
// never stored, so this object can be installed before the manager exists, and calls made without
// one do nothing.
class PlayerTime final : public PlayerTimeInterface
{
public:
    void UpdateTime() override
    {
        if (TimeManager* time = GetTimeManager())
            time->Update();
    }
    bool FixedTimeStep() override
    {
        TimeManager* time = GetTimeManager();
        // False without a time manager, so a loop that steps while this returns true ends at once.
        return time != nullptr && time->FixedTimeStep();
    }
    void EndFixedTimeSteps() override
    {
        if (TimeManager* time = GetTimeManager())
            time->EndFixedTimeSteps();
    }
    void LimitFrameRate(float targetFrameRate, bool fromVSync) override
    {
        if (TimeManager* time = GetTimeManager())
            time->LimitFrameRate(targetFrameRate, fromVSync);
    }
    void SetTimePaused(bool paused) override
    {
        if (TimeManager* time = GetTimeManager())
            time->SetPause(paused);
    }
    void ResetTimeForLevelLoad() override
    {
        if (TimeManager* time = GetTimeManager())
            time->ResetTime(true);
    }
};

class PlayerInput final : public PlayerInputInterface
{
public:
    bool IsQuitRequested() override
    {
        const InputManager* input = GetInputManager();
        return input != nullptr && input->IsQuitRequested();
    }
    void SetQuitFlags() override
    {
        if (InputManager* input = GetInputManager())
            input->SetQuitRequested(true);
    }
    // Not the plain opposite of IsQuitRequested: a pending quit also counts as not clear, and
    // without an input manager both methods return false.
    bool AreQuitFlagsClear() override
    {
        const InputManager* input = GetInputManager();
        return input != nullptr && !input->IsQuitRequested() && !input->IsQuitPending();
    }
    // The classic back end hands the frame's keys, pointer and axes to the
    // input manager; the experimental one has no frame step.
    void UpdateInputFrame(bool paused) override
    {
        // Null before input is initialised and while the native back end is in use; the frame step
        // is then skipped.
        if (RawInputBackend* backend = GetRawInputBackend())
            backend->Update(paused);
    }
    // The leading colons select the input layer's global function; without them the method would
    // call itself without end.
    void ResetInput() override { ::ResetInput(); }
};

// Both objects hold no state and last as long as the process, so the addresses given to the seams
// stay valid.
PlayerTime s_Time;
PlayerInput s_Input;
} // namespace

void InstallPlayerTimeServices()
{
    PlayerTimeSeam().Install(&s_Time);
}

void InstallPlayerInputServices()
{
    PlayerInputSeam().Install(&s_Input);
}
