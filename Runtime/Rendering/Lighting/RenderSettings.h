#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The scene's fog, ambient light and skybox settings. Registered as "RenderSettings", 104; its data and behaviour come
// with its subsystem.
// STAND-IN: RenderSettings: no fog, ambient or skybox settings; registered class and the built-in textures only
class RenderSettings : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)

    RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
