#pragma once

#include "Runtime/Objects/GameManager.h"

class TypeRegistry;

// The build's shaders by name. Registered as "ScriptMapper", 94.
// STAND-IN: ScriptMapper: no shader table or lookup; registered class only
class ScriptMapper : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)

    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
