#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The scene's lightmaps and their settings. Registered as "LightmapSettings", 157; its data and behaviour come with
// its subsystem.
class LightmapSettings : public LevelGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
