#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A lens flare at its game object. Registered as "LensFlare", 123; its data and behaviour come with
// its subsystem.
// STAND-IN: LensFlare: no flare data or drawing; registered class only
class LensFlare : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(LensFlare, Behaviour)

    LensFlare(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
