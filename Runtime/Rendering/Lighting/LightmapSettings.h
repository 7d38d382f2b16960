#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The scene's lightmaps and their settings. Registered as "LightmapSettings", 157; its data and behaviour come with
// its subsystem.
// STAND-IN: LightmapSettings: no lightmaps or settings; registered class only
class LightmapSettings : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
