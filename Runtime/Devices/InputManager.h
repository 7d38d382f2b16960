#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The project's input manager. Registered as "InputManager", 13.
// STAND-IN: InputManager: no axes, buttons, key states or typed text; only the registered manager
class InputManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)

    InputManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
