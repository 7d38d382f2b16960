#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// Vertex and index data. Registered as "Mesh", 43; its data and behaviour come with
// its subsystem.
class Mesh : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Mesh, NamedObject)

    Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
