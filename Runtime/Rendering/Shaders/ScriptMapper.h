#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// Knows every shader of the build by name. Registered as "ScriptMapper", 94.
class ScriptMapper : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)

    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
