/*
 * Drives the main thread after start-up: window messages are handled first, and an idle tick runs
 * whenever none is waiting. The tick goes through quit request, splash loading and pause in that
 * order, and reaches PlayerLoop only when none of them ends it early. The pause state and the
 * PlayerState flags are shared by the pump, the tick and the quit functions. Once a quit is
 * accepted the tick does nothing more, and the pump ends when it reads the quit message.
 */
#include "Runtime/Shell/Loop/PlayerMessagePump.h"

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Persistence/Preload/AsyncOperation.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/Shell/Loop/BatchModeWindow.h"
#include "Runtime/Shell/Loop/MainWindow.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
// The longest a paused player waits for a window message at a time.
constexpr double kPausedWaitSeconds = 0.1;

PlayerState s_State;
int s_PauseState = 0;
GlobalCallbackList<bool> s_PauseCallbacks;
GlobalCallbackList<> s_PausedFrameCallbacks;

void ResetInput()
{
    PlayerInputSeam()->ResetInput();
}

void SetTimePaused(bool paused)
{
    PlayerTimeSeam()->SetTimePaused(paused);
}

// Registered callbacks hear of the change before the scene's objects do.
void NotifyPause(bool paused)
{
    s_PauseCallbacks.Invoke(paused);
    SendMessageToAllActive(kOnApplicationPause, MessagePayload::WithBool(paused));
}
} // namespace

PlayerState& GetPlayerState()
{
    return s_State;
}

int PlayerMessagePump()
{
    PlayerMessage message{};
    for (;;)
    {
        // Batch mode has no window to lose focus, so the pump always polls.
        PumpMainWindowMessages();
        if (PeekPlayerMessage(message))
        {
            // Only a quit message without a window ends the loop; one that names a window is
            // dispatched like any other.
            if (message.kind == kPlayerMessageQuit && message.window == nullptr)
                break;
            DispatchPlayerMessage(message);
            continue;
        }
        // Reached only when the queue is empty, since each dispatched message goes back to the
        // top.
        PlayerIdleTick();
        // A paused player waits for its window instead of spinning: focus,
        // close and input come as messages, and a signal's close request is
        // seen within the wait.
        if (s_PauseState == 2 && !s_State.quitAccepted)
            WaitForMainWindowMessages(kPausedWaitSeconds);
    }
    return message.code;
}

namespace
{
// One splash frame while the first scene loads behind it; the scene is let in
// once the splash is past its logos, and the splash then fades out.
void FirstSceneLoadingTick()
{
    PlayerSplashInterface& splash = PlayerSplashSeam().Get();
    // Loading advances by one time slice per splash frame.
    GetPreloadQueue().UpdateTimeSlice();
    splash.RenderSplashScreenFrame(!splash.IsSplashPastFirstStage());
    if (splash.IsSplashPastFirstStage() && s_State.firstSceneOperation != nullptr)
    {
        // Activation must be allowed before the wait, which blocks until the scene is in. Clearing
        // the pointer after the release makes this block run once for each operation.
        s_State.firstSceneOperation->SetAllowSceneActivation(true);
        GetPreloadQueue().WaitForAllAsyncOperationsToComplete(true);
        s_State.firstSceneOperation->Release();
        s_State.firstSceneOperation = nullptr;
        ResendPauseAndFocus();
        splash.RestartSplashSecondStage();
    }
    if (splash.IsSplashScreenFinished())
        s_State.firstSceneLoading = false;
}
} // namespace

void PlayerIdleTick()
{
    if (s_State.quitAccepted)
        return;
    PlayerInputInterface& input = PlayerInputSeam().Get();
    if (input.IsQuitRequested())
    {
        if (s_State.shutDown || s_State.quitAccepted)
            return;
        // The player counts as not running while the quit sequence runs. If it refuses, the flag
        // is set again and this same tick goes on to a normal frame.
        s_State.playerRunning = false;
        if (PlayerQuitSequenceSeam()->TryQuit(false))
        {
            s_State.quitAccepted = true;
            PostPlayerQuitMessage(0);
            return;
        }
        s_State.playerRunning = true;
    }
    if (s_State.firstSceneLoading)
    {
        FirstSceneLoadingTick();
        return;
    }
    if (s_PauseState == 2)
    {
        s_PausedFrameCallbacks.Invoke();
        return;
    }
    if (s_PauseState == 1)
        SetPlayerPause(2, true); // one more frame runs after the pause takes effect
    // True just for the last frame before a pause: state 1 became 2 above, and the next tick
    // returns at the paused test.
    input.UpdateInputFrame(s_PauseState == 2);
    SetGameRunning(true);
    PlayerLoop();
}

void SetPlayerPause(int state, bool sendMessages)
{
    // A pause in force is not weakened to a request, but a request (1) can still be withdrawn with
    // 0.
    if (state == s_PauseState || (s_PauseState == 2 && state == 1))
        return;
    if (GetBuildSettings() == nullptr)
        return;
    if (!PlayerVRDeviceSeam()->AllowPause(state))
        return;
    // State 1 leaves time running, as one more frame is due.
    SetTimePaused(state == 2);
    if (state == 0)
        ResetInput();
    // Stored before the notification, so a callback that asks for the pause state gets the new
    // one.
    s_PauseState = state;
    if (sendMessages && (state == 0 || state == 2))
        NotifyPause(state == 2);
    // The device is told even when the caller wanted no messages.
    if (state == 0 || state == 2)
        PlayerVRDeviceSeam()->SetPaused(state == 2);
}

int GetPlayerPauseState()
{
    return s_PauseState;
}

void SetPlayerPauseStateValue(int state)
{
    s_PauseState = state;
}

bool ShouldRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return false;
    return PlayerVRDeviceSeam()->RequiresRunInBackground() || settings->runInBackground;
}

bool GetRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->runInBackground;
}

void SetRunInBackground(bool value)
{
    PlayerSettings* settings = GetPlayerSettings();
    // While the device demands running in the background, the setting cannot be changed at all.
    if (settings == nullptr || settings->runInBackground == value || PlayerVRDeviceSeam()->RequiresRunInBackground())
        return;
    settings->runInBackground = value;
    // Switching the setting on also resumes a player that is paused or about to be, with the same
    // steps in the same order as SetPlayerPause(0, true).
    if (!value || s_PauseState == 0 || GetBuildSettings() == nullptr || !PlayerVRDeviceSeam()->AllowPause(0))
        return;
    SetTimePaused(false);
    ResetInput();
    s_PauseState = 0;
    NotifyPause(false);
    PlayerVRDeviceSeam()->SetPaused(false);
}

void SendFocusMessage(bool focused)
{
    if (GetBuildSettings() == nullptr)
        return;
    if (!focused)
        ResetInput();
    SendMessageToAllActive(kOnApplicationFocus, MessagePayload::WithBool(focused));
}

void ResendPauseAndFocus()
{
    // Only the objects get this; the pause callbacks are not run. A pause merely requested (1) is
    // sent as not paused.
    SendMessageToAllActive(kOnApplicationPause, MessagePayload::WithBool(s_PauseState == 2));
    // Batch mode has no window to lose focus: the player has it.
    SendFocusMessage(true);
}

GlobalCallbackList<bool>& GetPlayerPauseCallbacks()
{
    return s_PauseCallbacks;
}

GlobalCallbackList<>& GetPausedFrameCallbacks()
{
    return s_PausedFrameCallbacks;
}

SORVI_DEFINE_SEAM(PlayerQuitSequenceSeam, PlayerQuitSequenceInterface, NullPlayerQuitSequenceInterface, Shell,
                  kRequired)

void ShutdownPlayer()
{
    PlayerState& state = GetPlayerState();
    if (state.shutDown)
        return;
    if (!state.quitAccepted)
    {
        state.playerRunning = false;
        // The answer only decides the flag: the teardown below runs after a refusal too.
        if (PlayerQuitSequenceSeam()->TryQuit(false))
            state.quitAccepted = true;
        else
            state.playerRunning = true;
    }
    // Shader graphics go first, while the graphics device still exists.
    PlayerRenderingSeam()->ShutdownShaderGraphics();
    PlayerGraphicsSeam()->DestroyGraphicsDevice();
    state.shutDown = true;
    state.playerRunning = false;
}

bool RequestPlayerQuit(bool postQuitMessage)
{
    PlayerState& state = GetPlayerState();
    // A repeated request posts no second quit message.
    if (state.shutDown || state.quitAccepted)
        return true;
    state.playerRunning = false;
    if (!PlayerQuitSequenceSeam()->TryQuit(false))
    {
        state.playerRunning = true;
        return false;
    }
    state.quitAccepted = true;
    // Without the message the pump keeps turning with idle ticks that do nothing, so a caller
    // passing false must see to its end.
    if (postQuitMessage)
        PostPlayerQuitMessage(0);
    return true;
}
