#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// A shader with its property values. Registered as "Material", 21; its data and behaviour come with
// its subsystem.
// STAND-IN: Material: no shader, properties or binding; registered class only
class Material : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Material, NamedObject)

    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
