#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// Turns device state into named axes and buttons, key states and typed text. Registered as "InputManager", 13.
class InputManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)

    InputManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
