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
    virtual void ApplyGraphicsCommandLine() = 0;
    // Starts the work of the chosen API's back end that runs beside the rest
    // of start-up (its driver's loading among it).
    virtual void StartGraphicsWarmUp() = 0;
    // Without a device layer there is nothing to create: start-up goes on.
    virtual bool InitializeGraphicsDevice() = 0;
    virtual void DestroyGraphicsDevice() = 0;
    // The device's vertical-sync frame count (0: it does not wait for blanks).
    virtual int GetDeviceVSyncInterval() = 0;

protected:
    ~PlayerGraphicsInterface() = default;
};

class NullPlayerGraphicsInterface final : public PlayerGraphicsInterface
{
public:
    void ApplyGraphicsCommandLine() override {}
    void StartGraphicsWarmUp() override {}
    bool InitializeGraphicsDevice() override { return true; }
    void DestroyGraphicsDevice() override {}
    int GetDeviceVSyncInterval() override { return 0; }
};

Seam<PlayerGraphicsInterface>& PlayerGraphicsSeam();

// The scripting runtime.
class PlayerScriptingInterface
{
public:
    // Maps the runtime's library ahead of the graphics warm-up, whose driver
    // loading would otherwise hold the dynamic loader while the runtime's is
    // mapped and bound; false leaves it to LoadScriptingRuntime.
    virtual bool MapScriptingLibrary() = 0;
    // Without a runtime there is nothing to load: start-up goes on.
    virtual bool LoadScriptingRuntime(const PlayerScriptingPaths& paths) = 0;
    virtual void ShutdownScriptingRuntime() = 0;
    virtual void UnloadScriptingRuntime() = 0;
    // Shut-down: every script component not being destroyed runs its disable
    // step, in script execution order.
    virtual void DisableAllScripts() = 0;
    // A full collection of every generation (after a level load).
    virtual void CollectAllGarbage() = 0;

protected:
    ~PlayerScriptingInterface() = default;
};

class NullPlayerScriptingInterface final : public PlayerScriptingInterface
{
public:
    bool MapScriptingLibrary() override { return true; }
    bool LoadScriptingRuntime(const PlayerScriptingPaths& paths) override
    {
        (void)paths;
        return true;
    }
    void ShutdownScriptingRuntime() override {}
    void UnloadScriptingRuntime() override {}
    void DisableAllScripts() override {}
    void CollectAllGarbage() override {}
};

Seam<PlayerScriptingInterface>& PlayerScriptingSeam();

// The time manager.
class PlayerTimeInterface
{
public:
    virtual void UpdateTime() = 0;
    // Whether one more fixed step runs this frame.
    virtual bool FixedTimeStep() = 0;
    // Leaves the fixed steps before the fixed clock has caught up with the
    // frame (a quit request, too many steps): the steps left are dropped.
    virtual void EndFixedTimeSteps() = 0;
    virtual void LimitFrameRate(float targetFrameRate, bool fromVSync) = 0;
    virtual void SetTimePaused(bool paused) = 0;
    virtual void ResetTimeForLevelLoad() = 0;

protected:
    ~PlayerTimeInterface() = default;
};

class NullPlayerTimeInterface final : public PlayerTimeInterface
{
public:
    void UpdateTime() override {}
    bool FixedTimeStep() override { return false; }
    void EndFixedTimeSteps() override {}
    void LimitFrameRate(float targetFrameRate, bool fromVSync) override { (void)targetFrameRate, (void)fromVSync; }
    void SetTimePaused(bool paused) override { (void)paused; }
    void ResetTimeForLevelLoad() override {}
};

Seam<PlayerTimeInterface>& PlayerTimeSeam();

// The input manager and the platform input layer: the quit flags a script's
// quit request sets (and a script clears to cancel a quit), the frame step
// and the reset of the input state.
class PlayerInputInterface
{
public:
    virtual bool IsQuitRequested() = 0;
    virtual void SetQuitFlags() = 0;
    // Without an input manager no script can refuse the quit.
    virtual bool AreQuitFlagsClear() = 0;
    // Steps the input layer once; paused drops what it queued.
    virtual void UpdateInputFrame(bool paused) = 0;
    virtual void ResetInput() = 0;

protected:
    ~PlayerInputInterface() = default;
};

class NullPlayerInputInterface final : public PlayerInputInterface
{
public:
    bool IsQuitRequested() override { return false; }
    void SetQuitFlags() override {}
    bool AreQuitFlagsClear() override { return false; }
    void UpdateInputFrame(bool paused) override { (void)paused; }
    void ResetInput() override {}
};

Seam<PlayerInputInterface>& PlayerInputSeam();

// Rendering: shaders and materials once the device exists and their release
// before it goes, the vertical-sync count of the current quality level, and
// every camera rendered without presentation (batch mode).
class PlayerRenderingInterface
{
public:
    // False stops the player.
    virtual bool InitializeShaderGraphics() = 0;
    virtual void ShutdownShaderGraphics() = 0;
    // 0 (no vertical sync) without quality settings.
    virtual int GetVSyncCount() = 0;
    virtual void RenderCamerasDirectly() = 0;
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
    bool InitializeShaderGraphics() override { return true; }
    void ShutdownShaderGraphics() override {}
    int GetVSyncCount() override { return 0; }
    void RenderCamerasDirectly() override {}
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
    virtual void BeginSplashScreen() = 0;
    virtual bool IsSplashPastFirstStage() = 0;
    // The fade-out of 0.5 s from now.
    virtual void RestartSplashSecondStage() = 0;
    virtual bool IsSplashScreenFinished() = 0;
    // One frame, cleared first to the background colour when asked.
    virtual void RenderSplashScreenFrame(bool clear) = 0;

protected:
    ~PlayerSplashInterface() = default;
};

class NullPlayerSplashInterface final : public PlayerSplashInterface
{
public:
    void BeginSplashScreen() override {}
    bool IsSplashPastFirstStage() override { return true; }
    void RestartSplashSecondStage() override {}
    bool IsSplashScreenFinished() override { return true; }
    void RenderSplashScreenFrame(bool clear) override { (void)clear; }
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
    virtual bool StartVRSplash() = 0;
    // Whether the device lets the player go to the pause state.
    virtual bool AllowPause(int pauseState) = 0;
    // The player is now paused (true) or running again.
    virtual void SetPaused(bool paused) = 0;
    // The device keeps the player running while the window has no focus (it
    // follows the runtime's focus instead); the setting cannot change then.
    virtual bool RequiresRunInBackground() = 0;

protected:
    ~PlayerVRDeviceInterface() = default;
};

class NullPlayerVRDeviceInterface final : public PlayerVRDeviceInterface
{
public:
    bool StartVRSplash() override { return false; }
    bool AllowPause(int pauseState) override
    {
        (void)pauseState;
        return true;
    }
    void SetPaused(bool paused) override { (void)paused; }
    bool RequiresRunInBackground() override { return false; }
};

Seam<PlayerVRDeviceInterface>& PlayerVRDeviceSeam();

// Run at the start-up step that shows the splash screen, once the graphics
// device and the window are ready and before the first scene loads (the VR
// layer starts its device here).
GlobalCallbackList<>& GetStartupSplashStepCallbacks();
