#pragma once

#include <map>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"

class GameManager;

// Object-model singletons built by their deferred start-up rows; each getter
// answers null before the first create pass and after the destroy pass.

// The object model's own manager (label Manager).
struct ObjectModelManager
{
    DynamicArray<int32_t> pendingInstanceIDs{kMemManager};
};

// The global managers' array (label Manager).
struct GlobalManagerArray
{
    DynamicArray<GameManager*> managers{kMemManager};
};

// The loaded native plug-ins by name (label Manager).
struct LoadedNativePluginMap
{
    std::map<String, void*> plugins;
};
