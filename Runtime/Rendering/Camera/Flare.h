#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// A lens-flare asset. Registered as "Flare", 121; its data and behaviour come with
// its subsystem.
// STAND-IN: Flare: no flare elements; registered class only
class Flare : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Flare, NamedObject)

    Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
