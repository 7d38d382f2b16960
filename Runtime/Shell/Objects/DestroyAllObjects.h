#pragma once

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

// The shut-down's end of every object: the scene's game objects (roots
// first, which takes their children), the script components' disable step
// in script execution order, then, under the object lock, every other
// object, the global managers from the last slot down to slot 1, and
// whatever is still left.
void DestroyAllObjects();

// Run before anything is destroyed, and under the object lock once the
// objects that are neither game managers nor kept by hide flag 4 are gone.
GlobalCallbackList<>& GetBeforeDestroyAllObjectsCallbacks();
GlobalCallbackList<>& GetAfterDestroyAllObjectsCallbacks();
