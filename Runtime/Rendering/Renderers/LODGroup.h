#pragma once

#include "Runtime/Objects/Component.h"

class TypeRegistry;

// The level-of-detail group of its renderers. Registered as "LODGroup", 205.
// STAND-IN: LODGroup: no levels of detail or switching; registered class only
class LODGroup : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(LODGroup, Component)

    LODGroup(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
