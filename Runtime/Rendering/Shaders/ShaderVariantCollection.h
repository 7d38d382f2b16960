#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// A list of shader variants to warm up. Registered as "ShaderVariantCollection", 200; its data and behaviour come with
// its subsystem.
// STAND-IN: ShaderVariantCollection: no variant list or warm-up; registered class only
class ShaderVariantCollection : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)

    ShaderVariantCollection(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
