#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"

// The shell's side of the loading code's hooks. The scene manager gets the
// build settings' scene lookups and the checked destruction; the scene load
// gets the run-on-load methods and the broadcast to active game objects (the
// run-on-load manager's class puts its "before" step on the before-awake list
// itself); the asynchronous resource load gets the resource manager's entries and their
// dependencies. The input reset and the time manager's level-loaded step
// are installed by the input and time code; hooks whose subsystem the player
// does not have (asset bundles' scenes and preload lists, audio, the
// player's reload after a level load) stay unset.
// Installed by the area's registration and again by the player's start-up;
// installing again changes nothing. Main thread.
void InstallShellLoadingServices();

// The build settings' lookups (global manager slot 10); without build
// settings no scene is listed.
// The build index of a scene given by path or name, or -1.
int FindBuildSettingsSceneIndex(const char* name);
int GetBuildSettingsSceneCount();
// The scene path and the scene file ("level%d") of a listed scene.
bool GetBuildSettingsScene(int index, String& scenePath, String& filePath);

// Appends the ids the asynchronous resource load of the path loads: for each
// resource entry of the path (of every entry for an empty path), in key
// order, the entry's object and then its dependencies, each id once. False
// when no entry matches or no resource manager is loaded.
bool GatherResourceInstanceIDs(const String& path, DynamicArray<int32_t>& out);
