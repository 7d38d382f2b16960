#pragma once

#include "Runtime/Objects/Component.h"

class TypeRegistry;

// Switches between levels of detail of its renderers by screen size. Registered as "LODGroup", 205.
class LODGroup : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(LODGroup, Component)

    LODGroup(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
