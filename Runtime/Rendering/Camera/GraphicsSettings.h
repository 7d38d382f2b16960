#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The project's built-in shader choices and graphics tier options. Registered as "GraphicsSettings", 30.
// STAND-IN: GraphicsSettings: no built-in shader choices or tier settings; registered class only
class GraphicsSettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)

    GraphicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
