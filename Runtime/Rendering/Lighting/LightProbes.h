#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// Baked light probe data. Registered as "LightProbes", 258; its data and behaviour come with
// its subsystem.
// STAND-IN: LightProbes: no probe data or interpolation; registered class only
class LightProbes : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)

    LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
