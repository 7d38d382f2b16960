#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A halo around its game object. Registered as "Halo", 122; its data and behaviour come with
// its subsystem.
// STAND-IN: Halo: no halo data or drawing; registered class only
class Halo : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Halo, Behaviour)

    Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
