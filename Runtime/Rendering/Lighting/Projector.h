#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// Projects a material onto the scene. Registered as "Projector", 119; its data and behaviour come with
// its subsystem.
class Projector : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Projector, Behaviour)

    Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
