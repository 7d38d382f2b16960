#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A camera's halo layer. Registered as "HaloLayer", 125; its data and behaviour come with
// its subsystem.
// STAND-IN: HaloLayer: no halo drawing; registered class only
class HaloLayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)

    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
