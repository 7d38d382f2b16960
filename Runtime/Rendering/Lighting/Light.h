#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A light source. Registered as "Light", 108; its data and behaviour come with
// its subsystem.
// STAND-IN: Light: no light data, lighting or shadows; registered class only
class Light : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Light, Behaviour)

    Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
