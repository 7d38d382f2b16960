#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

class AwakeFromLoadQueue;
class SceneRecord;

// The engine-wide event lists of scene loading and unloading. Modules
// register at start-up; the scene manager and the load operation run them.
struct SceneCallbacks
{
    // After a single-mode (or first-scene) load has awakened its objects.
    GlobalCallbackList<> singleSceneLoaded;
    // A scene's objects are being unloaded (scene handle).
    GlobalCallbackList<int32_t> sceneUnloaded;
    // A single-mode load destroyed what the previous scenes left.
    GlobalCallbackList<> afterPreviousScenesUnloaded;
    // Around the awakening of a loaded scene (scene handle, awake queue, load mode).
    GlobalCallbackList<int32_t, AwakeFromLoadQueue&, int32_t> beforeSceneAwake;
    GlobalCallbackList<int32_t, AwakeFromLoadQueue&, int32_t> afterSceneAwake;
    // The active scene changed (previous, new; either may be null).
    GlobalCallbackList<SceneRecord*, SceneRecord*> activeSceneChanged;
    // A scene's roots were moved into another (source, destination).
    GlobalCallbackList<SceneRecord*, SceneRecord*> scenesMerged;
};

SceneCallbacks& GetSceneCallbacks();
