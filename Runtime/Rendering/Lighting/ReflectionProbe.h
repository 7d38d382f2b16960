#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A reflection probe. Registered as "ReflectionProbe", 215; its data and behaviour come with
// its subsystem.
// STAND-IN: ReflectionProbe: no probe data, baking or rendering; registered class only
class ReflectionProbe : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)

    ReflectionProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
