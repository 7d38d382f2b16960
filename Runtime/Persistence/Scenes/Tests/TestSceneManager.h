#pragma once

#include "Runtime/Persistence/Scenes/SceneManager.h"

// The scene manager a test works on: made at its start unless one exists,
// destroyed at its end. A program whose start-up made one (as the player's
// does) gets a new, empty one back, so that the tests after it find a
// manager where the start-up left one.
inline bool TakeTestSceneManager()
{
    const bool existed = GetSceneManagerPtr() != nullptr;
    CreateSceneManager();
    return existed;
}

inline void ReleaseTestSceneManager(bool existedAtStart)
{
    DestroySceneManager();
    if (existedAtStart)
        CreateSceneManager();
}
