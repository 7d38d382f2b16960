#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// A shader asset. Registered as "Shader", 48; its data and behaviour come with
// its subsystem.
// STAND-IN: Shader: no subshaders, passes, programs or properties; registered class only
class Shader : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Shader, NamedObject)

    Shader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
