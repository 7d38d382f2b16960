#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

class AsyncOperation;

// The main thread's outer loop after start-up, the idle tick in which frames
// run, and the player's pause state.

// The player's process-wide flags, shared by start-up, the pump and the
// windows.
struct PlayerState
{
    bool playerRunning = false;
    bool quitAccepted = false;
    bool shutDown = false;
    // The first scene loads behind the splash screen; its operation is held
    // until the splash is past its logos.
    bool firstSceneLoading = false;
    AsyncOperation* firstSceneOperation = nullptr;
    bool windowActive = true;
};
PlayerState& GetPlayerState();

// Runs until the quit message; its exit code.
int PlayerMessagePump();
// One idle step: a pending script quit, the pause state, the input frame and
// the player loop.
void PlayerIdleTick();

// 0 running, 1 pause requested, 2 paused. A request for 1 never replaces 2.
void SetPlayerPause(int state, bool sendMessages);
int GetPlayerPauseState();
// Stores a state without any of SetPlayerPause's steps.
void SetPlayerPauseStateValue(int state);

void SetRunInBackground(bool value);
bool GetRunInBackground();
bool ShouldRunInBackground();

void SendFocusMessage(bool focused);
void ResendPauseAndFocus();

// Run with the paused flag when the pause state becomes 0 or 2 (with
// messages); run every idle tick while paused.
GlobalCallbackList<bool>& GetPlayerPauseCallbacks();
GlobalCallbackList<>& GetPausedFrameCallbacks();

// The player's quit sequence, run by the idle tick for a script's quit request,
// by the batch-mode window's close and by the main window's quit below;
// answers whether the player accepted to quit. The shell's start-up installs TryQuitPlayer; without it a quit is
// accepted with nothing run.
class PlayerQuitSequenceInterface
{
public:
    virtual bool TryQuit(bool force) = 0;

protected:
    ~PlayerQuitSequenceInterface() = default;
};

class NullPlayerQuitSequenceInterface final : public PlayerQuitSequenceInterface
{
public:
    bool TryQuit(bool force) override
    {
        (void)force;
        return true;
    }
};

Seam<PlayerQuitSequenceInterface>& PlayerQuitSequenceSeam();

// Runs the quit sequence unless it ran and destroys the graphics device.
void ShutdownPlayer();
// The window procedure's quit: true when the quit is (or was) accepted.
bool RequestPlayerQuit(bool postQuitMessage);
