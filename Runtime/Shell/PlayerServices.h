#pragma once

#include "Runtime/Foundation/Strings/String.h"

// What the player's start-up, frame and shut-down ask of the areas above the
// shell (devices and time, scripting, the graphics device, rendering). Each
// area fills its entries from a static initialiser; an unset entry means the
// area is not in this program, and the shell goes on without it.
struct PlayerScriptingPaths
{
    String managedFolder; // <data>/Managed
    String monoFolder;    // <data>/Mono
    String configFolder;  // <data>/Mono/etc
    String runtimeLibrary;
    String logFile; // empty when logging is off
};

struct PlayerServices
{
    // Graphics device: the command line's graphics options ("nographics"
    // with "batchmode" forces the null device), creation and destruction.
    void (*applyGraphicsCommandLine)() = nullptr;
    bool (*initializeGraphicsDevice)() = nullptr;
    void (*destroyGraphicsDevice)() = nullptr;
    bool (*isGraphicsDeviceCreated)() = nullptr;
    // Shaders and materials once the device exists (false: stop the player),
    // and their release before it goes.
    bool (*initializeShaderGraphics)() = nullptr;
    void (*shutdownShaderGraphics)() = nullptr;
    // The device's vertical-sync frame count.
    int (*getDeviceVSyncInterval)() = nullptr;

    // Scripting runtime.
    bool (*loadScriptingRuntime)(const PlayerScriptingPaths& paths) = nullptr;
    void (*shutdownScriptingRuntime)() = nullptr;
    void (*unloadScriptingRuntime)() = nullptr;
    // Shut-down: every script component not being destroyed runs its disable
    // step, in script execution order.
    void (*disableAllScripts)() = nullptr;

    // Time manager.
    void (*updateTime)() = nullptr;
    bool (*fixedTimeStep)() = nullptr;
    void (*limitFrameRate)(float targetFrameRate, bool fromVSync) = nullptr;
    void (*setTimePaused)(bool paused) = nullptr;
    void (*resetTimeForLevelLoad)() = nullptr;

    // Input manager: the quit flags a script's quit request sets (and a
    // script clears to cancel a quit), and the frame step.
    bool (*isQuitRequested)() = nullptr;
    void (*setQuitFlags)() = nullptr;
    bool (*areQuitFlagsClear)() = nullptr;
    void (*updateInputFrame)(bool paused) = nullptr;
    void (*resetInput)() = nullptr;

    // Quality settings and screen: the vertical-sync count of the current
    // quality level, the refresh rate of the current resolution.
    int (*getVSyncCount)() = nullptr;
    int (*getRefreshRate)() = nullptr;

    // Rendering: every camera, without presentation (batch mode).
    void (*renderCamerasDirectly)() = nullptr;
};

PlayerServices& GetPlayerServices();
