#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

// What the player's start-up, frame and shut-down ask of the areas above the
// shell, one seam per area: the graphics device, the scripting runtime, the
// time and input managers, and rendering. Each area installs its own from its
// registration function; the base methods answer as if the area were absent,
// and the shell goes on without it.
struct PlayerScriptingPaths
{
    String managedFolder; // <data>/Managed
    String monoFolder;    // <data>/Mono
    String configFolder;  // <data>/Mono/etc
    String runtimeLibrary;
    String logFile; // empty when logging is off
};

// The graphics device: the command line's graphics options ("nographics"
// with "batchmode" forces the null device), creation and destruction.
class PlayerGraphicsInterface
{
public:
    virtual void ApplyGraphicsCommandLine() {}
    // Without a device layer there is nothing to create: start-up goes on.
    virtual bool InitializeGraphicsDevice() { return true; }
    virtual void DestroyGraphicsDevice() {}
    // The device's vertical-sync frame count (0: it does not wait for blanks).
    virtual int GetDeviceVSyncInterval() { return 0; }

protected:
    ~PlayerGraphicsInterface() = default;
};

class NullPlayerGraphicsInterface final : public PlayerGraphicsInterface
{
};

Seam<PlayerGraphicsInterface>& PlayerGraphicsSeam();

// The scripting runtime.
class PlayerScriptingInterface
{
public:
    // Without a runtime there is nothing to load: start-up goes on.
    virtual bool LoadScriptingRuntime(const PlayerScriptingPaths& paths)
    {
        (void)paths;
        return true;
    }
    virtual void ShutdownScriptingRuntime() {}
    virtual void UnloadScriptingRuntime() {}
    // Shut-down: every script component not being destroyed runs its disable
    // step, in script execution order.
    virtual void DisableAllScripts() {}
    // A full collection of every generation (after a level load).
    virtual void CollectAllGarbage() = 0;

protected:
    ~PlayerScriptingInterface() = default;
};

class NullPlayerScriptingInterface final : public PlayerScriptingInterface
{
public:
    void CollectAllGarbage() override {}
};

Seam<PlayerScriptingInterface>& PlayerScriptingSeam();

// The time manager.
class PlayerTimeInterface
{
public:
    virtual void UpdateTime() {}
    // Whether one more fixed step runs this frame.
    virtual bool FixedTimeStep() { return false; }
    virtual void LimitFrameRate(float targetFrameRate, bool fromVSync) { (void)targetFrameRate, (void)fromVSync; }
    virtual void SetTimePaused(bool paused) { (void)paused; }
    virtual void ResetTimeForLevelLoad() {}

protected:
    ~PlayerTimeInterface() = default;
};

class NullPlayerTimeInterface final : public PlayerTimeInterface
{
};

Seam<PlayerTimeInterface>& PlayerTimeSeam();

// The input manager and the platform input layer: the quit flags a script's
// quit request sets (and a script clears to cancel a quit), the frame step
// and the reset of the input state.
class PlayerInputInterface
{
public:
    virtual bool IsQuitRequested() { return false; }
    virtual void SetQuitFlags() {}
    // Without an input manager no script can refuse the quit.
    virtual bool AreQuitFlagsClear() { return false; }
    // Steps the input layer once; paused drops what it queued.
    virtual void UpdateInputFrame(bool paused) { (void)paused; }
    virtual void ResetInput() {}

protected:
    ~PlayerInputInterface() = default;
};

class NullPlayerInputInterface final : public PlayerInputInterface
{
};

Seam<PlayerInputInterface>& PlayerInputSeam();

// Rendering: shaders and materials once the device exists and their release
// before it goes, the vertical-sync count of the current quality level, and
// every camera rendered without presentation (batch mode).
class PlayerRenderingInterface
{
public:
    // False stops the player.
    virtual bool InitializeShaderGraphics() { return true; }
    virtual void ShutdownShaderGraphics() {}
    // 0 (no vertical sync) without quality settings.
    virtual int GetVSyncCount() { return 0; }
    virtual void RenderCamerasDirectly() {}
    // After a level load: the temporary render textures nobody holds are
    // released, the renderers brought up to date as before culling, and the
    // current quality level's settings applied again.
    virtual void ReleaseUnusedTemporaryRenderTextures() = 0;
    virtual void UpdateRenderersBeforeCulling() = 0;
    virtual void ReapplyQualitySettings() = 0;

protected:
    ~PlayerRenderingInterface() = default;
};

class NullPlayerRenderingInterface final : public PlayerRenderingInterface
{
public:
    void ReleaseUnusedTemporaryRenderTextures() override {}
    void UpdateRenderersBeforeCulling() override {}
    void ReapplyQualitySettings() override {}
};

Seam<PlayerRenderingInterface>& PlayerRenderingSeam();

// The start-up splash screen the player shows while the first scene loads:
// begun at start-up, one frame per idle tick until it is finished. Without
// one there is nothing to show and the splash reads as finished.
class PlayerSplashInterface
{
public:
    virtual void BeginSplashScreen() {}
    virtual bool IsSplashPastFirstStage() { return true; }
    // The fade-out of 0.5 s from now.
    virtual void RestartSplashSecondStage() {}
    virtual bool IsSplashScreenFinished() { return true; }
    // One frame, cleared first to the background colour when asked.
    virtual void RenderSplashScreenFrame(bool clear) { (void)clear; }

protected:
    ~PlayerSplashInterface() = default;
};

class NullPlayerSplashInterface final : public PlayerSplashInterface
{
};

Seam<PlayerSplashInterface>& PlayerSplashSeam();

// The VR device as the player's start-up and pause see it; without one
// nothing is vetoed and the first scene loads as usual.
class PlayerVRDeviceInterface
{
public:
    // In place of the first scene's load: true when the device wants a
    // start-up splash of its own and started it (the splash loads the first
    // scene itself once it is done).
    virtual bool StartVRSplash() { return false; }
    // Whether the device lets the player go to the pause state.
    virtual bool AllowPause(int pauseState)
    {
        (void)pauseState;
        return true;
    }
    // The player is now paused (true) or running again.
    virtual void SetPaused(bool paused) { (void)paused; }
    // The device keeps the player running while the window has no focus (it
    // follows the runtime's focus instead); the setting cannot change then.
    virtual bool RequiresRunInBackground() { return false; }

protected:
    ~PlayerVRDeviceInterface() = default;
};

class NullPlayerVRDeviceInterface final : public PlayerVRDeviceInterface
{
};

Seam<PlayerVRDeviceInterface>& PlayerVRDeviceSeam();

// Run at the start-up step that shows the splash screen, once the graphics
// device and the window are ready and before the first scene loads (the VR
// layer starts its device here).
GlobalCallbackList<>& GetStartupSplashStepCallbacks();
