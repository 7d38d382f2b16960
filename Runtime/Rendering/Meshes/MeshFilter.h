#pragma once

#include "Runtime/Objects/Component.h"

class TypeRegistry;

// Gives its game object's renderer a mesh. Registered as "MeshFilter", 33; its data and behaviour come with
// its subsystem.
class MeshFilter : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(MeshFilter, Component)

    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
