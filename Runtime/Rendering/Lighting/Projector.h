#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A material projector. Registered as "Projector", 119; its data and behaviour come with
// its subsystem.
// STAND-IN: Projector: no projection data or drawing; registered class only
class Projector : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Projector, Behaviour)

    Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
