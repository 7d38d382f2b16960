#pragma once

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

class AsyncOperation;

// The road from the process entry to the frame loop and back out.

// The whole player, with the arguments main received: 0 after a normal run,
// 1 when another instance runs (player settings ask for a single instance).
// Fatal start-up errors end the process through FatalError (exit code 1).
int PlayerMain(int argc, char** argv);

// The data folder, computed on first use: "<executable without its
// extension>_Data", else "<executable folder>/DataSource", else
// "<executable folder>/Data", each taken when it holds "globalgamemanagers"
// or "data.sorvi3d"; a folder given with "-datafolder" is taken instead of
// those. Empty when none is found.
String GetDataFolder();
// Whether the folder holds "globalgamemanagers" or "data.sorvi3d".
bool IsDataFolder(const String& folder);

// The engine without graphics: the batch-delete thread, the type system
// with every class, the asynchronous reader, the message table, the manager
// slot classes, the engine modules, the scene manager and the player loop's
// phases. Always true.
bool InitializeEngine();

// The two engine start-up stages.
bool PlayerInitEngineNoGraphics(const String& dataFolder, const String& resourcesFolder);
bool PlayerInitEngineGraphics();
// Run by PlayerInitEngineGraphics once the remaining global managers loaded.
GlobalCallbackList<>& GetGlobalManagersLoadedCallbacks();

// Loads the build's first scene ("level0" with "sharedassets0.assets") as
// the start-up scene after resetting the clocks for a level load: at once,
// or queued, answering the queued operation (one reference for the caller;
// null when nothing could be queued).
AsyncOperation* LoadFirstScene(bool async);

// What the player does after each scene load, before the scene's scripts
// hear of it: the level-loaded callbacks, the unused temporary render
// textures released, the device's cached state forgotten, a full script
// garbage collection, the renderers updated as before culling, the delayed
// calls of kind 16 and the quality level's settings applied again.
void ReloadAfterLevelLoad();

// The quit sequence: false when a script refused (and force is off).
bool TryQuitPlayer(bool force);

// The text that names the engine build in the log.
constexpr const char kPlayerVersionText[] = "5.6.0b4 (f8c731df0021)";
